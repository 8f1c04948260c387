// The test's end of the turn meter (tests/journeys/holds/turns.cpp): the turns of a program's main loop that lasted a
// millisecond or more, each from the end of one wait for events to the start of the next, while the window could not
// answer. The program must be started with the holds library preloaded, as a hold's environment does (the map hold's
// or the folder hold's), and this meter's variable beside it.
//
//   FolderHold hold(folder);
//   TurnMeter turns;
//   auto environment = hold.environment();
//   environment.merge(turns.environment());
//   ... const auto longest = turns.longest(from, to);
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace fremo::journeys {

class TurnMeter {
public:
    TurnMeter();
    ~TurnMeter();
    TurnMeter(const TurnMeter&) = delete;
    TurnMeter& operator=(const TurnMeter&) = delete;

    // What the program's environment needs beside a hold's.
    std::map<std::string, std::string> environment() const;
    // Whether the program measured any turn (a start has some): none says the meter was not in the program.
    bool measured() const;
    // The longest turn that began between the two moments; zero when none of a millisecond or more did.
    std::chrono::nanoseconds longest(std::chrono::steady_clock::time_point from,
                                     std::chrono::steady_clock::time_point to) const;

private:
    std::string folder_, file_;
};

}  // namespace fremo::journeys
