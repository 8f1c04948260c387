// A folder that answers slowly, made on demand, as on a slow disk or a network share: every listing of it in a
// program started with this hold's environment waits until the test lets it go (tests/journeys/holds/folder_hold.cpp
// says which calls are listings), at its start or, asked for, at its end, once it has read every name; each tells
// whether the program makes it on its main thread. The folder must exist when the program starts.
//
//   FolderHold hold(user.picturesFolder());
//   auto fremo = user.launch({}, hold.environment());
//   ... hold.waitUntilHeld(30s) says Fremo is listing it; the window meanwhile shows what it shows ...
//   EXPECT_TRUE(hold.release());
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "tests/journeys/hold_point.hpp"

namespace fremo::journeys {

class FolderHold {
public:
    // Where a listing waits: before it reads anything, or after it has read every name of the folder.
    enum class At { start, end };
    explicit FolderHold(std::string folder, At at = At::start);

    // Why no program can be held here, or none.
    static std::optional<std::string> problem() { return HoldPoint::problem(); }
    // What the program's environment needs for its listings of the folder to be held by this object (to be merged
    // with the map hold's, which preloads the same library).
    std::map<std::string, std::string> environment() const;

    // Waits until a listing of the folder is held (up to `limit`): what was held ("opendir <path>", "open <path>";
    // "closedir descriptor <n>" at a listing's end), followed by " on the main thread" when the program lists it
    // there; none when nothing listed the folder meanwhile. Each call takes the next listing held.
    std::optional<HeldCall> waitUntilHeld(std::chrono::milliseconds limit);
    // Whether a held listing is made on the program's main thread.
    static bool onMainThread(const HeldCall& listing);
    // Lets the listings taken with waitUntilHeld() go, and holds later ones as before. False when one of them had
    // given up waiting on its own (its limit passed) before.
    bool letGo();
    // Lets every listing held go, and every later one go on at once. False when a listing taken with
    // waitUntilHeld() had given up waiting on its own (its limit passed) before.
    bool release();

private:
    std::string folder_;
    At at_;
    HoldPoint point_;
};

}  // namespace fremo::journeys
