// What the end-to-end runs share: a sandbox per test (home, XDG folders and temporary folder redirected), the
// script's project folder, a run log that other threads can wait on, recording wrappers around the live ports,
// pictures read back from disk, and the checks that every run leaves nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/language/model.hpp"
#include "core/runner/ports/ports.hpp"
#include "core/runner/run_values.hpp"
#include "platform/system/picture_codecs.hpp"
#include "platform/system/plist.hpp"

namespace fremo {
// Readable results in test failures.
void PrintTo(const ShotResult& result, std::ostream* out);
}  // namespace fremo

namespace fremo::e2e {

inline constexpr const char* demoBundleIdentifier = "org.example.DemoApp";

// Why end-to-end runs cannot run here (no test desktop), or none.
std::optional<std::string> desktopProblem();

// The whole contents of a file; empty when it cannot be read.
std::string readText(const std::string& path);

// A folder of its own for one test, with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and
// TMPDIR pointing into it while it lives; the variables and the folder are put back and removed when it ends.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& root() const { return root_; }
    // The folder the script lives in.
    std::string project() const { return root_ + "/project"; }
    std::string temporaryFolder() const { return root_ + "/tmp"; }
    std::string configFolder() const { return root_ + "/config"; }
    std::string dataFolder() const { return root_ + "/data"; }
    std::string stateFolder() const { return root_ + "/state"; }

    // Writes a file (folders created), relative to the project folder unless absolute.
    std::string write(const std::string& path, const std::string& contents) const;
    // Writes the script to project/screenshots.fremo and parses it; fails the test on any diagnostic.
    FremoFile script(const std::string& text) const;

    // The demo's own preferences file and the desktop's global one, as dictionaries (empty when missing).
    plat::PlistDict demoPreferences() const;
    plat::PlistDict globalPreferences() const;
    void setDemoPreferences(const plat::PlistDict& dict) const;
    void setGlobalPreferences(const plat::PlistDict& dict) const;

    std::string journalFile() const;
    // The entries of the user's temporary folder whose names begin with "fremo-".
    std::vector<std::string> fremoTemporaryFolders() const;

private:
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The script line that begins with `prefix` (1-based); fails the test when there is none.
LineNumber lineOf(const std::string& script, const std::string& prefix);

// A run log that keeps every line with the time it came, and lets another thread wait for a line.
class CollectingLog final : public RunnerLog {
public:
    struct Entry {
        std::string message;
        std::optional<LineNumber> line;
        std::chrono::steady_clock::time_point at;
    };

    void log(const std::string& message, std::optional<LineNumber> line) override;

    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;
    // How many lines read exactly `message`.
    int count(const std::string& message) const;
    // The first line that reads exactly `message`, if any.
    std::optional<Entry> find(const std::string& message) const;
    // Blocks until a line reads exactly `message`, or the timeout passes; true when it came.
    bool waitFor(const std::string& message, std::chrono::milliseconds timeout) const;
    // The whole log, one line each, "line N: " before lines with a script line (for failure output).
    std::string text() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Entry> entries_;
};

// What the live ports did during a run, seen through thin wrappers that pass every call on unchanged.
struct Observations {
    struct Launch {
        std::int32_t pid = 0;
        Appearance appearance = Appearance::light;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    };
    std::mutex mutex;
    std::vector<Launch> launches;
    std::vector<std::int32_t> terminated;
    // The frame the locator last reported for each window id.
    std::map<std::int64_t, Frame> frames;
    // The windows captured, in order.
    std::vector<std::int64_t> capturedWindows;
    // The frame of the target's main window at each screen or full-screen capture.
    std::vector<std::optional<Frame>> framesAtScreenCaptures;
    // The positions the menu bar icon was clicked at.
    std::vector<std::optional<Point2>> menuBarClicks;
    // After each switch of the whole desktop: the appearance it was switched to, and the desktop's own settings then
    // (on a GNOME-like desktop also "portal color-scheme": what the desktop's portal answered once it followed).
    std::vector<std::pair<Appearance, std::map<std::string, std::string>>> desktopSwitches;
    std::int32_t lastPid = 0;
    // Called before each launch with the launch's appearance (a test changing the desktop per pass); none: nothing.
    std::function<void(Appearance)> beforeLaunch;
};

// Wraps the launcher, the window locator, the capturer, the UI driver and the system appearance of `ports` so that
// `observations` sees their calls; every call still reaches the live port.
RunnerPorts observed(const RunnerPorts& ports, const std::shared_ptr<Observations>& observations);

// A picture file read back: its kind by signature and its pixels.
struct Picture {
    plat::PictureKind kind = plat::PictureKind::unknown;
    bool losslessWebP = false;
    std::optional<plat::DecodedPicture> decoded;

    int width() const { return decoded ? decoded->width : 0; }
    int height() const { return decoded ? decoded->height : 0; }
    std::array<int, 4> pixel(int x, int y) const;
    // Mean luminance (0-255) of the pixels in [x0, x1) x [y0, y1).
    double luminance(int x0, int y0, int x1, int y1) const;
};
Picture readPicture(const std::string& path);

// The pids of the running processes of this test desktop whose program is `program`, or, when `program` is a folder
// ending in "/", any program inside that folder (zombies do not count).
std::vector<int> processesOf(const std::string& program);

// The pids of running demo application processes (zombies do not count).
std::vector<int> demoProcesses();

// A program of the distribution, wrapped by a test in a bundle folder of the project: Name.app/Contents/Info.plist
// and Contents/MacOS/Name, a shell script that execs the program.
struct Program {
    std::string name;        // the bundle's name and the last part of its identifier
    std::string executable;  // the installed program
    std::string arguments{};  // shell words after it in the launcher script
    std::string processes{};  // where all of its programs live, when it runs more than its executable ("/x/y/")

    std::string identifier() const;
    // Writes Name.app into the sandbox's project folder; false (and nothing written) when the program is not
    // installed.
    bool wrap(const Sandbox& sandbox) const;
    // Its processes still running.
    std::vector<int> running() const;
};

// The desktop's own light-or-dark settings (GNOME's colour scheme on the desktop with portals, the XSETTINGS theme
// name on the plain test desktop), by name.
std::map<std::string, std::string> desktopLook();

// What the desktop's settings portal (on the desktop's session bus) answers for org.freedesktop.appearance
// color-scheme; none when no portal answers.
std::optional<std::uint32_t> desktopPortalColourScheme();

// The portal's answer once it is `expected` (it follows GNOME's setting when it hears of a change), or what it still
// answers after 10 seconds; none when no portal answers.
std::optional<std::uint32_t> desktopPortalColourSchemeOnceItIs(std::uint32_t expected);

// Whether the desktop's session bus starts the desktop portal when asked (the desktop with portals).
bool desktopOffersPortal();

// What a run must leave as it found it.
struct Baseline {
    plat::PlistDict demoPreferences;
    plat::PlistDict globalPreferences;
    std::map<std::string, std::string> desktopLook;
    static Baseline of(const Sandbox& sandbox);
};

// Expects that no demo process runs (other than `allowed`), no "fremo-" temporary folder and no journal file are
// left, and the demo's and the desktop's preferences and the desktop's own settings are back to the baseline.
void expectLeftClean(const Sandbox& sandbox, const Baseline& baseline, const std::vector<int>& allowed = {});

// A demo application (or another program) started by a test beside the run (not through the runner), with the
// test's environment and these variables, on the desktop's own session bus; ended with the object.
class ExtraDemo {
public:
    explicit ExtraDemo(const std::vector<std::string>& environment, std::string executable = {});
    ~ExtraDemo();
    ExtraDemo(const ExtraDemo&) = delete;
    ExtraDemo& operator=(const ExtraDemo&) = delete;
    int pid() const { return pid_; }

private:
    int pid_ = 0;
};

std::string demoBundle();

// A test of runs on the test desktop: skipped where there is none, a sandbox of its own, and the run log printed when
// it fails.
class DesktopRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
        sandbox_ = std::make_unique<Sandbox>();
    }
    void TearDown() override {
        if (HasFailure() && sandbox_) std::cerr << "run log:\n" << log_.text();
    }

    std::unique_ptr<Sandbox> sandbox_;
    std::shared_ptr<StopSignal> stop_ = std::make_shared<StopSignal>();
    std::shared_ptr<Observations> seen_ = std::make_shared<Observations>();
    CollectingLog log_;
};

}  // namespace fremo::e2e
