#include <gtest/gtest.h>

#include "FremoApp/window/source/colouring.hpp"

namespace fremo::app {
namespace {

using R = ColourRole;

std::vector<ColourRange> ranges(std::initializer_list<ColourRange> list) { return list; }

// The cases a reader of the colours meets, each line on its own; positions are UTF-16 units in the line.
TEST(Colouring, ColoursEachLineUnitByUnit) {
    struct Case {
        QString line;
        std::vector<ColourRange> expected;
    };
    const std::vector<Case> cases = {
        {"wait 2 seconds", ranges({{0, 4, R::firstWord}})},
        {"click \"Save all\"", ranges({{6, 10, R::quoted}, {0, 5, R::firstWord}})},
        // Escaped quotes stay inside the quote; the note follows it.
        {"type \"a \\\"b\\\" c\" # greet", ranges({{5, 11, R::quoted}, {17, 7, R::note}, {0, 4, R::firstWord}})},
        // A quote that never closes is not coloured, and a "#" inside it is no note.
        {"type \"open # not a note", ranges({{0, 4, R::firstWord}})},
        {"   # just a note", ranges({{3, 13, R::note}})},
        {"#note", ranges({{0, 5, R::note}})},
        {"click#x", ranges({{5, 2, R::note}, {0, 5, R::firstWord}})},
        {"\"quoted\" rest", ranges({{0, 8, R::quoted}})},
        {"say\"hi\"", ranges({{3, 4, R::quoted}, {0, 3, R::firstWord}})},
        {"type \"\"", ranges({{5, 2, R::quoted}, {0, 4, R::firstWord}})},
        // A tab does not end the first word, though a leading tab is skipped; nor does any other blank.
        {"wait\t2 seconds", ranges({{0, 6, R::firstWord}})},
        {"\twait", ranges({{1, 4, R::firstWord}})},
        {"\twait\t2", ranges({{1, 6, R::firstWord}})},
        {QString("wait") + QChar(0xA0) + "2 x", ranges({{0, 6, R::firstWord}})},
        {" \t ", {}},
        {"", {}},
        // Only the one unit before a double quote is looked at: after two backslashes it is still escaped.
        {"type \"a\\\\\"", ranges({{0, 4, R::firstWord}})},
        {"type \"a\\\\\" b\"", ranges({{5, 8, R::quoted}, {0, 4, R::firstWord}})},
        {"type \"\\\"", ranges({{0, 4, R::firstWord}})},
        // Outside a quote a backslash escapes nothing.
        {"click \\\"x\"", ranges({{7, 3, R::quoted}, {0, 5, R::firstWord}})},
        // A double quote followed by a combining mark still opens a quote; marks count as units of their own.
        {QString::fromUtf8("click \"\xCC\x81" "a\""), ranges({{6, 4, R::quoted}, {0, 5, R::firstWord}})},
        {QString::fromUtf8("click \"e\xCC\x81\"\xCC\x81 x"), ranges({{6, 4, R::quoted}, {0, 5, R::firstWord}})},
        // Characters outside the Basic Multilingual Plane count as two units.
        {QString::fromUtf8("click \"\xF0\x9F\x98\x80\" # \xF0\x9F\x98\x80"),
         ranges({{6, 4, R::quoted}, {11, 4, R::note}, {0, 5, R::firstWord}})},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9 \"x\""), ranges({{4, 3, R::quoted}, {0, 3, R::firstWord}})},
    };
    for (const Case& c : cases) EXPECT_EQ(colours(c.line), c.expected) << c.line.toStdString();
}

// Every line end the text system knows ends a line; a carriage return and line feed together are one end.
TEST(Colouring, LaterLinesAreOffsetByTheLinesAndEndsBeforeThem) {
    EXPECT_EQ(colours("wait 1\r\nclick \"a\"\rtype x\nshot"),
              ranges({{0, 4, R::firstWord},
                      {14, 3, R::quoted},
                      {8, 5, R::firstWord},
                      {18, 4, R::firstWord},
                      {25, 4, R::firstWord}}));
    for (const char16_t end : {u'\u0085', u'\u2028', u'\u2029'}) {
        const QString text = QString("click \"a") + QChar(end) + "b\" c";
        EXPECT_EQ(colours(text), ranges({{0, 5, R::firstWord}, {9, 1, R::firstWord}})) << int(end);
    }
    EXPECT_EQ(colours("\n\r\n\rshot"), ranges({{4, 4, R::firstWord}}));
}

}  // namespace
}  // namespace fremo::app
