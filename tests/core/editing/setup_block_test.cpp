#include "core/editing/setup_block.hpp"

#include <gtest/gtest.h>

#include "tests/core/editing/test_text.hpp"

namespace fremo {
namespace {

using testing::lines;
using Kind = SetupSetting::Kind;
using S = SetupSetting;

struct ReadCase {
    const char* line;
    std::optional<SetupSetting> setting;
};

class SetupSettingReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SetupSettingReading, ReadsOneLine) {
    EXPECT_EQ(SetupSetting::fromLine(GetParam().line), GetParam().setting) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupSettingReading,
    ::testing::Values(
        ReadCase{"app Dictionary.app", S::App{"Dictionary.app"}},
        ReadCase{"APP My   App.app", S::App{"My App.app"}},
        ReadCase{"save to shots", S::SaveTo{"shots"}},
        ReadCase{"appearance dark and light", S::Appearance{{Appearance::light, Appearance::dark}}},
        ReadCase{"desktop As Is", S::Desktop{Desktop::asIs}},
        ReadCase{"switch mac appearance", S::SwitchMacAppearance{}},
        ReadCase{"wait for window", S::WaitForWindow{10}},
        ReadCase{"wait for window up to 2.5 seconds", S::WaitForWindow{2.5}},
        ReadCase{"argument -AppleLanguages \"(en)\"", S::Argument{{"-AppleLanguages", {"(en)"}}}},
        ReadCase{"environment GREETING hello world", S::Environment{{"GREETING", "hello world"}}},
        ReadCase{"copy data to {tmp}/data", S::Copy{"data", "{tmp}/data"}},
        ReadCase{"output format JPEG", S::OutputFormat{OutputFormat::jpeg}},
        ReadCase{"background wallpaper.png", S::Background{"wallpaper.png"}},
        ReadCase{"place at 40 -12.5", S::Place{Placement::at({40, -12.5})}},
        ReadCase{"shadow off", S::Shadow{false}},
        ReadCase{"restart   yes", S::Restart{true}},
        // "background none" is a setting of its own: it is found and edited in place.
        ReadCase{"background none", S::Background{std::nullopt}},
        // A note is not part of the setting; a "#" inside quotes is part of the value.
        ReadCase{"shadow off # for the dark shots", S::Shadow{false}},
        ReadCase{"app \"My#App.app\"", S::App{"My#App.app"}},
        ReadCase{"wait 2 seconds", std::nullopt},
        ReadCase{"shot a", std::nullopt},
        ReadCase{"", std::nullopt},
        ReadCase{"# shadow off", std::nullopt},
        ReadCase{"save shots", std::nullopt},
        ReadCase{"app", std::nullopt},
        ReadCase{"shadow maybe", std::nullopt},
        ReadCase{"click \"OK\"", std::nullopt}));

struct RenderCase {
    SetupSetting setting;
    const char* line;
};

class SetupSettingRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(SetupSettingRendering, WritesOneLineThatReadsBack) {
    const RenderCase& c = GetParam();
    EXPECT_EQ(c.setting.fremoLine(), c.line);
    const std::optional<SetupSetting> back = SetupSetting::fromLine(c.line);
    ASSERT_TRUE(back.has_value()) << c.line;
    EXPECT_EQ(back->fremoLine(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupSettingRendering,
    ::testing::Values(
        RenderCase{S::App{"Dictionary.app"}, "app Dictionary.app"},
        RenderCase{S::App{"build/My App.app"}, "app build/My App.app"},
        RenderCase{S::SaveTo{"shots"}, "save to shots"},
        RenderCase{S::Appearance{{Appearance::dark}}, "appearance dark"},
        RenderCase{S::Appearance{{Appearance::dark, Appearance::light}}, "appearance light and dark"},
        RenderCase{S::Appearance{{}}, "appearance light and dark"},
        RenderCase{S::Desktop{Desktop::clean}, "desktop clean"},
        RenderCase{S::Desktop{Desktop::asIs}, "desktop as is"},
        RenderCase{S::SwitchMacAppearance{}, "switch mac appearance"},
        RenderCase{S::WaitForWindow{10}, "wait for window up to 10 seconds"},
        RenderCase{S::WaitForWindow{1}, "wait for window up to 1 second"},
        RenderCase{S::WaitForWindow{2.5}, "wait for window up to 2.5 seconds"},
        RenderCase{S::Argument{{"-x", {"a b", "c"}}}, "argument -x \"a b\" c"},
        RenderCase{S::Argument{{"-x", {}}}, "argument -x"},
        RenderCase{S::Environment{{"MODE", "demo"}}, "environment MODE demo"},
        RenderCase{S::Environment{{"K", ""}}, "environment K \"\""},
        RenderCase{S::Environment{{"K", "say \"hi\""}}, "environment K \"say \\\"hi\\\"\""},
        RenderCase{S::Copy{"demo data", "{tmp}/data"}, "copy \"demo data\" to {tmp}/data"},
        RenderCase{S::OutputFormat{OutputFormat::jpeg}, "output format jpeg"},
        RenderCase{S::OutputFormat{OutputFormat::webp}, "output format webp"},
        RenderCase{S::Background{"wallpaper.png"}, "background wallpaper.png"},
        RenderCase{S::Background{std::nullopt}, "background none"},
        RenderCase{S::Place{Placement::at({40, -12.5})}, "place at 40 -12.5"},
        RenderCase{S::Place{Placement::center()}, "place center"},
        RenderCase{S::Shadow{true}, "shadow on"},
        RenderCase{S::Shadow{false}, "shadow off"},
        RenderCase{S::Restart{true}, "restart yes"},
        RenderCase{S::Restart{false}, "restart no"},
        // Paths are quoted only where the plain form would not read back as the same path.
        RenderCase{S::App{"My  App.app"}, "app \"My  App.app\""},
        RenderCase{S::App{"My#App.app"}, "app \"My#App.app\""},
        RenderCase{S::Background{"\"quoted\".png"}, "background \"\\\"quoted\\\".png\""},
        // A quoted part cannot end in a backslash: the backslash goes after the closing quote.
        RenderCase{S::Environment{{"DIR", "C:\\my dir\\"}}, "environment DIR \"C:\\my dir\"\\"}));

TEST(SetupSettingKinds, ComeInTheEditorsOrderWithTheirNames) {
    const std::vector<Kind>& kinds = allSetupSettingKinds();
    ASSERT_EQ(kinds.size(), 14u);
    const char* names[] = {"app", "saveTo", "appearance", "desktop", "switchMacAppearance", "waitForWindow",
                           "argument", "environment", "copy", "outputFormat", "background", "place", "shadow",
                           "restart"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(kinds[i]), i);
        EXPECT_EQ(name(kinds[i]), names[i]);
    }
    EXPECT_EQ(SetupSetting(S::Restart{false}).kind(), Kind::restart);
    EXPECT_EQ(SetupSetting(S::App{"x"}).kind(), Kind::app);
}

TEST(SetupLine, WritesBackItsOwnWordsUntilTheSettingChanges) {
    SetupLine line("restart   yes");
    EXPECT_EQ(line.fremoLine(), "restart   yes");
    line.setting = S::Restart{false};
    EXPECT_EQ(line.fremoLine(), "restart no");
    line.setting = S::Restart{true};
    EXPECT_EQ(line.fremoLine(), "restart   yes");
    EXPECT_EQ(SetupLine(S::Shadow{false}).fremoLine(), "shadow off");
    EXPECT_EQ(SetupLine("# just a note").fremoLine(), "# just a note");
}

TEST(SetupLine, KeepsItsNoteWhenRendered) {
    SetupLine line("shadow off  # for the dark shots");
    EXPECT_EQ(line.original, std::optional<SetupSetting>(S::Shadow{false}));
    line.setting = S::Shadow{true};
    EXPECT_EQ(line.fremoLine(), "shadow on  # for the dark shots");
}

const std::string appAndShot = lines({"app A.app", "", "shot a", "capture window"});

TEST(SetupBlock, FindsTheSetupAndSetsAValue) {
    SetupBlock block = SetupBlock::find(appAndShot);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].setting, std::optional<SetupSetting>(S::App{"A.app"}));
    EXPECT_EQ(block.range, (LineRange{0, 1}));
    block.set(Kind::app, S::App{"B.app"});
    EXPECT_EQ(block.replacing(appAndShot), lines({"app B.app", "", "shot a", "capture window"}));
}

TEST(SetupBlock, LosesIndentationInsideTheSetupOnly) {
    const std::string text = lines({"  app A.app", "\tshadow off", "", "shot a", "  capture window"});
    SetupBlock block = SetupBlock::find(text);
    block.set(Kind::restart, S::Restart{false});
    EXPECT_EQ(block.replacing(text),
              lines({"app A.app", "shadow off", "restart no", "", "shot a", "  capture window"}));
}

TEST(SetupBlock, AddsAfterTheLastLineOfTheSameKindAndRemovesTheFirst) {
    const std::string text = lines({"app A.app", "argument -a 1", "argument -b 2"});
    SetupBlock block = SetupBlock::find(text);
    block.add(S::Argument{{"-c", {"3"}}});
    EXPECT_EQ(block.replacing(text), lines({"app A.app", "argument -a 1", "argument -b 2", "argument -c 3"}));
    block.set(Kind::argument, std::nullopt);
    EXPECT_EQ(block.replacing(text), lines({"app A.app", "argument -b 2", "argument -c 3"}));
    EXPECT_EQ(block.first(Kind::argument), std::optional<SetupSetting>(S::Argument{{"-b", {"2"}}}));
}

TEST(SetupBlock, AddsAboveTheCommentsBelowTheLastSetting) {
    const std::string text = lines({"app A.app", "# the rest"});
    SetupBlock block = SetupBlock::find(text);
    block.add(S::Shadow{false});
    EXPECT_EQ(block.replacing(text), lines({"app A.app", "shadow off", "# the rest"}));

    const std::string comments = lines({"# only", "# comments", "", "shot a"});
    SetupBlock commented = SetupBlock::find(comments);
    commented.add(S::App{"A.app"});
    EXPECT_EQ(commented.replacing(comments), lines({"# only", "# comments", "app A.app", "", "shot a"}));
}

TEST(SetupBlock, NewSetupIsSeparatedFromWhatFollows) {
    SetupBlock empty = SetupBlock::find("");
    EXPECT_EQ(empty.range, (LineRange{0, 0}));
    empty.set(Kind::app, S::App{"A.app"});
    EXPECT_EQ(empty.replacing(""), "app A.app\n");

    const std::string shotOnly = lines({"shot a", "capture window"});
    SetupBlock block = SetupBlock::find(shotOnly);
    block.add(S::App{"A.app"});
    EXPECT_EQ(block.replacing(shotOnly), lines({"app A.app", "", "shot a", "capture window"}));

    SetupBlock unchanged = SetupBlock::find(shotOnly);
    EXPECT_EQ(unchanged.replacing(shotOnly), shotOnly);
}

TEST(SetupBlock, EditsALineWithANoteInPlace) {
    const std::string text = lines({"app A.app", "shadow off # for the dark shots", "", "shot a"});
    SetupBlock block = SetupBlock::find(text);
    EXPECT_EQ(block.first(Kind::shadow), std::optional<SetupSetting>(S::Shadow{false}));
    block.set(Kind::shadow, S::Shadow{true});
    EXPECT_EQ(block.replacing(text), lines({"app A.app", "shadow on # for the dark shots", "", "shot a"}));
}

TEST(SetupBlock, EditsBackgroundNoneInPlace) {
    const std::string text = lines({"app A.app", "background none"});
    SetupBlock block = SetupBlock::find(text);
    EXPECT_EQ(block.first(Kind::background), std::optional<SetupSetting>(S::Background{std::nullopt}));
    block.set(Kind::background, S::Background{"wall.png"});
    EXPECT_EQ(block.replacing(text), lines({"app A.app", "background wall.png"}));
}

TEST(SetupBlock, KeepsEachLinesOwnLineEnd) {
    const std::string text = "app A.app\r\nshadow off\r\n\r\nshot a\r\ncapture window\r\n";
    SetupBlock block = SetupBlock::find(text);
    block.set(Kind::shadow, S::Shadow{true});
    block.add(S::Restart{false});
    EXPECT_EQ(block.replacing(text), "app A.app\r\nshadow on\r\nrestart no\r\n\r\nshot a\r\ncapture window\r\n");
}

TEST(SetupBlock, RefusesATextItWasNotFoundIn) {
    SetupBlock block = SetupBlock::find(appAndShot);
    block.set(Kind::shadow, S::Shadow{false});
    EXPECT_EQ(block.replacing(lines({"app B.app", "", "shot a", "capture window"})), std::nullopt);
    EXPECT_EQ(block.replacing(lines({"# new", "app A.app", "", "shot a"})), std::nullopt);
    EXPECT_EQ(block.replacing(""), std::nullopt);
    EXPECT_EQ(SetupBlock::find("shot a").replacing("app A.app"), std::nullopt);
}

struct BreakingCase {
    const char* what;
    Kind kind;
    SetupSetting setting;
};

class SetupBlockBreakingValues : public ::testing::TestWithParam<BreakingCase> {};

TEST_P(SetupBlockBreakingValues, RefusesAValueThatWouldBreakTheLine) {
    const BreakingCase& c = GetParam();
    const std::string text = lines({"app A.app", "environment K v", "", "shot a", "capture window"});
    SetupBlock block = SetupBlock::find(text);
    block.set(c.kind, c.setting);
    EXPECT_EQ(block.replacing(text), std::nullopt) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupBlockBreakingValues,
    ::testing::Values(
        BreakingCase{"a new line", Kind::saveTo, S::SaveTo{"shots\nshot evil"}},
        // A line already in the setup must not silently keep its old value either.
        BreakingCase{"a changed path", Kind::app, S::App{"B.app\nshot evil"}},
        BreakingCase{"a changed value", Kind::environment, S::Environment{{"K", "x\nshot evil"}}}));

TEST(SetupBlock, ChangedLineThatCannotBeWrittenFaithfullyKeepsItsText) {
    // No form of "background none" as a path reads back as that path: the line keeps its words.
    const std::string text = lines({"background wall.png", "", "shot a"});
    SetupBlock block = SetupBlock::find(text);
    block.set(Kind::background, S::Background{"none"});
    EXPECT_EQ(block.replacing(text), text);
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

TEST(SetupBlock, WritesBackALineHoldingALoneCarriageReturn) {
    // A carriage return that is not followed by a line feed is a character of its line, not a line end.
    const std::string text = "app A.app\r\nbackground none\re x\r\n\r\nshot a\r\ncapture window";
    EXPECT_EQ(SetupBlock::find(text).replacing(text), text);
}

TEST(SetupBlock, KeepsALoneCarriageReturnInItsLineWhenALineFollows) {
    // The last line ends in a carriage return; once a line follows, only a CR LF line end keeps it in the line.
    const std::string text = "app A.app\r";
    SetupBlock block = SetupBlock::find(text);
    block.add(SetupSetting::Shadow{false});
    EXPECT_EQ(block.replacing(text), "app A.app\r\r\nshadow off");
}

}  // namespace
}  // namespace fremo
