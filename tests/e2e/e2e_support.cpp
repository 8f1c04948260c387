#include "tests/e2e/e2e_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adapters/live_system_appearance.hpp"
#include "core/language/parser.hpp"
#include "platform/system/desktop_look.hpp"
#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"

extern char** environ;

namespace fremo {

void PrintTo(const ShotResult& result, std::ostream* out) {
    *out << "{" << result.shotName << " (" << rawValue(result.appearance) << "), saved [";
    for (std::size_t i = 0; i < result.savedFiles.size(); ++i) *out << (i ? ", " : "") << result.savedFiles[i];
    *out << "]";
    if (result.failure) *out << ", failure \"" << *result.failure << "\"";
    if (result.failureLine) *out << " at line " << *result.failureLine;
    if (result.failureImagePath) *out << ", picture " << *result.failureImagePath;
    for (const auto& notice : result.notices) *out << ", notice \"" << notice << "\"";
    *out << "}";
}

}  // namespace fremo

namespace fremo::e2e {

namespace fs = std::filesystem;

std::string demoBundle() { return FREMO_DEMO_APP_BUNDLE; }

std::optional<std::string> desktopProblem() {
    // Only inside the test desktop: its home, folders and screen are throw-away, and nothing here can click
    // around on a real desktop.
    if (!std::getenv("FREMO_DESKTOP_SESSION") || !std::getenv("DISPLAY"))
        return std::string("no test desktop: run through tests/desktop/with-desktop");
    return std::nullopt;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sandbox

namespace {

const char* const redirectedVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                           "XDG_STATE_HOME", "XDG_CACHE_HOME",  "TMPDIR"};

plat::PlistDict readDict(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    auto root = plat::parsePlist(readText(path));
    if (!root || !root->asDict()) {
        ADD_FAILURE() << path << " is not a property list";
        return {};
    }
    return *root->asDict();
}

void writeDict(const std::string& path, const plat::PlistDict& dict) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << plat::serializePlist(plat::PlistValue(dict));
}

}  // namespace

Sandbox::Sandbox() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/e2e-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("could not make the sandbox folder");
    root_ = pattern;
    for (const char* sub : {"home", "config", "data", "state", "cache", "tmp", "project"})
        fs::create_directories(root_ + "/" + sub);
    const std::string values[] = {root_ + "/home", configFolder(),   dataFolder(),
                                  stateFolder(),   root_ + "/cache", temporaryFolder()};
    // GNOME's settings store belongs to the desktop: its service, started for the desktop, keeps it in the desktop's
    // configuration folder, where programs here must read it too.
    if (const char* desktopConfig = std::getenv("XDG_CONFIG_HOME"); desktopConfig && *desktopConfig == '/') {
        std::error_code ignored;
        fs::create_directories(std::string(desktopConfig) + "/dconf", ignored);
        fs::create_directory_symlink(std::string(desktopConfig) + "/dconf", configFolder() + "/dconf", ignored);
    }
    for (std::size_t i = 0; i < std::size(redirectedVariables); ++i) {
        const char* name = redirectedVariables[i];
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, values[i].c_str(), 1);
    }
}

Sandbox::~Sandbox() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::error_code ec;
    // FREMO_E2E_KEEP=folder keeps each test's project folder (script, data and pictures) there for a look.
    if (const char* keep = std::getenv("FREMO_E2E_KEEP"); keep && *keep) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "sandbox";
        std::replace(name.begin(), name.end(), '/', '_');
        fs::create_directories(keep, ec);
        fs::copy(project(), fs::path(keep) / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
    }
    fs::remove_all(root_, ec);
}

std::string Sandbox::write(const std::string& path, const std::string& contents) const {
    const std::string full = !path.empty() && path.front() == '/' ? path : project() + "/" + path;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream(full, std::ios::binary | std::ios::trunc) << contents;
    return full;
}

FremoFile Sandbox::script(const std::string& text) const {
    write("screenshots.fremo", text);
    auto parsed = FremoParser::parse(text, project());
    for (const auto& diagnostic : parsed.diagnostics)
        ADD_FAILURE() << "script line " << diagnostic.line << ": " << diagnostic.message;
    return parsed.file;
}

plat::PlistDict Sandbox::demoPreferences() const {
    return readDict(configFolder() + "/fremo/preferences/" + demoBundleIdentifier + ".plist");
}

plat::PlistDict Sandbox::globalPreferences() const {
    return readDict(configFolder() + "/fremo/preferences/.GlobalPreferences.plist");
}

void Sandbox::setDemoPreferences(const plat::PlistDict& dict) const {
    writeDict(configFolder() + "/fremo/preferences/" + demoBundleIdentifier + ".plist", dict);
}

void Sandbox::setGlobalPreferences(const plat::PlistDict& dict) const {
    writeDict(configFolder() + "/fremo/preferences/.GlobalPreferences.plist", dict);
}

std::string Sandbox::journalFile() const { return stateFolder() + "/fremo/pending-appearance-restores.plist"; }

std::vector<std::string> Sandbox::fremoTemporaryFolders() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(temporaryFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("fremo-", 0) == 0) found.push_back(name);
    }
    return found;
}

LineNumber lineOf(const std::string& script, const std::string& prefix) {
    std::istringstream in(script);
    std::string line;
    for (LineNumber number = 1; std::getline(in, line); ++number)
        if (line.rfind(prefix, 0) == 0) return number;
    ADD_FAILURE() << "no script line begins with " << prefix;
    return 0;
}

// CollectingLog

void CollectingLog::log(const std::string& message, std::optional<LineNumber> line) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.push_back({message, line, std::chrono::steady_clock::now()});
    }
    changed_.notify_all();
}

std::vector<CollectingLog::Entry> CollectingLog::entries() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_;
}

std::vector<std::string> CollectingLog::messages() const {
    std::vector<std::string> out;
    for (const auto& entry : entries()) out.push_back(entry.message);
    return out;
}

int CollectingLog::count(const std::string& message) const {
    int n = 0;
    for (const auto& entry : entries()) n += entry.message == message;
    return n;
}

std::optional<CollectingLog::Entry> CollectingLog::find(const std::string& message) const {
    for (const auto& entry : entries())
        if (entry.message == message) return entry;
    return std::nullopt;
}

bool CollectingLog::waitFor(const std::string& message, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, timeout, [&] {
        for (const auto& entry : entries_)
            if (entry.message == message) return true;
        return false;
    });
}

std::string CollectingLog::text() const {
    std::string out;
    for (const auto& entry : entries()) {
        if (entry.line) out += "    line " + std::to_string(*entry.line) + ": ";
        out += entry.message + "\n";
    }
    return out;
}

// Observing wrappers

namespace {

class ObservedLauncher final : public AppLauncher {
public:
    ObservedLauncher(std::shared_ptr<AppLauncher> live, std::shared_ptr<Observations> seen)
        : live_(std::move(live)), seen_(std::move(seen)) {}
    LaunchedProcess launch(const std::string& bundlePath, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, Appearance appearance,
                           const std::string& tempDir) override {
        if (seen_->beforeLaunch) seen_->beforeLaunch(appearance);
        LaunchedProcess process = live_->launch(bundlePath, arguments, environment, appearance, tempDir);
        std::lock_guard<std::mutex> guard(seen_->mutex);
        seen_->launches.push_back({process.pid, appearance, arguments, environment});
        seen_->lastPid = process.pid;
        return process;
    }
    bool isRunning(const LaunchedProcess& process) override { return live_->isRunning(process); }
    std::optional<std::string> endedEarlyNote(const LaunchedProcess& process) override {
        return live_->endedEarlyNote(process);
    }
    std::optional<std::string> lastErrorLines(const LaunchedProcess& process) override {
        return live_->lastErrorLines(process);
    }
    void terminate(const LaunchedProcess& process) override {
        live_->terminate(process);
        std::lock_guard<std::mutex> guard(seen_->mutex);
        seen_->terminated.push_back(process.pid);
    }
    std::vector<std::string> takeNotices() override { return live_->takeNotices(); }
    std::optional<std::string> runNote() override { return live_->runNote(); }
    std::optional<std::string> noWindowCause(const LaunchedProcess& process) override {
        return live_->noWindowCause(process);
    }

private:
    std::shared_ptr<AppLauncher> live_;
    std::shared_ptr<Observations> seen_;
};

class ObservedWindows final : public WindowLocator {
public:
    ObservedWindows(std::shared_ptr<WindowLocator> live, std::shared_ptr<Observations> seen)
        : live_(std::move(live)), seen_(std::move(seen)) {}
    std::optional<WindowInfo> window(std::int32_t pid, const std::optional<std::string>& title) override {
        auto found = live_->window(pid, title);
        if (found) {
            std::lock_guard<std::mutex> guard(seen_->mutex);
            seen_->frames[found->id] = found->frame;
        }
        return found;
    }

private:
    std::shared_ptr<WindowLocator> live_;
    std::shared_ptr<Observations> seen_;
};

class ObservedCapturer final : public Capturer {
public:
    ObservedCapturer(std::shared_ptr<Capturer> live, std::shared_ptr<WindowLocator> windows,
                     std::shared_ptr<Observations> seen)
        : live_(std::move(live)), windows_(std::move(windows)), seen_(std::move(seen)) {}
    CapturedImage captureWindow(std::int64_t id) override {
        {
            std::lock_guard<std::mutex> guard(seen_->mutex);
            seen_->capturedWindows.push_back(id);
        }
        return live_->captureWindow(id);
    }
    CapturedImage captureScreenRect(const Frame& rect, std::int32_t target, Desktop desktop) override {
        noteFrame(target);
        return live_->captureScreenRect(rect, target, desktop);
    }
    std::optional<std::string> screenNote() override { return live_->screenNote(); }
    std::optional<std::string> runNote() override { return live_->runNote(); }
    CapturedImage captureFullScreen(const Point2& containing, std::int32_t target, Desktop desktop) override {
        noteFrame(target);
        return live_->captureFullScreen(containing, target, desktop);
    }

private:
    void noteFrame(std::int32_t target) {
        auto window = windows_->window(target, std::nullopt);
        std::lock_guard<std::mutex> guard(seen_->mutex);
        seen_->framesAtScreenCaptures.push_back(window ? std::optional<Frame>(window->frame) : std::nullopt);
    }
    std::shared_ptr<Capturer> live_;
    std::shared_ptr<WindowLocator> windows_;
    std::shared_ptr<Observations> seen_;
};

class ObservedUI final : public UIDriver {
public:
    ObservedUI(std::shared_ptr<UIDriver> live, std::shared_ptr<Observations> seen)
        : live_(std::move(live)), seen_(std::move(seen)) {}
    void resizeWindow(std::int32_t pid, const WindowSize& size) override { live_->resizeWindow(pid, size); }
    std::optional<ElementFrame> locateElement(std::int32_t pid, const std::string& label) override {
        return live_->locateElement(pid, label);
    }
    std::vector<std::string> allLabels(std::int32_t pid) override { return live_->allLabels(pid); }
    void click(const Point2& at) override { live_->click(at); }
    void movePointer(const Frame& awayFrom) override { live_->movePointer(awayFrom); }
    Point2 pointerPosition() override { return live_->pointerPosition(); }
    void movePointer(const Point2& to) override { live_->movePointer(to); }
    void doubleClick(const Point2& at) override { live_->doubleClick(at); }
    std::optional<std::string> unconfirmedClick() override { return live_->unconfirmedClick(); }
    void typeText(const std::string& text) override { live_->typeText(text); }
    bool focusedElementAcceptsText(std::int32_t pid) override { return live_->focusedElementAcceptsText(pid); }
    void press(const KeyCombo& combo) override { live_->press(combo); }
    bool ownsPoint(const Point2& point, std::int32_t pid) override { return live_->ownsPoint(point, pid); }
    bool receivesKeys(std::int32_t pid) override { return live_->receivesKeys(pid); }
    std::optional<Point2> clickMenuBarItem(std::int32_t pid) override {
        auto position = live_->clickMenuBarItem(pid);
        std::lock_guard<std::mutex> guard(seen_->mutex);
        seen_->menuBarClicks.push_back(position);
        return position;
    }

private:
    std::shared_ptr<UIDriver> live_;
    std::shared_ptr<Observations> seen_;
};

}  // namespace

class ObservedSystemAppearance final : public SystemAppearance {
public:
    ObservedSystemAppearance(std::shared_ptr<SystemAppearance> live, std::shared_ptr<Observations> seen)
        : live_(std::move(live)), seen_(std::move(seen)) {}
    Appearance current() override { return live_->current(); }
    SystemAppearanceSetting setting() override { return live_->setting(); }
    void set(Appearance appearance) override {
        live_->set(appearance);
        auto look = desktopLook();
        if (plat::currentDesktopIsGnomeLike()) {
            // The portal follows GNOME's setting when it hears of the change.
            const auto answer = desktopPortalColourSchemeOnceItIs(appearance == Appearance::dark ? 1 : 2);
            if (answer) look["portal color-scheme"] = std::to_string(*answer);
        }
        std::lock_guard<std::mutex> guard(seen_->mutex);
        seen_->desktopSwitches.emplace_back(appearance, std::move(look));
    }
    void restore(const SystemAppearanceSetting& setting) override { live_->restore(setting); }
    std::vector<std::string> takeNotices() override { return live_->takeNotices(); }

private:
    std::shared_ptr<SystemAppearance> live_;
    std::shared_ptr<Observations> seen_;
};

RunnerPorts observed(const RunnerPorts& ports, const std::shared_ptr<Observations>& observations) {
    RunnerPorts out = ports;
    out.systemAppearance = std::make_shared<ObservedSystemAppearance>(ports.systemAppearance, observations);
    out.launcher = std::make_shared<ObservedLauncher>(ports.launcher, observations);
    out.windows = std::make_shared<ObservedWindows>(ports.windows, observations);
    out.capturer = std::make_shared<ObservedCapturer>(ports.capturer, ports.windows, observations);
    out.ui = std::make_shared<ObservedUI>(ports.ui, observations);
    return out;
}

// Pictures

std::array<int, 4> Picture::pixel(int x, int y) const {
    if (!decoded || x < 0 || y < 0 || x >= decoded->width || y >= decoded->height) return {-1, -1, -1, -1};
    const std::uint8_t* p = &decoded->rgba[(static_cast<std::size_t>(y) * decoded->width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

double Picture::luminance(int x0, int y0, int x1, int y1) const {
    if (!decoded) return -1;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, decoded->width);
    y1 = std::min(y1, decoded->height);
    double sum = 0;
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            auto p = pixel(x, y);
            sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            ++n;
        }
    }
    return n ? sum / static_cast<double>(n) : -1;
}

Picture readPicture(const std::string& path) {
    Picture picture;
    const std::string bytes = readText(path);
    picture.kind = plat::pictureKind(bytes);
    picture.losslessWebP = bytes.size() > 16 && bytes.compare(12, 4, "VP8L") == 0;
    picture.decoded = plat::decodePicture(bytes);
    return picture;
}

// Processes and clean-up

std::vector<int> processesOf(const std::string& program) {
    std::error_code ec;
    const bool folder = !program.empty() && program.back() == '/';
    const std::string wanted = folder ? program : fs::canonical(program, ec).string();
    const char* session = std::getenv("FREMO_DESKTOP_SESSION");
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);  // a zombie has none
        if (linkError || (folder ? exe.string().rfind(wanted, 0) != 0 : exe.string() != wanted)) continue;
        const std::string stat = readText(entry.path().string() + "/stat");
        const auto close = stat.rfind(") ");
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
        // Only the processes of this test's own desktop: another desktop's tests may run the same program meanwhile.
        if (session) {
            const std::string environment = '\0' + readText(entry.path().string() + "/environ");
            if (environment.find(std::string(1, '\0') + "FREMO_DESKTOP_SESSION=" + session + '\0') == std::string::npos)
                continue;
        }
        found.push_back(std::stoi(name));
    }
    return found;
}

std::vector<int> demoProcesses() { return processesOf(demoBundle() + "/Contents/MacOS/DemoApp"); }

// Programs of the distribution in bundle folders

std::string Program::identifier() const { return "org.example.real." + name; }

std::vector<int> Program::running() const { return processesOf(processes.empty() ? executable : processes); }

bool Program::wrap(const Sandbox& sandbox) const {
    if (::access(executable.c_str(), X_OK) != 0) return false;
    sandbox.write(name + ".app/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>CFBundleExecutable</key><string>" + name + "</string>\n"
                  "<key>CFBundleIdentifier</key><string>" + identifier() + "</string>\n</dict>\n</plist>\n");
    const std::string launcher = sandbox.write(name + ".app/Contents/MacOS/" + name,
                                               "#!/bin/sh\nexec " + executable + " " + arguments + " \"$@\"\n");
    fs::permissions(launcher, fs::perms::owner_all);
    return true;
}

std::map<std::string, std::string> desktopLook() {
    std::map<std::string, std::string> look;
    for (const auto& setting : LiveSystemAppearance::liveDesktopSettings().first)
        if (auto value = setting->read()) look[setting->name()] = *value;
    return look;
}

std::optional<std::uint32_t> desktopPortalColourScheme() {
    const plat::ToolOutcome answer = plat::runTool(
        "/usr/bin/dbus-send", {"--session", "--print-reply", "--reply-timeout=20000",
                               "--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                               "org.freedesktop.portal.Settings.Read", "string:org.freedesktop.appearance",
                               "string:color-scheme"});
    const auto at = answer.standardOutput.find("uint32 ");
    if (answer.exitStatus != 0 || at == std::string::npos) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(answer.standardOutput.substr(at + 7)));
}

std::optional<std::uint32_t> desktopPortalColourSchemeOnceItIs(std::uint32_t expected) {
    std::optional<std::uint32_t> answer = desktopPortalColourScheme();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer && *answer != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answer = desktopPortalColourScheme();
    }
    return answer;
}

bool desktopOffersPortal() {
    const plat::ToolOutcome answer =
        plat::runTool("/usr/bin/dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"});
    return answer.exitStatus == 0 &&
           answer.standardOutput.find("\"org.freedesktop.portal.Desktop\"") != std::string::npos;
}

Baseline Baseline::of(const Sandbox& sandbox) {
    return {sandbox.demoPreferences(), sandbox.globalPreferences(), e2e::desktopLook()};
}

void expectLeftClean(const Sandbox& sandbox, const Baseline& baseline, const std::vector<int>& allowed) {
    std::vector<int> left;
    for (int pid : demoProcesses())
        if (std::find(allowed.begin(), allowed.end(), pid) == allowed.end()) left.push_back(pid);
    EXPECT_TRUE(left.empty()) << left.size() << " demo process(es) still run";
    EXPECT_TRUE(sandbox.fremoTemporaryFolders().empty())
        << "left in the temporary folder: " << sandbox.fremoTemporaryFolders().front();
    std::error_code ec;
    EXPECT_FALSE(fs::exists(sandbox.journalFile(), ec)) << "the journal is still there:\n"
                                                        << readText(sandbox.journalFile());
    EXPECT_TRUE(sandbox.demoPreferences() == baseline.demoPreferences)
        << "the demo's preferences are not back:\n"
        << plat::serializePlist(plat::PlistValue(sandbox.demoPreferences()));
    EXPECT_TRUE(sandbox.globalPreferences() == baseline.globalPreferences)
        << "the desktop's preferences are not back:\n"
        << plat::serializePlist(plat::PlistValue(sandbox.globalPreferences()));
    EXPECT_EQ(e2e::desktopLook(), baseline.desktopLook) << "the desktop's own settings are not back";
}

// A demo started beside the run

ExtraDemo::ExtraDemo(const std::vector<std::string>& environment, std::string executable) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& e : environment) env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = executable.empty() ? demoBundle() + "/Contents/MacOS/DemoApp" : std::move(executable);
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0) pid_ = pid;
}

ExtraDemo::~ExtraDemo() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace fremo::e2e
