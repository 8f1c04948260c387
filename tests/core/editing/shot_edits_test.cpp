#include "core/editing/shot_edits.hpp"

#include <gtest/gtest.h>

#include "tests/core/editing/test_text.hpp"

namespace fremo {
namespace {

using testing::lines;

struct NameCase {
    std::string name;
    std::vector<std::string> existing;
    std::optional<std::string> problem;
};

class ShotNameProblems : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShotNameProblems, Checks) {
    const NameCase& c = GetParam();
    EXPECT_EQ(ShotEdits::problem(c.name, c.existing), c.problem) << c.name;
}

const std::string spaceMessage = "A name cannot start or end with a space, or have two in a row.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ShotNameProblems,
    ::testing::Values(
        NameCase{"", {}, "A shot needs a name."},
        NameCase{" main", {}, spaceMessage},
        NameCase{"main ", {}, spaceMessage},
        NameCase{"two  spaces", {}, spaceMessage},
        NameCase{"two words", {}, std::nullopt},
        NameCase{"a/b", {}, "A name cannot contain \"/\": it becomes the picture's file name."},
        NameCase{"..", {}, "A name cannot be \"..\": it becomes the picture's file name."},
        NameCase{".", {}, "A name cannot be \".\": it becomes the picture's file name."},
        NameCase{"...", {}, std::nullopt},
        NameCase{"a:b#c", {}, "A name cannot contain \":\": it becomes the picture's file name."},
        NameCase{"say \"hi\"", {}, "A name cannot contain \"\"\": it becomes the picture's file name."},
        NameCase{"back\\slash", {}, "A name cannot contain \"\\\": it becomes the picture's file name."},
        NameCase{"main", {"intro", "main"}, "Another shot is already called \"main\"."},
        NameCase{"Main", {"main"}, std::nullopt},
        // Canonically equivalent names are the same name: "é" composed and decomposed.
        NameCase{"caf\xC3\xA9", {"cafe\xCC\x81"}, "Another shot is already called \"caf\xC3\xA9\"."},
        // White space other than single inner spaces, and control characters, never reach a header line.
        NameCase{"a\tb", {}, "A name cannot contain tabs, line breaks or spaces other than the plain space."},
        NameCase{"a\nb", {}, "A name cannot contain tabs, line breaks or spaces other than the plain space."},
        NameCase{"a\xC2\xA0" "b", {}, "A name cannot contain tabs, line breaks or spaces other than the plain space."},
        NameCase{std::string("a\0b", 3), {}, "A name cannot contain control characters."},
        NameCase{"a\x1b" "b", {}, "A name cannot contain control characters."},
        NameCase{"\xC3\x9C" "ber-Shot_2", {}, std::nullopt}));

TEST(ShotEdits, UnusedNameCountsUpFromTwo) {
    EXPECT_EQ(ShotEdits::unusedName("Main", {}), "Main");
    EXPECT_EQ(ShotEdits::unusedName("Main", {"Main"}), "Main-2");
    EXPECT_EQ(ShotEdits::unusedName("Main", {"Main", "Main-2"}), "Main-3");
    EXPECT_EQ(ShotEdits::unusedName("Main", {"Main-2"}), "Main");
}

TEST(ShotEdits, AddingAShotGoesAtTheEndAfterOneEmptyLine) {
    EXPECT_EQ(ShotEdits::adding(std::string("b"), "app A.app\n\n\n"), "app A.app\n\nshot b\ncapture window\n");
    EXPECT_EQ(ShotEdits::adding(std::string("b"), ""), "shot b\ncapture window\n");
    EXPECT_EQ(ShotEdits::adding(std::string("b"), " \n\t\n"), "shot b\ncapture window\n");
    EXPECT_EQ(ShotEdits::adding(std::string("b"), "app A.app\r\n\r\nshot a\r\ncapture window\r\n"),
              "app A.app\r\n\r\nshot a\r\ncapture window\r\n\r\nshot b\r\ncapture window\r\n");
}

struct BlockCase {
    const char* what;
    Stage stage;
    std::string text;
    std::string expected;
};

class AddingBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(AddingBlocks, InsertsTheHeader) {
    const BlockCase& c = GetParam();
    const std::string once = ShotEdits::adding(c.stage, c.text);
    EXPECT_EQ(once, c.expected) << c.what;
    EXPECT_EQ(ShotEdits::adding(c.stage, once), once) << c.what << ": a second call changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddingBlocks,
    ::testing::Values(
        BlockCase{"after the setup", Stage::afterLaunch, lines({"app A.app", "", "shot a", "capture window"}),
                  lines({"app A.app", "", "startup", "", "shot a", "capture window"})},
        BlockCase{"setup alone", Stage::afterLaunch, "app A.app", lines({"app A.app", "", "startup", ""})},
        BlockCase{"after an earlier block", Stage::afterEachShot,
                  lines({"app A.app", "", "startup", "wait 1 second", "", "shot a", "capture window"}),
                  lines({"app A.app", "", "startup", "wait 1 second", "", "after each shot", "", "shot a",
                         "capture window"})},
        BlockCase{"before a later block", Stage::afterLaunch,
                  lines({"app A.app", "", "after each shot", "wait 1 second", "", "shot a", "capture window"}),
                  lines({"app A.app", "", "startup", "", "after each shot", "wait 1 second", "", "shot a",
                         "capture window"})},
        BlockCase{"no setup", Stage::afterLaunch, lines({"shot a", "capture window"}),
                  lines({"startup", "", "shot a", "capture window"})},
        BlockCase{"no setup: before the first section's notes", Stage::beforeEachShot,
                  lines({"# the main shot", "shot a", "capture window"}),
                  lines({"before each shot", "", "# the main shot", "shot a", "capture window"})},
        BlockCase{"empty text", Stage::afterLaunch, "", "startup\n"},
        BlockCase{"blank text is replaced", Stage::afterLaunch, "  \n\n", "startup\n"},
        BlockCase{"CR LF text", Stage::afterLaunch, "app A.app\r\n\r\nshot a\r\ncapture window\r\n",
                  "app A.app\r\n\r\nstartup\r\n\r\nshot a\r\ncapture window\r\n"},
        BlockCase{"a stage without a block", Stage::shot, "app A.app", "app A.app"}));

TEST(ShotEdits, RenamingKeepsIndentationAndNote) {
    EXPECT_EQ(ShotEdits::renaming("old", "new", lines({"app A.app", "", "  Shot old   # main view", "capture window"})),
              lines({"app A.app", "", "  shot new   # main view", "capture window"}));
    EXPECT_EQ(ShotEdits::header("shot a#note", "b"), "shot b#note");
    EXPECT_EQ(ShotEdits::header("shot a", "b c"), "shot b c");
    EXPECT_EQ(ShotEdits::renaming("missing", "new", lines({"shot a", "capture window"})), std::nullopt);
}

TEST(ShotEdits, RenamingFindsTheNoteOutsideQuotes) {
    // A "#" inside the old quoted name is part of the name, not the start of the note.
    EXPECT_EQ(ShotEdits::header("shot \"a #1\"  # note", "b"), "shot b  # note");
    EXPECT_EQ(ShotEdits::renaming("a #1", "b", lines({"shot \"a #1\"", "capture window"})),
              lines({"shot b", "capture window"}));
}

TEST(ShotEdits, RenamingFindsTheFirstShotOfTheName) {
    EXPECT_EQ(ShotEdits::renaming("a", "c", lines({"shot a", "capture window", "", "shot a", "wait 1 second"})),
              lines({"shot c", "capture window", "", "shot a", "wait 1 second"}));
}

const std::string twoShots = lines({"shot a", "capture window", "", "shot b", "capture window"});

TEST(ShotEdits, DuplicatingPutsTheCopyRightAfterTheShot) {
    EXPECT_EQ(ShotEdits::duplicating("a", "a-2", twoShots),
              lines({"shot a", "capture window", "", "shot a-2", "capture window", "", "shot b", "capture window"}));
    EXPECT_EQ(ShotEdits::duplicating("b", "b-2", twoShots + "\n"),
              lines({"shot a", "capture window", "", "shot b", "capture window", "", "shot b-2", "capture window",
                     ""}));
    EXPECT_EQ(ShotEdits::duplicating("x", "y", twoShots), std::nullopt);
}

TEST(ShotEdits, DuplicatingCopiesTheNotesAboveTheHeader) {
    EXPECT_EQ(ShotEdits::duplicating("a", "c", lines({"# first", "shot a # main", "click \"OK\""})),
              lines({"# first", "shot a # main", "click \"OK\"", "", "# first", "shot c # main", "click \"OK\""}));
}

TEST(ShotEdits, DeletingTakesOneNeighbouringEmptyLine) {
    EXPECT_EQ(ShotEdits::deleting("b", twoShots), lines({"shot a", "capture window"}));
    EXPECT_EQ(ShotEdits::deleting("a", twoShots), lines({"shot b", "capture window"}));
    EXPECT_EQ(ShotEdits::deleting("a", "shot a\ncapture window"), "");
    EXPECT_EQ(ShotEdits::deleting("b", "shot a\r\ncapture window\r\n\r\nshot b\r\ncapture window\r\n"),
              "shot a\r\ncapture window\r\n");
    EXPECT_EQ(ShotEdits::deleting("c", twoShots), std::nullopt);
}

TEST(ShotEdits, ReorderingRebuildsFromTheFirstShot) {
    const std::string text = lines({"app A.app", "", "", "shot a", "capture window", "", "shot b", "wait 1 second",
                                    "", "shot c", "capture full screen", "", ""});
    EXPECT_EQ(ShotEdits::reordering({"c", "a", "b"}, text),
              lines({"app A.app", "", "shot c", "capture full screen", "", "shot a", "capture window", "", "shot b",
                     "wait 1 second"}));
    EXPECT_EQ(ShotEdits::reordering({"a", "b"}, text), std::nullopt);
    EXPECT_EQ(ShotEdits::reordering({"a", "b", "c", "d"}, text), std::nullopt);
    EXPECT_EQ(ShotEdits::reordering({"a", "b", "b"}, text), std::nullopt);
    EXPECT_EQ(ShotEdits::reordering({"a", "b", "x"}, text), std::nullopt);
    EXPECT_EQ(ShotEdits::reordering({}, "app A.app\n\n"), "app A.app");
    EXPECT_EQ(ShotEdits::reordering({"b", "a"}, twoShots), lines({"", "shot b", "capture window", "", "shot a",
                                                                    "capture window"}));
}

TEST(ShotEdits, ReorderingMovesLinesThatBelongToNoShotWithTheShotBeforeThem) {
    const std::string text = lines({"app A.app", "", "shot a", "capture window", "", "# after a", "", "shot b",
                                    "capture window", "", "startup", "wait 1 second"});
    EXPECT_EQ(ShotEdits::reordering({"b", "a"}, text),
              lines({"app A.app", "", "shot b", "capture window", "", "startup", "wait 1 second", "", "shot a",
                     "capture window", "", "# after a"}));
}

TEST(ShotEdits, ReorderingRefusesATextWhoseShotsShareAName) {
    EXPECT_EQ(ShotEdits::reordering({"a"}, lines({"shot a", "capture window", "", "shot a", "wait 1 second"})),
              std::nullopt);
}

TEST(ShotEdits, ReorderingKeepsTheHeadsLineEnds) {
    EXPECT_EQ(ShotEdits::reordering({"b", "a"}, "app A.app\r\n\r\n" "shot a\r\ncapture window\r\n\r\nshot b\r\nwait 1 second"),
              "app A.app\r\n\r\nshot b\r\nwait 1 second\r\n\r\nshot a\r\ncapture window");
}

TEST(ShotEdits, FingerprintIgnoresQuotingWhiteSpaceNotesAndOtherShots) {
    const std::string text = lines({"app A.app", "# setup note", "", "startup", "click   \"Start\"", "",
                                    "shot a # main", "click OK", "", "shot b", "capture window"});
    const std::optional<std::string> print = ShotEdits::fingerprint("a", text);
    EXPECT_EQ(print, lines({"app A.app", "startup", "click Start", "shot a", "click OK"}));
    EXPECT_EQ(ShotEdits::fingerprint("a", lines({"app A.app", "", "startup", "click Start", "", "shot a",
                                                  "click \"OK\"", "", "shot b", "wait 1 second"})),
              print);
    EXPECT_NE(ShotEdits::fingerprint("a", lines({"app B.app", "", "startup", "click Start", "", "shot a",
                                                  "click OK"})),
              print);
    EXPECT_EQ(ShotEdits::fingerprint("x", text), std::nullopt);
    EXPECT_EQ(ShotEdits::fingerprint("a", "app A.app\r\n\r\nshot a\r\nclick OK\r\n"),
              lines({"app A.app", "shot a", "click OK"}));
}

TEST(ShotEdits, FingerprintsOfManyShotsMatchEachShotsOwn) {
    const std::string text = lines({"app A.app", "", "startup", "click Start", "", "shot a", "click OK", "",
                                    "shot caf\u00e9", "wait 1 second", "", "shot a", "click Again", "",
                                    "after each shot", "press cmd+w"});
    const std::vector<std::string> shots = {"a", "cafe\u0301", "missing", "caf\u00e9"};
    const auto prints = ShotEdits::fingerprints(shots, text);
    ASSERT_EQ(prints.size(), shots.size());
    for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(prints[i], ShotEdits::fingerprint(shots[i], text)) << i;
    EXPECT_EQ(prints[2], std::nullopt);
    EXPECT_EQ(prints[1], prints[3]) << "names compare canonically";
    // Many names at once are looked up another way; the answers stay the same.
    std::vector<std::string> many = shots;
    many.insert(many.end(), shots.begin(), shots.end());
    const auto manyPrints = ShotEdits::fingerprints(many, text);
    for (std::size_t i = 0; i < many.size(); ++i) EXPECT_EQ(manyPrints[i], prints[i % shots.size()]) << i;
    EXPECT_EQ(ShotEdits::fingerprints({"a"}, "shot a\nclick OK").front(), lines({"shot a", "click OK"}));
}

TEST(ShotEdits, RenamingOrDuplicatingRefusesANameThatWouldBreakTheLine) {
    EXPECT_EQ(ShotEdits::renaming("a", "b\nshot c", twoShots), std::nullopt);
    EXPECT_EQ(ShotEdits::duplicating("a", "b\nshot c", twoShots), std::nullopt);
}

}  // namespace
}  // namespace fremo
