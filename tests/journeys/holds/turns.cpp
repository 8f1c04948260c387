// The turn meter, preloaded with the holds into a program with FREMO_TURNS_FILE naming a file: every turn of the
// program's main loop that lasts a millisecond or more, from the end of one wait for events to the start of the next
// (while the main thread is away from its events, and the window cannot answer), is appended to the file as a line
// "<start> <length>", both in nanoseconds of the monotonic clock (CLOCK_MONOTONIC, which std::chrono::steady_clock
// reads in the process that reads the file). The main loop is the default context of glib, which Qt's event
// dispatcher runs on the main thread: the meter is the poll function of that context, so the waits of other loops and
// the polls made inside a turn (a round trip to the X server) are not taken for the main loop's. Without the
// variable nothing is measured.
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "tests/journeys/holds/held_call.hpp"

namespace {

// Shorter turns are not written down: they are what an idle loop does.
constexpr std::int64_t shortest = 1'000'000;

struct Meter {
    int file = -1;
    std::int64_t awake = -1;  // when the main loop's last wait ended
};

Meter& meter() {
    static Meter measured;
    return measured;
}

std::int64_t now() {
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

gint measuredPoll(GPollFD* descriptors, guint count, gint timeout) {
    Meter& measured = meter();
    const std::int64_t asleep = now();
    if (measured.awake >= 0 && asleep - measured.awake >= shortest) {
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%lld %lld\n", static_cast<long long>(measured.awake),
                                         static_cast<long long>(asleep - measured.awake));
        if (length > 0) (void)::write(measured.file, line, static_cast<std::size_t>(length));
    }
    const gint ready = g_poll(descriptors, count, timeout);
    measured.awake = now();
    return ready;
}

__attribute__((constructor)) void readTurnMeter() {
    const std::string file = fremo::journeys::holds::takeVariable("FREMO_TURNS_FILE");
    if (file.empty()) return;
    meter().file = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (meter().file >= 0) g_main_context_set_poll_func(g_main_context_default(), measuredPoll);
}

}  // namespace
