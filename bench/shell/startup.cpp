// Fremo started as a user starts it, measured from outside on the test desktop: the program from its bundle
// (build/Fremo.app), a user of its own (home, settings, caches in a temporary folder), the window read through
// the accessibility tree.
//
//   LastFileOpen: the start with the last open file (a script of 10 KB) remembered in the settings, from the
//     moment the process is started to the main window's first frame on screen; then checked that the frame
//     shows the script. Budget 600 ms. Counter rss_mb: memory resident once started (budget 120 MB).
//   ColdStartToWelcome: the first start of a new user (no settings, no caches), to the first frame, which
//     shows the welcome screen. Budget 800 ms.
//   RunOf40ShotsWithGallery: a run of 40 shots of the demo application (light and dark, 80 pictures) pressed
//     from the toolbar; then the gallery is shown and, once its thumbnails are in, the memory resident is read
//     (counter rss_mb, budget 250 MB). The time is the run's, for information.
//
// The first frame is reported by Fremo itself when FREMO_REPORT_FIRST_FRAME is set (a stamp on the monotonic
// clock the processes share); everything else is seen from outside. The figures are medians of the repetitions;
// the machine's load average goes with them (counter load1).
//
// Needs the test desktop:
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_startup
// Anywhere else it says so and exits successfully.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/support/machine.hpp"
#include "platform/system/preferences.hpp"
#include "tests/journeys/journey_support.hpp"

namespace {

using namespace fremo;
using namespace fremo::journeys;
using fremo::bench::loadAverage;
using fremo::bench::residentMegabytes;
using namespace std::chrono_literals;

const std::string kBundleId = "org.fremo.Fremo";

long long monotonicMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(journeys::Clock::now().time_since_epoch()).count();
}

// The stamp Fremo prints when its first frame is on screen, or none yet.
std::optional<long long> firstFrame(const FremoProcess& fremo) {
    std::istringstream output(fremo.output());
    std::string line;
    while (std::getline(output, line))
        if (line.rfind("fremo-first-frame ", 0) == 0) return std::stoll(line.substr(18));
    return std::nullopt;
}

// Waits for the stamp (polling the output often: the stamp holds its own time, the poll only has to see it).
std::optional<long long> waitForFirstFrame(FremoProcess& fremo, std::chrono::milliseconds limit) {
    const auto end = journeys::Clock::now() + limit;
    while (journeys::Clock::now() < end && fremo.running()) {
        if (auto stamp = firstFrame(fremo)) return stamp;
        std::this_thread::sleep_for(5ms);
    }
    return firstFrame(fremo);
}

// Remembers a script as the last open file, as Fremo does when it opens one.
void rememberOpenFile(const JourneyUser& user, const std::string& path) {
    plat::FilePreferences preferences(user.root() + "/config/fremo/preferences");
    preferences.setAppValue("openFile", plat::PlistValue(path), kBundleId);
    preferences.appSynchronize(kBundleId);
}

// A valid script of the demo application of at least `size` bytes: shots of a few steps each.
std::string scriptOfSize(std::size_t size) {
    std::string text = "# Pictures of the demo application.\napp DemoApp.app\nsave to screenshots\nwait for window\n";
    for (int shot = 1; text.size() < size; ++shot) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", shot);
        text += std::string("\nshot greeting-") + name +
                "\nresize window 640 x 420\nclick \"Hello\"\nwait for \"Hello clicked\"\ncapture window\n";
    }
    return text;
}

// A run of `shots` shots that only resize and capture the demo's window, in one launch of it.
std::string runScript(int shots) {
    std::string text = "# A long run of the demo application.\napp DemoApp.app\nsave to screenshots\nwait for window\n"
                       "restart no\n";
    for (int shot = 1; shot <= shots; ++shot)
        text += "\nshot window-" + std::to_string(shot) + "\nresize window " + std::to_string(560 + shot * 4) +
                " x 420\ncapture window\n";
    return text;
}

bool skipUnlessDesktop(benchmark::State& state) {
    if (auto problem = desktopProblem()) {
        state.SkipWithError(problem->c_str());
        return true;
    }
    return false;
}

// One start of Fremo to its first frame: the time goes to the state, the memory and load to its counters;
// `seen` is what the first frame must show (checked through the accessibility tree, outside the time).
void startOnce(benchmark::State& state, JourneyUser& user, const std::string& seen) {
    const long long started = monotonicMicroseconds();
    auto fremo = user.launch({}, {{"FREMO_REPORT_FIRST_FRAME", "1"}});
    const auto stamp = waitForFirstFrame(*fremo, 60s);
    if (!stamp) {
        state.SkipWithError(("no first frame; Fremo said:\n" + fremo->output()).c_str());
        return;
    }
    state.SetIterationTime(static_cast<double>(*stamp - started) / 1e6);
    Desk desk;
    if (!desk.waitFor(fremo->pid(), seen, 30s)) {
        state.SkipWithError(("\"" + seen + "\" did not show; on screen:\n" + desk.describe(fremo->pid())).c_str());
        return;
    }
    state.counters["rss_mb"] = residentMegabytes(fremo->pid());
    state.counters["load1"] = loadAverage();
}

void LastFileOpen(benchmark::State& state) {
    if (skipUnlessDesktop(state)) return;
    for (auto _ : state) {
        JourneyUser user;
        user.writeScript(scriptOfSize(10 * 1024));
        rememberOpenFile(user, user.script());
        startOnce(state, user, Seen::runAll);
    }
}
BENCHMARK(LastFileOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

void ColdStartToWelcome(benchmark::State& state) {
    if (skipUnlessDesktop(state)) return;
    for (auto _ : state) {
        JourneyUser user;
        startOnce(state, user, Seen::openFile);
    }
}
BENCHMARK(ColdStartToWelcome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

void RunOf40ShotsWithGallery(benchmark::State& state) {
    if (skipUnlessDesktop(state)) return;
    for (auto _ : state) {
        JourneyUser user;
        user.writeScript(runScript(40));
        auto fremo = user.launch({user.script()});
        const pid_t pid = fremo->pid();
        Desk desk;
        std::string problem;
        if (!pastOnboarding(desk, pid) || !pressRunAll(desk, pid, &problem)) {
            state.SkipWithError(("the run did not start: " + problem + "\n" + desk.describe(pid)).c_str());
            return;
        }
        const auto started = journeys::Clock::now();
        if (!waitForRunToEnd(desk, pid, 20min)) {
            state.SkipWithError("the run did not end within 20 minutes");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(journeys::Clock::now() - started).count());
        const auto pictures = filesIn(user.picturesFolder(), ".png").size();
        if (!desk.click(pid, "Gallery", 10s)) {
            state.SkipWithError("no \"Gallery\" button");
            return;
        }
        // The thumbnails load in the background: read the memory once it has stopped growing.
        double rss = residentMegabytes(pid), before = 0;
        for (int i = 0; i < 60 && rss - before > 0.5; ++i) {
            std::this_thread::sleep_for(500ms);
            before = rss;
            rss = residentMegabytes(pid);
        }
        state.counters["pictures"] = static_cast<double>(pictures);
        state.counters["rss_mb"] = rss;
        state.counters["load1"] = loadAverage();
    }
}
BENCHMARK(RunOf40ShotsWithGallery)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
