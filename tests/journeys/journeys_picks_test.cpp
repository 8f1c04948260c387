// Journeys with the pick tools: in the visual editor a user presses a step's pick button, and the value taken from
// the running demo application lands in the script on disk: a label chosen from the list of the demo's labels, and
// the size the user gave the demo's live window. Afterwards neither the demo nor the pick's temporary folder is
// left.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/desktop/desktop.hpp"
#include "tests/journeys/journey_case.hpp"

namespace fremo::journeys {
namespace {

// The labels of the list's rows, top to bottom.
std::vector<std::string> rows(const std::vector<SeenElement>& panel) {
    std::vector<std::string> labels;
    for (const auto& element : panel)
        if (element.role == "list item" && !element.labels.empty()) labels.push_back(element.labels.front());
    return labels;
}

std::optional<ElementFrame> frameIn(const std::vector<SeenElement>& panel, const std::string& label) {
    for (const auto& element : panel)
        if (element.frame && element.has(label)) return element.frame;
    return std::nullopt;
}

std::string describe(const std::vector<SeenElement>& panel) {
    std::string text;
    for (const auto& element : panel) {
        text += element.role;
        for (const auto& label : element.labels) text += " | " + label;
        text += "\n";
    }
    return text;
}

class PicksJourney : public JourneyCase {
protected:
    // After a pick button was pressed: agrees to the hands-off warning whenever it shows, until the panel with this
    // title answers `ready`; the panel as last seen.
    std::optional<std::vector<SeenElement>> panelWhen(pid_t pid, const std::string& title,
                                                       const std::function<bool(const std::vector<SeenElement>&)>& ready,
                                                       std::chrono::milliseconds limit) {
        std::vector<SeenElement> panel;
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            panel = desk_.windowElements(pid, title);
            if (ready(panel)) return panel;
            if (desk_.shows(pid, Seen::handsOffTitle) &&
                (!desk_.click(pid, Seen::start, 5s) || !desk_.waitForNo(pid, Seen::handsOffTitle, 5s)))
                return std::nullopt;
            pollUntil([] { return false; }, 200ms);
        }
        std::cerr << "The panel \"" << title << "\" as last seen:\n" << describe(panel);
        return std::nullopt;
    }

    // The example script with one line of the shot "name-typed" replaced.
    std::string withNameTypedLine(const std::string& from, const std::string& to) const {
        std::string script = original_;
        const auto shot = script.find("shot name-typed\n");
        const auto at = script.find(from + "\n", shot);
        if (shot == std::string::npos || at == std::string::npos) return script;
        return script.replace(at, from.size(), to);
    }

    // Nothing of the pick is left once its panel has gone: no demo and no temporary folder.
    void expectNothingLeft(pid_t pid, const std::string& title) {
        EXPECT_TRUE(pollUntil([&] { return desk_.windowElements(pid, title).empty(); }, 5s)) << "the panel stayed open";
        EXPECT_TRUE(demoGone()) << "the demo application was left running";
        EXPECT_TRUE(pollUntil([&] { return runFolders().empty(); }, 5s))
            << "the pick's temporary folder was left: " << runFolders().front();
    }

    const std::string original_ = user_.readScript();
};

TEST_F(PicksJourney, ALabelPickedFromTheDemosListBecomesTheClickInTheScript) {
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(editShot(desk_, pid, "name-typed")) << "the shot editor did not show the shot";
    ASSERT_TRUE(desk_.click(pid, Picks::pickLabel, 5s));

    // The panel lists the labels of the demo's window, sorted and each once, while the demo runs for it. The list
    // may show a moment before the button turns to Done: the launch has ended once both have.
    const auto panel = panelWhen(
        pid, Picks::elementTitle,
        [](const auto& panel) { return rows(panel).size() >= 4 && frameIn(panel, Picks::done).has_value(); }, 60s);
    ASSERT_TRUE(panel) << "the panel did not list the demo's labels, its button reading Done";
    const std::vector<std::string> labels = rows(*panel);
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end())) << describe(*panel);
    EXPECT_EQ(std::adjacent_find(labels.begin(), labels.end()), labels.end()) << describe(*panel);
    for (const char* label : {"Hello", "Name field", "Open Second Window", "Quit"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label << "\n" << describe(*panel);
    for (const char* label : {"Second Button", Picks::pickLabel.c_str(), "name-typed"})
        EXPECT_EQ(std::find(labels.begin(), labels.end(), label), labels.end()) << label << " is no label of the demo";
    EXPECT_TRUE(demoRunning()) << "the demo runs while the panel lists its labels";
    EXPECT_EQ(runFolders().size(), 1u) << "the pick's launch has a temporary folder of its own";
    EXPECT_EQ(user_.readScript(), original_) << "nothing changes before a label is taken";

    // Every row holds its "Use Label" button, which a screen reader finds inside the row. The one of "Hello"
    // takes that label: the click step of the shot now names it, in the file on disk.
    std::vector<ElementFrame> rowFrames, useButtons;
    std::optional<ElementFrame> hello;
    for (const auto& element : *panel) {
        if (!element.frame) continue;
        if (element.role == "list item") rowFrames.push_back(*element.frame);
        if (element.role == "list item" && element.has("Hello")) hello = element.frame;
        if (element.role == "push button" && element.has(Picks::useLabel)) useButtons.push_back(*element.frame);
    }
    EXPECT_EQ(useButtons.size(), rowFrames.size()) << "one in each row on show\n" << describe(*panel);
    EXPECT_FALSE(useButtons.empty());
    ASSERT_TRUE(hello) << describe(*panel);
    const auto use = std::find_if(useButtons.begin(), useButtons.end(),
                                  [&](const ElementFrame& button) { return inside(button, *hello); });
    ASSERT_NE(use, useButtons.end()) << "no Use Label button in the row of Hello\n" << describe(*panel);
    desk_.driver().click(use->center());
    const std::string expected = withNameTypedLine("click \"Name field\"", "click \"Hello\"");
    ASSERT_NE(expected, original_);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == expected; }, 5s)) << user_.readScript();
    expectNothingLeft(pid, Picks::elementTitle);
    EXPECT_TRUE(fremo_->running());
}

TEST_F(PicksJourney, TheSizeGivenToTheLiveDemoWindowBecomesTheResizeInTheScript) {
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(editShot(desk_, pid, "name-typed")) << "the shot editor did not show the shot";
    ASSERT_TRUE(desk_.click(pid, Picks::pickSize, 5s));

    // Once the demo's window shows, the panel asks the user to resize it.
    ASSERT_TRUE(panelWhen(
        pid, Picks::sizeTitle, [](const auto& panel) { return frameIn(panel, Picks::sizeInstruction).has_value(); },
        60s))
        << "the panel did not read the demo's window";
    std::vector<pid_t> demo;
    ASSERT_TRUE(pollUntil([&] { return (demo = processesRunning("DemoApp.app/Contents/MacOS/DemoApp")).size() == 1; },
                          5s));

    // The user resizes the demo's window; the panel's button follows it.
    desk_.driver().resizeWindow(demo.front(), WindowSize::points({700, 500}));
    const auto panel = panelWhen(
        pid, Picks::sizeTitle, [](const auto& panel) { return frameIn(panel, Picks::useSize(700, 500)).has_value(); },
        10s);
    ASSERT_TRUE(panel) << "the panel did not follow the window's new size";
    EXPECT_EQ(user_.readScript(), original_) << "nothing changes before the size is taken";

    desk_.driver().click(frameIn(*panel, Picks::useSize(700, 500))->center());
    const std::string expected = withNameTypedLine("resize window 640 x 420", "resize window 700 x 500");
    ASSERT_NE(expected, original_);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == expected; }, 5s)) << user_.readScript();
    expectNothingLeft(pid, Picks::sizeTitle);
    EXPECT_TRUE(fremo_->running());
}

}  // namespace
}  // namespace fremo::journeys
