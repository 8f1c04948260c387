#include "tests/core/runner/fake_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/language/parser.hpp"
#include "core/language/text.hpp"

namespace fremo::testing {

namespace {

std::string num(double value) { return WindowSize::fremoNumber(value); }

std::string pointText(const Point2& p) { return num(p.x) + "," + num(p.y); }

std::string frameText(const Frame& f) {
    return num(f.origin.x) + "," + num(f.origin.y) + "," + num(f.size.width) + "x" + num(f.size.height);
}

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

class FakeLauncher : public AppLauncher {
public:
    explicit FakeLauncher(FakeWorld& world) : world_(world) {}
    LaunchedProcess launch(const std::string& bundlePath, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, Appearance appearance,
                           const std::string& tempDir) override {
        EXPECT_TRUE(world_.tempsMade.count(tempDir) && !world_.tempsRemoved.count(tempDir))
            << "launched without its temporary folder";
        std::string args, env;
        for (const auto& a : arguments) args += (args.empty() ? "" : " ") + a;
        for (const auto& [k, v] : environment) env += (env.empty() ? "" : " ") + k + "=" + v;
        world_.record("launch " + bundlePath + " [" + args + "] {" + env + "} " + std::string(rawValue(appearance)));
        if (auto error = world_.failure("launch")) fail(*error);
        LaunchCall call{bundlePath, arguments, environment, appearance};
        FakeApp app = world_.app;
        if (world_.onLaunch) world_.onLaunch(app, call, static_cast<int>(world_.launches.size()));
        world_.launches.push_back(call);
        app.launchedAt = world_.now;
        const int pid = 100 + static_cast<int>(world_.apps.size());
        world_.apps[pid] = app;
        return {pid};
    }
    bool isRunning(const LaunchedProcess& process) override { return world_.isRunning(process.pid); }
    std::optional<std::string> endedEarlyNote(const LaunchedProcess& process) override {
        world_.record("ended early note " + std::to_string(process.pid));
        EXPECT_FALSE(world_.isRunning(process.pid)) << "asked about an early end while the app runs";
        const FakeApp* app = world_.appOf(process.pid);
        return app ? app->endedEarlyNote : std::nullopt;
    }
    std::optional<std::string> lastErrorLines(const LaunchedProcess& process) override {
        world_.record("last error lines " + std::to_string(process.pid));
        const FakeApp* app = world_.appOf(process.pid);
        return app ? app->errorLines : std::nullopt;
    }
    void terminate(const LaunchedProcess& process) override {
        world_.record("terminate " + std::to_string(process.pid));
        world_.terminations[process.pid]++;
        if (auto* app = world_.appOf(process.pid)) app->running = false;
    }
    std::vector<std::string> takeNotices() override { return std::exchange(world_.launchNotices, {}); }
    std::optional<std::string> runNote() override { return world_.runNote; }
    std::optional<std::string> noWindowCause(const LaunchedProcess&) override { return world_.noWindowCause; }

private:
    FakeWorld& world_;
};

class FakeWindowLocator : public WindowLocator {
public:
    explicit FakeWindowLocator(FakeWorld& world) : world_(world) {}
    std::optional<WindowInfo> window(std::int32_t pid, const std::optional<std::string>& title) override {
        if (auto error = world_.failure("window")) fail(*error);
        auto windows = world_.visibleWindows(pid);
        if (title) {
            for (auto* w : windows)
                if (w->title == *title) return WindowInfo{w->id, w->frame};
            return std::nullopt;
        }
        FakeWindow* best = nullptr;
        for (auto* w : windows)
            if (!best || w->frame.size.width * w->frame.size.height > best->frame.size.width * best->frame.size.height)
                best = w;
        if (!best) return std::nullopt;
        return WindowInfo{best->id, best->frame};
    }

private:
    FakeWorld& world_;
};

class FakeUIDriver : public UIDriver {
public:
    explicit FakeUIDriver(FakeWorld& world) : world_(world) {}
    void resizeWindow(std::int32_t pid, const WindowSize& size) override {
        world_.record("resize " + size.fremoWords());
        auto windows = world_.visibleWindows(pid);
        if (windows.empty()) return;
        FakeWindow& w = *windows.front();
        if (const auto* points = std::get_if<WindowSize::Points>(&size.value)) {
            Size2 s = points->size;
            if (w.minSize) s = {std::max(s.width, w.minSize->width), std::max(s.height, w.minSize->height)};
            if (w.maxSize) s = {std::min(s.width, w.maxSize->width), std::min(s.height, w.maxSize->height)};
            w.frame = {{80, 80}, s};
        } else if (std::holds_alternative<WindowSize::Maximized>(size.value)) {
            w.frame = {{0, 25}, {1440, 875}};
        } else {
            w.frame = {{0, 0}, {1440, 900}};
        }
    }
    std::optional<ElementFrame> locateElement(std::int32_t pid, const std::string& label) override {
        for (const auto& e : elements(pid))
            if (e->label == label) return e->frame;
        return std::nullopt;
    }
    std::vector<std::string> allLabels(std::int32_t pid) override {
        std::vector<std::string> labels;
        for (const auto& e : elements(pid)) labels.push_back(e->label);
        return labels;
    }
    void click(const Point2& at) override { world_.record("click " + pointText(at)); }
    void movePointer(const Frame& awayFrom) override {
        world_.record("park away from " + frameText(awayFrom));
        world_.pointer = {1400, 860};
    }
    Point2 pointerPosition() override { return world_.pointer; }
    void movePointer(const Point2& to) override {
        world_.record("pointer to " + pointText(to));
        world_.pointer = to;
    }
    void doubleClick(const Point2& at) override { world_.record("double click " + pointText(at)); }
    void typeText(const std::string& text) override { world_.record("type " + text); }
    bool focusedElementAcceptsText(std::int32_t pid) override { return from(pid, &FakeApp::focusFrom); }
    void press(const KeyCombo& combo) override {
        std::string keys;
        for (const auto& h : combo.held) keys += h + "+";
        for (auto m : KeyCombo::allModifiers())
            if (combo.modifiers.count(m)) keys += std::string(rawValue(m)) + "+";
        world_.record("press " + keys + combo.key);
    }
    bool ownsPoint(const Point2&, std::int32_t pid) override { return from(pid, &FakeApp::ownsFrom); }
    bool receivesKeys(std::int32_t pid) override { return from(pid, &FakeApp::keysFrom); }
    std::optional<Point2> clickMenuBarItem(std::int32_t pid) override {
        world_.record("click menu bar item");
        auto* app = world_.appOf(pid);
        return app && world_.isRunning(pid) ? app->menuIcon : std::nullopt;
    }
    std::optional<std::string> unconfirmedClick() override { return world_.unconfirmedClick; }

private:
    std::vector<const FakeElement*> elements(int pid) {
        std::vector<const FakeElement*> out;
        auto* app = world_.appOf(pid);
        if (!app || !world_.isRunning(pid)) return out;
        for (const auto& e : app->elements)
            if (world_.sinceLaunch(*app) >= e.appearsAt) out.push_back(&e);
        return out;
    }
    bool from(int pid, std::optional<double> FakeApp::*field) {
        auto* app = world_.appOf(pid);
        if (!app || !world_.isRunning(pid) || !(app->*field)) return false;
        return world_.sinceLaunch(*app) >= *(app->*field);
    }
    FakeWorld& world_;
};

class FakeCapturer : public Capturer {
public:
    explicit FakeCapturer(FakeWorld& world) : world_(world) {}
    CapturedImage captureWindow(std::int64_t id) override {
        world_.record("capture window " + std::to_string(id));
        if (auto error = world_.failure("captureWindow")) fail(*error);
        for (auto& [pid, app] : world_.apps)
            for (auto* w : world_.visibleWindows(pid))
                if (w->id == id)
                    return world_.picture(w->frame.size.width, w->frame.size.height, "win#" + std::to_string(id));
        fail("no window with id " + std::to_string(id));
    }
    CapturedImage captureScreenRect(const Frame& rect, std::int32_t, Desktop desktop) override {
        std::string tag = "rect(" + frameText(rect) + (desktop == Desktop::clean ? " clean" : "") + ")";
        world_.record("capture " + tag);
        if (auto error = world_.failure("captureScreenRect")) fail(*error);
        return world_.picture(rect.size.width, rect.size.height, tag);
    }
    CapturedImage captureFullScreen(const Point2& containing, std::int32_t, Desktop desktop) override {
        std::string tag = "full@(" + pointText(containing) + (desktop == Desktop::clean ? " clean" : "") + ")";
        world_.record("capture " + tag);
        if (auto error = world_.failure("captureFullScreen")) fail(*error);
        return world_.picture(1440, 900, tag);
    }
    std::optional<std::string> screenNote() override { return world_.screenNote; }
    std::optional<std::string> runNote() override { return world_.pictureNote; }

private:
    FakeWorld& world_;
};

class FakeImageWriter : public ImageWriter {
public:
    explicit FakeImageWriter(FakeWorld& world) : world_(world) {}
    void write(const CapturedImage& image, const std::string& path, OutputFormat format) override {
        world_.record("write " + path + " " + std::string(rawValue(format)) + " " + world_.tagOf(image));
        if (auto error = world_.failure("write")) fail(*error);
        world_.written[path] = world_.tagOf(image);
    }
    CapturedImage mask(const CapturedImage& window, const CapturedImage& screen) override {
        return derived(window, window.pixelWidth(), window.pixelHeight(),
                       "mask(" + world_.tagOf(window) + "," + world_.tagOf(screen) + ")");
    }
    CapturedImage crop(const CapturedImage& image, const Frame& toPoints) override {
        return derived(image, std::trunc(toPoints.size.width * image.scale),
                       std::trunc(toPoints.size.height * image.scale),
                       "crop(" + world_.tagOf(image) + "," + frameText(toPoints) + ")");
    }
    CapturedImage load(const std::string& path) override {
        world_.record("load " + path);
        auto found = world_.images.find(path);
        if (found == world_.images.end()) fail("could not read " + path + " as an image");
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->width = static_cast<int>(found->second.width);
        bitmap->height = static_cast<int>(found->second.height);
        world_.tags[bitmap.get()] = "bg";
        world_.bitmaps.push_back(bitmap);
        return {bitmap, 1.0};
    }
    CapturedImage compose(const CapturedImage& capture, const CapturedImage& onto, const Placement& placement,
                          bool shadow) override {
        CapturedImage out = derived(onto, onto.pixelWidth(), onto.pixelHeight(),
                                    "compose(" + world_.tagOf(capture) + " on " + world_.tagOf(onto) + ", " +
                                        placement.fremoLine() + (shadow ? ", shadow" : "") + ")");
        out.scale = capture.scale;
        return out;
    }

private:
    CapturedImage derived(const CapturedImage& from, double pixelWidth, double pixelHeight, const std::string& tag) {
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->width = static_cast<int>(pixelWidth);
        bitmap->height = static_cast<int>(pixelHeight);
        world_.tags[bitmap.get()] = tag;
        world_.bitmaps.push_back(bitmap);
        return {bitmap, from.scale};
    }
    FakeWorld& world_;
};

class FakeFiles : public FileCopying {
public:
    explicit FakeFiles(FakeWorld& world) : world_(world) {}
    void copyItem(const std::string& from, const std::string& to) override {
        world_.record("copy " + from + " -> " + to);
        if (!world_.existingFiles.count(from)) fail("no such file " + from);
    }
    bool fileExists(const std::string& path) override { return world_.existingFiles.count(path) > 0; }
    void createDirectory(const std::string& path) override {
        world_.record("mkdir " + path);
        if (auto error = world_.failure("createDirectory")) fail(*error);
    }

private:
    FakeWorld& world_;
};

class FakeTemp : public TempDirectoryProviding {
public:
    explicit FakeTemp(FakeWorld& world) : world_(world) {}
    std::string makeTemporaryDirectory() override {
        if (auto error = world_.failure("makeTemporaryDirectory")) fail(*error);
        std::string path = "/tmp/fremo-" + std::to_string(world_.tempsMade.size() + 1);
        world_.record("mktemp " + path);
        world_.tempsMade.insert(path);
        return path;
    }
    void removeItem(const std::string& path) override {
        world_.record("remove " + path);
        world_.tempsRemoved.insert(path);
        if (auto error = world_.failure("removeItem")) fail(*error);
    }

private:
    FakeWorld& world_;
};

class VirtualClock : public Clock {
public:
    explicit VirtualClock(FakeWorld& world) : world_(world) {}
    void sleep(double seconds) override {
        world_.record("sleep " + text::doubleDescription(seconds));
        world_.now += std::llround(seconds * 1e9);
        if (world_.stopAt && world_.seconds() >= *world_.stopAt) world_.setStop();
        if (world_.seconds() >= world_.ceilingSeconds && !world_.ceilingHit) {
            world_.ceilingHit = true;
            world_.stop->stop();
        }
    }
    Instant now() override { return {world_.now}; }

private:
    FakeWorld& world_;
};

class FakeSystemAppearance : public SystemAppearance {
public:
    explicit FakeSystemAppearance(FakeWorld& world) : world_(world) {}
    Appearance current() override { return world_.mac.appearance(); }
    SystemAppearanceSetting setting() override { return world_.mac; }
    void set(Appearance appearance) override {
        const std::string name(rawValue(appearance));
        world_.record("set mac " + name);
        if (auto error = world_.failure("set " + name)) fail(*error);
        world_.mac = SystemAppearanceSetting::fixed(appearance);
        note("the desktop's theme is now " + name);
    }
    void restore(const SystemAppearanceSetting& setting) override {
        world_.record(std::string("restore mac ") + (setting.isAutomatic() ? "automatic " : "") +
                      std::string(rawValue(setting.appearance())));
        if (auto error = world_.failure("restore")) fail(*error);
        world_.mac = setting;
        note("the desktop's theme is back to " + std::string(rawValue(setting.appearance())));
    }
    std::vector<std::string> takeNotices() override { return std::exchange(notices_, {}); }

private:
    void note(const std::string& notice) {
        if (world_.desktopSaysWhatChanged) notices_.push_back(notice);
    }
    FakeWorld& world_;
    std::vector<std::string> notices_;
};

class RecordingLog : public RunnerLog {
public:
    explicit RecordingLog(FakeWorld& world) : world_(world) {}
    void log(const std::string& message, std::optional<LineNumber> line) override {
        world_.logLines.push_back(line ? "line " + std::to_string(*line) + ": " + message : message);
    }

private:
    FakeWorld& world_;
};

}  // namespace

FakeWorld::FakeWorld() {
    ports = RunnerPorts{std::make_shared<FakeLauncher>(*this),   std::make_shared<FakeWindowLocator>(*this),
                        std::make_shared<FakeUIDriver>(*this),   std::make_shared<FakeCapturer>(*this),
                        std::make_shared<FakeImageWriter>(*this), std::make_shared<FakeFiles>(*this),
                        std::make_shared<FakeTemp>(*this),       std::make_shared<VirtualClock>(*this),
                        std::make_shared<FakeSystemAppearance>(*this), stop};
    log = std::make_unique<RecordingLog>(*this);
}

void FakeWorld::record(const std::string& entry) {
    journal.push_back(entry);
    if (stopOnCall && entry.rfind(*stopOnCall, 0) == 0) setStop();
}

void FakeWorld::setStop() {
    if (!stop->isStopped()) stoppedAtLogLine = logLines.size();
    stop->stop();
}

bool FakeWorld::journalHas(const std::string& entry) const {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

std::vector<std::string> FakeWorld::journalMatching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& entry : journal)
        if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
    return out;
}

FakeApp* FakeWorld::appOf(int pid) {
    auto found = apps.find(pid);
    return found == apps.end() ? nullptr : &found->second;
}

double FakeWorld::sinceLaunch(const FakeApp& app) const { return static_cast<double>(now - app.launchedAt) / 1e9; }

bool FakeWorld::isRunning(int pid) {
    auto* app = appOf(pid);
    if (!app || !app->running) return false;
    return !(app->quitsAt && sinceLaunch(*app) >= *app->quitsAt);
}

std::vector<FakeWindow*> FakeWorld::visibleWindows(int pid) {
    std::vector<FakeWindow*> out;
    auto* app = appOf(pid);
    if (!app || !isRunning(pid)) return out;
    for (auto& w : app->windows)
        if (sinceLaunch(*app) >= w.appearsAt) out.push_back(&w);
    return out;
}

std::optional<std::string> FakeWorld::failure(const std::string& key) const {
    auto found = failures.find(key);
    if (found == failures.end()) return std::nullopt;
    return found->second;
}

CapturedImage FakeWorld::picture(double width, double height, const std::string& tag) {
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = static_cast<int>(std::trunc(width * scale));
    bitmap->height = static_cast<int>(std::trunc(height * scale));
    tags[bitmap.get()] = tag;
    bitmaps.push_back(bitmap);
    return {bitmap, scale};
}

std::string FakeWorld::tagOf(const CapturedImage& image) const {
    auto found = tags.find(image.bitmap.get());
    return found == tags.end() ? "?" : found->second;
}

FremoFile parseScript(const std::string& script) {
    auto parsed = FremoParser::parse(script, baseDir);
    std::string problems;
    for (const auto& d : parsed.diagnostics) problems += "line " + std::to_string(d.line) + ": " + d.message + "\n";
    EXPECT_TRUE(parsed.diagnostics.empty()) << problems;
    return parsed.file;
}

std::string render(const ShotResult& result) {
    auto baseName = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
    std::string out = result.shotName + " (" + std::string(rawValue(result.appearance)) + ")";
    if (result.failure) {
        out += " failed \"" + *result.failure + "\"";
        if (result.failureLine) out += " line " + std::to_string(*result.failureLine);
        if (result.failureImagePath) out += " picture " + baseName(*result.failureImagePath);
    }
    out += " saved [";
    for (std::size_t i = 0; i < result.savedFiles.size(); ++i)
        out += (i ? ", " : "") + baseName(result.savedFiles[i]);
    out += "]";
    if (!result.notices.empty()) {
        out += " notes [";
        for (std::size_t i = 0; i < result.notices.size(); ++i) out += (i ? " | " : "") + result.notices[i];
        out += "]";
    }
    return out;
}

std::vector<std::string> render(const RunReport& report) {
    std::vector<std::string> out;
    for (const auto& result : report.results) out.push_back(render(result));
    return out;
}

void checkInvariants(const FakeWorld& world, const FremoFile& file, const RunReport& report,
                     const Point2& pointerAtStart, const SystemAppearanceSetting& macAtStart,
                     InvariantOptions options) {
    for (const auto& [pid, app] : world.apps) {
        auto found = world.terminations.find(pid);
        EXPECT_TRUE(found != world.terminations.end() && found->second == 1)
            << "pid " << pid << " was not terminated exactly once";
    }
    for (const auto& [pid, count] : world.terminations)
        EXPECT_TRUE(world.apps.count(pid)) << "terminated pid " << pid << " that was never launched";
    EXPECT_EQ(world.tempsMade, world.tempsRemoved) << "a temporary folder was left behind";

    EXPECT_EQ(world.pointer, pointerAtStart) << "the pointer was not put back";
    if (options.macRestored) {
        EXPECT_EQ(world.mac, macAtStart) << "the desktop's appearance was not put back";
    }

    if (world.stoppedAtLogLine) {
        std::set<std::string> starts{"launching the app", "switching the desktop to light",
                                     "switching the desktop to dark"};
        for (const auto& shot : file.shots)
            for (auto appearance : allAppearances())
                starts.insert(shot.name + " (" + std::string(rawValue(appearance)) + ")");
        for (std::size_t i = *world.stoppedAtLogLine; i < world.logLines.size(); ++i)
            EXPECT_FALSE(starts.count(world.logLines[i])) << "started after the stop: " << world.logLines[i];
    }

    const std::string folder = resolvePath(file.settings.saveTo, file.baseDirectory);
    for (const auto& result : report.results) {
        if (result.failure && *result.failure == "stopped") {
            EXPECT_FALSE(result.failureLine) << render(result);
            EXPECT_FALSE(result.failureImagePath) << render(result);
        }
        for (const auto& path : result.savedFiles) {
            EXPECT_EQ(path.substr(0, path.find_last_of('/')), folder);
        }
        if (result.failure) {
            EXPECT_TRUE(result.notices.empty()) << render(result);
        }
    }
    if (!options.ceilingAllowed) {
        EXPECT_FALSE(world.ceilingHit) << "a wait ran into the virtual ceiling";
    }
}

void runCase(const RunCase& testCase) {
    SCOPED_TRACE(testCase.name);
    FakeWorld world;
    world.existingFiles.insert("/s/demo-data");
    if (testCase.world) testCase.world(world);
    FremoFile file = parseScript(testCase.script);
    if (testCase.edit) testCase.edit(file);
    const Point2 pointerAtStart = world.pointer;
    const SystemAppearanceSetting macAtStart = world.mac;

    const RunReport report = Runner::run(file, testCase.options, world.ports, *world.log);

    EXPECT_EQ(world.logLines, testCase.log);
    EXPECT_EQ(render(report), testCase.results);
    if (testCase.more) testCase.more(world, report);
    checkInvariants(world, file, report, pointerAtStart, macAtStart, testCase.invariants);
}

}  // namespace fremo::testing
