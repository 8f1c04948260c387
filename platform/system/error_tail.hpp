// The end of what a launched program writes on its standard error, kept in a file of bounded size. The program
// writes into a pipe; a thread of this process reads it and keeps only the last `limit` bytes, in memory and in the
// file (rewritten at most a few times a second, and when the program closes its end), so a program that writes
// without end costs neither disk nor memory. The file holds what was kept since the start; when more came, it begins
// where the kept part begins.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace fremo::plat {

class ErrorTail {
public:
    static constexpr std::size_t defaultLimit = 4096;

    // Makes the pipe and the file (replacing what is there; a link there is not followed). None, with `problem`
    // set, when either cannot be made.
    static std::unique_ptr<ErrorTail> open(const std::string& file, std::string& problem,
                                           std::size_t limit = defaultLimit);
    ~ErrorTail();
    ErrorTail(const ErrorTail&) = delete;
    ErrorTail& operator=(const ErrorTail&) = delete;

    // The end to hand to the program as its standard error; close it here once the program has it (startReading
    // does), so that the pipe ends when the program and whatever shares its standard error are gone.
    int writeEnd() const { return writeEnd_; }
    // Closes this process's write end and starts the reading thread.
    void startReading();

    // The last `lines` lines of what was kept (a line cut by the limit at the start is left out, unless it is the
    // only one), joined by "\n", without the line break at the end; none when nothing but white space was written.
    // Waits up to `settle` for the program's last writes to arrive (until every write end is closed).
    std::optional<std::string> lastLines(std::size_t lines, std::chrono::milliseconds settle);

    // The lines of a kept text as lastLines gives them (exposed for tests).
    static std::optional<std::string> lastLinesOf(const std::string& kept, bool cut, std::size_t lines);

private:
    ErrorTail() = default;
    void read();
    void flush();

    std::string file_;
    std::size_t limit_ = defaultLimit;
    int readEnd_ = -1, writeEnd_ = -1, fileFd_ = -1, wake_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable endedSignal_;
    std::string kept_;        // guarded by mutex_
    bool cut_ = false;        // guarded by mutex_: something before `kept_` was dropped
    bool ended_ = false;      // guarded by mutex_: every write end is closed
    bool unflushed_ = false;  // reader thread only
    std::chrono::steady_clock::time_point flushedAt_{};
};

}  // namespace fremo::plat
