// The keyboard goes to the script's text: Fremo opened on a script again and again, with a click into the text as
// the window comes up (which may come before the window can take it), keys typed as soon as the text shows, and a
// second click into the text once the window has settled.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;

class FocusJourney : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    }

    // Types the text and waits for it to be saved into the script (the editor saves as it is typed).
    bool typedIntoTheScript(const std::string& typed) {
        desk_.driver().typeText(typed);
        return pollUntil([&] { return user_.readScript().find(typed) != std::string::npos; }, 15s);
    }

    JourneyUser user_;
    Desk desk_;
};

TEST_F(FocusJourney, KeysGoToTheSourceTextAfterEveryOpenAndAfterEveryClickIntoIt) {
    const std::string original = user_.readScript();
    const std::string lastLine = "shot name-typed";
    // The first start: the source mode is chosen, and where the text shows is noted (the window keeps its frame).
    std::optional<ElementFrame> editor;
    {
        auto fremo = user_.launch({user_.script()});
        ASSERT_TRUE(pastOnboarding(desk_, fremo->pid()));
        ASSERT_TRUE(desk_.click(fremo->pid(), Seen::sourceMode, 20s));
        ASSERT_TRUE(pollUntil([&] { return (editor = desk_.frameOfText(fremo->pid(), lastLine)).has_value(); }, 10s));
        kill(fremo->pid(), SIGTERM);
        ASSERT_TRUE(fremo->waitForExit(20s).has_value());
    }
    // Below the last line: a click there puts the caret at the end of the script.
    const Point2 belowTheText{editor->origin.x + 80, editor->origin.y + editor->size.height - 12};

    constexpr int opens = 12;
    std::string missedAtOpen, missedAfterClick;
    for (int open = 1; open <= opens; ++open) {
        user_.writeScript(original);
        auto fremo = user_.launch({user_.script()});
        const pid_t pid = fremo->pid();
        // The click as the window comes up, a little later each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 * open));
        desk_.driver().click(belowTheText);
        ASSERT_TRUE(pollUntil([&] { return desk_.frameOfText(pid, lastLine).has_value(); }, 30s)) << "open " << open;
        if (!typedIntoTheScript("#open" + std::to_string(open))) missedAtOpen += " " + std::to_string(open);

        // Once the window has settled, a click into the text, and the keys after it.
        std::this_thread::sleep_for(1s);
        desk_.driver().click(belowTheText);
        if (!typedIntoTheScript("#click" + std::to_string(open))) missedAfterClick += " " + std::to_string(open);
        kill(pid, SIGTERM);
        ASSERT_TRUE(fremo->waitForExit(20s).has_value()) << "open " << open;
    }
    EXPECT_EQ(missedAtOpen, "") << "keys typed as the script showed missed its text in opens" << missedAtOpen;
    EXPECT_EQ(missedAfterClick, "") << "keys typed after a click into the text missed it in opens" << missedAfterClick;
}

}  // namespace
}  // namespace fremo::journeys
