#include <gtest/gtest.h>

#include "FremoApp/window/source/source_bridge.hpp"

namespace fremo::app {
namespace {

constexpr char16_t ps = u'\u2029';

TEST(SourceBridge, DocumentTextHasOneSeparatorPerLineEnd) {
    struct Case {
        QString script;
        QString document;
        SourceBridge::LineEnd newEnd;
    };
    const QString s(QChar{ps});
    const std::vector<Case> cases = {
        {"", "", SourceBridge::LineEnd::lineFeed},
        {"a\nb\n", "a" + s + "b" + s, SourceBridge::LineEnd::lineFeed},
        {"a\r\nb\r\nc", "a" + s + "b" + s + "c", SourceBridge::LineEnd::carriageReturnLineFeed},
        {"a\rb\r", "a" + s + "b" + s, SourceBridge::LineEnd::carriageReturn},
        {"a\r\nb\nc\r\n", "a" + s + "b" + s + "c" + s, SourceBridge::LineEnd::carriageReturnLineFeed},
        {QString("x") + QChar(0x2028) + "y" + QChar(0xA0), QString("x") + QChar(0x2028) + "y" + QChar(0xA0),
         SourceBridge::LineEnd::lineFeed},
        {"a" + s + "b", "a" + s + "b", SourceBridge::LineEnd::lineFeed},
    };
    for (const Case& c : cases) {
        SourceBridge bridge;
        bridge.load(c.script);
        EXPECT_EQ(bridge.documentText(), c.document) << c.script.toStdString();
        EXPECT_EQ(bridge.newLineEnd(), c.newEnd) << c.script.toStdString();
        EXPECT_EQ(bridge.scriptText(), c.script);
    }
}

// An edit of the document's text, as a prefix/replacement; the script keeps every line end the edit left alone.
TEST(SourceBridge, EditsKeepTheLineEndsAroundThem) {
    struct Case {
        const char* name;
        QString script;
        int at;
        int removed;
        QString inserted;  // document form: U+2029 is a new line break
        QString expected;
    };
    const QString s(QChar{ps});
    const std::vector<Case> cases = {
        {"typing in a CRLF file", "ab\r\ncd\r\n", 1, 0, "x", "axb\r\ncd\r\n"},
        {"a new line in a CRLF file", "ab\r\ncd\r\n", 1, 0, s, "a\r\nb\r\ncd\r\n"},
        {"a new line at the end without a final end", "ab\r\ncd", 5, 0, s, "ab\r\ncd\r\n"},
        {"joining two CRLF lines", "ab\r\ncd\r\n", 2, 1, "", "abcd\r\n"},
        {"joining keeps the later line's end", "ab\ncd\r\nef\r\n", 2, 1, "", "abcd\r\nef\r\n"},
        {"a new line in a CR file", "a\rb\r", 1, 0, s, "a\r\rb\r"},
        {"a mixed file keeps its mix", "a\r\nb\nc\rd", 7, 0, "z", "a\r\nb\nc\rdz"},
        {"a paste over two lines", "a\r\nb\r\nc", 1, 2, "x" + s + "y", "ax\r\ny\r\nc"},
        {"no-break space and separators stay", QString("\"a") + QChar(0xA0) + "b\"\r\n", 3, 0,
         QString(QChar(0x2028)), QString("\"a") + QChar(0xA0) + QChar(0x2028) + "b\"\r\n"},
    };
    for (const Case& c : cases) {
        SourceBridge bridge;
        bridge.load(c.script);
        QString raw = bridge.documentText();
        raw.replace(c.at, c.removed, c.inserted);
        EXPECT_TRUE(bridge.documentChanged(raw)) << c.name;
        EXPECT_EQ(bridge.scriptText(), c.expected) << c.name;
        EXPECT_EQ(bridge.documentText(), raw) << c.name;
        EXPECT_FALSE(bridge.documentChanged(raw)) << c.name;
    }
}

TEST(SourceBridge, PositionsAndLinesMapBothWays) {
    SourceBridge bridge;
    bridge.load("ab\r\ncd\r\nef");
    EXPECT_EQ(bridge.scriptOffset(0), 0);
    EXPECT_EQ(bridge.scriptOffset(3), 4);   // "c"
    EXPECT_EQ(bridge.scriptOffset(6), 8);   // "e"
    EXPECT_EQ(bridge.documentPosition(4), 3);
    EXPECT_EQ(bridge.documentPosition(3), 2);  // between the carriage return and the line feed: the line's end
    EXPECT_EQ(bridge.documentPosition(10), 8);
    EXPECT_EQ(bridge.blockOfLine(2), 2);
    EXPECT_EQ(bridge.lineCount(), 3);

    // A lone carriage return does not end a line for the language: its block continues the line.
    bridge.load("a\rb\nc");
    EXPECT_EQ(bridge.lineCount(), 2);
    EXPECT_EQ(bridge.lineOfBlock(0), 0);
    EXPECT_EQ(bridge.lineOfBlock(1), -1);
    EXPECT_EQ(bridge.lineOfBlock(2), 1);
    EXPECT_EQ(bridge.blockOfLine(1), 2);
    EXPECT_EQ(bridge.blockOfLine(5), 3);
}

}  // namespace
}  // namespace fremo::app
