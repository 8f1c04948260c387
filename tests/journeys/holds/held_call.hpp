// Inside the program the journeys start with a hold preloaded (LD_PRELOAD): a call the test wants to see held tells
// the test listening at a Unix socket what it is, and waits there until the test answers, the test goes away, or a
// generous limit passes. Nothing here depends on how the call is found; map_hold.cpp and folder_hold.cpp do that.
#pragma once

#include <chrono>
#include <string>

namespace fremo::journeys::holds {

// One call told to the test, whose answer it may wait for. Telling happens on its own, before the call goes ahead,
// so that the test hears of the call before anything the call does can be seen.
class HeldCall {
public:
    // Tells the test at `socket` that this process (its pid) holds `what`. Not told (told() is false) when nobody
    // listens there: the test has let every call go, or is gone.
    HeldCall(const std::string& socket, const std::string& what);
    ~HeldCall();
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    bool told() const { return descriptor_ >= 0; }
    // Waits until the test answers or hangs up, or `limit` passes; at once when the call was not told.
    void waitForAnswer(std::chrono::milliseconds limit);

private:
    int descriptor_ = -1;
};

// What a held call adds to what it tells when the program makes it on its main thread.
inline constexpr const char* onMainThread = " on the main thread";

// The value of an environment variable, taken out of the environment so that the programs the process starts do not
// hold anything; empty when it is not set. Called from a library's constructor, before any thread starts.
std::string takeVariable(const char* name);

}  // namespace fremo::journeys::holds
