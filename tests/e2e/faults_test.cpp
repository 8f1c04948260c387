// Runs that meet faults of real programs: a target killed in the middle of a step, a bundle whose program is a
// launcher script that runs the real program without exec, and a program that ignores the request to end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "adapters/live_runner_ports.hpp"
#include "core/runner/runner.hpp"
#include "tests/e2e/e2e_support.hpp"

namespace fremo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Faults : public DesktopRunTest {
protected:

    // Runs the script with the live ports and checks that the run left nothing behind.
    RunReport run(const FremoFile& file) {
        const Baseline baseline = Baseline::of(*sandbox_);
        const RunnerPorts ports = observed(liveRunnerPorts(stop_), seen_);
        RunReport report = Runner::run(file, {}, ports, log_);
        expectLeftClean(*sandbox_, baseline);
        EXPECT_EQ(seen_->terminated.size(), seen_->launches.size()) << "every launch is ended";
        return report;
    }

    // A bundle whose program is a shell script that records its standard streams in the file named by
    // STREAMS_FILE, then runs the demo's program without exec (as many launcher scripts do), after `before`.
    std::string wrappedDemo(const std::string& name, const std::string& before = "") const {
        const std::string bundle = sandbox_->root() + "/" + name + ".app";
        sandbox_->write(bundle + "/Contents/Info.plist",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                        "\t<key>CFBundleExecutable</key>\n\t<string>launcher</string>\n"
                        "\t<key>CFBundleIdentifier</key>\n\t<string>org.example." + name + "</string>\n"
                        "</dict>\n</plist>\n");
        const std::string program = sandbox_->write(
            bundle + "/Contents/MacOS/launcher",
            "#!/bin/sh\n" + before +
                "s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
                "printf '%s\\n%s\\n%s\\n' \"$s0\" \"$s1\" \"$s2\" > \"$STREAMS_FILE\"\n"
                "echo 'the launcher writes to its output'; echo 'and to its error' >&2\n"
                "\"" + demoBundle() + "/Contents/MacOS/DemoApp\" \"$@\"\n");
        ::chmod(program.c_str(), 0755);
        return bundle;
    }

};

// The target is killed while a step waits for a label that never shows: the step says so within a poll or two,
// not after its 10 seconds, and does not blame the label.
TEST_F(Faults, ATargetKilledDuringAWaitIsReportedAtOnce) {
    const std::string text = "app \"" + demoBundle() +
                             "\"\n"
                             "appearance light\n"
                             "save to shots\n"
                             "wait for window up to 20 seconds\n"
                             "shot killed\n"
                             "wait for \"Never shown\" up to 10 seconds\n"
                             "capture window\n";
    const FremoFile file = sandbox_->script(text);

    std::atomic<bool> killed{false};
    std::chrono::steady_clock::time_point killedAt;
    std::thread killer([&] {
        if (!log_.waitFor("wait for \"Never shown\"", 30s)) return;
        std::this_thread::sleep_for(500ms);
        std::int32_t pid = 0;
        {
            std::lock_guard<std::mutex> guard(seen_->mutex);
            pid = seen_->lastPid;
        }
        killedAt = std::chrono::steady_clock::now();
        killed = pid > 1 && ::kill(pid, SIGKILL) == 0;
    });
    const RunReport report = run(file);
    killer.join();

    ASSERT_TRUE(killed) << "the wait never began";
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0].failure, std::string("the app has quit"));
    EXPECT_EQ(report.results[0].failureLine, lineOf(text, "wait for \"Never shown\""));
    auto failed = log_.find("failed: the app has quit");
    ASSERT_TRUE(failed);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(failed->at - killedAt);
    EXPECT_LT(took, 2000ms) << "the step noticed the end " << took.count() << " ms after it";
}

// A launcher script that runs the program without exec: the program's window is the application's, found,
// clicked and captured; quitting ends the program too; neither holds our standard streams.
TEST_F(Faults, AForkingLaunchersProgramIsFoundShotAndEnded) {
    const std::string streams = sandbox_->root() + "/streams.txt";
    const std::string text = "app \"" + wrappedDemo("Wrapped") +
                             "\"\n"
                             "appearance light\n"
                             "save to shots\n"
                             "environment STREAMS_FILE \"" + streams + "\"\n"
                             "wait for window up to 20 seconds\n"
                             "shot wrapped\n"
                             "click \"Hello\"\n"
                             "wait for \"Hello clicked\"\n"
                             "capture window\n";
    const RunReport report = run(sandbox_->script(text));

    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_FALSE(report.results[0].failure) << *report.results[0].failure;
    const std::string picture = sandbox_->project() + "/shots/wrapped.png";
    EXPECT_EQ(report.results[0].savedFiles, std::vector<std::string>{picture});
    EXPECT_EQ(readPicture(picture).kind, plat::PictureKind::png);
    // Its input and output are nothing; its error goes to the pipe whose end the launch keeps, never to ours.
    const std::string seen = readText(streams);
    EXPECT_TRUE(seen.starts_with("/dev/null\n/dev/null\npipe:[")) << seen;
    EXPECT_EQ(seen.find(fs::read_symlink("/proc/self/fd/2").string() + "\n"), std::string::npos) << seen;
}

// A program that ignores SIGTERM is killed once the 5 seconds of the quit have passed.
TEST_F(Faults, AProgramThatIgnoresTheRequestToEndIsKilledAfterFiveSeconds) {
    const std::string streams = sandbox_->root() + "/streams.txt";
    const std::string text = "app \"" + wrappedDemo("Stubborn", "trap '' TERM\n") +
                             "\"\n"
                             "appearance light\n"
                             "save to shots\n"
                             "environment STREAMS_FILE \"" + streams + "\"\n"
                             // Without its tray icon, whose small window may come first and be embedded in the
                             // tray before the main window shows.
                             "environment DEMO_NO_TRAY 1\n"
                             "wait for window up to 20 seconds\n"
                             "shot stubborn\n"
                             "capture window\n";
    const FremoFile file = sandbox_->script(text);
    const RunReport report = run(file);
    const auto returnedAt = std::chrono::steady_clock::now();

    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_FALSE(report.results[0].failure) << *report.results[0].failure;
    auto quitting = log_.find("quitting the app");
    ASSERT_TRUE(quitting);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - quitting->at);
    EXPECT_GE(took, 4900ms) << "the program was given its 5 seconds";
    EXPECT_LT(took, 8000ms);
}

}  // namespace
}  // namespace fremo::e2e
