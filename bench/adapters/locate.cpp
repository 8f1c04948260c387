// locateElement on a demo window with 300 labelled elements, all on screen: the breadth-first walk over the
// accessibility tree (the 300 ms pause after bringing the application to the front is left out).
//
// Needs a desktop: run it through tests/desktop/with-desktop, e.g.
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_locate
// Without DISPLAY it says so and exits successfully. The demo bundle is found beside the build
// (tests/fixtures/DemoApp/DemoApp.app) or named by FREMO_DEMO_APP_BUNDLE.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adapters/live_ui_driver.hpp"
#include "adapters/live_window_locator.hpp"

extern char** environ;

namespace {

std::string demoBundle() {
    if (const char* given = std::getenv("FREMO_DEMO_APP_BUNDLE")) return given;
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        auto candidate = dir / "tests/fixtures/DemoApp/DemoApp.app";
        if (std::filesystem::exists(candidate / "Contents/MacOS/DemoApp")) return candidate.string();
    }
    return {};
}

pid_t launchDemo(const std::string& bundle, int elements) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("DEMO_ELEMENTS=" + std::to_string(elements));
    env.push_back("DEMO_NO_TRAY=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = bundle + "/Contents/MacOS/DemoApp";
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return 0;
    return pid;
}

pid_t demoPid = 0;

void BM_LocateLastOf300(benchmark::State& state) {
    fremo::LiveUIDriver ui(fremo::plat::DesktopServices::live(), [](int) {});
    for (auto _ : state) {
        auto frame = ui.locateElement(demoPid, "Item 300");
        if (!frame) {
            state.SkipWithError("Item 300 not found");
            break;
        }
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_LocateLastOf300)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LocateFirstButton(benchmark::State& state) {
    fremo::LiveUIDriver ui(fremo::plat::DesktopServices::live(), [](int) {});
    for (auto _ : state) {
        auto frame = ui.locateElement(demoPid, "Hello");
        if (!frame) {
            state.SkipWithError("Hello not found");
            break;
        }
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_LocateFirstButton)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::puts("fremo_bench_locate: no DISPLAY; run it through tests/desktop/with-desktop. Skipped.");
        return 0;
    }
    std::string bundle = demoBundle();
    if (bundle.empty()) {
        std::puts("fremo_bench_locate: the demo application was not found. Skipped.");
        return 0;
    }
    demoPid = launchDemo(bundle, 300);
    if (demoPid <= 0) {
        std::puts("fremo_bench_locate: the demo application did not start. Skipped.");
        return 0;
    }
    // The demo's window, then all 300 elements on screen: the window is made as large as the screen allows, so
    // that the last of them is not scrolled out of view (an element off screen is never located). Both are waited
    // for as long as they take on a busy machine.
    fremo::LiveWindowLocator locator;
    fremo::LiveUIDriver ui(fremo::plat::DesktopServices::live(), [](int) {});
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    };
    // A window the window manager has not placed yet keeps its own size: the request is made again until it holds.
    const bool ready = waitFor([&] { return locator.window(demoPid, std::nullopt).has_value(); }) && waitFor([&] {
        if (ui.locateElement(demoPid, "Item 300")) return true;
        ui.resizeWindow(demoPid, fremo::WindowSize::maximized());
        return false;
    });
    int status = 0;
    if (!ready) {
        std::puts("fremo_bench_locate: the demo's 300 elements did not appear.");
        status = 1;
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    kill(demoPid, SIGTERM);
    waitpid(demoPid, nullptr, 0);
    return status;
}
