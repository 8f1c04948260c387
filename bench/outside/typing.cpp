// Typing in the source editor of the whole application, measured from outside as the user feels it: a key pressed
// through XTest, then the script written to disk (inotify), the typed character on screen (X damage, then the
// pixels read back), and, for a key that makes a mistake, the problems row below the editor. Each key is pressed
// once Fremo's main thread is idle again, alternately a space at the start of the first line (a note) and the
// backspace that takes it away; the mistake is an "x" before the first shot's first step, taken away the same way.
//
// Scripts: 10 KB; 1 MB of about 10,000 shots; 1 MB of 15,148 short shots; 10 KB under a first line of 200,000
// characters (the keys go in at the start of that line; no mistakes); 10 KB over a last line in each writing of
// bench/support/writing.hpp, as long as a script file may hold (1,000,000 bytes: from about 330,000 UTF-16 units of
// Thai to 980,000 of ASCII; an "a" and the backspace that takes it away go in after the first character of that
// line's last row, near its end, where what a key costs once grew with the length of the line before it). Every shot
// has its light and dark pictures and its fingerprint stored, as after a run.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_typing [which]
// where `which` is one of small, large, short, long and the name of a writing (ascii, thai, latin, combining, box,
// emoji), or lines for every writing (all of them when none is named).
// It prints the median and 95th percentile of each measure beside its target, and the load average. It exits 1
// when a measure could not be taken.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The first line of every benchmark script: a note, so a space before it changes nothing but the text.
const std::string firstLine = "# Pictures of the demo application.";

struct Typing {
    Sample toDisk, toScreen, toProblems;
};

bool measure(const ProjectShape& shape, int keys, int mistakes, Typing& typing) {
    journeys::JourneyUser user;
    const Project project = prepare(shape, user);
    std::printf("\nTyping in a script of %zu bytes and %zu shots (load %.1f)\n", project.text.size(),
                project.shots.size(), loadAverage());
    Screen screen;
    auto fremo = launchFremo(user);
    const pid_t pid = fremo->pid();
    const auto started = Clock::now();
    std::vector<unsigned long> windows;
    while ((windows = screen.windowsOf(pid)).empty() && Clock::now() - started < 120s && fremo->running())
        std::this_thread::sleep_for(20ms);
    if (windows.empty()) {
        std::printf("  Fremo showed no window:\n%s\n", fremo->output().c_str());
        return false;
    }
    const unsigned long window = windows.front();
    const auto idle = waitUntilIdle(pid, 300s);
    if (!idle) {
        std::printf("  Fremo never became idle\n");
        return false;
    }
    std::printf("  opened: idle after %.0f ms\n", milliseconds(*idle - started));

    journeys::Desk desk;
    if (!journeys::pastOnboarding(desk, pid)) {
        std::printf("  neither the welcome screen nor the script showed\n");
        return false;
    }
    std::optional<ElementFrame> editor;
    journeys::pollUntil([&] { return (editor = desk.frameOfText(pid, firstLine)).has_value(); }, 60s);
    if (!editor) {
        std::printf("  the source editor did not show the script; on screen:\n%s\n", desk.describe(pid).c_str());
        return false;
    }
    const int left = static_cast<int>(editor->origin.x), top = static_cast<int>(editor->origin.y);
    const int width = static_cast<int>(editor->size.width), height = static_cast<int>(editor->size.height);
    // The caret to the start of the script, or after the first character of the last row of its long last line (the
    // script ends with a line end): the keys go in there. The click is taken before the keys that move from it.
    screen.click(left + 40, top + 10);
    waitUntilIdle(pid, 60s);
    screen.key(shape.longLineLast ? "End" : "Home", {"ctrl"});
    if (shape.longLineLast) {
        for (const char* key : {"Left", "Home", "Right"}) screen.key(key);
    }
    waitUntilIdle(pid, 60s);

    // The first line, wide enough for its text (or the whole editor, whose last rows show the last line); the caret's
    // blink changes a column of it, a typed character moves the letters after it in its row.
    const Box keyBox = shape.longLineLast ? Box{left, top, width, height} : Box{left, top, std::min(width, 600), 30};
    const Box problemsBox{left, top + height - 110, width, 100};
    constexpr int caretBlink = 80;
    FileWrites writes(user.project(), "screenshots.fremo");

    const auto press = [&](const std::string& key, const Box& box, int changed, std::optional<double>* disk,
                           std::optional<double>* shown) {
        writes.handle();
        screen.handleEvents();
        const Pixels before = screen.grab(box);
        const auto pressed = Clock::now();
        screen.key(key);
        std::optional<Clock::time_point> written, drawn;
        waitFor(
            screen, &writes,
            [&](unsigned long damaged, Clock::time_point at) {
                if (!drawn && damaged == window && screen.grab(box).differences(before) > changed) drawn = at;
            },
            [&](Clock::time_point at) {
                if (!written) written = at;
            },
            [&] { return drawn && (!disk || written); }, pressed + 60s);
        if (disk && written) *disk = milliseconds(*written - pressed);
        if (shown && drawn) *shown = milliseconds(*drawn - pressed);
        waitUntilIdle(pid, 120s);
        return drawn.has_value() && (!disk || written.has_value());
    };

    // FREMO_BENCH_PROFILE=file: the keys are recorded by perf into that file, to see where the time goes.
    std::unique_ptr<Program> profiler;
    if (const char* profile = std::getenv("FREMO_BENCH_PROFILE"); profile && *profile) {
        profiler = std::make_unique<Program>("/usr/bin/perf", std::vector<std::string>{"record", "-F", "1000", "--call-graph",
                                             "dwarf,16384", "-p", std::to_string(pid), "-o", profile});
        std::this_thread::sleep_for(2s);
    }
    for (int key = 0; key < keys; ++key) {
        std::optional<double> disk, shown;
        // A space typed in a row of a long line may end the row before instead, and show nowhere: there a letter goes
        // in, which moves the rest of its row.
        const char* typed = shape.longLineLast ? "a" : "space";
        if (!press(key % 2 ? "BackSpace" : typed, keyBox, caretBlink, &disk, &shown)) {
            std::printf("  key %d: %s\n", key, shown ? "the script was not written" : "nothing changed on screen");
            return false;
        }
        typing.toDisk.add(*disk);
        typing.toScreen.add(*shown);
    }
    // The mistakes go at the start of the first shot's first step, so that they change that shot alone.
    for (int line = 1; line < 8; ++line) screen.key("Down");
    screen.key("Home");
    waitUntilIdle(pid, 60s);
    for (int mistake = 0; mistake < mistakes; ++mistake) {
        std::optional<double> shown;
        if (!press("x", problemsBox, 300, nullptr, &shown)) {
            std::printf("  mistake %d: no problems row showed\n", mistake);
            return false;
        }
        typing.toProblems.add(*shown);
        std::optional<double> gone;
        if (!press("BackSpace", problemsBox, 300, nullptr, &gone)) {
            std::printf("  mistake %d: the problems row stayed\n", mistake);
            return false;
        }
    }
    profiler.reset();
    if (user.readScript() != project.text) {
        std::printf("  the script on disk is not the text typed back to its start\n");
        return false;
    }
    std::printf("  measured at load %.1f\n", loadAverage());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (skippedHere("fremo_bench_typing")) return 0;
    const std::string only = argc > 1 ? argv[1] : "";
    bool failed = false;
    if (only.empty() || only == "small") {
        Typing typing;
        failed |= !measure(smallScript(), 40, 10, typing);
        report("10 KB: key -> file on disk", typing.toDisk);
        report("10 KB: key -> on screen", typing.toScreen, 16.0);
        report("10 KB: key -> problems row", typing.toProblems);
    }
    if (only.empty() || only == "large") {
        Typing typing;
        failed |= !measure(largeScript(), 40, 10, typing);
        report("1 MB, ~10,000 shots: key -> file on disk", typing.toDisk, 16.0, 50.0);
        report("1 MB, ~10,000 shots: key -> on screen", typing.toScreen, 16.0, 50.0);
        report("1 MB, ~10,000 shots: key -> problems row", typing.toProblems, 50.0);
    }
    if (only.empty() || only == "short") {
        Typing typing;
        failed |= !measure(shortShotsScript(), 30, 6, typing);
        report("1 MB, 15,148 short shots: key -> file on disk", typing.toDisk, 50.0);
        report("1 MB, 15,148 short shots: key -> on screen", typing.toScreen, 50.0);
        report("1 MB, 15,148 short shots: key -> problems row", typing.toProblems);
    }
    if (only.empty() || only == "long") {
        Typing typing;
        // No mistakes: the first shot lies below the rows of the long line, out of the keys' easy reach.
        failed |= !measure(longLineScript(200'000), 30, 0, typing);
        report("a line of 200,000 characters: key -> file on disk", typing.toDisk, 50.0);
        report("a line of 200,000 characters: key -> on screen", typing.toScreen, 50.0);
    }
    for (const Writing& writing : writings) {
        if (!only.empty() && only != "lines" && only != writing.name) continue;
        Typing typing;
        const std::size_t length = longestLine(writing);
        failed |= !measure(longLineScript(length, writing, true), 30, 0, typing);
        const std::string line = "a last line of " + std::to_string(length) + " units of " + std::string(writing.name);
        report(line + ": key -> file on disk", typing.toDisk, 16.0);
        report(line + ": key -> on screen", typing.toScreen, 16.0);
    }
    return failed ? 1 : 0;
}
