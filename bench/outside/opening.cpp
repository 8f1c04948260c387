// Opening a large script, measured from outside beside a native text editor opening the same file in the same
// minutes: from the start of the program with the file to its window showing content (24 or more distinct colours),
// to the window settled (its last change larger than 400 pixels: the script shown, checked, its shots listed and
// their statuses counted), and to its main thread idle. Fremo opens the script remembered from the last session, in
// its source editor and in its visual editor, with every shot's pictures and fingerprints as after a run;
// gnome-text-editor opens the same file given on its command line, in a new instance of its own. Each program
// starts with a home of its own, in turns; each round prints Fremo's settled time divided by the editor's.
//
// gnome-text-editor draws the file soon, then goes on checking the spelling of the whole text for tens of seconds:
// its watch ends once its window has not changed for 10 s, and it is counted as not idle.
//
// Beside them, Fremo alone opens scripts of 10 KB under a first line of 400,000 and of 900,000 characters in its
// source editor (`long`), and under a first line in each writing of bench/support/writing.hpp as long as a script
// file may hold (`lines`, or the writing's name): from the start to its first frame with content, to settled and to
// idle.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_opening [rounds] [which]
// where `which` is one of source, visual, short, long, lines and a writing's name (all of them when none is named).
// It exits 1 when a program showed no window or no content, or Fremo's main thread was not idle within the watch.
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
constexpr IdleWatch editorWatch{watched, false, 10s};

bool compare(const ProjectShape& shape, const std::string& mode, int rounds) {
    // The same text, kept where both programs can read it.
    journeys::JourneyUser keeper;
    const Project project = prepare(shape, keeper);
    std::printf("\nOpening a script of %zu bytes and %zu shots in the %s editor (load %.1f)\n", project.text.size(),
                project.shots.size(), mode.c_str(), loadAverage());
    std::fflush(stdout);
    Starts fremo, editor;
    for (int round = 1; round <= rounds; ++round) {
        journeys::JourneyUser user;
        prepare(shape, user, mode);
        if (!startFremo(user, fremoWatch, fremo)) return false;
        if (!startProgram("gnome-text-editor", "/usr/bin/gnome-text-editor", {"--standalone", keeper.script()},
                          editorWatch, editor))
            return false;
        reportRound(round, "settled", fremo.settled, {{"gnome-text-editor", &editor.settled}});
    }
    reportStarts("Fremo", fremo, fremoWatch);
    reportStarts("gnome-text-editor", editor, editorWatch);
    reportRatio("start -> settled", fremo.settled, "gnome-text-editor", editor.settled);
    return true;
}

// Fremo alone, opening a script with one very long line.
bool measureLongLine(const ProjectShape& shape, int rounds) {
    std::printf("\nOpening a script under a line of %zu units of %s in the source editor (load %.1f)\n", shape.longLine,
                std::string(shape.writing.name).c_str(), loadAverage());
    std::fflush(stdout);
    Starts fremo;
    for (int round = 1; round <= rounds; ++round) {
        journeys::JourneyUser user;
        prepare(shape, user, "source");
        if (!startFremo(user, fremoWatch, fremo)) return false;
        reportRound(round, "content", fremo.content, {});
    }
    reportStarts("Fremo", fremo, fremoWatch);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (skippedHere("fremo_bench_opening")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    bool failed = false;
    if (only.empty() || only == "source") failed |= !compare(largeScript(), "source", rounds);
    if (only.empty() || only == "visual") failed |= !compare(largeScript(), "visual", rounds);
    if (only.empty() || only == "short") failed |= !compare(shortShotsScript(), "source", rounds);
    if (only.empty() || only == "long")
        for (const std::size_t length : {400'000, 900'000}) failed |= !measureLongLine(longLineScript(length), rounds);
    for (const Writing& writing : writings) {
        if (only.empty() || only == "lines" || only == writing.name)
            failed |= !measureLongLine(longLineScript(longestLine(writing), writing), rounds);
    }
    return failed ? 1 : 0;
}
