#include "core/language/section.hpp"

#include <gtest/gtest.h>

namespace fremo {
namespace {

Section setup(std::size_t from, std::size_t to) { return Section{Section::Kind::setup(), {from, to}, std::nullopt}; }
Section shot(const std::string& name, std::size_t from, std::size_t to, std::size_t header) {
    return Section{Section::Kind::shot(name), {from, to}, header};
}
Section block(Stage stage, std::size_t from, std::size_t to, std::size_t header) {
    return Section{Section::Kind::block(stage), {from, to}, header};
}

const char* const endsShot = "\" above this line. Remove the empty line, or start a new shot.";

TEST(Section, EmptyAndBlankTextsHaveNoSections) {
    for (const char* text : {"", "\n", "  \n\t\n", "\r\n\r\n"}) {
        const auto result = Section::of(text);
        EXPECT_TRUE(result.sections.empty()) << text;
        EXPECT_TRUE(result.diagnostics.empty()) << text;
    }
}

TEST(Section, SettingsWithoutShotAreTheSetup) {
    const auto result = Section::of("\n\napp X.app\n\n# note\nsave to y\n\n\n");
    EXPECT_EQ(result.sections, std::vector<Section>{setup(2, 6)});
    EXPECT_TRUE(result.diagnostics.empty());
}

TEST(Section, ShotAtTheTopHasNoSetupAndNeedsNoEmptyLine) {
    const auto result = Section::of("shot a\ncapture window");
    EXPECT_EQ(result.sections, std::vector<Section>{shot("a", 0, 2, 0)});
    EXPECT_TRUE(result.diagnostics.empty());
}

TEST(Section, HeaderDirectlyAfterTextAsksForAnEmptyLine) {
    const auto result = Section::of("app X.app\nshot a\ncapture window\n");
    EXPECT_EQ(result.sections, (std::vector<Section>{setup(0, 1), shot("a", 1, 3, 1)}));
    EXPECT_EQ(result.diagnostics,
              std::vector<Diagnostic>{Diagnostic(2, "leave an empty line before \"shot a\"", "shot a")});
}

TEST(Section, CommentsDirectlyAboveAHeaderBelongToIt) {
    const auto result = Section::of("app X.app\n\n# one\n# two\nshot a\ncapture window");
    EXPECT_EQ(result.sections, (std::vector<Section>{setup(0, 1), shot("a", 2, 6, 4)}));
    EXPECT_TRUE(result.diagnostics.empty());

    // Comments directly above a header after text: the message sits on the header line.
    const auto tight = Section::of("app X.app\n# one\n  shot   a  # note\n");
    EXPECT_EQ(tight.sections, (std::vector<Section>{setup(0, 1), shot("a", 1, 3, 2)}));
    EXPECT_EQ(tight.diagnostics, std::vector<Diagnostic>{Diagnostic(3, "leave an empty line before \"shot a\"",
                                                                    "shot   a  # note")});
}

TEST(Section, CommentsSeparatedByABlankLine) {
    // Before the first section they stay in the setup.
    const auto first = Section::of("app X.app\n# one\n\nshot a\nwait 1 second");
    EXPECT_EQ(first.sections, (std::vector<Section>{setup(0, 2), shot("a", 3, 5, 3)}));
    // After a shot's ending blank line they belong to no section and are not reported.
    const auto later = Section::of("shot a\ncapture window\n\n# loose\n\nshot b\ncapture window");
    EXPECT_EQ(later.sections, (std::vector<Section>{shot("a", 0, 2, 0), shot("b", 5, 7, 5)}));
    EXPECT_TRUE(later.diagnostics.empty());
}

TEST(Section, EmptyLineEndsASection) {
    const auto result = Section::of("shot a\ncapture window\n\nwait 1 second\nwait 2 seconds");
    EXPECT_EQ(result.sections, std::vector<Section>{shot("a", 0, 2, 0)});
    EXPECT_EQ(result.diagnostics,
              std::vector<Diagnostic>{Diagnostic(4, std::string("an empty line ends shot \"a") + endsShot,
                                                 "wait 1 second")});

    const auto note = Section::of("shot a\ncapture window\n\n# note");
    EXPECT_EQ(note.sections, std::vector<Section>{shot("a", 0, 2, 0)});
    EXPECT_TRUE(note.diagnostics.empty());

    const auto startup = Section::of("startup\nwait 1 second\n\n  press escape\t\n\nshot a");
    EXPECT_EQ(startup.sections, (std::vector<Section>{block(Stage::afterLaunch, 0, 2, 0), shot("a", 5, 6, 5)}));
    EXPECT_EQ(startup.diagnostics,
              std::vector<Diagnostic>{Diagnostic(4, std::string("an empty line ends block \"startup") + endsShot,
                                                 "press escape")});
}

TEST(Section, DiagnosticsComeInTwoGroups) {
    const auto result = Section::of("shot a\ncapture window\n\nstray\nshot b\ncapture window\n\nmore");
    EXPECT_EQ(result.diagnostics,
              (std::vector<Diagnostic>{
                  Diagnostic(5, "leave an empty line before \"shot b\"", "shot b"),
                  Diagnostic(4, std::string("an empty line ends shot \"a") + endsShot, "stray"),
                  Diagnostic(8, std::string("an empty line ends shot \"b") + endsShot, "more"),
              }));
}

TEST(Section, OnlyTheFirstHeaderOfAStageStartsABlock) {
    const auto result = Section::of("startup\nwait 1 second\nstartup\nwait 2 seconds\n\nBEFORE  Each \"shot\"\n"
                                    "press escape\n\n\"after each shot\"\n\n   shot a");
    EXPECT_EQ(result.sections, (std::vector<Section>{block(Stage::afterLaunch, 0, 4, 0),
                                                     block(Stage::beforeEachShot, 5, 7, 5),
                                                     block(Stage::afterEachShot, 8, 9, 8), shot("a", 10, 11, 10)}));
    EXPECT_TRUE(result.diagnostics.empty());
}

TEST(Section, HeadersThatStartNothing) {
    // "shot" alone, a header with more words, and "before each" are ordinary lines.
    const auto result = Section::of("app X.app\nshot\nstartup now\nbefore each\n# shot b");
    EXPECT_EQ(result.sections, std::vector<Section>{setup(0, 5)});
    EXPECT_TRUE(result.diagnostics.empty());
}

TEST(Section, ShotNamesAreTheWordsJoined) {
    const auto quoted = Section::of("shot \"a b\"");
    EXPECT_EQ(quoted.sections, std::vector<Section>{shot("a b", 0, 1, 0)});
    const auto upper = Section::of("SHOT a   b");
    EXPECT_EQ(upper.sections, std::vector<Section>{shot("a b", 0, 1, 0)});
    const auto spaced = Section::of("shot \"a  b\"\xC2\xA0#x");  // a no-break space ends the word
    EXPECT_EQ(spaced.sections, std::vector<Section>{shot("a  b", 0, 1, 0)});
    // A quoted first word and a form feed before it: still a header.
    const auto formFeed = Section::of("\f\"Shot\" x");
    EXPECT_EQ(formFeed.sections, std::vector<Section>{shot("x", 0, 1, 0)});
}

TEST(Section, CarriageReturnLineEndsAreLineEnds) {
    const auto result = Section::of("app X.app\r\n\r\nshot a\r\ncapture window\r\n\r\nwait 1 second\r\n");
    EXPECT_EQ(result.sections, (std::vector<Section>{setup(0, 1), shot("a", 2, 4, 2)}));
    EXPECT_EQ(result.diagnostics,
              std::vector<Diagnostic>{Diagnostic(6, std::string("an empty line ends shot \"a") + endsShot,
                                                 "wait 1 second")});
}

TEST(Section, KindAccessors) {
    EXPECT_TRUE(Section::Kind::setup().isSetup());
    EXPECT_EQ(*Section::Kind::shot("x").shotName(), "x");
    EXPECT_EQ(Section::Kind::shot("x").blockStage(), std::nullopt);
    EXPECT_EQ(Section::Kind::block(Stage::afterEachShot).blockStage(), Stage::afterEachShot);
    EXPECT_NE(Section::Kind::shot("a"), Section::Kind::shot("A"));
}

TEST(Section, TheSetupsLinesAreThoseOfTheWholeCut) {
    // Texts of every shape the cut knows, each also with CR LF line ends and with its last line end dropped.
    const std::vector<std::string> texts = {
        "", "\n", "  \n\t\n", "app X.app", "\n\napp X.app\n\n# note\nsave to y\n\n\n", "shot a\ncapture window",
        "app X.app\nshot a\ncapture window\n", "app X.app\n# above\n# the shot\nshot a\n", "# only notes\n# here",
        "app X.app\n\n# apart\n\nshot a\n", "app X.app\n\nstartup\nwait 1 second\n\nstartup\n\nshot b\n",
        "  app X.app  \n\t\n  # note\n  shot  \"a b\"\n", "app X.app\nshot\nshot a\n", "app X.app\n\"shot\" a\n",
        "before each shot\npress escape\n", "app X.app\r\n\r\n# n\r\nafter each shot\r\n", "app \"X\r\n\nshot a\r",
        "app X.app\n\u00a0\nshot a\n", "SHOT A\n", "app X.app\n\nshot # note\n\nshot a\n",
    };
    for (const std::string& base : texts) {
        std::string crlf;
        for (char c : base) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        for (const std::string& text : {base, crlf, base + "\n", base.empty() ? base : base.substr(0, base.size() - 1)}) {
            std::optional<LineRange> expected;
            for (const Section& section : Section::of(text).sections)
                if (section.kind.isSetup()) expected = section.lines;
            EXPECT_EQ(Section::setupLines(text), expected) << text;
        }
    }
}

}  // namespace
}  // namespace fremo
