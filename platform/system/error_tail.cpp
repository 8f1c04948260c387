#include "platform/system/error_tail.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/system/files.hpp"

namespace fremo::plat {

namespace {

constexpr auto flushInterval = std::chrono::milliseconds(250);

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::unique_ptr<ErrorTail> ErrorTail::open(const std::string& file, std::string& problem, std::size_t limit) {
    std::unique_ptr<ErrorTail> tail(new ErrorTail);
    tail->file_ = file;
    tail->limit_ = limit;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        problem = "no pipe for the app's standard error: " + errnoText(errno);
        return nullptr;
    }
    tail->readEnd_ = fds[0];
    tail->writeEnd_ = fds[1];
    tail->fileFd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (tail->fileFd_ < 0) {
        problem = "cannot write " + file + ": " + errnoText(errno);
        return nullptr;
    }
    tail->wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (tail->wake_ < 0) {
        problem = "no event for the app's standard error: " + errnoText(errno);
        return nullptr;
    }
    return tail;
}

ErrorTail::~ErrorTail() {
    if (reader_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        reader_.join();
    }
    for (int* fd : {&readEnd_, &writeEnd_, &fileFd_, &wake_}) closeQuietly(*fd);
}

void ErrorTail::startReading() {
    closeQuietly(writeEnd_);
    reader_ = std::thread([this] { read(); });
}

void ErrorTail::read() {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        int timeout = -1;
        if (unflushed_) {
            const auto left = flushInterval - (std::chrono::steady_clock::now() - flushedAt_);
            timeout = static_cast<int>(
                std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        }
        pollfd fds[2] = {{readEnd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & POLLIN)) break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(readEnd_, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            std::lock_guard<std::mutex> guard(mutex_);
            kept_.append(buffer.data(), static_cast<std::size_t>(n));
            if (kept_.size() > limit_) {
                kept_.erase(0, kept_.size() - limit_);
                cut_ = true;
            }
            unflushed_ = true;
        }
        if (unflushed_ && std::chrono::steady_clock::now() - flushedAt_ >= flushInterval) flush();
    }
    if (unflushed_) flush();
    std::lock_guard<std::mutex> guard(mutex_);
    ended_ = true;
    endedSignal_.notify_all();
}

void ErrorTail::flush() {
    std::string copy;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        copy = kept_;
    }
    // The file is rewritten in place: it never holds more than the kept part. A failed write loses nothing that the
    // run log needs (that is read from memory).
    if (::pwrite(fileFd_, copy.data(), copy.size(), 0) >= 0)
        (void)::ftruncate(fileFd_, static_cast<off_t>(copy.size()));
    unflushed_ = false;
    flushedAt_ = std::chrono::steady_clock::now();
}

std::optional<std::string> ErrorTail::lastLines(std::size_t lines, std::chrono::milliseconds settle) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (reader_.joinable()) endedSignal_.wait_for(guard, settle, [this] { return ended_; });
    return lastLinesOf(kept_, cut_, lines);
}

std::optional<std::string> ErrorTail::lastLinesOf(const std::string& kept, bool cut, std::size_t lines) {
    std::string_view text = kept;
    if (cut) {
        // The limit may have cut a character and a line: both are left out, unless the line is all there is.
        while (!text.empty() && (static_cast<unsigned char>(text.front()) & 0xC0) == 0x80) text.remove_prefix(1);
        const auto lineEnd = text.find('\n');
        if (lineEnd != std::string_view::npos && text.find_first_not_of(" \t\r\n", lineEnd) != std::string_view::npos)
            text.remove_prefix(lineEnd + 1);
    }
    std::vector<std::string_view> found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!line.empty()) found.push_back(line);
    }
    if (found.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = found.size() > lines ? found.size() - lines : 0; i < found.size(); ++i) {
        if (!out.empty()) out += '\n';
        out += found[i];
    }
    return out;
}

}  // namespace fremo::plat
