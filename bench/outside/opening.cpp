// Opening a large script, measured from outside beside a native text editor opening the same file in the same
// minutes: from the start of the program with the file to its window drawn, and to its main thread idle (the
// script shown, checked, its shots listed and their statuses counted). Fremo opens the script remembered from the
// last session, with every shot's pictures and fingerprints as after a run; gnome-text-editor opens the same file
// given on its command line, in a new instance of its own. Each program starts with a home of its own, in turns.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_opening [rounds]
// It exits 1 when a program showed no window or never became idle.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/outside.hpp"
#include "bench/support/projects.hpp"
#include "tests/journeys/journey_support.hpp"

namespace {

using namespace fremo;
using namespace fremo::bench;
using namespace std::chrono_literals;
using Clock = bench::Clock;

struct Opening {
    Sample drawn, idle;
};

// Waits for the program's window to be drawn, then for its main thread to be idle; false when either never came.
bool measureStart(Screen& screen, pid_t pid, Clock::time_point started, Opening& opening) {
    const auto drawn = screen.firstDrawn(pid, 120s);
    if (!drawn) return false;
    const auto idle = waitUntilIdle(pid, 300s);
    if (!idle) return false;
    opening.drawn.add(milliseconds(*drawn - started));
    opening.idle.add(milliseconds(std::max(*idle, *drawn) - started));
    return true;
}

bool openInFremo(const ProjectShape& shape, Opening& opening) {
    journeys::JourneyUser user;
    prepare(shape, user);
    Screen screen;
    const auto started = Clock::now();
    auto fremo = launchFremo(user);
    if (measureStart(screen, fremo->pid(), started, opening)) return true;
    std::printf("  Fremo did not open the script:\n%s\n", fremo->output().c_str());
    return false;
}

bool openInTextEditor(const std::string& file, Opening& opening) {
    FreshHome home;
    Screen screen;
    Program editor("/usr/bin/gnome-text-editor", {"--standalone", file}, home.environment(), home.path() + "/log");
    if (measureStart(screen, editor.pid(), editor.started(), opening)) return true;
    std::printf("  gnome-text-editor did not open the file\n");
    return false;
}

bool compare(const ProjectShape& shape, int rounds, std::optional<double> fremoTarget) {
    // The same text, kept where both programs can read it.
    journeys::JourneyUser keeper;
    const Project project = prepare(shape, keeper);
    std::printf("\nOpening a script of %zu bytes and %zu shots (load %.1f)\n", project.text.size(), project.shots.size(),
                loadAverage());
    Opening fremo, editor;
    for (int round = 0; round < rounds; ++round) {
        if (!openInFremo(shape, fremo) || !openInTextEditor(keeper.script(), editor)) return false;
    }
    report("Fremo: start -> window drawn", fremo.drawn);
    report("gnome-text-editor: start -> window drawn", editor.drawn);
    report("Fremo: start -> main thread idle", fremo.idle, std::min(editor.idle.median(), fremoTarget.value_or(1e9)));
    report("gnome-text-editor: start -> main thread idle", editor.idle);
    std::printf("  Fremo / gnome-text-editor, idle: %.2f (load %.1f)\n", fremo.idle.median() / editor.idle.median(),
                loadAverage());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (skippedHere("fremo_bench_opening")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bool failed = !compare(largeScript(), rounds, std::nullopt);
    // The script of short shots opens within 1.5 s.
    failed |= !compare(shortShotsScript(), rounds, 1500.0);
    return failed ? 1 : 0;
}
