// Real programs from the distribution, each wrapped by the test in a bundle folder (X.app/Contents/Info.plist and
// Contents/MacOS/X, a shell script that execs the program), shot by the runner with the live ports on the headless
// test desktop. Each test proves what its toolkit needs: label clicks (also in a dialog and in a window that answers
// positions relative to itself), typing, resizing, captures by title, light and dark pictures that really differ,
// and a run that leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adapters/live_capturer.hpp"
#include "adapters/live_runner_ports.hpp"
#include "core/runner/runner.hpp"
#include "platform/system/desktop_look.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/processes.hpp"
#include "tests/e2e/e2e_support.hpp"

extern char** environ;

namespace fremo::e2e {
namespace {

namespace fs = std::filesystem;

class RealPrograms : public DesktopRunTest {
protected:
    void SetUp() override {
        DesktopRunTest::SetUp();
        portals_ = desktopOffersPortal();
    }

    // Writes Name.app into the project folder; skips the test when the program is not installed (scripts/install-deps
    // installs every one of them).
    bool wrap(const Program& program) {
        if (!program.wrap(*sandbox_)) return false;
        program_ = program;
        return true;
    }
    // Shoots the installed program as the script names it (by its desktop entry or its command), its launch's
    // preference domain being `domain`; false when the program or the entry is not installed.
    bool use(const Program& program, const std::string& domain, const std::string& entry = {}) {
        if (::access(program.executable.c_str(), X_OK) != 0 || (!entry.empty() && !fs::exists(entry))) return false;
        program_ = program;
        domain_ = domain;
        return true;
    }
    std::string identifier() const { return domain_.empty() ? program_.identifier() : domain_; }
    // A large program on a machine whose processors are all busy takes well over a minute to show its window (a
    // second LibreOffice launch took more than 60 s at a load average of 40 on 8 processors).
    std::string header() const {
        return "app " + program_.name + ".app\nsave to shots\nwait for window up to 180 seconds\n";
    }
    std::string picture(const std::string& shot, Appearance appearance) const {
        return sandbox_->project() + "/shots/" + shot + (appearance == Appearance::light ? "-light" : "-dark") + ".png";
    }

    // Runs the script and checks that the run left nothing: no process of the program, no temporary folder, no
    // journal entry, no preference of the program's or the desktop's changed.
    // On the desktop with portals the desktop's own colour scheme is set against each pass (see setDesktopAgainst)
    // and put back after the run.
    RunReport run(const std::string& text) {
        const Baseline baseline = Baseline::of(*sandbox_);
        const RunnerPorts ports = observed(liveRunnerPorts(stop_), seen_);
        plat::GnomeColourScheme scheme;
        const std::optional<std::string> desktopScheme = portals_ ? scheme.read() : std::nullopt;
        if (portals_) {
            EXPECT_TRUE(desktopScheme) << "the desktop with portals has no colour scheme";
            seen_->beforeLaunch = [this, &scheme](Appearance pass) { setDesktopAgainst(scheme, pass); };
        }
        RunReport report = Runner::run(sandbox_->script(text), RunOptions{}, ports, log_);
        seen_->beforeLaunch = nullptr;
        if (desktopScheme) scheme.restore(*desktopScheme);
        expectLeftClean(*sandbox_, baseline);
        EXPECT_EQ(program_.running(), std::vector<int>{}) << program_.executable << " still runs";
        plat::FilePreferences preferences;
        EXPECT_FALSE(preferences.copyAppValue("NSRequiresAquaSystemAppearance", identifier()))
            << "the program's preference is not put back";
        EXPECT_EQ(seen_->terminated.size(), seen_->launches.size()) << "every launch is ended";
        return report;
    }

    // Sets the desktop to dark before a light pass's launch and to light before a dark one's, and waits until the
    // desktop's own portal answers so: a program that followed the desktop (its portal, which Firefox and Chromium
    // ask) instead of its launch's appearance would then be dark in the light pictures and light in the dark ones.
    void setDesktopAgainst(plat::GnomeColourScheme& scheme, Appearance pass) {
        const bool dark = pass == Appearance::light;
        scheme.write(dark);
        const std::uint32_t expected = dark ? 1 : 2;
        EXPECT_EQ(desktopPortalColourSchemeOnceItIs(expected), expected)
            << "the desktop's portal does not answer the desktop's colour scheme";
    }

    // Expects every shot of the report to have succeeded.
    void expectSuccess(const RunReport& report, std::size_t shots) {
        ASSERT_EQ(report.results.size(), shots);
        for (const ShotResult& result : report.results) {
            EXPECT_FALSE(result.failure) << result.shotName << ": " << result.failure.value_or("");
            EXPECT_FALSE(result.savedFiles.empty()) << result.shotName;
        }
    }

    // The mean brightness of a picture below its title bar, down to row `bottom` when given.
    static double brightness(const std::string& path, std::optional<int> bottom) {
        const Picture picture = readPicture(path);
        EXPECT_TRUE(picture.decoded) << path;
        const int w = picture.width(), h = picture.height();
        return picture.luminance(0, std::min(h, 30), w, std::min(h, bottom.value_or(h)));
    }

    // The mean brightness of the shot's light and dark pictures, also recorded with the test's results.
    std::pair<double, double> lightAndDark(const std::string& shot, std::optional<int> bottom = std::nullopt) {
        const double light = brightness(picture(shot, Appearance::light), bottom);
        const double dark = brightness(picture(shot, Appearance::dark), bottom);
        RecordProperty(shot + " brightness", std::to_string(static_cast<int>(light)) + " -> " +
                                                 std::to_string(static_cast<int>(dark)));
        return {light, dark};
    }

    // Expects the dark picture of the shot clearly darker than its light one (above row `bottom` when given: the
    // program's own interface, for programs whose documents stay white).
    void expectLightAndDark(const std::string& shot, std::optional<int> bottom = std::nullopt) {
        const auto [light, dark] = lightAndDark(shot, bottom);
        EXPECT_GT(light - dark, 60) << shot << ": light " << light << ", dark " << dark;
        std::cout << "mean brightness of " << shot << ": light " << light << (portals_ ? " (desktop dark)" : "")
                  << ", dark " << dark << (portals_ ? " (desktop light)" : "") << std::endl;
    }

    // The top of the shot's pictures (rows 2 to 12, inside the title bar every window manager here draws) is in the
    // appearance of its pass: light in the light picture, dark in the dark one, and never a black band. Where the
    // frame is drawn outside X11 (KWin's Wayland session) the pictures begin with the window itself, and the run log
    // says why once.
    void expectTitleBarsFollow(const std::string& shot) {
        const Picture light = readPicture(picture(shot, Appearance::light));
        const Picture dark = readPicture(picture(shot, Appearance::dark));
        ASSERT_TRUE(light.decoded && dark.decoded) << shot;
        const double lightTop = light.luminance(0, 2, light.width(), 12);
        const double darkTop = dark.luminance(0, 2, dark.width(), 12);
        RecordProperty(shot + " title bar", std::to_string(static_cast<int>(lightTop)) + " -> " +
                                                std::to_string(static_cast<int>(darkTop)));
        EXPECT_GT(lightTop, 150) << shot << ": the light picture's title bar is not light";
        EXPECT_LT(darkTop, 100) << shot << ": the dark picture's title bar is not dark";
        EXPECT_GT(darkTop, 10) << shot << ": the dark picture begins with a black band";
        const bool framesOutside = plat::currentDesktopIsKde() && std::getenv("WAYLAND_DISPLAY");
        EXPECT_EQ(log_.count(LiveCapturer::framesElsewhereNote), framesOutside ? 1 : 0);
        std::cout << "title bar of " << shot << ": light " << lightTop << ", dark " << darkTop << std::endl;
    }

    // How many pixels of the region (x0, y0, x1, y1) differ between two pictures of the same size.
    static int differingPixels(const Picture& a, const Picture& b, const std::array<int, 4>& region) {
        EXPECT_TRUE(a.decoded && b.decoded && a.width() == b.width() && a.height() == b.height());
        if (!a.decoded || !b.decoded || a.width() != b.width() || a.height() != b.height()) return 0;
        int count = 0;
        for (int y = region[1]; y < std::min(region[3], a.height()); ++y) {
            for (int x = region[0]; x < std::min(region[2], a.width()); ++x) count += a.pixel(x, y) != b.pixel(x, y);
        }
        return count;
    }

    // Whether the window locator last reported this frame for some window (one sized but not captured).
    bool wasFramed(const Frame& frame) const {
        return std::any_of(seen_->frames.begin(), seen_->frames.end(),
                           [&](const auto& entry) { return entry.second == frame; });
    }

    // The frame of the window captured at the n-th window capture.
    Frame capturedFrame(std::size_t n) {
        EXPECT_LT(n, seen_->capturedWindows.size());
        if (n >= seen_->capturedWindows.size()) return {};
        return seen_->frames[seen_->capturedWindows[n]];
    }

    // xcalc's shots: sized and placed through X, a button clicked at a point, keys typed; each step shows in the
    // calculator's display, at the top of its window.
    void shootXCalc(const std::string& settings) {
        const RunReport report = run(settings +
                                     "restart no\n"
                                     "\nshot start\n"
                                     "resize window 400 x 500\n"
                                     "capture window\n"
                                     "\nshot one\n"
                                     "click at 192 518\n"
                                     "capture window\n"
                                     "\nshot sum\n"
                                     "type \"+41=\"\n"
                                     "capture window\n");
        expectSuccess(report, 6);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(capturedFrame(i), (Frame{{80, 80}, {400, 500}})) << i;
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            const Picture start = readPicture(picture("start", appearance));
            const Picture one = readPicture(picture("one", appearance));
            const Picture sum = readPicture(picture("sum", appearance));
            const std::array<int, 4> display{10, 25, 390, 95};
            EXPECT_GT(differingPixels(start, one, display), 20) << "the click on \"1\" shows in the display";
            EXPECT_GT(differingPixels(one, sum, display), 20) << "the typed sum shows in the display";
        }
        lightAndDark("sum");  // the X toolkit keeps its own colours
    }

    // GNOME's calculator: button clicks by label, typing, light and dark.
    void shootGnomeCalculator(const std::string& settings) {
        const RunReport report = run(settings +
                                     "\nshot sum\n"
                                     "resize window 500 x 700\n"
                                     "click \"7\"\n"
                                     "click \"\u00d7\"\n"
                                     "click \"6\"\n"
                                     "click \"=\"\n"
                                     "wait for \"42\"\n"
                                     "type \"+8=\"\n"
                                     "wait for \"50\"\n"
                                     "capture window\n");
        expectSuccess(report, 2);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(capturedFrame(i), (Frame{{80, 80}, {500, 700}})) << i;
        expectLightAndDark("sum");
    }

    Program program_;
    std::string domain_;  // the launch's preference domain when the script names no bundle of the test's
    bool portals_ = false;  // a desktop whose session bus starts the desktop portal
};

// Large programs, and GTK 4, show their window well before their accessibility tree on a busy machine: their
// scripts wait for their first label as a user would for a slow program, up to three minutes.

#define WRAP_OR_SKIP(program)                                                                                  \
    if (!wrap(program))                                                                                        \
    GTEST_SKIP() << (program).executable << " is not installed (scripts/install-deps installs it from "         \
                                            "scripts/packages/test/real-programs.txt)"
#define USE_OR_SKIP(program, ...)                                                                              \
    if (!use(program, __VA_ARGS__))                                                                            \
    GTEST_SKIP() << (program).executable << " is not installed (scripts/install-deps installs it from "         \
                                            "scripts/packages/test/)"

// GTK 3: a resize, a label click that turns a page, light and dark.
TEST_F(RealPrograms, Gtk3WidgetFactory) {
    WRAP_OR_SKIP((Program{"Gtk3Factory", "/usr/bin/gtk3-widget-factory", ""}));
    const RunReport report = run(header() +
                                 "\nshot page\n"
                                 "wait for \"Page 2\" up to 180 seconds\n"
                                 "resize window 1400 x 800\n"
                                 "click \"Page 2\"\n"
                                 "wait for \"All systems are operating normally.\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(capturedFrame(i).size, (Size2{1400, 800}));
    expectLightAndDark("page");
}

// A GTK 3 program that follows the desktop alone (its launcher drops the theme its launch is given) is dark in the dark
// pictures when the whole desktop is switched: on X11 it follows the theme name the desktop's settings manager
// publishes.
TEST_F(RealPrograms, TheWholeDesktopSwitchDarkensGtk3) {
    if (plat::currentDesktopIsGnomeLike() || plat::currentDesktopIsKde())
        GTEST_SKIP() << "the desktop's GTK theme name is switched on other desktops only";
    WRAP_OR_SKIP((Program{"DesktopFactory", "/usr/bin/env", "-u GTK_THEME /usr/bin/gtk3-widget-factory",
                          "/usr/bin/gtk3-widget-factory"}));
    const RunReport report = run(header() +
                                 "switch mac appearance\n"
                                 "\nshot page\n"
                                 "wait for \"Page 2\" up to 180 seconds\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    EXPECT_EQ(log_.count("the desktop's XSETTINGS Net/ThemeName is now Adwaita-dark"), 1);
    expectLightAndDark("page");
}

// A copy of the program already open on the desktop does not take the launch over: a GTK application hands a second
// start over to the first through the session bus and quits, but the launch is on a bus of its own, so it shows its
// own window, and the open copy (a copy of the program file, so that the run's own checks do not count it) runs on.
TEST_F(RealPrograms, AnOpenCopyDoesNotTakeTheLaunchOver) {
    WRAP_OR_SKIP((Program{"TextEditor", "/usr/bin/gnome-text-editor", ""}));
    const std::string copy = sandbox_->root() + "/open/gnome-text-editor";
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file("/usr/bin/gnome-text-editor", copy);
    const std::string own = sandbox_->root() + "/open/";
    const ExtraDemo open({"XDG_DATA_HOME=" + own + "data", "XDG_STATE_HOME=" + own + "state"}, copy);
    ASSERT_GT(open.pid(), 0);
    const auto owned = [] {
        return plat::runTool("/usr/bin/dbus-send",
                             {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", "string:org.gnome.TextEditor"})
                   .standardOutput.find("boolean true") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!owned() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(owned()) << "the open copy did not take its name on the desktop's bus";
    const RunReport report = run(header() +
                                 "appearance light\n"
                                 "environment XDG_DATA_HOME {tmp}/data\n"
                                 "environment XDG_STATE_HOME {tmp}/state\n"
                                 "\nshot window\n"
                                 "capture window\n");
    expectSuccess(report, 1);
    EXPECT_EQ(::kill(open.pid(), 0), 0) << "the open copy was ended";
}

// GTK 4 answers positions relative to its window only: the click on "Page 2" must still land on the screen.
TEST_F(RealPrograms, Gtk4WidgetFactory) {
    WRAP_OR_SKIP((Program{"Gtk4Factory", "/usr/bin/gtk4-widget-factory", ""}));
    const RunReport report = run(header() +
                                 "\nshot page\n"
                                 "wait for \"Page 2\" up to 180 seconds\n"
                                 "resize window 1400 x 800\n"
                                 "click \"Page 2\"\n"
                                 "wait for \"All systems are operating normally.\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(capturedFrame(i).size, (Size2{1400, 800}));
    expectLightAndDark("page");
}

// Qt 6 with a modal dialog at start: the dialog is captured by the title its program gave it, and a label inside it
// is clicked (which closes it and opens a new form).
TEST_F(RealPrograms, Qt6DesignerAndItsDialog) {
    WRAP_OR_SKIP((Program{"Designer", "/usr/lib/qt6/bin/designer", ""}));
    const RunReport report = run(header() +
                                 "restart no\n"
                                 "\nshot dialog\n"
                                 "wait for \"Show this Dialog on Startup\"\n"
                                 "capture window \"New Form\"\n"
                                 "\nshot form\n"
                                 "click \"Create\"\n"
                                 "wait for \"Dialog - untitled\"\n"
                                 "capture window\n");
    expectSuccess(report, 4);
    // light: dialog, form; dark: dialog, form. The dialog's picture is the dialog's frame, far smaller than the
    // main window's.
    ASSERT_EQ(seen_->capturedWindows.size(), 4u);
    for (std::size_t i : {0, 2}) {
        EXPECT_LT(capturedFrame(i).size.width, 800) << i;
        EXPECT_GT(capturedFrame(i + 1).size.width, capturedFrame(i).size.width) << i;
    }
    expectLightAndDark("dialog");
    expectLightAndDark("form");
}

// Qt 5 with KDE Frameworks: a hidden label "8" (a bit display not on screen) comes before the visible button.
TEST_F(RealPrograms, Qt5KdeCalculator) {
    WRAP_OR_SKIP((Program{"KCalc", "/usr/bin/kcalc", ""}));
    const RunReport report = run(header() +
                                 "\nshot sum\n"
                                 "resize window 500 x 700\n"
                                 "click \"7\"\n"
                                 "click \"8\"\n"
                                 "wait for \"78\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    expectLightAndDark("sum");
}

// A KDE Frameworks program takes the colours of its views from its colour scheme, not from the Qt style: each launch
// gets Breeze Light or Breeze Dark through a configuration it alone sees, whatever the user set (Breeze Dark chosen
// in Kate itself, and the desktop's scheme), also while the whole desktop is switched (to dark for the whole run, or
// for each pass), and the user's KDE settings are byte for byte as they were. A label click on Kate's welcome view
// opens a document.
class KdePrograms : public RealPrograms {
protected:
    // The user's KDE settings, as Kate and the desktop keep them: Kate's own settings file with Breeze Dark chosen in
    // Kate (completed with Kate's defaults by a start without a display, as any earlier start of Kate would), and
    // kdeglobals: on KDE Plasma its colour scheme as Plasma writes it (Breeze Light, so a run with dark shots darkens
    // it), elsewhere a dark scheme of the user's own.
    void seedUserSettings() {
        const std::string config = sandbox_->configFolder();
        sandbox_->write(config + "/katerc", "[UiSettings]\nColorScheme=BreezeDark\n");
        plat::KdeColourScheme plasma;
        if (plat::currentDesktopIsKde() && plasma.read()) {
            plasma.write(true);
            plasma.write(false);
        } else {
            sandbox_->write(config + "/kdeglobals",
                            "[Colors:View]\nBackgroundNormal=35,38,41\nForegroundNormal=252,252,252\n\n"
                            "[Colors:Window]\nBackgroundNormal=49,54,59\nForegroundNormal=252,252,252\n\n"
                            "[General]\nColorScheme=BreezeDark\n\n[KDE]\nSingleClick=false\n");
        }
        completeWithKatesDefaults(config + "/katerc");
        for (const char* file : {"kdeglobals", "katerc"}) userSettings_[file] = readText(config + "/" + file);
        ASSERT_NE(userSettings_["katerc"].find("ColorScheme=BreezeDark"), std::string::npos);
    }

    // Kate writes all its settings, its defaults among them, when it quits (it takes the request to end as a quit);
    // a start on the offscreen platform, without a window, ended a moment later does so.
    static void completeWithKatesDefaults(const std::string& katerc) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        environment.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>("/usr/bin/kate"), const_cast<char*>("-n"), nullptr};
        for (int attempt = 1; attempt <= 3 && readText(katerc).find("[General]") == std::string::npos; ++attempt) {
            pid_t pid = 0;
            ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()), 0);
            std::this_thread::sleep_for(std::chrono::seconds(attempt * 2));
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        EXPECT_NE(readText(katerc).find("[General]"), std::string::npos) << "Kate wrote no settings";
    }

    void shootKate(const std::string& settings) {
        WRAP_OR_SKIP((Program{"Kate", "/usr/bin/kate", "-n"}));
        seedUserSettings();
        if (HasFatalFailure()) return;
        const RunReport report = run(header() + settings +
                                     "\nshot editor\n"
                                     "resize window 900 x 600\n"
                                     "click \"New File\"\n"
                                     "type \"Typed into Kate\"\n"
                                     "wait for \"Typed into Kate\"\n"
                                     "capture window\n");
        expectSuccess(report, 2);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(capturedFrame(i).size, (Size2{900, 600})) << i;
        const auto [light, dark] = lightAndDark("editor");
        EXPECT_GE(light, 180) << "the light picture is not light";
        EXPECT_LE(dark, 90) << "the dark picture is not dark";
        std::cout << "mean brightness of Kate's editor: light " << light << ", dark " << dark << std::endl;
        expectTitleBarsFollow("editor");
        for (const auto& [file, text] : userSettings_) {
            EXPECT_EQ(withoutAutomaticTheme(readText(sandbox_->configFolder() + "/" + file)),
                      withoutAutomaticTheme(text))
                << file << " is not as it was";
        }
    }

    // Kate records, each time it quits, the editor theme it chose by itself for the colours it was shown in (with
    // "Auto Color Theme Selection" on, it chooses again at every start and never reads the record): that line is
    // Kate's own, and follows the last pass.
    static std::string withoutAutomaticTheme(std::string text) {
        if (text.find("Auto Color Theme Selection=true\n") == std::string::npos) return text;
        const auto line = text.find("\nColor Theme=");
        if (line != std::string::npos) text.erase(line + 1, text.find('\n', line + 1) - line);
        return text;
    }

    std::map<std::string, std::string> userSettings_;
};

TEST_F(KdePrograms, Kate) { shootKate(""); }

TEST_F(KdePrograms, KateWhileTheWholeDesktopSwitches) { shootKate("switch mac appearance\n"); }

// Firefox ESR (GTK 3 with an accessibility tree of its own and many processes): a fresh profile in the launch's
// temporary folder, a label click that opens a tab, typing an address into it, a label of the page it loads, light
// and dark, and none of its processes left.
TEST_F(RealPrograms, FirefoxEsr) {
    WRAP_OR_SKIP((Program{"Firefox", "/usr/bin/firefox-esr", "", "/usr/lib/firefox-esr/"}));
    // Firefox wants its profile folder to exist: each launch gets a copy of one that only holds settings for a
    // quiet start (no welcome pages, no default-browser question).
    sandbox_->write("firefox-profile/user.js",
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n");
    const RunReport report = run(header() +
                                 "copy firefox-profile to {tmp}/profile\n"
                                 "argument --no-remote\n"
                                 "argument --profile {tmp}/profile\n"
                                 "\nshot tab\n"
                                 "wait for \"Open a new tab (Ctrl+T)\" up to 180 seconds\n"
                                 "click \"Open a new tab (Ctrl+T)\"\n"
                                 "type \"about:license\"\n"
                                 "press return\n"
                                 "wait for \"Mozilla Public License 2.0\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    expectLightAndDark("tab");
}

// Chromium, the engine of Electron programs, shows its pages to accessibility only when asked to: with that argument,
// a label click into the address bar (once the start page has loaded: it takes the keyboard when it is done), typing
// an address, a label of the page it loads, light and dark, and none of its processes left. The launcher keeps it quiet on a closed network, gives each launch a fresh profile
// and, for root, turns off the sandbox that Chromium refuses to run as root with.
TEST_F(RealPrograms, Chromium) {
    const std::string sandbox = ::geteuid() == 0 ? "--no-sandbox " : "";
    WRAP_OR_SKIP((Program{"Chromium", "/usr/bin/chromium",
                          sandbox + "--no-first-run --disable-background-networking --disable-component-update "
                                    "--disable-sync --disable-gpu --user-data-dir=\"$CHROMIUM_PROFILE\"",
                          "/usr/lib/chromium/"}));
    const RunReport report = run(header() +
                                 "argument --force-renderer-accessibility\n"
                                 "environment CHROMIUM_PROFILE {tmp}/profile\n"
                                 "\nshot tab\n"
                                 "wait for \"Web Store\" up to 180 seconds\n"
                                 "click \"Address and search bar\"\n"
                                 "type \"chrome://version\"\n"
                                 "press return\n"
                                 "wait for \"Command Line\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    expectLightAndDark("tab");
}

// Java Swing with the accessibility bridge turned on in its launcher (the property alone, without the bridge's jar on
// the class path, stops Java at once): a small program compiled here, whose button changes a label's text; the new
// text is read back through the accessibility tree. Swing keeps its own look whatever the appearance.
TEST_F(RealPrograms, JavaSwing) {
    const std::string bridge = "/usr/share/java/java-atk-wrapper.jar";
    if (::access("/usr/bin/javac", X_OK) != 0 || ::access(bridge.c_str(), R_OK) != 0)
        GTEST_SKIP() << "javac or the accessibility bridge is not installed (scripts/install-deps installs them from "
                        "scripts/packages/test/large-programs.txt)";
    WRAP_OR_SKIP((Program{"SwingClicker", "/usr/bin/java",
                          "-Djavax.accessibility.assistive_technologies=org.GNOME.Accessibility.AtkWrapper "
                          "-cp \"$(dirname \"$0\")/../Resources:" + bridge + "\" Clicker"}));
    const std::string source = sandbox_->write("src/Clicker.java", R"(import java.awt.FlowLayout;
import javax.swing.*;

public class Clicker {
    public static void main(String[] arguments) {
        SwingUtilities.invokeLater(() -> {
            JFrame frame = new JFrame("Swing Clicker");
            JLabel label = new JLabel("Not pressed yet");
            JButton button = new JButton("Press me");
            button.addActionListener(event -> label.setText("Pressed once"));
            frame.getContentPane().setLayout(new FlowLayout());
            frame.add(button);
            frame.add(label);
            frame.setSize(360, 160);
            frame.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
            frame.setVisible(true);
        });
    }
}
)");
    const std::string classes = sandbox_->project() + "/SwingClicker.app/Contents/Resources";
    fs::create_directories(classes);
    ASSERT_EQ(std::system(("/usr/bin/javac -d \"" + classes + "\" \"" + source + "\"").c_str()), 0);
    const RunReport report = run(header() +
                                 "appearance light\n"
                                 "\nshot pressed\n"
                                 "wait for \"Not pressed yet\" up to 180 seconds\n"
                                 "click \"Press me\"\n"
                                 "wait for \"Pressed once\"\n"
                                 "capture window\n");
    expectSuccess(report, 1);
}

// LibreOffice Calc, started as users start it: a shell script that runs a launcher, which runs the program that owns
// the window (all in one process group). Its sheet reports 2,147,483,647 children, which the walk must not enter
// to find the toolbar's "Bold"; light and dark; no LibreOffice process left. Each launch gets a fresh user profile
// that only turns the tip dialog off (a quit by signal counts as a crash to LibreOffice, and a profile it crashed
// in starts with a recovery dialog), and no start picture, which would be the first window to appear.
// Its menus and toolbars turn dark, its sheet stays white.
TEST_F(RealPrograms, LibreOfficeCalc) {
    WRAP_OR_SKIP((Program{"Calc", "/usr/bin/localc", "", "/usr/lib/libreoffice/program/"}));
    sandbox_->write("calc-config/libreoffice/4/user/registrymodifications.xcu",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
                    "oor:op=\"fuse\"><value>false</value></prop></item>\n"
                    "</oor:items>\n");
    const RunReport report = run(header() +
                                 "copy calc-config to {tmp}/config\n"
                                 "environment XDG_CONFIG_HOME {tmp}/config\n"
                                 "argument --nologo\n"
                                 "\nshot bold\n"
                                 "wait for \"Bold\" up to 180 seconds\n"
                                 "click \"Bold\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    expectLightAndDark("bold", 150);
}

// libadwaita, a GTK 4 program: typing, a resize that holds although the program sizes its window itself at first,
// light and dark.
TEST_F(RealPrograms, LibadwaitaTextEditor) {
    WRAP_OR_SKIP((Program{"TextEditor", "/usr/bin/gnome-text-editor", "--standalone"}));
    // The editor restores its last session and drafts: each launch gets data and state folders of its own.
    const RunReport report = run(header() +
                                 "environment XDG_DATA_HOME {tmp}/data\n"
                                 "environment XDG_STATE_HOME {tmp}/state\n"
                                 "\nshot typed\n"
                                 "resize window 900 x 640\n"
                                 "type \"Hello from the script\"\n"
                                 "wait for \"Hello from the script\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(capturedFrame(i).size, (Size2{900, 640}));
    expectLightAndDark("typed");
}

// Tk exposes nothing to accessibility: a label click fails with the runner's message and an empty list of labels,
// within its limit; a click at a point is the way for such programs (the program puts its window at 200,200 of the
// screen, 300 x 120, its button filling it). Nothing tells when the program has taken the click: the shot gives it
// two seconds to retitle its window, as a script for such a program does, since on a busy machine that can come
// later than the moment a capture waits for.
TEST_F(RealPrograms, TkWithoutAccessibility) {
    WRAP_OR_SKIP((Program{"TkButton", "/usr/bin/wish", "\"$(dirname \"$0\")/../Resources/button.tcl\""}));
    sandbox_->write("TkButton.app/Contents/Resources/button.tcl",
                    "wm title . \"Tk Button\"\n"
                    "wm geometry . 300x120+200+200\n"
                    "button .b -text \"Press me\" -command {wm title . \"Pressed\"}\n"
                    "pack .b -fill both -expand 1\n");
    const RunReport report = run(header() +
                                 "appearance light\n"
                                 "\nshot label\n"
                                 "click \"Press me\"\n"
                                 "capture window\n"
                                 "\nshot point\n"
                                 "click at 350 290\n"
                                 "wait 2 seconds\n"
                                 "capture window \"Pressed\"\n");
    ASSERT_EQ(report.results.size(), 2u);
    ASSERT_TRUE(report.results[0].failure);
    EXPECT_EQ(*report.results[0].failure, "nothing says \"Press me\". Labels seen: ");
    const auto launched = log_.find("launching the app");
    const auto entries = log_.entries();
    const auto failed = std::find_if(entries.begin(), entries.end(), [](const CollectingLog::Entry& e) {
        return e.message.find("nothing says") != std::string::npos;
    });
    ASSERT_TRUE(launched);
    ASSERT_NE(failed, entries.end());
    EXPECT_LT(std::chrono::duration<double>(failed->at - launched->at).count(), 15) << "the label is waited for too long";
    EXPECT_FALSE(report.results[1].failure) << report.results[1].failure.value_or("");
}

// The demo application from its own bundle: a resize, a click, typing into its field (text beyond ASCII), light and
// dark. A run with dark shots darkens the whole desktop, and the light launch stays light through the preference of
// the bundle launched, which the demo reads under its own identifier only (a wrapper's would leave it dark).
TEST_F(RealPrograms, DemoApplication) {
    program_ = Program{"Demo", FREMO_DEMO_APP_BUNDLE "/Contents/MacOS/DemoApp"};
    const RunReport report = run("app " FREMO_DEMO_APP_BUNDLE "\nsave to shots\nwait for window up to 60 seconds\n"
                                 "\nshot typed\n"
                                 "resize window 700 x 500\n"
                                 "click \"Hello\"\n"
                                 "wait for \"Hello clicked\"\n"
                                 "click \"Name field\"\n"
                                 "type \"Zoë on XWayland\"\n"
                                 "wait for \"Zoë on XWayland\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(capturedFrame(i).size, (Size2{700, 500}));
    expectLightAndDark("typed");
    expectTitleBarsFollow("typed");
}

// In a Wayland session, a program that chooses Wayland itself (its launcher sets GDK_BACKEND, the script gives it
// the session's display) is left to its choice, and the shot's failure names why no window appeared.
TEST_F(RealPrograms, AProgramThatChoosesWaylandIsToldApart) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!runtime || !display || !*display) GTEST_SKIP() << "not a Wayland session (with-desktop --session mutter)";
    WRAP_OR_SKIP((Program{"WaylandFactory", "/usr/bin/env", "GDK_BACKEND=wayland /usr/bin/gtk3-widget-factory",
                          "/usr/bin/gtk3-widget-factory"}));
    const std::string socket = display[0] == '/' ? display : std::string(runtime) + "/" + display;
    const RunReport report = run("app WaylandFactory.app\nsave to shots\nappearance light\n"
                                 "wait for window up to 5 seconds\n"
                                 "environment WAYLAND_DISPLAY " + socket + "\n"
                                 "\nshot none\ncapture window\n");
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0].failure,
              "no window appeared within 5.0s: this is a Wayland session and the app chose Wayland (GDK_BACKEND is "
              "wayland for it), where its windows cannot be found: only programs on XWayland can be shot");
    EXPECT_TRUE(log_.find("the app runs on XWayland because this is a Wayland session, so it may look a little "
                          "different than it does on Wayland"));
}

// GTK 2 shows itself to accessibility through the bridge modules every launch names: a row of the demo list (a tree
// that makes its rows on demand) double-clicked by its label, a button of the demo it opens, and typing into the
// field of the dialog that opens; light and dark through GTK 2's own theme files, also in the light pass while the
// desktop is switched to dark for the run (its XSETTINGS theme name is Adwaita-dark throughout).
TEST_F(RealPrograms, Gtk2Demo) {
    WRAP_OR_SKIP((Program{"Gtk2Demo", "/usr/bin/gtk-demo", ""}));
    const RunReport report = run(header() +
                                 "\nshot dialog\n"
                                 "resize window 800 x 600\n"
                                 "double click \"Dialog and Message Boxes\"\n"
                                 "wait for \"Interactive Dialog\"\n"
                                 "click \"Interactive Dialog\"\n"
                                 "wait for \"Non-stock Button\"\n"
                                 "type \"Typed into GTK 2\"\n"
                                 "wait for \"Typed into GTK 2\"\n"
                                 "capture window \"Interactive Dialog\"\n");
    expectSuccess(report, 2);
    EXPECT_TRUE(wasFramed(Frame{{80, 80}, {800, 600}})) << "the demo's window is sized";
    if (!plat::currentDesktopIsGnomeLike() && !plat::currentDesktopIsKde()) {
        EXPECT_EQ(log_.count("the desktop's XSETTINGS Net/ThemeName is now Adwaita-dark"), 1);
    }
    expectLightAndDark("dialog");
}

// The X toolkit shows nothing to accessibility: its window is sized and placed through X, a button is clicked at a
// point, and typed keys reach it (a terminal-like program without an editable element).
TEST_F(RealPrograms, XCalcWithoutAccessibility) {
    WRAP_OR_SKIP((Program{"XCalc", "/usr/bin/xcalc", ""}));
    shootXCalc(header());
}

// The same calculator named by its command, as a script names any installed program; its appearance preference is
// kept under the program's name.
TEST_F(RealPrograms, XCalcByItsCommand) {
    USE_OR_SKIP((Program{"XCalc", "/usr/bin/xcalc", ""}), "xcalc");
    shootXCalc("app /usr/bin/xcalc\nsave to shots\nwait for window up to 180 seconds\n");
}

// A terminal's text area is not editable to accessibility: typing goes to it because its window has the keyboard
// focus. The typed command runs in its shell and writes a file.
TEST_F(RealPrograms, XTermTypesACommand) {
    WRAP_OR_SKIP((Program{"XTerm", "/usr/bin/xterm", "-e /bin/sh"}));
    const std::string written = sandbox_->project() + "/typed.txt";
    const RunReport report = run(header() +
                                 "\nshot typed\n"
                                 "type \"echo typed in a terminal >> " + written + "\"\n"
                                 "press return\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    EXPECT_EQ(readText(written), "typed in a terminal\ntyped in a terminal\n");
    lightAndDark("typed");  // xterm keeps its own colours
}

// GTK 4 with libadwaita: button clicks by label, typing, light and dark.
TEST_F(RealPrograms, GnomeCalculator) {
    WRAP_OR_SKIP((Program{"Calculator", "/usr/bin/gnome-calculator", ""}));
    shootGnomeCalculator(header());
}

// The same calculator as the desktop's menus start it, by its desktop entry: the entry's Exec line runs, and the
// launch's appearance preference is kept under the entry's name.
TEST_F(RealPrograms, GnomeCalculatorByItsDesktopEntry) {
    const std::string entry = "/usr/share/applications/org.gnome.Calculator.desktop";
    USE_OR_SKIP((Program{"Calculator", "/usr/bin/gnome-calculator", ""}), "org.gnome.Calculator", entry);
    shootGnomeCalculator("app " + entry + "\nsave to shots\nwait for window up to 180 seconds\n");
}

// wxWidgets (GTK 3): the Site Manager opens on its shortcut. FileZilla greets with a modal dialog at a first start,
// after its main window shows, and ended by a signal it never saves that it greeted, so every launch would greet
// and swallow the keys: the launch's settings say it has greeted.
TEST_F(RealPrograms, FileZillaSiteManager) {
    WRAP_OR_SKIP((Program{"FileZilla", "/usr/bin/filezilla", ""}));
    sandbox_->write("filezilla-config/filezilla/filezilla.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FileZilla3><Settings>\n"
                    "<Setting name=\"Greeting version\">99.0.0</Setting>\n</Settings></FileZilla3>\n");
    const RunReport report = run(header() +
                                 "copy filezilla-config to {tmp}/config\n"
                                 "environment XDG_CONFIG_HOME {tmp}/config\n"
                                 "\nshot sites\n"
                                 "resize window 1000 x 700\n"
                                 "press cmd+s\n"
                                 "wait for \"New site\"\n"
                                 "capture window \"Site Manager\"\n");
    expectSuccess(report, 2);
    EXPECT_TRUE(wasFramed(Frame{{80, 80}, {1000, 700}})) << "the main window is sized";
    expectLightAndDark("sites");
    expectTitleBarsFollow("sites");
}

// wxWidgets (GTK 3) with a welcome dialog at every start, which its "OK" hides but keeps: the click that closes it is
// taken although the dialog draws no more, and the screen then shows the main window's empty track area where the
// dialog stood, over the middle of the main window. Each launch keeps its unsaved project and its settings (which
// name the folder of that project) in its own temporary folder: a launch ended by a signal leaves its project behind,
// and the next one would offer to recover it in a dialog of its own.
TEST_F(RealPrograms, AudacityClosesItsWelcomeDialog) {
    WRAP_OR_SKIP((Program{"Audacity", "/usr/bin/audacity", ""}));
    const RunReport report = run(header() +
                                 "environment TMPDIR {tmp}\n"
                                 "environment XDG_CONFIG_HOME {tmp}/config\n"
                                 "\nshot closed\n"
                                 "wait for \"OK\" up to 180 seconds\n"
                                 "click \"OK\"\n"
                                 "capture full screen\n");
    expectSuccess(report, 2);
    ASSERT_EQ(seen_->framesAtScreenCaptures.size(), 2u);
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const auto window = seen_->framesAtScreenCaptures[appearance == Appearance::light ? 0 : 1];
        ASSERT_TRUE(window) << "no main window at the capture";
        const Picture screen = readPicture(picture("closed", appearance));
        ASSERT_TRUE(screen.decoded);
        const int x = static_cast<int>(window->origin.x + window->size.width / 2);
        const int y = static_cast<int>(window->origin.y + window->size.height / 2);
        int unlike = 0;
        for (int py = y - 40; py < y + 40; ++py) {
            for (int px = x - 150; px < x + 150; ++px) unlike += screen.pixel(px, py) != screen.pixel(x, y);
        }
        EXPECT_EQ(unlike, 0) << "the middle of the main window is not one colour: the dialog is still there";
    }
}

// GTK 3 at twice its size (GDK_SCALE=2 in the launcher) reports positions in its own units: the click on "Page 2"
// lands on the tab, and the page shows.
TEST_F(RealPrograms, ScaledGtk3WidgetFactory) {
    WRAP_OR_SKIP((Program{"Gtk3Scaled", "/usr/bin/gtk3-widget-factory", ""}));
    sandbox_->write("Gtk3Scaled.app/Contents/MacOS/Gtk3Scaled",
                    "#!/bin/sh\nexport GDK_SCALE=2\nexec /usr/bin/gtk3-widget-factory \"$@\"\n");
    const RunReport report = run(header() +
                                 "\nshot page\n"
                                 "click \"Page 2\"\n"
                                 "wait for \"All systems are operating normally.\"\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    expectLightAndDark("page");
}

// A session bus like a desktop's, which starts the services the machine has, begun by a test and ended with it.
class DesktopLikeBus {
public:
    explicit DesktopLikeBus(const std::string& socket) : address_("unix:path=" + socket) {
        std::string listen = "--address=" + address_;
        char* argv[] = {const_cast<char*>("/usr/bin/dbus-daemon"), const_cast<char*>("--session"),
                        const_cast<char*>("--nofork"), const_cast<char*>("--nopidfile"), listen.data(), nullptr};
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = 0;
        for (int i = 0; i < 250 && pid_ > 0 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~DesktopLikeBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    DesktopLikeBus(const DesktopLikeBus&) = delete;
    DesktopLikeBus& operator=(const DesktopLikeBus&) = delete;
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

// GNOME Terminal's client asks a server for its window and ends. On a session bus that starts the machine's services,
// as a desktop's does (a launch's own bus starts none), the bus starts the server, which is no part of the launch. The
// shot fails as the app quit, and the run log says why, naming the server's window. The server is ended here.
TEST_F(RealPrograms, GnomeTerminalStartedByTheBus) {
    WRAP_OR_SKIP((Program{"Terminal", "/usr/bin/gnome-terminal", ""}));
    const DesktopLikeBus bus(sandbox_->root() + "/desktop-bus");
    sandbox_->write("Terminal.app/Contents/MacOS/Terminal", "#!/bin/sh\nexport DBUS_SESSION_BUS_ADDRESS='" +
                                                              bus.address() + "'\nexec /usr/bin/gnome-terminal\n");
    const RunReport report = run(header() + "appearance light\n\nshot window\ncapture window\n");
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0].failure, "the app quit before it showed a window");
    const auto servers = processesOf("/usr/libexec/gnome-terminal-server");
    for (int server : servers) ::kill(server, SIGTERM);
    ASSERT_EQ(servers.size(), 1u);
    const std::string note = "note: the app's program ended at once with status 0, while a window of another process "
                             "appeared (\"Terminal\", process " + std::to_string(servers.front()) + ")";
    const auto messages = log_.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.rfind(note, 0) == 0; }))
        << log_.text();
}

// GNOME Terminal started as the README says: its server from the launcher, in the launch, and the client, once the
// server is on the bus, waiting for its window; typing a command into it, and nothing of it left running, not even the
// shell in the terminal (which is not in the launch's process group: it ends with the server).
TEST_F(RealPrograms, GnomeTerminalWithItsServer) {
    WRAP_OR_SKIP((Program{"Terminal", "/usr/bin/gnome-terminal", "", "/usr/libexec/gnome-terminal-server"}));
    sandbox_->write("Terminal.app/Contents/MacOS/Terminal",
                    "#!/bin/sh\n/usr/libexec/gnome-terminal-server --app-id org.example.Terminal &\n"
                    "gdbus wait --session --timeout 10 org.example.Terminal\n"
                    "exec /usr/bin/gnome-terminal --app-id org.example.Terminal --wait -- /bin/sh\n");
    const std::string written = sandbox_->project() + "/typed.txt";
    const RunReport report = run(header() +
                                 "\nshot typed\n"
                                 "type \"echo typed in a terminal >> " + written + "\"\n"
                                 "press return\n"
                                 "capture window\n");
    expectSuccess(report, 2);
    EXPECT_EQ(readText(written), "typed in a terminal\ntyped in a terminal\n");
    expectLightAndDark("typed");
    auto shells = processesOf("/bin/sh");
    for (int i = 0; i < 100 && !shells.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shells = processesOf("/bin/sh");
    }
    EXPECT_TRUE(shells.empty()) << shells.size() << " shell(s) left running";
}

// A real program that refuses its launch (an option it does not know) ends the shot with the runner's own message and
// the program's own words.
TEST_F(RealPrograms, AProgramThatRefusesItsLaunch) {
    WRAP_OR_SKIP((Program{"Refuser", "/usr/bin/gtk3-widget-factory", "--no-such-option"}));
    const RunReport report = run(header() + "appearance light\n\nshot one\ncapture window\n");
    ASSERT_EQ(report.results.size(), 1u);
    ASSERT_TRUE(report.results[0].failure);
    const std::string& failure = *report.results[0].failure;
    RecordProperty("failure", failure);
    std::cout << "failure: " << failure << std::endl;
    EXPECT_TRUE(failure.starts_with("the app quit before it showed a window; it said on standard error: \""))
        << failure;
    EXPECT_NE(failure.find("Unknown option --no-such-option"), std::string::npos) << failure;
}

// A launcher whose program is missing (the package installs /usr/bin/idle, the launcher names idle3): the failure
// ends with what the shell said, which names the program it could not find.
TEST_F(RealPrograms, ALauncherWhoseProgramIsMissing) {
    sandbox_->write("Idle.app/Contents/Info.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "<key>CFBundleExecutable</key><string>Idle</string>\n"
                    "<key>CFBundleIdentifier</key><string>org.example.real.Idle</string>\n</dict>\n</plist>\n");
    const std::string launcher =
        sandbox_->write("Idle.app/Contents/MacOS/Idle", "#!/bin/sh\nexec /usr/bin/idle3 \"$@\"\n");
    fs::permissions(launcher, fs::perms::owner_all);
    program_ = Program{"Idle", "/usr/bin/idle3", ""};
    const RunReport report = run(header() + "appearance light\n\nshot one\ncapture window\n");
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0].failure,
              "the app quit before it showed a window; it said on standard error: "
              "\"" +
                  launcher + ": 2: exec: /usr/bin/idle3: not found\"");
    const auto messages = log_.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "failed: " + *report.results[0].failure), messages.end())
        << log_.text();
}

}  // namespace
}  // namespace fremo::e2e
