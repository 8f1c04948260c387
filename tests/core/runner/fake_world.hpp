// A simulated Mac with a scripted target application, seen through fake ports, in virtual time.
//
// The fakes hold state and record calls; they never re-implement runner rules. Time only moves when the runner
// sleeps, so a whole suite runs in milliseconds and every run is deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/language/model.hpp"
#include "core/runner/runner.hpp"

namespace fremo::testing {

// The script's folder in every case.
inline constexpr const char* baseDir = "/s";

struct FakeWindow {
    std::int64_t id = 7;
    std::string title = "Main";
    Frame frame{{100, 100}, {800, 600}};
    double appearsAt = 0;  // seconds after the launch
    std::optional<Size2> minSize;
    std::optional<Size2> maxSize;
};

struct FakeElement {
    std::string label;
    ElementFrame frame{{10, 20}, {30, 40}};
    double appearsAt = 0;  // seconds after the launch
};

// The target application of one launch.
struct FakeApp {
    std::vector<FakeWindow> windows{FakeWindow{}};
    std::vector<FakeElement> elements;
    std::optional<double> quitsAt;  // seconds after the launch
    // What the launcher tells about an early end (asked only once the app has ended).
    std::optional<std::string> endedEarlyNote;
    // The last lines it wrote on standard error, as the launcher tells them.
    std::optional<std::string> errorLines;
    std::optional<Point2> menuIcon;
    // Seconds after the launch from which the app receives keys, has a focused text field and owns the points
    // clicked; none: never.
    std::optional<double> keysFrom = 0;
    std::optional<double> focusFrom = 0;
    std::optional<double> ownsFrom = 0;
    bool running = true;
    std::int64_t launchedAt = 0;  // nanoseconds
};

struct LaunchCall {
    std::string bundlePath;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    Appearance appearance = Appearance::light;
};

class FakeWorld {
public:
    FakeWorld();

    // ---- What a test scripts ----
    FakeApp app;                                                   // the app every launch starts as
    std::function<void(FakeApp&, const LaunchCall&, int launchIndex)> onLaunch;  // shapes one launch
    std::map<std::string, std::string> failures;                   // operation key -> error text
    std::vector<std::string> launchNotices;                        // what the launcher says after its next launch
    bool desktopSaysWhatChanged = false;                           // each switch and restore notes its setting
    std::optional<double> stopAt;                                  // virtual seconds since the start
    std::optional<std::string> stopOnCall;                         // journal entry prefix that sets the stop
    std::set<std::string> existingFiles;                           // sources a copy may read
    std::map<std::string, Size2> images;                           // loadable pictures and their pixel sizes
    Point2 pointer{500, 400};
    SystemAppearanceSetting mac = SystemAppearanceSetting::fixed(Appearance::light);
    double scale = 2.0;                                            // pixels per point of captures
    double ceilingSeconds = 3600;                                  // virtual time after which a run is cut off
    std::optional<std::string> runNote;                            // the launcher's word on this desktop
    std::optional<std::string> noWindowCause;                      // the launcher's why for a windowless app
    std::optional<std::string> unconfirmedClick;                   // the driver's why for every click
    std::optional<std::string> screenNote;                         // what the capturer's screen leaves out
    std::optional<std::string> pictureNote;                        // the capturer's word on this desktop

    // ---- What the fakes record ----
    std::vector<std::string> journal;  // port calls in order
    std::vector<std::string> logLines; // "message" or "line N: message"
    std::vector<LaunchCall> launches;
    std::map<int, FakeApp> apps;       // by pid
    std::map<int, int> terminations;   // pid -> count
    std::set<std::string> tempsMade, tempsRemoved;
    std::map<std::string, std::string> written;  // path -> picture tag
    std::int64_t now = 0;              // nanoseconds
    bool ceilingHit = false;
    std::optional<std::size_t> stoppedAtLogLine;  // number of log lines when the stop was set

    std::shared_ptr<StopSignal> stop = std::make_shared<StopSignal>();
    RunnerPorts ports;
    std::unique_ptr<RunnerLog> log;

    double seconds() const { return static_cast<double>(now) / 1e9; }
    void record(const std::string& entry);
    void setStop();
    bool journalHas(const std::string& entry) const;
    std::vector<std::string> journalMatching(const std::string& prefix) const;

    // Port helpers shared by the fakes.
    FakeApp* appOf(int pid);
    bool isRunning(int pid);
    double sinceLaunch(const FakeApp& app) const;
    std::vector<FakeWindow*> visibleWindows(int pid);
    std::optional<std::string> failure(const std::string& key) const;
    CapturedImage picture(double width, double height, const std::string& tag);
    std::string tagOf(const CapturedImage& image) const;
    std::map<const Bitmap*, std::string> tags;
    std::vector<std::shared_ptr<const Bitmap>> bitmaps;
};

// Script lines joined with line feeds: the n-th entry is script line n.
inline std::string lines(std::initializer_list<const char*> list) {
    std::string out;
    for (const char* line : list) out += std::string(line) + "\n";
    return out;
}

// Run options.
inline RunOptions onlyShots(std::vector<std::string> prefixes, std::optional<Appearance> appearance = std::nullopt) {
    RunOptions options;
    options.only = std::move(prefixes);
    options.appearance = appearance;
    return options;
}
inline RunOptions narrowedTo(Appearance appearance) {
    RunOptions options;
    options.appearance = appearance;
    return options;
}
inline RunOptions switchingTheMac() {
    RunOptions options;
    options.switchSystemAppearance = true;
    return options;
}

// The script text parsed against the base folder; the test fails on diagnostics.
FremoFile parseScript(const std::string& script);

// A result in one readable line: "intro (light) saved [intro.png]",
// "intro (dark) failed \"message\" line 7 picture intro.failure.png saved [] notes [...]".
std::string render(const ShotResult& result);
std::vector<std::string> render(const RunReport& report);

// The checks that hold after every run: launches ended, temporary folders removed, pointer and Mac put back,
// nothing started after a stop, no wait cut off by the virtual ceiling.
struct InvariantOptions {
    bool macRestored = true;     // false when the scripted world makes the restore fail
    bool ceilingAllowed = false; // true for waits without a limit
};
void checkInvariants(const FakeWorld& world, const FremoFile& file, const RunReport& report,
                     const Point2& pointerAtStart, const SystemAppearanceSetting& macAtStart,
                     InvariantOptions options = {});

// One run of a table.
struct RunCase {
    std::string name;
    std::string script;
    std::function<void(FakeWorld&)> world = {};
    RunOptions options = {};
    std::vector<std::string> log;
    std::vector<std::string> results;
    std::function<void(const FakeWorld&, const RunReport&)> more = {};
    InvariantOptions invariants = {};
    std::function<void(FremoFile&)> edit = {};  // for files the parser would refuse
};

// Runs the case against a fresh world and checks transcript, results, extra checks and invariants.
void runCase(const RunCase& testCase);

}  // namespace fremo::testing
