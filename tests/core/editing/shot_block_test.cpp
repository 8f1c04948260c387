#include "core/editing/shot_block.hpp"

#include <gtest/gtest.h>

#include "tests/core/editing/test_text.hpp"

namespace fremo {
namespace {

using testing::lines;
using E = EditableStep;

KeyCombo combo(std::set<KeyCombo::Modifier> modifiers, std::string key, std::vector<std::string> held = {},
               bool withoutFocus = false) {
    return KeyCombo{std::move(modifiers), std::move(key), std::move(held), withoutFocus};
}

struct StepRenderCase {
    EditableStep step;
    const char* line;
};

class EditableStepRendering : public ::testing::TestWithParam<StepRenderCase> {};

TEST_P(EditableStepRendering, WritesOneLineThatReadsBack) {
    const StepRenderCase& c = GetParam();
    EXPECT_EQ(c.step.fremoLine(), c.line);
}

using M = KeyCombo::Modifier;

INSTANTIATE_TEST_SUITE_P(
    Cases, EditableStepRendering,
    ::testing::Values(
        StepRenderCase{E::Wait{0.5}, "wait 0.5 seconds"},
        StepRenderCase{E::Wait{1}, "wait 1 second"},
        StepRenderCase{E::Wait{2}, "wait 2 seconds"},
        StepRenderCase{E::WaitFor{"Save", 10}, "wait for \"Save\""},
        StepRenderCase{E::WaitFor{"Done", 30}, "wait for \"Done\" up to 30 seconds"},
        StepRenderCase{E::WaitFor{"Save", 1}, "wait for \"Save\" up to 1 seconds"},
        StepRenderCase{E::Click{"Save"}, "click \"Save\""},
        StepRenderCase{E::Click{"say \"hi\""}, "click \"say \\\"hi\\\"\""},
        StepRenderCase{E::ClickAt{{120, 44}}, "click at 120 44"},
        StepRenderCase{E::DoubleClick{"File"}, "double click \"File\""},
        StepRenderCase{E::DoubleClickAt{{1.5, -2}}, "double click at 1.5 -2"},
        StepRenderCase{E::Press{combo({M::shift, M::command}, "k")}, "press cmd+shift+k"},
        StepRenderCase{E::Press{combo({M::command, M::shift}, "k", {"f13"})}, "press f13+cmd+shift+k"},
        StepRenderCase{E::Press{combo({M::control, M::option}, "return", {}, true)},
                   "press option+control+return without focus"},
        // A key that the plain form would end as a note is written in quotes.
        StepRenderCase{E::Press{combo({M::command}, "#")}, "press \"cmd+#\""},
        StepRenderCase{E::Type{"hello world"}, "type \"hello world\""},
        StepRenderCase{E::Type{"C:\\dir\\"}, "type \"C:\\dir\"\\"},
        StepRenderCase{E::ClickMenuBarItem{}, "click menu bar item"},
        StepRenderCase{E::ResizeWindow{WindowSize::points({900, 600})}, "resize window 900 x 600"},
        StepRenderCase{E::ResizeWindow{WindowSize::maximized()}, "resize window maximized"},
        StepRenderCase{E::ResizeWindow{WindowSize::fullScreen()}, "resize window full screen"},
        StepRenderCase{E::CaptureWindow{}, "capture window"},
        StepRenderCase{E::CaptureWindow{"Inspector", Capture::Rectangle{{400, 300}, {0, 0}}, true},
                   "capture window \"Inspector\" area 400 x 300 at 0 0 with overlay"},
        StepRenderCase{E::CaptureWindow{std::nullopt, std::nullopt, true}, "capture window with overlay"},
        StepRenderCase{E::CaptureScreen{{560, 380}, {-180, 0}}, "capture screen 560 x 380 at -180 0"},
        StepRenderCase{E::CaptureFullScreen{}, "capture full screen"},
        StepRenderCase{E::Appearance{{Appearance::light}}, "appearance light"},
        StepRenderCase{E::Appearance{{Appearance::dark}}, "appearance dark"},
        StepRenderCase{E::Appearance{{Appearance::dark, Appearance::light}}, "appearance light and dark"},
        StepRenderCase{E::Desktop{Desktop::clean}, "desktop clean"},
        StepRenderCase{E::Desktop{Desktop::asIs}, "desktop as is"},
        StepRenderCase{E::Background{"wall.png"}, "background wall.png"},
        StepRenderCase{E::Background{"my wall.png"}, "background my wall.png"},
        StepRenderCase{E::Background{"a#b.png"}, "background \"a#b.png\""},
        StepRenderCase{E::Background{std::nullopt}, "background none"},
        StepRenderCase{E::Place{Placement::center()}, "place center"},
        StepRenderCase{E::Place{Placement::at({10.5, 20})}, "place at 10.5 20"},
        StepRenderCase{E::Shadow{true}, "shadow on"},
        StepRenderCase{E::Shadow{false}, "shadow off"},
        StepRenderCase{E::Restart{true}, "restart yes"},
        StepRenderCase{E::Restart{false}, "restart no"}));

TEST(EditableStep, SettingsAreTheLastSixCases) {
    EXPECT_TRUE(EditableStep(E::Restart{}).isSetting());
    EXPECT_TRUE(EditableStep(E::Appearance{}).isSetting());
    EXPECT_FALSE(EditableStep(E::CaptureFullScreen{}).isSetting());
    EXPECT_FALSE(EditableStep(E::Wait{}).isSetting());
    EXPECT_EQ(std::variant_size_v<EditableStep::Case>, 19u);
    EXPECT_EQ(EditableStep::defaultWaitForLimit, 10);
}

TEST(EditableStep, FromStepHasNoFormForArgumentsEnvironmentAndCopies) {
    EXPECT_EQ(EditableStep::from(Step::Argument{{"-x", {"1"}}, 3}), std::nullopt);
    EXPECT_EQ(EditableStep::from(Step::Environment{{"K", "v"}, 3}), std::nullopt);
    EXPECT_EQ(EditableStep::from(Step::Copy{"a", "b", 3}), std::nullopt);
    EXPECT_EQ(EditableStep::from(Step::Click{ClickTarget::point({1, 2}), 3}), std::optional<E>(E::ClickAt{{1, 2}}));
    EXPECT_EQ(EditableStep::from(Step::Capture{Capture{Capture::FullScreen{}, 3}}),
              std::optional<E>(E::CaptureFullScreen{}));
}

const std::string oneShot = lines({"app A.app", "", "shot a", "click OK", "wait 2 seconds"});

TEST(ShotBlock, FindsAShotAndWritesEveryStepCanonically) {
    const std::optional<ShotBlock> block = ShotBlock::find("a", oneShot);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->name, "a");
    EXPECT_EQ(block->header, "shot a");
    EXPECT_EQ(block->range, (LineRange{2, 5}));
    EXPECT_EQ(block->lines, (std::vector<ShotLine>{ShotLine::step(E::Click{"OK"}), ShotLine::step(E::Wait{2})}));
    EXPECT_EQ(block->replacing(oneShot), lines({"app A.app", "", "shot a", "click \"OK\"", "wait 2 seconds"}));
    EXPECT_EQ(ShotBlock::find("b", oneShot), std::nullopt);
}

TEST(ShotBlock, FindsABlockByStage) {
    const std::string text = lines({"app A.app", "", "# before", "startup", "wait 1 second", "", "shot a"});
    const std::optional<ShotBlock> block = ShotBlock::find(Stage::afterLaunch, text);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->name, "startup");
    EXPECT_EQ(block->range, (LineRange{3, 5}));
    EXPECT_EQ(block->lines, std::vector<ShotLine>{ShotLine::step(E::Wait{1})});
    EXPECT_EQ(ShotBlock::find(Stage::afterEachShot, text), std::nullopt);
    EXPECT_EQ(ShotBlock::find(Stage::shot, text), std::nullopt);
}

TEST(ShotBlock, KeepsHeaderCommentsAboveAndLinesItCannotEdit) {
    const std::string text = lines({"app A.app", "", "# the main one", "  shot a  # main", "argument -x 1",
                                    "# a note", "frobnicate", "capture window"});
    std::optional<ShotBlock> block = ShotBlock::find("a", text);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->header, "  shot a  # main");
    EXPECT_EQ(block->lines, (std::vector<ShotLine>{ShotLine::asWritten("argument -x 1"), ShotLine::asWritten("# a note"),
                                                   ShotLine::asWritten("frobnicate"),
                                                   ShotLine::step(E::CaptureWindow{})}));
    EXPECT_EQ(block->settingIndices(), std::vector<std::size_t>{0});
    EXPECT_EQ(block->stepIndices(), (std::vector<std::size_t>{1, 2, 3}));
    block->lines.push_back(ShotLine::step(E::Wait{1}));
    EXPECT_EQ(block->replacing(text), text + "\nwait 1 second");
}

TEST(ShotBlock, StepLinesKeepTheirNotes) {
    const std::string text = lines({"shot a", "click OK   # the big button", "capture window"});
    std::optional<ShotBlock> block = ShotBlock::find("a", text);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->lines[0], ShotLine::step(E::Click{"OK"}, "   # the big button"));
    block->lines[0] = ShotLine::step(E::Click{"Cancel"}, std::get<ShotLine::Step>(block->lines[0].value).note);
    EXPECT_EQ(block->replacing(text), lines({"shot a", "click \"Cancel\"   # the big button", "capture window"}));
}

TEST(ShotBlock, AStepWhoseCanonicalFormWouldNotReadBackIsKeptAsWritten) {
    // U+0600 joins the character after it: in quotes, it would swallow the closing quote.
    const std::string text = lines({"shot a", "type x\xD8\x80", "click \"OK\""});
    const std::optional<ShotBlock> block = ShotBlock::find("a", text);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->lines, (std::vector<ShotLine>{ShotLine::asWritten("type x\xD8\x80"), ShotLine::step(E::Click{"OK"})}));
    EXPECT_EQ(block->replacing(text), text);
}

TEST(ShotBlock, EmptyShotGetsStepsRightUnderTheHeader) {
    const std::string text = lines({"shot a", "", "shot b", "capture window"});
    std::optional<ShotBlock> block = ShotBlock::find("a", text);
    ASSERT_TRUE(block.has_value());
    EXPECT_TRUE(block->lines.empty());
    block->lines.push_back(ShotLine::step(E::CaptureFullScreen{}));
    EXPECT_EQ(block->replacing(text), lines({"shot a", "capture full screen", "", "shot b", "capture window"}));
}

TEST(ShotBlock, FindReadsTheFirstOfTwoShotsOfOneName) {
    const std::string text = lines({"shot a", "wait 1 second", "", "shot a", "wait 2 seconds"});
    const std::optional<ShotBlock> block = ShotBlock::find("a", text);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->range, (LineRange{0, 2}));
}

TEST(ShotBlock, AddSettingGathersSettingsBeforeTheFirstStep) {
    ShotBlock block;
    block.lines = {ShotLine::asWritten("# intro"), ShotLine::step(E::Appearance{{Appearance::dark}}),
                   ShotLine::step(E::Click{"OK"})};
    block.addSetting(E::Shadow{false});
    EXPECT_EQ(block.lines[2], ShotLine::step(E::Shadow{false}));
    EXPECT_TRUE(block.hasSetting(E::Shadow{true}));
    EXPECT_FALSE(block.hasSetting(E::Restart{true}));
    EXPECT_FALSE(block.hasSetting(E::Click{"OK"}));

    ShotBlock steps;
    steps.lines = {ShotLine::step(E::Click{"OK"})};
    steps.addSetting(E::Restart{false});
    EXPECT_EQ(steps.lines.front(), ShotLine::step(E::Restart{false}));

    ShotBlock empty;
    empty.addSetting(E::Restart{false});
    EXPECT_EQ(empty.lines, std::vector<ShotLine>{ShotLine::step(E::Restart{false})});
}

TEST(ShotBlock, CommentedSettingsCountAsSettingsButNeverAsPresent) {
    ShotBlock block;
    block.lines = {ShotLine::asWritten("# shadow off"), ShotLine::asWritten("# shadow sometimes"),
                   ShotLine::asWritten("environment K v")};
    EXPECT_EQ(block.settingIndices(), (std::vector<std::size_t>{0, 2}));
    EXPECT_FALSE(block.hasSetting(E::Shadow{false}));
}

struct ToggleCase {
    ShotLine line;
    std::optional<ShotLine> toggled;
};

class ShotLineToggling : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ShotLineToggling, CommentsOutAndBack) { EXPECT_EQ(GetParam().line.toggledComment(), GetParam().toggled); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ShotLineToggling,
    ::testing::Values(
        ToggleCase{ShotLine::step(E::CaptureWindow{}), ShotLine::asWritten("# capture window")},
        ToggleCase{ShotLine::asWritten("# capture window"), ShotLine::step(E::CaptureWindow{})},
        ToggleCase{ShotLine::asWritten("#capture window"), ShotLine::step(E::CaptureWindow{})},
        ToggleCase{ShotLine::asWritten("# just a note"), std::nullopt},
        ToggleCase{ShotLine::asWritten("# argument -x 1"), ShotLine::asWritten("argument -x 1")},
        ToggleCase{ShotLine::asWritten("#"), std::nullopt},
        ToggleCase{ShotLine::asWritten("# shot b"), std::nullopt},
        ToggleCase{ShotLine::asWritten("argument -x 1"), ShotLine::asWritten("# argument -x 1")},
        ToggleCase{ShotLine::step(E::Click{"OK"}, " # main"), ShotLine::asWritten("# click \"OK\" # main")},
        ToggleCase{ShotLine::asWritten("# click OK # main"), ShotLine::step(E::Click{"OK"}, " # main")}));

TEST(ShotBlock, KeepsEachLinesOwnLineEnd) {
    const std::string text = "app A.app\r\n\r\nshot a\r\nclick OK\r\n\r\nshot b\r\ncapture window\r\n";
    std::optional<ShotBlock> block = ShotBlock::find("a", text);
    ASSERT_TRUE(block.has_value());
    block->lines.push_back(ShotLine::step(E::Wait{1}));
    EXPECT_EQ(block->replacing(text),
              "app A.app\r\n\r\nshot a\r\nclick \"OK\"\r\nwait 1 second\r\n\r\nshot b\r\ncapture window\r\n");
}

TEST(ShotBlock, RefusesATextItWasNotFoundIn) {
    std::optional<ShotBlock> block = ShotBlock::find("a", oneShot);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->replacing(lines({"app A.app", "", "shot a", "click OK"})), std::nullopt);
    EXPECT_EQ(block->replacing(lines({"app A.app", "shot a", "click OK", "wait 2 seconds"})), std::nullopt);
    EXPECT_EQ(block->replacing(""), std::nullopt);
    EXPECT_EQ(ShotBlock{}.replacing(oneShot), std::nullopt);
}

TEST(ShotBlock, RefusesALineThatWouldBreakInTwo) {
    std::optional<ShotBlock> block = ShotBlock::find("a", oneShot);
    ASSERT_TRUE(block.has_value());
    block->lines.push_back(ShotLine::step(E::Type{"one\nshot two"}));
    EXPECT_EQ(block->replacing(oneShot), std::nullopt);
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

TEST(ShotBlock, KeepsACarriageReturnBeforeACarriageReturnLineEnd) {
    const std::string text = "app A.app\r\n\r\nshot a\r\ncapture window\r\r\nwait 1 second\r\n\r\nshot b\r\r\n";
    const std::optional<ShotBlock> a = ShotBlock::find("a", text);
    ASSERT_TRUE(a.has_value());
    // The step line is written in canonical form (the stray carriage return was white space); "shot b" keeps its.
    EXPECT_EQ(a->replacing(text), "app A.app\r\n\r\nshot a\r\ncapture window\r\nwait 1 second\r\n\r\nshot b\r\r\n");
    const std::optional<ShotBlock> b = ShotBlock::find("b", text);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->replacing(text), text);
}

}  // namespace
}  // namespace fremo
