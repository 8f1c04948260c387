// A program held right after it maps a top-level window (tests/journeys/holds/map_hold.cpp), so that the test copies
// the window from the screen as the server showed it when it mapped it, whatever the load: nothing the program
// draws after its map can reach the screen first. The start journeys compare that first frame with the window once
// it has settled.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <sys/types.h>

#include "tests/journeys/hold_point.hpp"
#include "tests/journeys/outside_view.hpp"

namespace fremo::journeys {

class MapHold {
public:
    // Why no program can be held here, or none.
    static std::optional<std::string> problem() { return HoldPoint::problem(); }
    // What the program's environment needs for its maps to be held by this object.
    std::map<std::string, std::string> environment() const { return point_.environment("FREMO_HOLD_MAPS"); }

    // The first window of the process to come on screen, copied once it is viewable and whole in its frame, while
    // the process waits just after mapping it; then the process is let go and nothing more is held. Waits up to
    // `limit`. None when no window came, or it came without being held: why() says which.
    std::optional<Shown> firstShown(Screen& screen, pid_t pid, std::chrono::milliseconds limit);
    // Why firstShown() found none.
    const std::string& why() const { return why_; }

    // Waits until the process maps its first top-level window and keeps it there, its main thread held, until
    // release() (or the hold's own limit of a minute): a Fremo busy for as long as the test likes. False when no map
    // was held within `limit`.
    bool holdFirstMap(pid_t pid, std::chrono::milliseconds limit);
    // Lets the held map go; false when it had stopped waiting on its own before.
    bool release() { return point_.release(); }
    // Whether the window found was drawn ahead of its map (a picture of it was its background when it was mapped), as
    // a window that settles in its time is; false for one shown plainly.
    bool drawnAhead() const { return drawnAhead_; }
    // Whether the window came on screen without the hold: the library was not preloaded (a program that does not
    // take LD_PRELOAD) or does not see how the program maps its windows.
    bool wentAround() const { return wentAround_; }

private:
    HoldPoint point_;
    std::string why_;
    bool wentAround_ = false;
    bool drawnAhead_ = false;
};

}  // namespace fremo::journeys
