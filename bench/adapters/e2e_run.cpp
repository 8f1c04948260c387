// Whole runs with the live ports against the demo application.
//
//   CaptureOnlyShot: shots that only capture the window, carried on in one launch (`restart no`). One iteration
//     is one such shot, timed from its header line to its "saved" line in the run log: the 0.3 s settle before
//     the capture, the window look-ups, the capture and the PNG. Budget: settle + 150 ms.
//   MainScenario/desktop:{light,dark}: the whole run of the main end-to-end scenario (data copied into the
//     launch's folder, a label from it, a click, light and dark, PNG). On a light desktop the run also turns the
//     desktop dark and waits the 2 s that follow a switch.
//
// Needs the test desktop: run it through tests/desktop/with-desktop, e.g.
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_e2e_run
// Anywhere else it says so and exits successfully. HOME, the XDG folders and TMPDIR point into a folder of its
// own while it runs. The demo bundle is found beside the build (tests/fixtures/DemoApp/DemoApp.app) or named by
// FREMO_DEMO_APP_BUNDLE.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "adapters/live_runner_ports.hpp"
#include "core/language/parser.hpp"
#include "core/runner/runner.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string demoBundle() {
    if (const char* given = std::getenv("FREMO_DEMO_APP_BUNDLE")) return given;
    std::error_code error;
    auto exe = fs::read_symlink("/proc/self/exe", error);
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        auto candidate = dir / "tests/fixtures/DemoApp/DemoApp.app";
        if (fs::exists(candidate / "Contents/MacOS/DemoApp")) return candidate.string();
    }
    return {};
}

std::string root;  // this program's own folder, holding home, XDG folders, TMPDIR and the projects

class TimedLog final : public fremo::RunnerLog {
public:
    struct Entry {
        std::string message;
        Clock::time_point at;
    };
    void log(const std::string& message, std::optional<fremo::LineNumber>) override {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.push_back({message, Clock::now()});
    }
    std::vector<Entry> entries() {
        std::lock_guard<std::mutex> guard(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// A project folder with the script, parsed.
fremo::FremoFile project(const std::string& name, const std::string& text) {
    const std::string folder = root + "/" + name;
    fs::create_directories(folder + "/demo-data");
    std::ofstream(folder + "/demo-data/greeting.txt") << "Greetings from the data folder\n";
    std::ofstream(folder + "/screenshots.fremo") << text;
    return fremo::FremoParser::parse(text, folder).file;
}

void setDarkDesktop(bool dark) {
    const std::string file = root + "/config/fremo/preferences/.GlobalPreferences.plist";
    fs::create_directories(fs::path(file).parent_path());
    if (!dark) {
        fs::remove(file);
        return;
    }
    std::ofstream(file, std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>AppleInterfaceStyle</key>\n\t<string>Dark</string>\n</dict>\n</plist>\n";
}

void BM_CaptureOnlyShot(benchmark::State& state) {
    constexpr int shots = 6;
    std::string text = "app \"" + demoBundle() + "\"\nappearance light\nsave to shots\nwait for window\nrestart no\n";
    for (int i = 1; i <= shots; ++i) text += "shot s" + std::to_string(i) + "\ncapture window\n";
    const fremo::FremoFile file = project("capture-only", text);
    setDarkDesktop(false);

    std::vector<double> costs;  // seconds per shot, the first shot of each run left out (it launches)
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == costs.size()) {
            TimedLog log;
            fremo::RunReport report =
                fremo::Runner::run(file, {}, fremo::liveRunnerPorts(std::make_shared<fremo::StopSignal>()), log);
            if (!report.succeeded() || report.results.size() != shots) {
                state.SkipWithError("the run failed");
                break;
            }
            Clock::time_point header{};
            bool inShot = false, first = true;
            for (const auto& entry : log.entries()) {
                if (entry.message.rfind("s", 0) == 0 && entry.message.find(" (light)") != std::string::npos) {
                    header = entry.at;
                    inShot = true;
                }
                if (entry.message.rfind("saved ", 0) == 0 && inShot) {
                    if (!first) costs.push_back(std::chrono::duration<double>(entry.at - header).count());
                    first = false;
                    inShot = false;
                }
            }
        }
        state.SetIterationTime(costs[next++]);
    }
    double slowest = 0;
    for (std::size_t i = 0; i < next; ++i) slowest = std::max(slowest, costs[i]);
    state.counters["slowest_ms"] = slowest * 1000;
    state.counters["budget_ms"] = 300 + 150;
}
BENCHMARK(BM_CaptureOnlyShot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_MainScenario(benchmark::State& state) {
    const bool dark = state.range(0) != 0;
    const std::string text = "app \"" + demoBundle() +
                             "\"\n"
                             "save to shots\n"
                             "wait for window up to 20 seconds\n"
                             "copy demo-data to {tmp}/data\n"
                             "environment DEMO_DATA_FILE {tmp}/data/greeting.txt\n"
                             "shot main\n"
                             "wait for \"Greetings from the data folder\"\n"
                             "click \"Hello\"\n"
                             "wait for \"Hello clicked\"\n"
                             "capture window\n";
    const fremo::FremoFile file = project("main", text);
    for (auto _ : state) {
        setDarkDesktop(dark);
        TimedLog log;
        const auto start = Clock::now();
        fremo::RunReport report =
            fremo::Runner::run(file, {}, fremo::liveRunnerPorts(std::make_shared<fremo::StopSignal>()), log);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!report.succeeded() || report.results.size() != 2) {
            state.SkipWithError("the run failed");
            break;
        }
    }
}
BENCHMARK(BM_MainScenario)
    ->ArgName("darkDesktop")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("FREMO_DESKTOP_SESSION") || !std::getenv("DISPLAY")) {
        std::printf("fremo_bench_e2e_run: no test desktop; run it through tests/desktop/with-desktop\n");
        return 0;
    }
    if (demoBundle().empty()) {
        std::printf("fremo_bench_e2e_run: the demo application is not built\n");
        return 0;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-e2e-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    root = pattern;
    const std::pair<const char*, const char*> folders[] = {{"HOME", "/home"},
                                                           {"XDG_CONFIG_HOME", "/config"},
                                                           {"XDG_DATA_HOME", "/data"},
                                                           {"XDG_STATE_HOME", "/state"},
                                                           {"XDG_CACHE_HOME", "/cache"},
                                                           {"TMPDIR", "/tmp"}};
    for (const auto& [name, sub] : folders) {
        fs::create_directories(root + sub);
        ::setenv(name, (root + sub).c_str(), 1);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
