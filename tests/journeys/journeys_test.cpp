// Journeys: the built Fremo on the test desktop, used only from outside, through its accessibility tree and
// synthetic input, as a user would; each checks what the user sees and what lands on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto* fremo : {first_.get(), second_.get()})
                if (fremo) std::cerr << "Fremo's output:\n" << fremo->output() << "\n";
            if (first_ && first_->running()) std::cerr << "On screen:\n" << desk_.describe(first_->pid());
        }
    }

    // Fremo started on the example project, past the onboarding, with the split view showing.
    pid_t openExample() {
        first_ = user_.launch({user_.script()});
        if (!pastOnboarding(desk_, first_->pid())) return 0;
        if (!desk_.waitFor(first_->pid(), Seen::runAll, 20s)) return 0;
        return first_->pid();
    }

    std::vector<std::string> pictures() const { return filesIn(user_.picturesFolder(), ".png"); }

    static std::vector<std::string> expectedPictures() {
        std::vector<std::string> names;
        for (const auto& shot : exampleShots)
            for (const char* appearance : {"-dark.png", "-light.png"}) names.push_back(shot + appearance);
        std::sort(names.begin(), names.end());
        return names;
    }

    JourneyUser user_;
    Desk desk_;
    std::unique_ptr<FremoProcess> first_;
    std::unique_ptr<FremoProcess> second_;
};

TEST_F(Journey, FirstLaunchShowsTheWelcomeScreenThenOpensTheExampleProject) {
    first_ = user_.launch();
    const pid_t pid = first_->pid();
    bool onboarding = false;
    ASSERT_TRUE(pastOnboarding(desk_, pid, &onboarding)) << "neither the onboarding nor the welcome screen showed";
    // The onboarding shows only while the desktop withholds a permission; either way the welcome screen follows.
    ASSERT_TRUE(desk_.waitFor(pid, Seen::openFile, 10s));
    for (const auto& label : {Seen::newFile, Seen::openSample}) EXPECT_TRUE(desk_.shows(pid, label)) << label;
    EXPECT_FALSE(desk_.shows(pid, Seen::onboardingTitle));
    EXPECT_FALSE(desk_.shows(pid, Seen::runAll)) << "no script is open yet";

    // Opening the script from the command line hands it to the running Fremo, which shows it.
    second_ = user_.launch({user_.script()});
    EXPECT_EQ(second_->waitForExit(15s), std::optional<int>(0)) << "the second start should hand over and end";
    ASSERT_TRUE(desk_.waitFor(pid, Seen::runAll, 20s)) << "the split view did not show";
    // The status bar counts the pictures the script makes: three shots, light and dark.
    EXPECT_TRUE(desk_.waitFor(pid, "6 pictures", 5s));
    EXPECT_TRUE(desk_.shows(pid, user_.script())) << "the status bar should name the script";
    ASSERT_TRUE(desk_.click(pid, Seen::sourceMode, 5s));
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot hello\nresize window 640 x 420\nclick \"Hello\""); },
                          5s))
        << "the source editor should show the script";
    EXPECT_FALSE(desk_.showsText(pid, " problems")) << "the example has no problems";
    EXPECT_FALSE(desk_.shows(pid, Seen::fixProblemsFirst));
    EXPECT_FALSE(desk_.shows(pid, Seen::openFile)) << "the welcome screen should have gone";
    EXPECT_TRUE(first_->running());
}

// The Project page in a narrow window, as a user narrows it: at 900 pixels and at the window's least width (800),
// with the sidebar and the preview shown, the page of a project with long settings and steps shows no sideways
// scroll bar and every card lies inside the visual editor.
TEST_F(Journey, TheProjectPageFitsTheWindowDownToItsLeastWidth) {
    std::string script = replacedOnce(user_.readScript(), "save to screenshots\n",
                                      "save to screenshots/of/the/application/in/a/long/folder/name\n"
                                      "argument -NSDocumentRevisionsDebugModeWithAVeryLongKey \"a long value\"\n"
                                      "environment SOME_VERY_LONG_ENVIRONMENT_VARIABLE_NAME some-long-value\n"
                                      "\nstartup\nclick \"A button with a rather long label in the main window\"\n");
    ASSERT_NE(script, user_.readScript());
    user_.writeScript(script);
    const pid_t pid = openExample();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(desk_.click(pid, Seen::visualMode, 5s));
    // Fremo sizes its window for the editor once the script is open and checked; the window is narrowed after.
    ASSERT_TRUE(desk_.waitFor(pid, "6 pictures", 10s));
    const std::vector<std::string> cards = {"App", "Window and Appearance", "Startup", "Before Each Shot",
                                            "After Each Shot", "Background", "Launch arguments", "Environment"};
    for (const double width : {900.0, 800.0}) {
        SCOPED_TRACE(width);
        desk_.driver().resizeWindow(pid, WindowSize::points({width, 760}));
        std::string seen;
        // What the window shows once it has its width and its layout has come to rest (three looks alike).
        int alike = 0;
        const bool fits = pollUntil(
            [&] {
                std::optional<ElementFrame> window, pane;
                std::vector<ElementFrame> wideBars;
                std::map<std::string, ElementFrame> titles;
                for (const auto& element : desk_.windowElements(pid, "Fremo")) {
                    if (!element.frame) continue;
                    if (!window) window = element.frame;
                    // The visual editor's scroll area, which screen readers hear of as a filler named after its mode.
                    if (element.role == "filler" && element.has(Seen::visualMode)) pane = element.frame;
                    if (element.role == "scroll bar" && element.frame->size.width > element.frame->size.height)
                        wideBars.push_back(*element.frame);
                    for (const auto& card : cards)
                        if (element.role == "push button" && element.has(card)) titles[card] = *element.frame;
                }
                std::string now;
                if (!window || std::abs(window->size.width - width) > 4) now = "the window is not yet narrowed";
                else if (!pane) now = "no visual editor";
                for (const auto& bar : wideBars)
                    if (pane && inside(bar, *pane)) now += "a sideways scroll bar; ";
                // A card below the editor's fold is further down, not further out.
                const auto across = [&](const ElementFrame& inner) {
                    return inner.origin.x >= pane->origin.x - 1 &&
                           inner.origin.x + inner.size.width <= pane->origin.x + pane->size.width + 1;
                };
                for (const auto& card : cards) {
                    if (!titles.count(card)) now += "no card \"" + card + "\"; ";
                    else if (pane && !across(titles[card])) now += "\"" + card + "\" outside the editor; ";
                }
                alike = now == seen ? alike + 1 : 0;
                seen = now;
                return now.empty() && alike >= 2;
            },
            10s);
        EXPECT_TRUE(fits) << seen << "\nOn screen:\n" << desk_.describe(pid);
    }
}

TEST_F(Journey, RunAllShootsTheDemoInLightAndDarkAndWarnsOnlyOnce) {
    const pid_t pid = openExample();
    ASSERT_NE(pid, 0) << "the example project did not open";
    EXPECT_TRUE(pictures().empty());

    // Before the first run: hands off the keyboard and mouse, then the desktop switching to dark. Each is
    // silenced as it is agreed to.
    ASSERT_TRUE(desk_.click(pid, Seen::runAll, 5s));
    std::vector<std::string> warnings;
    for (int answered = 0; answered < 4; ++answered) {
        const std::string seen = desk_.waitForAny(
            pid, {Seen::handsOffTitle, Seen::darkDesktopTitle, Seen::stop, Seen::running}, 10s);
        if (seen != Seen::handsOffTitle && seen != Seen::darkDesktopTitle) break;
        warnings.push_back(seen);
        ASSERT_TRUE(desk_.click(pid, Seen::dontWarnAgain, 5s));
        ASSERT_TRUE(desk_.click(pid, Seen::start, 5s));
        ASSERT_TRUE(desk_.waitForNo(pid, seen, 5s)) << seen;
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{Seen::handsOffTitle, Seen::darkDesktopTitle}));
    ASSERT_TRUE(waitForRunToStart(desk_, pid, 10s) || pictures().size() == expectedPictures().size());
    ASSERT_TRUE(waitForRunToEnd(desk_, pid, 90s)) << "the run did not end";

    EXPECT_EQ(pictures(), expectedPictures());
    std::set<std::string> logged;
    for (const auto& line : desk_.textsContaining(pid, ": saved "))
        for (const auto& name : expectedPictures())
            if (line.find(name) != std::string::npos) logged.insert(name);
    EXPECT_EQ(logged.size(), expectedPictures().size()) << "the run log should name every picture written";
    EXPECT_FALSE(desk_.showsText(pid, "failed:"));
    EXPECT_TRUE(pollUntil([] { return processesRunning("DemoApp.app/Contents/MacOS/DemoApp").empty(); }, 10s))
        << "the demo application was left running";

    // Silenced: the next run starts straight away. Stopping it ends it and leaves nothing running either.
    const auto before = fs::last_write_time(user_.picturesFolder() + "/hello-light.png");
    ASSERT_TRUE(desk_.click(pid, Seen::runAll, 5s));
    const std::string next =
        desk_.waitForAny(pid, {Seen::handsOffTitle, Seen::darkDesktopTitle, Seen::stop, Seen::running}, 10s);
    EXPECT_TRUE(next != Seen::handsOffTitle && next != Seen::darkDesktopTitle) << "a silenced warning showed again";
    ASSERT_FALSE(next.empty()) << "the second run did not start";
    ASSERT_TRUE(desk_.click(pid, Seen::stop, 5s) || waitForRunToEnd(desk_, pid, 1s));
    ASSERT_TRUE(waitForRunToEnd(desk_, pid, 30s)) << "the stopped run did not end";
    EXPECT_TRUE(pollUntil([] { return processesRunning("DemoApp.app/Contents/MacOS/DemoApp").empty(); }, 10s))
        << "the demo application was left running after the stop";
    EXPECT_GE(fs::last_write_time(user_.picturesFolder() + "/hello-light.png"), before);
    EXPECT_TRUE(first_->running());
}

TEST_F(Journey, ATypedMistakeShowsAProblemAndBlocksRunningUntilItIsUndone) {
    const pid_t pid = openExample();
    ASSERT_NE(pid, 0) << "the example project did not open";
    const std::string original = user_.readScript();
    ASSERT_TRUE(desk_.click(pid, Seen::sourceMode, 5s));
    std::optional<ElementFrame> editor;
    ASSERT_TRUE(pollUntil([&] { return (editor = desk_.frameOfText(pid, "shot name-typed")).has_value(); }, 5s));

    // Below the last line puts the caret at the end of the script; a new line there with a word that is no
    // instruction is a mistake.
    auto& ui = desk_.driver();
    ui.click({editor->origin.x + 80, editor->origin.y + editor->size.height - 12});
    ui.press(KeyCombo{{}, "return", {}});
    ui.typeText("sleep 1");
    ASSERT_TRUE(pollUntil([&] { return user_.readScript().find("sleep 1") != std::string::npos; }, 5s))
        << "typing should be saved as it happens";
    EXPECT_TRUE(desk_.waitFor(pid, Seen::fixProblemsFirst, 5s)) << "Run All should say why it cannot run";
    EXPECT_TRUE(desk_.showsText(pid, "problems")) << "the status bar should count the problem";

    // Undo until the script is back as it was: the problem goes and Run All can run again.
    const KeyCombo undo{{KeyCombo::Modifier::command}, "z", {}};
    const KeyCombo redo{{KeyCombo::Modifier::command, KeyCombo::Modifier::shift}, "z", {}};
    for (int presses = 0; presses < 12 && user_.readScript() != original; ++presses) {
        const std::string before = user_.readScript();
        ui.press(undo);
        pollUntil([&] { return user_.readScript() != before; }, 2s);
    }
    ASSERT_EQ(user_.readScript(), original) << "undo should bring the script back";
    EXPECT_TRUE(desk_.waitForNo(pid, Seen::fixProblemsFirst, 5s));
    EXPECT_FALSE(desk_.showsText(pid, "problems"));

    // Redo brings back what was typed last, and undo takes it away again.
    ui.press(redo);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() != original; }, 3s)) << "redo should change the script";
    ui.press(undo);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == original; }, 3s));
}

TEST_F(Journey, AScriptRewrittenOutsideWhileUnchangedReloadsSilently) {
    const pid_t pid = openExample();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(desk_.waitFor(pid, "6 pictures", 5s));
    ASSERT_TRUE(desk_.click(pid, Seen::sourceMode, 5s));

    const std::string added = "\nshot outside-change\nresize window 640 x 420\ncapture window\n";
    const std::string rewritten = user_.readScript() + added;
    user_.writeScript(rewritten);

    EXPECT_TRUE(desk_.waitFor(pid, "8 pictures", 10s)) << "the status bar did not follow the file on disk";
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot outside-change\nresize window 640 x 420"); }, 5s))
        << "the source editor did not follow the file on disk";
    EXPECT_FALSE(desk_.shows(pid, Seen::keepFremoVersion)) << "an unchanged script reloads without asking";
    EXPECT_FALSE(desk_.shows(pid, Seen::useFileOnDisk));
    EXPECT_EQ(user_.readScript(), rewritten) << "reloading must not write the file";
}

}  // namespace
}  // namespace fremo::journeys
