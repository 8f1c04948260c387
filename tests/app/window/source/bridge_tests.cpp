#include <gtest/gtest.h>

#include <QStringList>
#include <QTextBoundaryFinder>

#include <functional>

#include "FremoApp/window/source/line_pieces.hpp"
#include "FremoApp/window/source/source_bridge.hpp"
#include "tests/app/window/source/words.hpp"

namespace fremo::app {
namespace {

constexpr char16_t ps = u'\u2029';
using LineEnd = SourceBridge::LineEnd;

// Replaces `removed` units at `at` of the bridge's document text by `inserted` (document form: U+2029 is a separator),
// telling the bridge the ends of the blocks the change touched as the editor knows them: each separator put in
// stands for the next of `given`, the separator after the change for what it stood for. Returns whether the script
// text changed.
bool edit(SourceBridge& bridge, int at, int removed, const QString& inserted, std::vector<LineEnd> given = {}) {
    QString raw = bridge.documentText();
    raw.replace(at, removed, inserted);
    const SourceBridge::Stretch stretch =
        bridge.stretchOf(raw, SourceBridge::Change{at, removed, static_cast<int>(inserted.size())});
    given.push_back(bridge.lineEnds()[static_cast<std::size_t>(stretch.first + stretch.removed - 1)]);
    EXPECT_EQ(given.size(), static_cast<std::size_t>(stretch.added));
    return bridge.replace(raw, stretch, given);
}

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

// An edit of the document's text, its separators told: the script keeps every line end the edit left alone and
// takes what it is told for the ones put in.
TEST(SourceBridge, EditsKeepTheLineEndsAroundThem) {
    struct Case {
        const char* name;
        QString script;
        int at;
        int removed;
        QString inserted;  // document form: U+2029 is a separator put in
        std::vector<LineEnd> given;
        QString expected;
    };
    const QString s(QChar{ps});
    const std::vector<Case> cases = {
        {"typing in a CRLF file", "ab\r\ncd\r\n", 1, 0, "x", {}, "axb\r\ncd\r\n"},
        {"a new line in a CRLF file", "ab\r\ncd\r\n", 1, 0, s, {LineEnd::carriageReturnLineFeed}, "a\r\nb\r\ncd\r\n"},
        {"a new line at the end without a final end", "ab\r\ncd", 5, 0, s, {LineEnd::carriageReturnLineFeed},
         "ab\r\ncd\r\n"},
        {"joining two CRLF lines", "ab\r\ncd\r\n", 2, 1, "", {}, "abcd\r\n"},
        {"joining keeps the later line's end", "ab\ncd\r\nef\r\n", 2, 1, "", {}, "abcd\r\nef\r\n"},
        {"a new line in a CR file", "a\rb\r", 1, 0, s, {LineEnd::carriageReturn}, "a\r\rb\r"},
        {"a mixed file keeps its mix", "a\r\nb\nc\rd", 7, 0, "z", {}, "a\r\nb\nc\rdz"},
        {"a paste over two lines", "a\r\nb\r\nc", 1, 2, "x" + s + "y", {LineEnd::lineFeed}, "ax\ny\r\nc"},
        {"a line end replaced by another", "a\r\nb", 1, 1, s, {LineEnd::paragraph}, "a" + s + "b"},
        {"no-break space and separators stay", QString("\"a") + QChar(0xA0) + "b\"\r\n", 3, 0,
         QString(QChar(0x2028)), {}, QString("\"a") + QChar(0xA0) + QChar(0x2028) + "b\"\r\n"},
    };
    for (const Case& c : cases) {
        SourceBridge bridge;
        bridge.load(c.script);
        QString raw = bridge.documentText();
        raw.replace(c.at, c.removed, c.inserted);
        EXPECT_TRUE(edit(bridge, c.at, c.removed, c.inserted, c.given)) << c.name;
        EXPECT_EQ(bridge.scriptText(), c.expected) << c.name;
        EXPECT_EQ(bridge.documentText(), raw) << c.name;
        EXPECT_EQ(bridge.blockCount(), raw.count(QChar(ps)) + 1) << c.name;
    }
}

// The blocks a change replaced: those from the one its start is in to the one its end is in, by the document's own
// account where it holds (a drop tells of one span from the place the text left to the place it went), by what the
// texts share otherwise.
TEST(SourceBridge, AChangeReplacesTheBlocksItsSpanTouches) {
    const QString s(QChar{ps});
    struct Case {
        const char* name;
        SourceBridge::Change change;
        QString raw;
        SourceBridge::Stretch expected;
    };
    // Blocks: "ab", "cd", "ef", "gh". A change that ends where a block starts counts that block in.
    const QString before = "ab" + s + "cd" + s + "ef" + s + "gh";
    const std::vector<Case> cases = {
        {"a letter typed", {5, 0, 1}, "ab" + s + "cdx" + s + "ef" + s + "gh", {1, 1, 1}},
        {"a separator typed", {5, 0, 1}, "ab" + s + "cd" + s + s + "ef" + s + "gh", {1, 1, 2}},
        {"a separator taken out", {5, 1, 0}, "ab" + s + "cdef" + s + "gh", {1, 2, 1}},
        {"a move told as one span over the blocks between", {1, 8, 8}, "a" + s + "cd" + s + "efb" + s + "gh",
         {0, 4, 4}},
        {"an account that does not hold", {0, 0, 0}, "ab" + s + "cXd" + s + "ef" + s + "gh", {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SourceBridge bridge;
        bridge.load(QString(before).replace(s, "\n"));
        const SourceBridge::Stretch stretch = bridge.stretchOf(c.raw, c.change);
        EXPECT_EQ(stretch.first, c.expected.first) << c.name;
        EXPECT_EQ(stretch.removed, c.expected.removed) << c.name;
        EXPECT_EQ(stretch.added, c.expected.added) << c.name;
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


// --- Long lines in pieces ---------------------------------------------------------------------------------------

// The blocks of the document text, each with its end.
struct Block {
    QString text;
    LineEnd end;
};
std::vector<Block> blocksOf(const SourceBridge& bridge) {
    std::vector<Block> blocks;
    const QStringList texts = bridge.documentText().split(QChar(ps));
    for (qsizetype i = 0; i < texts.size(); ++i)
        blocks.push_back({texts[i], bridge.lineEnds()[static_cast<std::size_t>(i)]});
    return blocks;
}

bool graphemeBoundary(const QString& text, int at) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

// A line longer than a block may be goes in as pieces no longer than the bound, cut after white space where there is
// some and never inside a surrogate pair or a grapheme cluster; the script text, its lines and every position
// through the pieces stay those of the file.
TEST(SourceBridge, LongLinesGoInAsPiecesThatKeepTheFile) {
    struct Case {
        const char* name;
        QString line;       // the long line, between a short first and last line
        QString end;        // the file's line end
        bool afterSpaces;   // every cut just after white space
    };
    const QString acute = QString::fromUtf8("e\xCC\x81");      // e and a combining acute: one cluster of two units
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");  // two regional indicators
    const std::vector<Case> cases = {
        {"a note of words", "# " + words(20'000), "\n", true},
        {"one run of letters with CRLF ends", "# " + QString(9'000, u'x'), "\r\n", false},
        {"a line after a lone carriage return", "wait 1\r# " + words(12'345), "\n", true},
        {"surrogate pairs", "type \"" + smile.repeated(5'000) + "\"", "\n", false},
        {"combining marks", "type \"" + acute.repeated(4'000) + "\"", "\n", false},
        {"flags", "type \"" + flag.repeated(3'000) + "\"", "\n", false},
        {"a paragraph separator inside", words(6'000) + QChar(ps) + words(6'000), "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = "app \"Demo\"" + c.end + c.line + c.end + "shot one" + c.end;
        SourceBridge bridge;
        bridge.load(script);
        EXPECT_EQ(bridge.scriptText(), script);
        EXPECT_EQ(bridge.lineCount(), 4);  // the empty line after the last line end counts
        QString joined;
        int joins = 0;
        for (const Block& block : blocksOf(bridge)) {
            EXPECT_LE(block.text.size(), LinePieces{}.longest);
            joined += block.text + (block.end == LineEnd::join ? QString() : SourceBridge::endText(block.end));
            if (block.end != LineEnd::join) continue;
            ++joins;
            if (c.afterSpaces) {
                EXPECT_TRUE(block.text.endsWith(u' ')) << block.text.right(8).toStdString();
            }
        }
        EXPECT_EQ(joined, script);
        EXPECT_GT(joins, 1);
        // Every cut is a grapheme boundary of its whole line (flags stay paired from the start of their run).
        QString segment;
        std::vector<int> cuts;
        for (const Block& block : blocksOf(bridge)) {
            segment += block.text;
            if (block.end == LineEnd::join) {
                cuts.push_back(static_cast<int>(segment.size()));
                continue;
            }
            for (int cut : cuts) EXPECT_TRUE(graphemeBoundary(segment, cut)) << cut;
            segment.clear();
            cuts.clear();
        }
        // Positions: the end of a piece is the same place of the script as the next piece's start, and every
        // script offset finds its place again.
        int position = 0;
        const std::vector<Block> blocks = blocksOf(bridge);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const int end = position + static_cast<int>(blocks[b].text.size());
            if (blocks[b].end == LineEnd::join) {
                EXPECT_EQ(bridge.scriptOffset(end), bridge.scriptOffset(end + 1));
                EXPECT_EQ(bridge.documentPosition(bridge.scriptOffset(end)), end + 1);
                EXPECT_TRUE(bridge.endsInJoin(static_cast<int>(b)));
                EXPECT_TRUE(bridge.followsJoin(static_cast<int>(b) + 1));
                EXPECT_EQ(bridge.lineOfBlock(static_cast<int>(b) + 1), -1);
            }
            for (int p = position; p < end; p += 97) EXPECT_EQ(bridge.documentPosition(bridge.scriptOffset(p)), p);
            position = end + 1;
        }
        EXPECT_EQ(bridge.blockOfLine(2), bridge.blockCount() - 2);
        EXPECT_EQ(bridge.lineOfBlock(bridge.blockCount() - 2), 2);
    }
}

TEST(SourceBridge, OnlyLinesLongerThanABlockAreCut) {
    for (const auto& [length, blocks] : std::vector<std::pair<int, int>>{
             {LinePieces{}.longest, 1}, {LinePieces{}.longest + 1, 3}, {3 * LinePieces{}.target, 3}}) {
        SourceBridge bridge;
        bridge.load(QString(length, u'x'));
        EXPECT_EQ(bridge.blockCount(), blocks) << length;
        EXPECT_EQ(bridge.lineCount(), 1) << length;
    }
}

// Edits of a document with pieces: the script loses and gains only real characters; a join taken out or put in
// changes nothing of it; a separator put in stands for what it is told, a line end or a join.
TEST(SourceBridge, EditsAcrossPiecesChangeOnlyRealCharacters) {
    const QString line = "# " + words(10'000);
    const QString script = "app \"Demo\"\r\n" + line + "\r\nshot one\r\n";
    // Where block b starts in the document, and the script's offset of a document position, before any edit.
    SourceBridge loaded;
    loaded.load(script);
    const auto start = [&](int block) { return loaded.endPosition(block - 1) + 1; };
    const auto offset = [&](int position) { return loaded.scriptOffset(position); };
    struct Case {
        const char* name;
        int at;
        int removed;
        QString inserted;
        std::vector<LineEnd> given;
        QString expected;
        bool changes = true;
    };
    const QString s(QChar{ps});
    const std::vector<Case> cases = {
        {"a letter typed at a piece's start", start(2), 0, "Q", {}, QString(script).insert(offset(start(2)), u'Q')},
        {"a selection across two joins deleted", start(2) - 10, start(3) - start(2) + 20, "", {},
         QString(script).remove(offset(start(2) - 10), offset(start(3) + 10) - offset(start(2) - 10))},
        {"a join taken out", start(2) - 1, 1, "", {}, script, false},
        {"a join put in", start(2) + 5, 0, s, {LineEnd::join}, script, false},
        {"a line break typed at a piece's start", start(2), 0, s, {LineEnd::carriageReturnLineFeed},
         QString(script).insert(offset(start(2)), "\r\n")},
        {"a line break typed over a selection that ends at a join", start(2) - 6, 6, s,
         {LineEnd::carriageReturnLineFeed}, QString(script).replace(offset(start(2) - 6), 5, "\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceBridge bridge;
        bridge.load(script);
        EXPECT_EQ(edit(bridge, c.at, c.removed, c.inserted, c.given), c.changes);
        EXPECT_EQ(bridge.scriptText(), c.expected);
        EXPECT_EQ(bridge.blockCount(), bridge.documentText().count(QChar(ps)) + 1);
        const bool newLine =
            std::find(c.given.begin(), c.given.end(), LineEnd::carriageReturnLineFeed) != c.given.end();
        EXPECT_EQ(bridge.lineCount(), 4 + (newLine ? 1 : 0));
    }
}

// A join stands for nothing: the positions on either side of it are one place of the script; a form for the document
// cuts long lines and keeps line ends or makes them the file's.
TEST(SourceBridge, JoinsStandForNothing) {
    SourceBridge bridge;
    bridge.load("abcd\nef");
    EXPECT_FALSE(edit(bridge, 2, 0, QString(QChar(ps)), {LineEnd::join}));
    EXPECT_EQ(bridge.scriptText(), "abcd\nef");
    EXPECT_TRUE(bridge.endsInJoin(0));
    EXPECT_EQ(bridge.lineCount(), 2);
    EXPECT_EQ(bridge.lineOfBlock(1), -1);
    EXPECT_EQ(bridge.scriptOffset(2), 2);
    EXPECT_EQ(bridge.scriptOffset(3), 2);
    EXPECT_EQ(bridge.documentPosition(2), 3);

    bridge.load("a\r\nb\r\n");
    const SourceBridge::Form own = bridge.formOf(QString("x\ny\r\n") + QString(LinePieces{}.longest + 1, u'z'), {});
    ASSERT_EQ(own.ends.size(), 4u);
    EXPECT_EQ(own.ends[0], (SourceBridge::GivenEnd{1, LineEnd::lineFeed}));
    EXPECT_EQ(own.ends[1], (SourceBridge::GivenEnd{3, LineEnd::carriageReturnLineFeed}));
    EXPECT_EQ(own.ends[2].end, LineEnd::join);
    const SourceBridge::Form typed = bridge.formOf(QString("x\ny\r"), {.all = true});
    EXPECT_EQ(typed.text, QString("x") + QChar(ps) + "y" + QChar(ps));
    EXPECT_EQ(typed.ends[0].end, LineEnd::carriageReturnLineFeed);
    EXPECT_EQ(typed.ends[1].end, LineEnd::carriageReturnLineFeed);
}

}  // namespace
}  // namespace fremo::app
