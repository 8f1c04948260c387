// Starting Fremo with a script, beside desktop programs started in the same minutes, as the user sees it: from the
// start of the program to its window showing its content (24 or more distinct colours), to the window settled (its
// last change larger than 400 pixels) and to its main thread idle; and its first frame on screen, looked at the moment
// its window becomes viewable: whether it already had its content, and how long the content took after it. Fremo
// reopens the 10 KB script of the last session in its source editor; kcalc, gtk3-widget-factory and Qt Designer
// start as they do for a new user. Each start has a home of its own; the programs start in turns,
// and each round prints Fremo's time to content divided by each program's.
//
// With `slow-folder`, Fremo alone starts on the same script while every listing of its save folder is held for 2 s,
// as on a slow disk or a network share (the journeys' folder hold): how soon its first frame shows the script.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_cold_start [rounds]
//   [slow-folder]
// It exits 1 when a program showed no window or no content.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/outside.hpp"
#include "bench/support/projects.hpp"
#include "tests/journeys/folder_hold.hpp"
#include "tests/journeys/journey_support.hpp"

namespace {

using namespace fremo;
using namespace fremo::bench;
using namespace std::chrono_literals;

// Some programs never go idle while they are shown (gtk3-widget-factory animates a spinner): they have no idle
// figure, and the rounds do not wait minutes for them.
constexpr IdleWatch watch{20s, false, 5s};

// Fremo's starts while its save folder takes 2 s to list.
int slowFolder(int rounds) {
    if (auto problem = journeys::FolderHold::problem()) {
        std::printf("  the folder cannot be held: %s\n", problem->c_str());
        return 1;
    }
    std::printf("\nCold start to content, the save folder held for 2 s (load %.1f)\n", loadAverage());
    Starts fremo;
    for (int round = 1; round <= rounds; ++round) {
        journeys::JourneyUser user;
        prepare(smallScript(), user);
        journeys::FolderHold hold(user.picturesFolder());
        std::jthread release([&hold] {
            std::this_thread::sleep_for(2s);
            hold.release();
        });
        if (!startFremo(user, watch, fremo, hold.environment())) return 1;
        reportRound(round, "content", fremo.content, {});
    }
    reportStarts("Fremo with a 10 KB script, save folder held 2 s", fremo, watch);
    std::printf("  load %.1f\n", loadAverage());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (skippedHere("fremo_bench_cold_start")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (argc > 2 && std::string(argv[2]) == "slow-folder") return slowFolder(rounds);
    const std::vector<std::pair<std::string, std::string>> peers = {
        {"kcalc", "/usr/bin/kcalc"},
        {"gtk3-widget-factory", "/usr/bin/gtk3-widget-factory"},
        {"Qt Designer", "/usr/lib/qt6/bin/designer"},
    };
    std::printf("\nCold start to content (load %.1f)\n", loadAverage());
    Starts fremo;
    std::vector<Starts> others(peers.size());
    for (int round = 1; round <= rounds; ++round) {
        journeys::JourneyUser user;
        prepare(smallScript(), user);
        if (!startFremo(user, watch, fremo)) return 1;
        for (std::size_t i = 0; i < peers.size(); ++i)
            if (!startProgram(peers[i].first, peers[i].second, {}, watch, others[i])) return 1;
        std::vector<std::pair<std::string, const Sample*>> theirs;
        for (std::size_t i = 0; i < peers.size(); ++i) theirs.emplace_back(peers[i].first, &others[i].content);
        reportRound(round, "content", fremo.content, theirs);
    }
    reportStarts("Fremo with a 10 KB script", fremo, watch);
    for (std::size_t i = 0; i < peers.size(); ++i) reportStarts(peers[i].first, others[i], watch);
    for (std::size_t i = 0; i < peers.size(); ++i)
        reportRatio("start -> content", fremo.content, peers[i].first, others[i].content);
    std::printf("  load %.1f\n", loadAverage());
    return 0;
}
