#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

#include "FremoApp/window/source/colouring.hpp"

namespace fremo::app {
namespace {

using R = ColourRole;

std::vector<ColourRange> ranges(std::initializer_list<ColourRange> list) { return list; }

TEST(Colouring, ColoursEachLineByItsTokens) {
    struct Case {
        QString line;
        std::vector<ColourRange> expected;
    };
    const std::vector<Case> cases = {
        {"wait 2 seconds", ranges({{0, 4, R::firstWord}})},
        {"click \"Save all\"", ranges({{6, 10, R::quoted}, {0, 5, R::firstWord}})},
        {"type \"a \\\"b\\\" c\" # greet", ranges({{5, 11, R::quoted}, {17, 7, R::note}, {0, 4, R::firstWord}})},
        {"type \"open # not a note", ranges({{0, 4, R::firstWord}})},
        {"   # just a note", ranges({{3, 13, R::note}})},
        {"click#x", ranges({{5, 2, R::note}, {0, 5, R::firstWord}})},
        {"\"quoted\" rest", ranges({{0, 8, R::quoted}})},
        // A tab separates words for the language, so the first word ends there.
        {"wait\t2 seconds", ranges({{0, 4, R::firstWord}})},
        {"\twait", ranges({{1, 4, R::firstWord}})},
        {" \t ", {}},
        {"", {}},
        // Characters outside the Basic Multilingual Plane count as two units; combining marks as their own.
        {QString::fromUtf8("click \"\xF0\x9F\x98\x80 e\xCC\x81\" # \xF0\x9F\x98\x80"),
         ranges({{6, 7, R::quoted}, {14, 4, R::note}, {0, 5, R::firstWord}})},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9 \"x\""), ranges({{4, 3, R::quoted}, {0, 3, R::firstWord}})},
    };
    for (const Case& c : cases) EXPECT_EQ(colours(c.line), c.expected) << c.line.toStdString();
}

TEST(Colouring, LaterLinesAreOffsetByTheLinesAndEndsBeforeThem) {
    EXPECT_EQ(colours("wait 1\r\nclick \"a\"\rtype x\nshot"),
              ranges({{0, 4, R::firstWord},
                      {14, 3, R::quoted},
                      {8, 5, R::firstWord},
                      {18, 4, R::firstWord},
                      {25, 4, R::firstWord}}));
}

// The editor's highlighter gives each block exactly the ranges of its line (in position order), in the role's
// colour.
TEST(Colouring, HighlighterFormatsEveryBlockWithItsLineColours) {
    QPlainTextEdit edit;
    const QString text = "app \"Demo\" # the app\n\nshot main\n  click \"OK\"";
    edit.setPlainText(text);
    const look::Palette palette = look::Palette::current();
    SourceHighlighter highlighter(edit.document(), palette);
    highlighter.rehighlight();
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        std::vector<ColourRange> expected;
        appendLineColours(block.text(), 0, expected);
        std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.start < b.start; });
        const auto formats = block.layout()->formats();
        ASSERT_EQ(formats.size(), static_cast<qsizetype>(expected.size())) << block.text().toStdString();
        for (qsizetype i = 0; i < formats.size(); ++i) {
            const ColourRange& range = expected[static_cast<std::size_t>(i)];
            EXPECT_EQ(formats[i].start, range.start);
            EXPECT_EQ(formats[i].length, range.length);
            EXPECT_EQ(formats[i].format.foreground().color(), colourOf(range.role, palette));
        }
    }
}

}  // namespace
}  // namespace fremo::app
