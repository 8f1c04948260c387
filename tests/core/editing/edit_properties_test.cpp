// Every edit the editors can make, applied to a small corpus of scripts: the sample texts, and hand-written
// scripts with notes, indentation, CR LF line ends, lines that belong to no section and blocks after the shots.

#include <gtest/gtest.h>

#include "core/language/samples.hpp"
#include "tests/core/editing/edit_invariants.hpp"
#include "tests/core/editing/test_text.hpp"

namespace fremo {
namespace {

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string notes = testing::lines({
    "# Screenshots of the demo",
    "app build/Demo.app   # the app",
    "save to shots",
    "appearance light and dark",
    "shadow off # flat",
    "background none",
    "",
    "startup",
    "wait 1 second # settle",
    "",
    "before each shot",
    "press cmd+n",
    "",
    "# the main window",
    "shot Main Window  # hero",
    "click \"New Document\"  # opens one",
    "type \"hello \\\"world\\\"\"",
    "capture window",
    "",
    "shot Settings",
    "appearance dark",
    "press cmd+,",
    "wait for \"General\" up to 5 seconds",
    "capture window \"Settings\" area 400 x 300 at 0 0 with overlay",
});

const std::string indented = testing::lines({
    "app \"My App.app\"",
    "argument -AppleLanguages \"(en)\"",
    "environment GREETING hello world",
    "copy \"demo data\" to {tmp}/data",
    "wait for window up to 20 seconds",
    "output format webp",
    "place at 40 -12.5",
    "",
    "after each shot",
    "  press escape",
    "",
    "shot intro",
    "  argument -x 1",
    "  double click at 10 20",
    "  resize window 800 x 600",
    "  capture screen 560 x 380 at -180 0",
    "",
    "# stray note after intro",
    "",
    "shot outro",
    "restart no",
    "click menu bar item",
    "press f13+cmd+shift+k without focus",
    "capture full screen",
    "",
});

const std::string troubled = testing::lines({
    "shot a",
    "click OK",
    "",
    "wait 1 second",
    "shot b",
    "frobnicate",
    "capture window",
    "capture window",
    "",
    "startup",
    "wait 2 seconds",
});

struct Script {
    const char* name;
    std::string text;
};

std::vector<Script> corpus() {
    return {
        {"sample", std::string(Samples::sample())},
        {"new file", std::string(Samples::newFile())},
        {"notes", notes},
        {"notes CR LF", crlf(notes)},
        {"indented", indented},
        {"indented CR LF", crlf(indented)},
        {"troubled", troubled},
        {"empty", ""},
        {"setup only", "app A.app\n"},
    };
}

class EditProperties : public ::testing::TestWithParam<Script> {};

TEST_P(EditProperties, EveryEditKeepsWhatItDoesNotEdit) {
    const Script& script = GetParam();
    const bool clean = testing::problems(script.text).empty();
    const std::vector<testing::Edit> edits = testing::allEdits(script.text);
    EXPECT_GT(edits.size(), 10u);
    for (const testing::Edit& edit : edits) {
        EXPECT_EQ(testing::violation(script.text, edit, clean), "") << script.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, EditProperties, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<Script>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

TEST(EditProperties, TheCorpusScriptsCheckCleanWhereTheyShould) {
    EXPECT_TRUE(testing::problems(notes).empty());
    EXPECT_TRUE(testing::problems(crlf(notes)).empty());
    EXPECT_TRUE(testing::problems(indented).empty());
    EXPECT_TRUE(testing::problems(std::string(Samples::newFile())).empty());
    EXPECT_FALSE(testing::problems(troubled).empty());
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

TEST(EditProperties, TheInvariantsCatchFaults) {
    const std::string text = testing::lines({"app A.app", "", "shot a", "capture window", "", "shot b", "wait 1 second"});
    const bool clean = testing::problems(text).empty();
    ASSERT_TRUE(clean);
    // A line above the edited lines changed.
    EXPECT_NE(testing::violation(text, {"x", testing::lines({"app B.app", "", "shot a", "capture full screen", "",
                                                             "shot b", "wait 1 second"}), 2, 4}, clean), "");
    // A line below the edited lines lost.
    EXPECT_NE(testing::violation(text, {"x", testing::lines({"app A.app", "", "shot a", "capture window", "",
                                                             "shot b"}), 2, 4}, clean), "");
    // A new problem.
    EXPECT_NE(testing::violation(text, {"x", testing::lines({"app A.app", "", "shot a", "capture window",
                                                             "capture window", "", "shot b", "wait 1 second"}), 2, 4},
                                 clean), "");
    // Line ends changed.
    EXPECT_NE(testing::violation(text, {"x", "app A.app\r\n\r\nshot a\ncapture window\n\nshot b\nwait 1 second", 2, 4},
                                 clean), "");
    // Reordering that loses a line.
    testing::Edit reorder{"x", testing::lines({"app A.app", "", "shot b", "", "shot a", "capture window"})};
    reorder.shape = testing::Edit::Shape::reordering;
    EXPECT_NE(testing::violation(text, reorder, clean), "");
    // The untouched edit passes.
    EXPECT_EQ(testing::violation(text, {"x", text, 2, 4}, clean), "");
}

TEST(EditProperties, EditsOfTheCorpusAreMany) {
    std::size_t total = 0;
    for (const Script& script : corpus()) total += testing::allEdits(script.text).size();
    EXPECT_GT(total, 500u);
}

}  // namespace
}  // namespace fremo
