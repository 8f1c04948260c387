#include "tests/journeys/journey_support.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>

#include "platform/system/preferences.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fremo::journeys {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string fremoBundle() {
    // Another build of Fremo (the one built with AddressSanitizer, say) may take the journeys in this one's place.
    if (const char* other = std::getenv("FREMO_JOURNEYS_APP"); other && *other) return other;
    return FREMO_APP_BUNDLE;
}

std::optional<std::string> desktopProblem() {
    if (!std::getenv("DISPLAY")) return "no display: run through tests/desktop/with-desktop";
    if (!fs::exists(fremoBundle() + "/Contents/MacOS/Fremo")) return "Fremo is not built: " + fremoBundle();
    return std::nullopt;
}

JourneyUser::JourneyUser() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fremo-journey.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    root_ = pattern;
    for (const char* folder : {"home", "config", "cache", "data", "runtime", "tmp", "shared", "project"})
        fs::create_directories(root_ + "/" + folder);
    chmod((root_ + "/runtime").c_str(), 0700);
    fs::copy_file(FREMO_EXAMPLE_SCRIPT, script());
    fs::create_directory_symlink(FREMO_DEMO_APP_BUNDLE, project() + "/DemoApp.app");
}

JourneyUser::~JourneyUser() {
    std::error_code ignored;
    if (const char* keep = std::getenv("FREMO_JOURNEYS_KEEP"); keep && *keep) {
        fs::create_directories(keep, ignored);
        fs::copy(project(), std::string(keep) + "/" + fs::path(root_).filename().string(),
                 fs::copy_options::recursive, ignored);
    }
    fs::remove_all(root_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string JourneyUser::readScript() const { return readFile(script()); }

void JourneyUser::writeScript(const std::string& text) const {
    std::ofstream out(script(), std::ios::trunc);
    out << text;
}

void JourneyUser::rememberSession(const std::string& mode, bool scriptOpen) const {
    plat::FilePreferences preferences(root_ + "/config/fremo/preferences");
    preferences.setAppValue("editorMode", plat::PlistValue(mode), fremoBundleId);
    // The script was opened in the last session: it heads the recent files, as it does after any opening.
    preferences.setAppValue("recentFiles", plat::PlistValue(plat::PlistArray{plat::PlistValue(script())}),
                            fremoBundleId);
    preferences.setAppValue("openFile", scriptOpen ? std::optional(plat::PlistValue(script())) : std::nullopt,
                            fremoBundleId);
    preferences.appSynchronize(fremoBundleId);
}

std::map<std::string, std::string> JourneyUser::environment() const {
    return {{"HOME", root_ + "/home"},
            {"XDG_CONFIG_HOME", root_ + "/config"},
            {"XDG_CACHE_HOME", root_ + "/cache"},
            {"XDG_DATA_HOME", root_ + "/data"},
            {"XDG_STATE_HOME", root_ + "/state"},
            {"XDG_RUNTIME_DIR", root_ + "/runtime"},
            {"TMPDIR", root_ + "/tmp"},
            {"FREMO_TMPDIR", sharedTemporary()},
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
}

std::string JourneyUser::nextOutputFile() { return root_ + "/fremo-" + std::to_string(++launches_) + ".log"; }

std::unique_ptr<FremoProcess> JourneyUser::launch(const std::vector<std::string>& arguments,
                                                  const std::map<std::string, std::string>& extra) {
    auto environment = this->environment();
    for (const auto& [name, value] : extra) environment[name] = value;
    return std::make_unique<FremoProcess>(fremoBundle(), arguments, environment, nextOutputFile());
}

bool editShot(Desk& desk, pid_t pid, const std::string& shot) {
    std::optional<ElementFrame> filter;
    if (!pollUntil([&] { return (filter = desk.frameOfText(pid, "Filter shots")).has_value(); }, 10s)) return false;
    desk.driver().click({filter->center().x, filter->origin.y + filter->size.height + 20});
    for (int presses = 0; presses < 6; ++presses) {
        if (pollUntil([&] { return desk.shows(pid, shot); }, 1s)) return desk.waitFor(pid, Picks::pickLabel, 5s);
        desk.driver().press(KeyCombo{{}, "down", {}});
    }
    return false;
}

bool pastOnboarding(Desk& desk, pid_t pid, bool* onboardingShown) {
    const std::string first =
        desk.waitForAny(pid, {Seen::onboardingTitle, Seen::openFile, Seen::runAll}, 30s);
    if (onboardingShown) *onboardingShown = first == Seen::onboardingTitle;
    if (first.empty()) return false;
    if (first == Seen::onboardingTitle) {
        if (!desk.click(pid, Seen::getStarted, 5s)) return false;
        return !desk.waitForAny(pid, {Seen::openFile, Seen::runAll}, 10s).empty();
    }
    return true;
}

bool waitForRunToStart(Desk& desk, pid_t pid, std::chrono::milliseconds limit) {
    return !desk.waitForAny(pid, {Seen::stop, Seen::running}, limit).empty();
}

bool waitForRunToEnd(Desk& desk, pid_t pid, std::chrono::milliseconds limit) {
    return pollUntil(
        [&] {
            bool running = false, ready = false;
            for (const auto& element : desk.elements(pid))
                for (const auto& label : element.labels) {
                    if (label == Seen::stop || label == Seen::running) running = true;
                    if (label == Seen::ready) ready = true;
                }
            return ready && !running;
        },
        limit);
}

bool pressRunAll(Desk& desk, pid_t pid, std::string* problem) {
    auto fail = [&](const std::string& why) {
        if (problem) *problem = why;
        return false;
    };
    if (!desk.click(pid, Seen::runAll, 30s)) return fail("no \"" + Seen::runAll + "\" button: the script did not open");
    for (int answered = 0; answered < 8; ++answered) {
        const std::string seen = desk.waitForAny(pid, {Seen::start, "Continue", Seen::stop, Seen::running}, 20s);
        if (seen.empty()) break;
        if (seen == Seen::stop || seen == Seen::running) return true;
        if (!desk.click(pid, seen, 5s)) return fail("could not press \"" + seen + "\"");
    }
    if (desk.shows(pid, Seen::fixProblemsFirst)) return fail("the script has problems");
    return fail("the run did not start");
}

std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

void scrollWheel(LiveUIDriver& ui, Point2 at, int notches) {
    ui.movePointer(at);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const unsigned button = notches > 0 ? 5 : 4;
    for (int turned = 0; turned < std::abs(notches); ++turned) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
}

void writePicture(const std::string& path) {
    static const unsigned char pixel[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
        0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pixel), sizeof pixel);
}

}  // namespace fremo::journeys
