#include <gtest/gtest.h>

#include "FremoApp/visual/step_kind.hpp"

namespace fremo::app::visual {
namespace {

TEST(StepKinds, MenusOfferTheirKindsInOrder) {
    ASSERT_EQ(stepKinds().size(), 13u);
    EXPECT_EQ(stepKinds().back(), StepKind::captureFullScreen);
    EXPECT_EQ(stepKinds()[10], StepKind::captureWindow);
    ASSERT_EQ(blockKinds().size(), 10u);
    EXPECT_EQ(blockKinds().back(), StepKind::resizeWindow);
    EXPECT_EQ(settingKinds(), (std::vector<StepKind>{StepKind::appearance, StepKind::desktop, StepKind::background,
                                                     StepKind::place, StepKind::shadow, StepKind::restart}));
    EXPECT_STREQ(titleKey(StepKind::clickMenuBarItem), "editors.kindClickMenuBarItem");
}

TEST(StepKinds, BlankStepsAreWrittenAsTheirLines) {
    const std::pair<StepKind, const char*> cases[] = {
        {StepKind::wait, "wait 1 second"},
        {StepKind::waitFor, "wait for \"\""},
        {StepKind::click, "click \"\""},
        {StepKind::clickAt, "click at 0 0"},
        {StepKind::doubleClickAt, "double click at 0 0"},
        {StepKind::press, "press return"},
        {StepKind::type, "type \"\""},
        {StepKind::clickMenuBarItem, "click menu bar item"},
        {StepKind::resizeWindow, "resize window 900 x 600"},
        {StepKind::captureWindow, "capture window"},
        {StepKind::captureScreen, "capture screen 560 x 380 at -180 0"},
        {StepKind::captureFullScreen, "capture full screen"},
        {StepKind::appearance, "appearance light and dark"},
        {StepKind::desktop, "desktop clean"},
        {StepKind::background, "background none"},
        {StepKind::place, "place center"},
        {StepKind::shadow, "shadow off"},
        {StepKind::restart, "restart yes"},
    };
    for (const auto& [kind, line] : cases) EXPECT_EQ(blank(kind).fremoLine(), line) << titleKey(kind);
    for (const StepKind kind : allStepKinds()) EXPECT_EQ(kindOf(blank(kind)), kind) << titleKey(kind);
    EXPECT_EQ(symbol(StepKind::clickAt), symbol(StepKind::click));
}

std::vector<std::string> texts(const std::vector<ShotLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.fremoLine());
    return out;
}

TEST(StepMoves, MovingPutsTheLineBeforeTheLineThatWasAtTheOffset) {
    const std::vector<ShotLine> lines = {ShotLine::asWritten("s1"), ShotLine::asWritten("A"),
                                         ShotLine::asWritten("s2"), ShotLine::asWritten("B")};
    struct Case {
        std::size_t from, to;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {3, 1, {"s1", "B", "A", "s2"}},  // move up past a setting: not a swap
        {1, 4, {"s1", "s2", "B", "A"}},  // move down to the end
        {1, 1, {"s1", "A", "s2", "B"}},
        {0, 2, {"A", "s1", "s2", "B"}},
    };
    for (const auto& c : cases) {
        auto moved = lines;
        EXPECT_TRUE(moveLine(moved, c.from, c.to));
        EXPECT_EQ(texts(moved), c.expected) << c.from << " to " << c.to;
    }
    auto unchanged = lines;
    EXPECT_FALSE(moveLine(unchanged, 4, 0));
    EXPECT_FALSE(moveLine(unchanged, 0, 5));
    EXPECT_EQ(unchanged, lines);
}

TEST(StepMoves, DropPayloadIsASignedDecimalAndNothingElse) {
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"3", 3},     {"+3", 3},   {"-2", -2},  {"0004", 4},          {" 3", std::nullopt}, {"3 ", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"3.0", std::nullopt}, {"1e3", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"\u0663", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseDropPayload(QString::fromUtf8(text)), expected) << text;
}

TEST(StepMoves, DropsLandAfterATargetBelowAndBeforeATargetAbove) {
    const std::vector<std::size_t> steps = {1, 3, 4};
    EXPECT_EQ(dropOffset(1, 3, steps), 4u);
    EXPECT_EQ(dropOffset(3, 1, steps), 1u);
    EXPECT_EQ(dropOffset(3, 3, steps), std::nullopt);  // onto itself
    EXPECT_EQ(dropOffset(2, 1, steps), std::nullopt);  // a settings line
    EXPECT_EQ(dropOffset(9, 1, steps), std::nullopt);
    EXPECT_EQ(dropOffset(-1, 1, steps), std::nullopt);
}

}  // namespace
}  // namespace fremo::app::visual
