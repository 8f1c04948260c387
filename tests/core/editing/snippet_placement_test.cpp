#include "core/editing/snippet_placement.hpp"

#include <gtest/gtest.h>

namespace fremo {
namespace {

using SnippetPlacement::Plan;

struct PlacementCase {
    const char* what;
    std::string text;
    TextRange selection;
    Plan expected;
};

class SnippetPlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SnippetPlacementTable, Plans) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(SnippetPlacement::plan("S", c.text, c.selection), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetPlacementTable,
    ::testing::Values(
        PlacementCase{"inside a word: below the line", "wait 1 second", {2, 0}, {{13, 0}, "\nS"}},
        PlacementCase{"at the line's start: above", "wait 1 second", {0, 0}, {{0, 0}, "S\n"}},
        PlacementCase{"on an empty line: at the caret", "a\n\nb", {2, 0}, {{2, 0}, "S"}},
        PlacementCase{"on a line of blanks: at the caret", "a\n \t \nb", {3, 0}, {{3, 0}, "S"}},
        PlacementCase{"after trailing spaces: below", "ab  \nc", {4, 0}, {{4, 0}, "\nS"}},
        PlacementCase{"in the indentation: above, before the indentation", "x\n    click", {4, 0}, {{2, 0}, "S\n"}},
        PlacementCase{"end of a last line without line break", "a\nbc", {4, 0}, {{4, 0}, "\nS"}},
        PlacementCase{"end of a line with a line feed", "ab\ncd", {2, 0}, {{2, 0}, "\nS"}},
        PlacementCase{"CR LF line: between the content and its CR", "ab\r\ncd", {1, 0}, {{2, 0}, "\nS"}},
        PlacementCase{"caret between CR and LF belongs to that line", "ab\r\ncd", {3, 0}, {{2, 0}, "\nS"}},
        PlacementCase{"a lone CR ends a line", "ab\rcd", {3, 0}, {{3, 0}, "S\n"}},
        PlacementCase{"U+2028 ends a line", "ab\xE2\x80\xA8" "cd", {3, 0}, {{3, 0}, "S\n"}},
        PlacementCase{"NEL ends a line", "ab\xC2\x85" "cd", {3, 0}, {{3, 0}, "S\n"}},
        PlacementCase{"empty text", "", {0, 0}, {{0, 0}, "S"}},
        PlacementCase{"selection replaced as is", "wait 1 second", {5, 1}, {{5, 1}, "S"}},
        PlacementCase{"selection across lines replaced as is", "a\nb", {0, 3}, {{0, 3}, "S"}},
        PlacementCase{"non-BMP characters count two units", "\xF0\x9F\x98\x80x\nb", {2, 0}, {{3, 0}, "\nS"}},
        PlacementCase{"units before the caret count in UTF-16", "\xC3\xA9\xE2\x82\xACx\nb", {3, 0}, {{3, 0}, "\nS"}},
        PlacementCase{"a caret past the end is held at the end", "ab", {99, 0}, {{2, 0}, "\nS"}},
        PlacementCase{"a negative caret is held at the start", "ab", {-4, 0}, {{0, 0}, "S\n"}},
        PlacementCase{"a selection past the end is clamped", "abc", {1, 50}, {{1, 2}, "S"}},
        PlacementCase{"a selection starting at the end is a caret", "ab", {2, 5}, {{2, 0}, "\nS"}}));

TEST(SnippetPlacement, CaretOnEmptyLineAfterTextPutsSnippetAtCaret) {
    EXPECT_EQ(SnippetPlacement::plan("wait 1 second", "a\n", {2, 0}), (Plan{{2, 0}, "wait 1 second"}));
}

}  // namespace
}  // namespace fremo
