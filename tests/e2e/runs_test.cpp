// Whole runs: scripts parsed from text, run by the runner with the live ports against the demo application on
// the headless test desktop; the pictures are read back from disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "adapters/live_runner_ports.hpp"
#include "adapters/live_window_locator.hpp"
#include "core/runner/runner.hpp"
#include "platform/system/desktop_look.hpp"
#include "platform/system/preferences.hpp"
#include "tests/e2e/e2e_support.hpp"

namespace fremo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::array<int, 3> wallpaper{0x2f, 0x6f, 0x9f};
constexpr std::array<int, 3> menuBar{0xe8, 0xe8, 0xe8};
constexpr int menuBarHeight = 24;

bool near(const std::array<int, 4>& pixel, const std::array<int, 3>& colour, int tolerance = 0) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(pixel[i] - colour[i]) > tolerance) return false;
    return true;
}

std::string describe(const std::array<int, 4>& p) {
    std::ostringstream out;
    out << "(" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << ")";
    return out.str();
}

// Pixels per point of the test desktop (FREMO_BACKING_SCALE; 2 on the doubled desktop).
double scale() {
    const char* text = std::getenv("FREMO_BACKING_SCALE");
    const double value = text ? std::atof(text) : 1;
    return value > 0 ? value : 1;
}

// The pixels a picture has for that many points.
int pixels(double points) { return static_cast<int>(points * scale()); }

bool inside(int x, int y, const Frame& f) {
    return x >= f.origin.x && y >= f.origin.y && x < f.origin.x + f.size.width && y < f.origin.y + f.size.height;
}

// The result of a shot that succeeded.
ShotResult success(const std::string& name, Appearance appearance, std::vector<std::string> saved,
                   std::vector<std::string> notices = {}) {
    ShotResult result;
    result.shotName = name;
    result.appearance = appearance;
    result.savedFiles = std::move(saved);
    result.notices = std::move(notices);
    return result;
}

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

class EndToEnd : public DesktopRunTest {
protected:

    // The first line of every script.
    std::string app() const { return "app \"" + demoBundle() + "\"\n"; }
    std::string saveFolder() const { return sandbox_->project() + "/shots"; }

    // Runs the script with the live ports, as the application builds them, and checks that the run left nothing
    // behind. `allowed` are demo processes the test itself started.
    RunReport run(const FremoFile& file, const std::vector<int>& allowed = {}, RunOptions options = {}) {
        const Baseline baseline = Baseline::of(*sandbox_);
        const RunnerPorts ports = observed(liveRunnerPorts(stop_), seen_);
        const Point2 pointer = ports.ui->pointerPosition();
        RunReport report = Runner::run(file, options, ports, log_);
        expectLeftClean(*sandbox_, baseline, allowed);
        EXPECT_EQ(ports.ui->pointerPosition(), pointer) << "the pointer is not back where it was";
        EXPECT_EQ(seen_->terminated.size(), seen_->launches.size()) << "every launch is ended";
        return report;
    }

    // The frame of the window captured at the n-th window capture.
    Frame capturedFrame(std::size_t n) {
        EXPECT_LT(n, seen_->capturedWindows.size());
        if (n >= seen_->capturedWindows.size()) return {};
        return seen_->frames[seen_->capturedWindows[n]];
    }

};

// ---- The main scenario: data copied into the launch's folder, a label from it, a click, light and dark ----------

struct FormatCase {
    const char* format;
    const char* extension;
    plat::PictureKind kind;
    bool darkDesktop;  // the desktop is dark before the run, so the run does not switch it
};

class MainScenario : public EndToEnd, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(MainScenario, ShootsTheDemoInLightAndDarkFromItsOwnData) {
    const FormatCase& format = GetParam();
    sandbox_->write("demo-data/greeting.txt", "Greetings from the data folder\n");
    if (format.darkDesktop) sandbox_->setGlobalPreferences({{"AppleInterfaceStyle", plat::PlistValue("Dark")}});
    // A preference of the demo's own that the run must give back exactly.
    sandbox_->setDemoPreferences({{"NSRequiresAquaSystemAppearance", plat::PlistValue(false)},
                                  {"RecentDocuments", plat::PlistValue(3)}});
    const std::string text = app() +
                             "save to shots\n"
                             "output format " + format.format + "\n"
                             "wait for window up to 20 seconds\n"
                             "copy demo-data to {tmp}/data\n"
                             "environment DEMO_DATA_FILE {tmp}/data/greeting.txt\n"
                             "\n"
                             "shot main\n"
                             "wait for \"Greetings from the data folder\"\n"
                             "click \"Hello\"\n"
                             "wait for \"Hello clicked\"\n"
                             "capture window\n";
    const RunReport report = run(sandbox_->script(text));

    ASSERT_EQ(report.results.size(), 2u);
    const std::string light = saveFolder() + "/main-light." + format.extension;
    const std::string dark = saveFolder() + "/main-dark." + format.extension;
    EXPECT_EQ(report.results[0], success("main", Appearance::light, {light}));
    EXPECT_EQ(report.results[1], success("main", Appearance::dark, {dark}));
    const LineNumber captureLine = lineOf(text, "capture window");
    auto saved = log_.find("saved " + fileName(light));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->line, captureLine);
    EXPECT_EQ(log_.count("switching the desktop to dark for this run, so the dark shots can be dark"),
              format.darkDesktop ? 0 : 1);
    EXPECT_EQ(log_.count("putting the desktop's appearance back"), format.darkDesktop ? 0 : 1);

    // Each launch got the data through its own temporary folder.
    ASSERT_EQ(seen_->launches.size(), 2u);
    EXPECT_EQ(seen_->launches[0].appearance, Appearance::light);
    EXPECT_EQ(seen_->launches[1].appearance, Appearance::dark);
    for (const auto& launch : seen_->launches) {
        const std::string data = launch.environment.at("DEMO_DATA_FILE");
        EXPECT_EQ(data.rfind(sandbox_->temporaryFolder() + "/fremo-", 0), 0u) << data;
        EXPECT_EQ(fs::path(data).parent_path().filename(), "data");
    }
    EXPECT_NE(seen_->launches[0].environment.at("DEMO_DATA_FILE"), seen_->launches[1].environment.at("DEMO_DATA_FILE"));

    const Picture lightPicture = readPicture(light);
    const Picture darkPicture = readPicture(dark);
    for (const Picture* picture : {&lightPicture, &darkPicture}) {
        EXPECT_EQ(picture->kind, format.kind);
        ASSERT_TRUE(picture->decoded) << "the picture does not decode";
    }
    if (format.kind == plat::PictureKind::webp) {
        EXPECT_TRUE(lightPicture.losslessWebP && darkPicture.losslessWebP);
    }

    // One picture element per point of the window's frame, title bar included.
    for (std::size_t i = 0; i < 2; ++i) {
        const Frame frame = capturedFrame(i);
        const Picture& picture = i == 0 ? lightPicture : darkPicture;
        EXPECT_EQ(picture.width(), pixels(frame.size.width));
        EXPECT_EQ(picture.height(), pixels(frame.size.height));
    }
    const int w = lightPicture.width(), h = lightPicture.height();
    const double lightContent = lightPicture.luminance(w / 10, h / 3, w * 9 / 10, h * 9 / 10);
    const double darkContent = darkPicture.luminance(w / 10, h / 3, w * 9 / 10, h * 9 / 10);
    EXPECT_GT(lightContent, 180) << "the light picture is not light";
    EXPECT_LT(darkContent, 70) << "the dark picture is not dark";
    // The title bar, which the window manager draws, is in the appearance of its pass too.
    const double lightTitle = lightPicture.luminance(0, 2, w, 12), darkTitle = darkPicture.luminance(0, 2, w, 12);
    EXPECT_GT(lightTitle, 180) << "the light picture's title bar is not light";
    EXPECT_LT(darkTitle, 90) << "the dark picture's title bar is not dark";
}

INSTANTIATE_TEST_SUITE_P(Formats, MainScenario,
                         ::testing::Values(FormatCase{"png", "png", plat::PictureKind::png, false},
                                           FormatCase{"jpeg", "jpg", plat::PictureKind::jpeg, true},
                                           FormatCase{"webp", "webp", plat::PictureKind::webp, true}),
                         [](const auto& info) { return std::string(info.param.format); });

// ---- Sizes, backgrounds ---------------------------------------------------------------------------------------

TEST_F(EndToEnd, AWindowKeptAboveTheSizeAskedForGivesTheNoteWithTheRealNumbers) {
    const std::string text = app() +
                             "appearance light\n"
                             "save to shots\n"
                             "shot small\n"
                             "resize window 200 x 150\n"
                             "capture window\n";
    const RunReport report = run(sandbox_->script(text));

    ASSERT_EQ(report.results.size(), 1u);
    const Frame frame = capturedFrame(0);
    EXPECT_GE(frame.size.width, 400);  // the demo's minimum size
    EXPECT_GE(frame.size.height, 300);
    const std::string note = "the window is " + std::to_string(static_cast<int>(frame.size.width)) + " x " +
                             std::to_string(static_cast<int>(frame.size.height)) +
                             ", not the 200 x 150 asked for: the app is probably preventing it, with a minimum "
                             "window size";
    EXPECT_EQ(report.results[0], success("small", Appearance::light, {saveFolder() + "/small.png"}, {note}));
    auto logged = log_.find("note: " + note);
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->line, lineOf(text, "capture window"));
    const Picture picture = readPicture(saveFolder() + "/small.png");
    EXPECT_EQ(picture.width(), pixels(frame.size.width));
    EXPECT_EQ(picture.height(), pixels(frame.size.height));
}

TEST_F(EndToEnd, APictureOnABackgroundHasTheBackgroundsSizeWithTheWindowPlacedAndShadowed) {
    const int W = 900, H = 700;
    const std::array<int, 3> colour{0xd0, 0x60, 0x30};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(W) * H * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = colour[0];
        rgba[i + 1] = colour[1];
        rgba[i + 2] = colour[2];
        rgba[i + 3] = 255;
    }
    std::string png;
    ASSERT_TRUE(plat::encodePNG(rgba.data(), W, H, static_cast<std::size_t>(W) * 4, png));
    sandbox_->write("design/backdrop.png", png);
    const std::string text = app() +
                             "appearance light\n"
                             "save to shots\n"
                             "wait for window up to 20 seconds\n"
                             "background design/backdrop.png\n"
                             "place at 40 30\n"
                             "shadow on\n"
                             "shot framed\n"
                             "capture window\n";
    const RunReport report = run(sandbox_->script(text));

    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0], success("framed", Appearance::light, {saveFolder() + "/framed.png"}));
    EXPECT_EQ(log_.count("the capture is bigger than the background, so its edges are cut off"), 0);
    const Picture picture = readPicture(saveFolder() + "/framed.png");
    ASSERT_TRUE(picture.decoded);
    EXPECT_EQ(picture.width(), W);
    EXPECT_EQ(picture.height(), H);

    const Frame frame = capturedFrame(0);
    const int w = pixels(frame.size.width), h = pixels(frame.size.height);
    ASSERT_LT(40 + w, W);
    ASSERT_LT(30 + h + 60, H);
    // The background where neither the window nor its shadow reaches.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{W - 5, 5}, std::pair{W - 5, H - 5}, std::pair{5, H - 5}})
        EXPECT_TRUE(near(picture.pixel(x, y), colour)) << x << "," << y << " " << describe(picture.pixel(x, y));
    // The window at 40, 30: its content is light, not the background.
    EXPECT_GT(picture.luminance(40 + w / 4, 30 + h / 2, 40 + w * 3 / 4, 30 + h * 3 / 4), 180);
    EXPECT_FALSE(near(picture.pixel(40 + w / 2, 30 + h / 2), colour, 20));
    // The shadow falls below the window: darker background there, and less dark further down.
    const auto below = picture.pixel(40 + w / 2, 30 + h + 10);
    const auto further = picture.pixel(40 + w / 2, 30 + h + 50);
    EXPECT_LT(below[0], colour[0] - 20) << describe(below);
    EXPECT_GT(further[0], below[0]) << describe(further);
    EXPECT_TRUE(near(picture.pixel(40 + w / 2, 30 + h + 150), colour));
}

// ---- Failures ------------------------------------------------------------------------------------------------

TEST_F(EndToEnd, AFailingShotListsTheLabelsKeepsAPictureAndTheNextShotStartsAfresh) {
    const std::string text = app() +
                             "appearance light\n"
                             "save to shots\n"
                             "wait for window up to 20 seconds\n"
                             "shot broken\n"
                             "wait for \"Hello\"\n"
                             "click \"No Such Label\"\n"
                             "capture window\n"
                             "shot after\n"
                             "capture window\n";
    const RunReport report = run(sandbox_->script(text));

    ASSERT_EQ(report.results.size(), 2u);
    const ShotResult& broken = report.results[0];
    ASSERT_TRUE(broken.failure);
    const std::string prefix = "nothing says \"No Such Label\". Labels seen: ";
    ASSERT_EQ(broken.failure->rfind(prefix, 0), 0u) << *broken.failure;
    std::vector<std::string> labels;
    {
        std::string rest = broken.failure->substr(prefix.size());
        for (std::size_t start = 0;;) {
            std::size_t bar = rest.find(" | ", start);
            labels.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 3;
        }
    }
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end())) << *broken.failure;
    for (const char* label : {"Demo", "Hello", "Name field", "Open Second Window", "Quit", "Ready", "Your name"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label << " in " << *broken.failure;
    EXPECT_EQ(broken.failureLine, lineOf(text, "click \"No Such Label\""));
    EXPECT_TRUE(broken.savedFiles.empty());
    const std::string failurePicture = saveFolder() + "/broken.failure.png";
    EXPECT_EQ(broken.failureImagePath, failurePicture);
    const Picture picture = readPicture(failurePicture);
    EXPECT_EQ(picture.kind, plat::PictureKind::png);
    ASSERT_TRUE(picture.decoded);
    const Frame frame = capturedFrame(0);
    EXPECT_EQ(picture.width(), pixels(frame.size.width));
    EXPECT_EQ(picture.height(), pixels(frame.size.height));
    auto failedLine = log_.find("failed: " + *broken.failure + " (what the app showed: broken.failure.png)");
    ASSERT_TRUE(failedLine);
    EXPECT_EQ(failedLine->line, broken.failureLine);

    EXPECT_EQ(report.results[1], success("after", Appearance::light, {saveFolder() + "/after.png"}));
    ASSERT_EQ(seen_->launches.size(), 2u);
    EXPECT_NE(seen_->launches[0].pid, seen_->launches[1].pid);
    const std::vector<std::string> messages = log_.messages();
    auto at = [&](const std::string& message) {
        return std::find(messages.begin(), messages.end(), message) - messages.begin();
    };
    EXPECT_LT(at("failed: " + *broken.failure + " (what the app showed: broken.failure.png)"), at("after (light)"));
    EXPECT_EQ(log_.count("launching the app"), 2);
    EXPECT_EQ(log_.count("quitting the app"), 2);
}

// Failures at the launch: each ends its shot with the message, starts nothing or ends what it started, and leaves
// no temporary folder behind.
struct LaunchFailureCase {
    const char* name;
    const char* settings;  // after "app" and before the shot; "{quitter}" stands for a bundle that exits at once
    const char* failure;   // the failure begins with it; "{project}" stands for the script's folder
    bool launches;         // whether the run got as far as "launching the app"
};

class LaunchFailure : public EndToEnd, public ::testing::WithParamInterface<LaunchFailureCase> {};

TEST_P(LaunchFailure, EndsTheShotWithItsMessageAndLeavesNothing) {
    const LaunchFailureCase& row = GetParam();
    // A bundle whose program ends before it shows a window.
    sandbox_->write("Quitter.app/Contents/Info.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "<key>CFBundleExecutable</key><string>Quitter</string>\n"
                    "<key>CFBundleIdentifier</key><string>org.example.Quitter</string>\n</dict>\n</plist>\n");
    const std::string program = sandbox_->write("Quitter.app/Contents/MacOS/Quitter", "#!/bin/sh\nexit 3\n");
    fs::permissions(program, fs::perms::owner_all);

    std::string settings = row.settings;
    if (auto at = settings.find("{quitter}"); at != std::string::npos) settings.replace(at, 9, "Quitter.app");
    const std::string text = "appearance light\nsave to shots\n" + settings + "\nshot one\ncapture window\n";
    const std::string script = settings.rfind("app ", 0) == 0 ? text : app() + text;
    const RunReport report = run(sandbox_->script(script));

    std::string expected = row.failure;
    if (auto at = expected.find("{project}"); at != std::string::npos) expected.replace(at, 9, sandbox_->project());
    ASSERT_EQ(report.results.size(), 1u);
    ASSERT_TRUE(report.results[0].failure);
    EXPECT_EQ(report.results[0].failure->rfind(expected, 0), 0u) << *report.results[0].failure;
    EXPECT_FALSE(report.results[0].failureLine);
    EXPECT_FALSE(report.results[0].failureImagePath);
    EXPECT_EQ(log_.count("launching the app"), row.launches ? 1 : 0);
    EXPECT_TRUE(sandbox_->demoPreferences().empty());
    plat::FilePreferences preferences;
    EXPECT_FALSE(preferences.copyAppValue("NSRequiresAquaSystemAppearance", "org.example.Quitter"))
        << "the quitter's preference is not put back";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchFailure,
    ::testing::Values(
        LaunchFailureCase{"MissingBundle", "app Missing.app", "could not launch: could not open {project}/Missing.app: ",
                          true},
        LaunchFailureCase{"MissingCopySource", "copy nothing-here to {tmp}/data",
                          "could not copy \"nothing-here\" to \"{tmp}/data\": ", false},
        LaunchFailureCase{"CopyOntoAFolderOutsideTheTemporaryFolder",
                          "copy Quitter.app/Contents/Info.plist to Quitter.app/Contents/MacOS",
                          "could not copy \"Quitter.app/Contents/Info.plist\" to \"Quitter.app/Contents/MacOS\": "
                          "will not replace the folder {project}/Quitter.app/Contents/MacOS",
                          false},
        LaunchFailureCase{"AppQuitsBeforeItsWindow", "app {quitter}\nwait for window up to 20 seconds",
                          "the app quit before it showed a window", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Launches ------------------------------------------------------------------------------------------------

TEST_F(EndToEnd, WithoutRestartingOneLaunchServesEveryShotOfAnAppearance) {
    sandbox_->setGlobalPreferences({{"AppleInterfaceStyle", plat::PlistValue("Dark")}});
    const std::string text = app() +
                             "save to shots\n"
                             "wait for window up to 20 seconds\n"
                             "restart no\n"
                             "shot one\n"
                             "capture window\n"
                             "shot two\n"
                             "capture window\n";
    const RunReport report = run(sandbox_->script(text));

    ASSERT_EQ(report.results.size(), 4u);
    const std::pair<const char*, Appearance> order[] = {
        {"one", Appearance::light}, {"two", Appearance::light}, {"one", Appearance::dark}, {"two", Appearance::dark}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [name, appearance] = order[i];
        const std::string picture = saveFolder() + "/" + name + (appearance == Appearance::light ? "-light" : "-dark") + ".png";
        EXPECT_EQ(report.results[i], success(name, appearance, {picture}));
    }
    ASSERT_EQ(seen_->launches.size(), 2u);
    EXPECT_EQ(seen_->launches[0].appearance, Appearance::light);
    EXPECT_EQ(seen_->launches[1].appearance, Appearance::dark);
    EXPECT_EQ(log_.count("launching the app"), 2);
    EXPECT_EQ(log_.count("carrying on in the running app"), 2);
    EXPECT_EQ(log_.count("quitting the app"), 2);
    // On a dark desktop the light launch is still light.
    const Picture light = readPicture(saveFolder() + "/two-light.png");
    const Picture dark = readPicture(saveFolder() + "/two-dark.png");
    const int w = light.width(), h = light.height();
    EXPECT_GT(light.luminance(w / 10, h / 3, w * 9 / 10, h * 9 / 10), 180);
    EXPECT_LT(dark.luminance(w / 10, h / 3, w * 9 / 10, h * 9 / 10), 70);
}

// ---- The menu bar and the whole screen -------------------------------------------------------------------------

TEST_F(EndToEnd, CapturesAroundTheMenuBarIconAndACleanFullScreen) {
    // Another application's window on the screen, which a clean desktop leaves out.
    ExtraDemo cover({"DEMO_TITLE=Cover", "DEMO_NO_TRAY=1"});
    LiveWindowLocator locator;
    std::optional<WindowInfo> coverWindow;
    for (int i = 0; i < 100 && !coverWindow; ++i) {
        coverWindow = locator.window(cover.pid(), std::string("Cover"));
        if (!coverWindow) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(coverWindow) << "the other application's window did not appear";

    const std::string events = sandbox_->root() + "/events.log";
    const std::string text = app() +
                             "appearance light\n"
                             "save to shots\n"
                             "desktop clean\n"
                             "wait for window up to 20 seconds\n"
                             "environment DEMO_EVENT_LOG \"" + events + "\"\n"
                             "shot tray\n"
                             "click menu bar item\n"
                             "capture screen 100 x 24 at -76 0\n"
                             "shot screen\n"
                             "capture full screen\n";
    const RunReport report = run(sandbox_->script(text), {cover.pid()});

    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_EQ(report.results[0], success("tray", Appearance::light, {saveFolder() + "/tray.png"}));
    EXPECT_EQ(report.results[1], success("screen", Appearance::light, {saveFolder() + "/screen.png"}));
    EXPECT_NE(readText(events).find("tray clicked\n"), std::string::npos) << readText(events);

    // The strip of the menu bar from 76 points left of the icon to its right edge.
    ASSERT_EQ(seen_->menuBarClicks.size(), 1u);
    ASSERT_TRUE(seen_->menuBarClicks[0]);
    const Point2 icon = *seen_->menuBarClicks[0];
    EXPECT_EQ(icon.y, 0);
    ASSERT_LE(icon.x + 24, 1440);
    const Picture tray = readPicture(saveFolder() + "/tray.png");
    ASSERT_TRUE(tray.decoded);
    EXPECT_EQ(tray.width(), 100);
    EXPECT_EQ(tray.height(), 24);
    EXPECT_TRUE(near(tray.pixel(76 + 12, 12), {0x20, 0xa0, 0x40}, 8)) << describe(tray.pixel(76 + 12, 12));
    EXPECT_TRUE(near(tray.pixel(10, 12), menuBar)) << describe(tray.pixel(10, 12));

    // The whole screen: the demo's window, the menu bar strip and the wallpaper, nothing else.
    const Picture screen = readPicture(saveFolder() + "/screen.png");
    ASSERT_TRUE(screen.decoded);
    ASSERT_EQ(screen.width(), 1440);
    ASSERT_EQ(screen.height(), 900);
    ASSERT_EQ(seen_->framesAtScreenCaptures.size(), 2u);
    ASSERT_TRUE(seen_->framesAtScreenCaptures[1]);
    const Frame demo = *seen_->framesAtScreenCaptures[1];
    int coverOutsideDemo = 0, wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (inside(x, y, demo)) continue;
            coverOutsideDemo += inside(x, y, coverWindow->frame);
            const auto p = screen.pixel(x, y);
            const bool expected = y < menuBarHeight ? near(p, menuBar) || x >= 1440 - 48 : near(p, wallpaper);
            if (!expected && wrong++ == 0)
                firstWrong = std::to_string(x) + "," + std::to_string(y) + " " + describe(p);
        }
    }
    EXPECT_GT(coverOutsideDemo, 1000) << "the other window hides behind the demo, so the test proves nothing";
    EXPECT_EQ(wrong, 0) << "first stray pixel at " << firstWrong;
    const int cx = static_cast<int>(demo.origin.x + demo.size.width / 2);
    const int cy = static_cast<int>(demo.origin.y + demo.size.height * 2 / 3);
    EXPECT_GT(screen.luminance(cx - 50, cy - 20, cx + 50, cy + 20), 180) << "the demo's window is missing";
}

// ---- Pick sessions -------------------------------------------------------------------------------------------

TEST_F(EndToEnd, PickSessionsLaunchTheDemoReadItAndEndIt) {
    sandbox_->write("demo-data/greeting.txt", "Picked from the data\n");
    const Baseline baseline = Baseline::of(*sandbox_);
    const FremoFile file = sandbox_->script(app() +
                                            "appearance dark\n"
                                            "save to shots\n"
                                            "wait for window up to 20 seconds\n"
                                            "copy demo-data to {tmp}/data\n"
                                            "environment DEMO_DATA_FILE {tmp}/data/greeting.txt\n"
                                            "shot menu\n"
                                            "click menu bar item\n"
                                            "capture window\n");
    const RunnerPorts ports = observed(liveRunnerPorts(stop_), seen_);

    PickSession labels = Runner::pickLabels(file, ports);
    ASSERT_FALSE(labels.result.failure) << *labels.result.failure;
    const std::vector<std::string>& picked = labels.result.labels;
    EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end()));
    EXPECT_EQ(std::adjacent_find(picked.begin(), picked.end()), picked.end()) << "a label listed twice";
    for (const char* label : {"Demo", "Hello", "Picked from the data", "Ready"})
        EXPECT_NE(std::find(picked.begin(), picked.end(), label), picked.end()) << label;
    ASSERT_EQ(seen_->launches.size(), 1u);
    EXPECT_EQ(seen_->launches[0].appearance, Appearance::dark);
    // The application asks from its own background threads.
    std::optional<PickedLabels> refreshed;
    std::optional<Size2> size;
    std::thread([&] {
        refreshed = labels.refresh();
        size = labels.windowSize();
    }).join();
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->labels, picked);
    ASSERT_TRUE(size);
    ASSERT_EQ(seen_->frames.size(), 1u);
    EXPECT_EQ(*size, seen_->frames.begin()->second.size);
    labels.end();
    EXPECT_TRUE(demoProcesses().empty());
    const PickedLabels afterEnd = *labels.refresh();
    EXPECT_EQ(afterEnd, (PickedLabels{{}, std::string("the app has quit")}));

    // The area pick runs the shot up to its window capture: the menu bar icon is its reference.
    const AreaPick area = Runner::pickArea(file, "menu", ports);
    ASSERT_FALSE(area.failure) << *area.failure;
    ASSERT_TRUE(area.screen);
    EXPECT_EQ(area.screen->pixelWidth(), pixels(1440));
    EXPECT_EQ(area.screen->pixelHeight(), pixels(900));
    ASSERT_FALSE(seen_->menuBarClicks.empty());
    ASSERT_TRUE(seen_->menuBarClicks.back());
    EXPECT_EQ(area.referenceOrigin, *seen_->menuBarClicks.back());
    EXPECT_TRUE(area.windowFrame);
    EXPECT_EQ(Runner::pickArea(file, "men", ports).failure, std::string("no shot named \"men\""));

    expectLeftClean(*sandbox_, baseline);
    EXPECT_EQ(seen_->terminated.size(), seen_->launches.size());
}

// ---- Stopping ------------------------------------------------------------------------------------------------

struct StopCase {
    const char* name;
    const char* step;
    const char* logged;
};

class StopDuringAWait : public EndToEnd, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuringAWait, EndsTheRunWithinASecondAndCleanly) {
    const std::string text = app() +
                             "appearance light\n"
                             "save to shots\n"
                             "shot waiting\n" + GetParam().step + "\n"
                             "capture window\n"
                             "shot never\n"
                             "capture window\n";
    const FremoFile file = sandbox_->script(text);

    std::atomic<bool> stopped{false};
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread stopper([&] {
        if (!log_.waitFor(GetParam().logged, 30s)) return;
        std::this_thread::sleep_for(400ms);
        stoppedAt = std::chrono::steady_clock::now();
        stopped = true;
        stop_->stop();
    });
    const RunReport report = run(file);
    const auto returnedAt = std::chrono::steady_clock::now();
    stopper.join();

    ASSERT_TRUE(stopped) << "the wait never began";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - stoppedAt);
    EXPECT_LT(took, 1000ms) << "the run took " << took.count() << " ms to end after the stop";
    ASSERT_EQ(report.results.size(), 1u);
    ShotResult expected = success("waiting", Appearance::light, {});
    expected.failure = "stopped";
    EXPECT_EQ(report.results[0], expected);
    EXPECT_EQ(log_.count("failed: stopped"), 1);
    EXPECT_EQ(log_.count("never (light)"), 0);
    EXPECT_EQ(log_.messages().back(), "quitting the app");
}

INSTANTIATE_TEST_SUITE_P(Waits, StopDuringAWait,
                         ::testing::Values(StopCase{"Seconds", "wait 30 seconds", "wait 30.0 seconds"},
                                           StopCase{"Label", "wait for \"Never shown\" up to 30 seconds",
                                                    "wait for \"Never shown\""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Switching the whole desktop changes the desktop's own setting as its programs read it, for each appearance in
// turn, and puts it back after the run (run() checks): on the plain test desktop the XSETTINGS theme name, on the
// desktop with portals GNOME's colour scheme, which the desktop's own settings portal then answers too.
TEST_F(EndToEnd, SwitchingTheDesktopChangesItsOwnSettingAndPutsItBack) {
    const bool gnome = plat::currentDesktopIsGnomeLike();
    const bool portal = gnome && desktopPortalColourScheme();
    const std::string name = gnome ? "org.gnome.desktop.interface color-scheme" : "XSETTINGS Net/ThemeName";
    const auto before = desktopLook();
    ASSERT_EQ(before.count(name), 1u) << "the test desktop has no " << name;
    const RunReport report = run(sandbox_->script(app() +
                                                  "switch mac appearance\n"
                                                  "save to shots\n"
                                                  "wait for window up to 20 seconds\n"
                                                  "\nshot plain\n"
                                                  "capture window\n"));
    ASSERT_EQ(report.results.size(), 2u);
    for (const ShotResult& result : report.results) EXPECT_FALSE(result.failure) << *result.failure;
    using Look = std::map<std::string, std::string>;
    std::vector<std::pair<Appearance, Look>> expected{{Appearance::light, {{name, "Adwaita"}}},
                                                      {Appearance::dark, {{name, "Adwaita-dark"}}}};
    if (gnome) {
        expected = {{Appearance::light, {{name, "prefer-light"}}}, {Appearance::dark, {{name, "prefer-dark"}}}};
    }
    if (portal) {
        expected[0].second["portal color-scheme"] = "2";
        expected[1].second["portal color-scheme"] = "1";
    }
    EXPECT_EQ(seen_->desktopSwitches, expected);
    EXPECT_EQ(desktopLook(), before);
    // The run log says what was switched, and what it was put back to.
    for (const auto& [appearance, look] : expected)
        EXPECT_EQ(log_.count("the desktop's " + name + " is now " + look.at(name)), 1) << look.at(name);
    EXPECT_EQ(log_.count("the desktop's " + name + " is back to " + before.at(name)), 1);
    if (portal) {
        const std::map<std::string, std::uint32_t> portalValue{{"default", 0}, {"prefer-dark", 1}, {"prefer-light", 2}};
        EXPECT_EQ(desktopPortalColourScheme(), portalValue.at(before.at(name))) << "the portal follows it back";
    }
}

}  // namespace
}  // namespace fremo::e2e
