// Starting Fremo with a script, beside desktop programs started in the same minutes: from the start of the
// program to its window drawn (the first drawing into it, seen through X damage), and to its main thread idle.
// Fremo reopens the 10 KB script of the last session in its source editor; kcalc, gtk3-widget-factory and Qt
// Designer start as they do for a new user. Each start has a home of its own; the programs start in turns.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_cold_start [rounds]
// It exits 1 when a program showed no window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/support/outside.hpp"
#include "bench/support/projects.hpp"
#include "tests/journeys/journey_support.hpp"

namespace {

using namespace fremo;
using namespace fremo::bench;
using namespace std::chrono_literals;
using Clock = bench::Clock;

struct Start {
    Sample drawn, idle;
};

// How long a start is watched for its main thread going idle. Some programs never go idle while they are shown
// (gtk3-widget-factory animates a spinner): they have no idle figure, and the rounds do not wait minutes for them.
constexpr auto idleLimit = 20s;

bool measureStart(Screen& screen, pid_t pid, Clock::time_point started, Start& start) {
    const auto drawn = screen.firstDrawn(pid, 120s);
    if (!drawn) return false;
    const auto idle = waitUntilIdle(pid, idleLimit);
    start.drawn.add(milliseconds(*drawn - started));
    if (idle) start.idle.add(milliseconds(std::max(*idle, *drawn) - started));
    return true;
}

bool startFremo(Start& start) {
    journeys::JourneyUser user;
    prepare(smallScript(), user);
    Screen screen;
    const auto started = Clock::now();
    auto fremo = launchFremo(user);
    if (measureStart(screen, fremo->pid(), started, start)) return true;
    std::printf("  Fremo showed no window:\n%s\n", fremo->output().c_str());
    return false;
}

bool startProgram(const std::string& path, Start& start) {
    FreshHome home;
    Screen screen;
    Program program(path, {}, home.environment(), home.path() + "/log");
    if (measureStart(screen, program.pid(), program.started(), start)) return true;
    std::printf("  %s showed no window\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (skippedHere("fremo_bench_cold_start")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::vector<std::pair<std::string, std::string>> peers = {
        {"kcalc", "/usr/bin/kcalc"},
        {"gtk3-widget-factory", "/usr/bin/gtk3-widget-factory"},
        {"Qt Designer", "/usr/lib/qt6/bin/designer"},
    };
    std::printf("\nCold start to a drawn window (load %.1f)\n", loadAverage());
    Start fremo;
    std::vector<Start> others(peers.size());
    for (int round = 0; round < rounds; ++round) {
        if (!startFremo(fremo)) return 1;
        for (std::size_t i = 0; i < peers.size(); ++i)
            if (!startProgram(peers[i].second, others[i])) return 1;
    }
    double fastest = 1e9;
    for (const Start& start : others) fastest = std::min(fastest, start.drawn.median());
    report("Fremo with a 10 KB script: start -> window drawn", fremo.drawn, fastest);
    for (std::size_t i = 0; i < peers.size(); ++i) report(peers[i].first + ": start -> window drawn", others[i].drawn);
    report("Fremo with a 10 KB script: start -> main thread idle", fremo.idle);
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (others[i].idle.values.size() < others[i].drawn.values.size())
            std::printf("  %s: the main thread did not go idle within %lld s in %zu of %zu starts\n", peers[i].first.c_str(),
                        static_cast<long long>(idleLimit.count()),
                        others[i].drawn.values.size() - others[i].idle.values.size(), others[i].drawn.values.size());
        report(peers[i].first + ": start -> main thread idle", others[i].idle);
    }
    std::printf("  load %.1f\n", loadAverage());
    return 0;
}
