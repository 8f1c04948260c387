#include "core/language/diagnostic.hpp"
#include "core/language/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace fremo {
namespace {

using BackgroundValue = std::pair<std::optional<std::string>, std::optional<LineNumber>>;

TEST(FremoSettings, DefaultsAreTheScriptLessValues) {
    FremoSettings s;
    EXPECT_FALSE(s.app);
    EXPECT_EQ(s.saveTo, "screenshots");
    EXPECT_EQ(s.appearances, (std::vector<Appearance>{Appearance::light, Appearance::dark}));
    EXPECT_EQ(s.desktop, Desktop::asIs);
    EXPECT_FALSE(s.waitsForWindow);
    EXPECT_EQ(s.waitForWindowUpTo, 10);
    EXPECT_FALSE(s.switchMacAppearance);
    EXPECT_EQ(s.outputFormat, OutputFormat::png);
    EXPECT_FALSE(s.background);
    EXPECT_EQ(s.placement, Placement::center());
    EXPECT_TRUE(s.shadow);
    EXPECT_TRUE(s.restart);
}

TEST(FremoSettings, CopiesCompareEntryByEntry) {
    FremoSettings a, b;
    a.copies = {{"x", "{tmp}/x", 3}};
    b.copies = {{"x", "{tmp}/x", 4}};
    EXPECT_NE(a, b);
    b.copies[0].line = 3;
    EXPECT_EQ(a, b);
    b.copies.push_back({"y", "z", 5});
    EXPECT_NE(a, b);
}

TEST(Shot, PerShotSettingsComeFromTheLastStepOfTheirKind) {
    FremoSettings project;
    project.background = "bg.png";
    project.backgroundLine = 4;

    Shot plain{"plain", 10, {Step::Wait{1, 11}}};
    EXPECT_EQ(plain.appearances(project), project.appearances);
    EXPECT_EQ(plain.background(project), (BackgroundValue{"bg.png", 4}));
    EXPECT_TRUE(plain.restarts(project));

    Shot own{"own", 20,
             {Step::Appearance{{Appearance::dark}, 21}, Step::Background{std::nullopt, 22},
              Step::Appearance{{Appearance::light}, 23}, Step::Restart{false, 24}, Step::Shadow{false, 25},
              Step::Place{Placement::at({1, 2}), 26}, Step::Desktop{Desktop::clean, 27}}};
    EXPECT_EQ(own.appearances(project), std::vector<Appearance>{Appearance::light});
    EXPECT_EQ(own.background(project), (BackgroundValue{std::nullopt, 22}));
    EXPECT_FALSE(own.restarts(project));
    EXPECT_FALSE(own.shadow(project));
    EXPECT_EQ(own.placement(project), Placement::at({1, 2}));
    EXPECT_EQ(own.desktop(project), Desktop::clean);
}

TEST(Shot, NeedsFreshLaunchOnlyForArgumentsEnvironmentOrCopies) {
    Shot shot{"s", 1,
              {Step::Wait{1, 2}, Step::Click{ClickTarget::label("OK"), 3}, Step::Press{KeyCombo{{}, "a", {}, false}, 4},
               Step::Type{"x", 5}, Step::Capture{Capture{Capture::FullScreen{}, 6}}, Step::Restart{false, 7},
               Step::Shadow{true, 8}}};
    EXPECT_FALSE(shot.needsFreshLaunch());
    shot.steps.push_back(Step::Environment{{"A", "b"}, 9});
    EXPECT_TRUE(shot.needsFreshLaunch());
}

TEST(Step, SettingCasesAndLines) {
    EXPECT_FALSE(Step(Step::ResizeWindow{WindowSize::maximized(), 3}).isSetting());
    EXPECT_FALSE(Step(Step::Capture{Capture{Capture::FullScreen{}, 7}}).isSetting());
    EXPECT_TRUE(Step(Step::Appearance{{}, 3}).isSetting());
    EXPECT_TRUE(Step(Step::Copy{"a", "b", 3}).isSetting());
    EXPECT_EQ(Step(Step::Capture{Capture{Capture::FullScreen{}, 7}}).line(), 7);
    EXPECT_EQ(Step(Step::ClickMenuBarItem{12}).line(), 12);
}

TEST(FremoFile, StepsAndCopies) {
    FremoFile file;
    file.settings.copies = {{"a", "{tmp}/a", 1}, {"b", "{tmp}/b", 2}};
    file.shots = {Shot{"one", 5, {Step::Copy{"c", "{tmp}/c", 6}}}};
    file.blocks[Stage::afterLaunch] = StepBlock{{Step::Wait{1, 9}}, 8};
    EXPECT_EQ(file.allCopies(),
              (std::vector<CopyEntry>{{"a", "{tmp}/a", 1}, {"b", "{tmp}/b", 2}, {"c", "{tmp}/c", 6}}));
    EXPECT_EQ(file.steps(Stage::afterLaunch).size(), 1u);
    for (auto stage : {Stage::beforeLaunch, Stage::beforeEachShot, Stage::shot, Stage::afterQuit})
        EXPECT_TRUE(file.steps(stage).empty());
}

TEST(Stages, BlockHeaders) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(Stages::block(Words{"STARTUP"}), Stage::afterLaunch);
    EXPECT_EQ(Stages::block(Words{"Before", "EACH", "shot"}), Stage::beforeEachShot);
    EXPECT_EQ(Stages::block(Words{"before each shot"}), Stage::beforeEachShot);
    EXPECT_EQ(Stages::block(Words{"after", "each", "shot"}), Stage::afterEachShot);
    EXPECT_EQ(Stages::block(Words{"before", "each"}), std::nullopt);
    EXPECT_EQ(Stages::block(Words{"after", "each", "shot", "now"}), std::nullopt);
    EXPECT_EQ(Stages::block(Words{"\xE2\x84\xAA"}), std::nullopt);
    EXPECT_EQ(blockHeader(Stage::shot), std::nullopt);
}

TEST(FremoNumber, IntegersAndShortestDoubles) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2"},
        {2.5, "2.5"},
        {-0.5, "-0.5"},
        {-3.0, "-3"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.25, "0.25"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e20, "1e+20"},
        {9223372036854775807.0, "9.223372036854776e+18"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {1.5e-100, "1.5e-100"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
        {1280.5, "1280.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowSize::fremoNumber(c.value), c.text) << c.text;
}

TEST(Renderings, OneLineTexts) {
    EXPECT_EQ(WindowSize::points({800.0, 600.0}).fremoWords(), "800 x 600");
    EXPECT_EQ(WindowSize::maximized().fremoWords(), "maximized");
    EXPECT_EQ(WindowSize::fullScreen().fremoWords(), "full screen");
    EXPECT_EQ(Placement::at({10.5, 20}).fremoLine(), "place at 10.5 20");
    EXPECT_EQ(Placement::center().fremoLine(), "place center");
    EXPECT_EQ(fremoLine(Desktop::clean), "desktop clean");
    EXPECT_EQ(fileExtension(OutputFormat::jpeg), "jpg");
    EXPECT_EQ(rawValue(OutputFormat::jpeg), "jpeg");
    EXPECT_EQ(outputFormatFromRawValue("JPEG"), std::nullopt);
    EXPECT_EQ(appearanceFromRawValue("dark"), Appearance::dark);
    EXPECT_EQ(modifierFromRawValue("cmd"), KeyCombo::Modifier::command);
}

TEST(Paths, ResolveAndEscape) {
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(resolvePath("~/shots", "/a/b"), "/home/someone/shots");
    EXPECT_EQ(resolvePath("~", "/a/b"), "/home/someone");
    EXPECT_EQ(resolvePath("shots/../shots", "/a/b"), "/a/b/shots");
    EXPECT_EQ(resolvePath("/tmp/x", "/a/b"), "/tmp/x");
    EXPECT_EQ(resolvePath("./x/", "/a/b/"), "/a/b/x");
    EXPECT_EQ(resolvePath("../../../..", "/a/b"), "/");
    EXPECT_EQ(resolvePath("~nosuchuser-xyz/x", "/a"), "/a/~nosuchuser-xyz/x");

    EXPECT_FALSE(pathEscapesBaseDirectory("screenshots", "/a/b"));
    EXPECT_TRUE(pathEscapesBaseDirectory("../x", "/a/b"));
    EXPECT_FALSE(pathEscapesBaseDirectory("/a/b", "/a/b"));
    EXPECT_TRUE(pathEscapesBaseDirectory("/a/bc", "/a/b"));
    EXPECT_FALSE(pathEscapesBaseDirectory("/etc/passwd", "/"));  // nothing escapes the root folder
}

TEST(Diagnostic, PrintedForms) {
    Diagnostic missing(10, "no app bundle at \"build/My App.app\"", "app build/My App.app");
    EXPECT_EQ(missing.described("screenshots.fremo"),
              "screenshots.fremo:10: no app bundle at \"build/My App.app\"\n    app build/My App.app");
    EXPECT_EQ(Diagnostic::fileLevel("a fremo file needs an \"app\" line").described("x.fremo"),
              "x.fremo: a fremo file needs an \"app\" line");
    EXPECT_EQ(Diagnostic(2, "m", "").described("f"), "f:2: m\n    ");
    EXPECT_EQ(missing.description(), missing.described("screenshots.fremo"));
}

TEST(LiveFileExisting, FilesFoldersAndMissingPaths) {
    LiveFileExisting fs;
    EXPECT_TRUE(fs.exists("/"));
    EXPECT_TRUE(fs.exists("/proc/self/status"));
    EXPECT_FALSE(fs.exists("/no/such/path/anywhere"));
}

}  // namespace
}  // namespace fremo
