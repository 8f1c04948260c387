// The test's end of a hold (tests/journeys/holds/): a Unix socket in a private folder where the calls held in a
// program started with the hold library preloaded tell what they are and wait for the test's answer. Held calls are
// let go all at once, the test going on listening or not; once it has stopped, and once this object goes, nothing
// more is held (a later call finds nobody listening and goes on at once).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fremo::journeys {

// A call held in another process, as it told the test: the process and what it is ("map 1234", "opendir /a/b").
struct HeldCall {
    pid_t pid = 0;
    std::string what;
};

class HoldPoint {
public:
    HoldPoint();
    ~HoldPoint();
    HoldPoint(const HoldPoint&) = delete;
    HoldPoint& operator=(const HoldPoint&) = delete;

    // Why no program can be held here (the hold library is not built, or cannot be preloaded), or none.
    static std::optional<std::string> problem();
    // The environment that preloads the hold library into a program (LD_PRELOAD, kept with any library this
    // process already preloads), with `variable` naming this point's socket.
    std::map<std::string, std::string> environment(const std::string& variable) const;

    // The next call held, once it has told the test; waits up to `limit` for one (not at all with zero).
    std::optional<HeldCall> next(std::chrono::milliseconds limit);
    // Whether every call taken with next() still waits for the answer (none gave up on its own limit).
    bool stillHeld() const;
    // Lets the calls taken with next() go, and goes on listening: a later call is held as the first ones were. False
    // when one of them had already given up waiting.
    bool letGo();
    // Lets every held call go, those not yet taken with next() too, and stops holding. False when a call taken
    // with next() had already given up waiting.
    bool release();

    // The descriptor that becomes readable when a call tells of itself (for waiting on it beside others).
    int descriptor() const { return listening_; }

private:
    std::string folder_, socket_;
    int listening_ = -1;
    std::vector<int> held_;
    // Answers the calls held.
    void answer();
};

}  // namespace fremo::journeys
