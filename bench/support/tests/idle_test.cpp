// How the outside benchmarks tell that a program's main thread is idle: it has stopped working, however its work
// was cut into pieces, and it is not idle while it goes on working.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "bench/support/outside.hpp"

namespace {

using namespace std::chrono_literals;
using fremo::bench::waitUntilIdle;

std::chrono::nanoseconds threadTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Keeps the thread running for `slice` of its own time, as a piece of work does.
void work(std::chrono::nanoseconds slice) {
    const auto until = threadTime() + slice;
    while (threadTime() < until) {
    }
}

// A process that works in slices, one every `period`, for `during` (without end when none), then waits for good.
class Worker {
public:
    Worker(std::chrono::microseconds slice, std::chrono::milliseconds period,
           std::optional<std::chrono::seconds> during) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const auto end = std::chrono::steady_clock::now() + during.value_or(std::chrono::hours(1));
        while (std::chrono::steady_clock::now() < end) {
            work(slice);
            std::this_thread::sleep_for(period - slice);
        }
        while (true) ::pause();
    }
    ~Worker() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// A program that keeps working for a while after it is drawn, in slices too short to be seen one by one (spelling
// checked a little at a time), is idle once the slices stop.
TEST(MainThreadIdle, AThreadThatWorkedInShortSlicesIsIdleOnceTheyStop) {
    Worker worker(500us, 5ms, 1s);
    ASSERT_GT(worker.pid(), 0);
    EXPECT_TRUE(waitUntilIdle(worker.pid(), 20s).has_value());
}

// Light work that goes on (a fifth of the thread's time) is work, as is work without a pause.
TEST(MainThreadIdle, AThreadThatKeepsWorkingIsNeverIdle) {
    for (const auto& [slice, period] : {std::pair{1000us, 5ms}, std::pair{20000us, 20ms}}) {
        Worker worker(slice, period, std::nullopt);
        ASSERT_GT(worker.pid(), 0);
        EXPECT_FALSE(waitUntilIdle(worker.pid(), 2s).has_value())
            << slice.count() << " us every " << period.count() << " ms";
    }
}

TEST(MainThreadIdle, AThreadThatWaitsIsIdle) {
    Worker worker(0us, 5ms, 0s);
    ASSERT_GT(worker.pid(), 0);
    EXPECT_TRUE(waitUntilIdle(worker.pid(), 20s).has_value());
}

}  // namespace
