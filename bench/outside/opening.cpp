// Opening a large script, measured from outside beside a native text editor opening the same file in the same
// minutes: from the start of the program with the file to its window drawn, and to its main thread idle (the
// script shown, checked, its shots listed and their statuses counted). Fremo opens the script remembered from the
// last session, with every shot's pictures and fingerprints as after a run; gnome-text-editor opens the same file
// given on its command line, in a new instance of its own. Each program starts with a home of its own, in turns.
//
// gnome-text-editor draws the file soon, then goes on checking the spelling of the whole text for tens of seconds.
// A start of it that is not idle within the watch is counted as idle after the watch's length, which is less than
// the truth: Fremo's idle compared with that still tells which settled first when Fremo settled sooner.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_opening [rounds]
// It exits 1 when a program showed no window, or Fremo's main thread was not idle within the watch.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/outside.hpp"
#include "bench/support/projects.hpp"
#include "tests/journeys/journey_support.hpp"

namespace {

using namespace fremo;
using namespace fremo::bench;
using namespace std::chrono_literals;

constexpr auto watched = 120s;
constexpr IdleWatch fremoWatch{watched, true};
constexpr IdleWatch editorWatch{watched, false};

bool compare(const ProjectShape& shape, int rounds, std::optional<double> fremoTarget) {
    // The same text, kept where both programs can read it.
    journeys::JourneyUser keeper;
    const Project project = prepare(shape, keeper);
    std::printf("\nOpening a script of %zu bytes and %zu shots (load %.1f)\n", project.text.size(), project.shots.size(),
                loadAverage());
    std::fflush(stdout);
    Starts fremo, editor;
    for (int round = 0; round < rounds; ++round) {
        journeys::JourneyUser user;
        prepare(shape, user);
        if (!startFremo(user, fremoWatch, fremo)) return false;
        if (!startProgram("gnome-text-editor", "/usr/bin/gnome-text-editor", {"--standalone", keeper.script()},
                          editorWatch, editor))
            return false;
    }
    const double editorIdle = editor.idleAtLeast(editorWatch).median();
    report("Fremo: start -> window drawn", fremo.drawn);
    report("gnome-text-editor: start -> window drawn", editor.drawn);
    reportIdle("Fremo: start -> main thread idle", fremo, fremoWatch, std::min(editorIdle, fremoTarget.value_or(1e9)));
    reportIdle("gnome-text-editor: start -> main thread idle", editor, editorWatch);
    std::printf("  Fremo / gnome-text-editor, idle: %s%.2f (load %.1f)\n", editor.notIdle > 0 ? "at most " : "",
                fremo.idle.median() / editorIdle, loadAverage());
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
