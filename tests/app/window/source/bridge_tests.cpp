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


// --- Long lines in pieces ---------------------------------------------------------------------------------------

using LineEnd = SourceBridge::LineEnd;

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
            EXPECT_LE(block.text.size(), LinePieces::longest);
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
             {LinePieces::longest, 1}, {LinePieces::longest + 1, 3}, {3 * LinePieces::target, 3}}) {
        SourceBridge bridge;
        bridge.load(QString(length, u'x'));
        EXPECT_EQ(bridge.blockCount(), blocks) << length;
        EXPECT_EQ(bridge.lineCount(), 1) << length;
    }
}

// Edits of a document with pieces: the script loses and gains only real characters; a join taken out or put in
// changes nothing of it; a line break typed takes the file's line end.
TEST(SourceBridge, EditsAcrossPiecesChangeOnlyRealCharacters) {
    const QString line = "# " + words(10'000);
    const QString script = "app \"Demo\"\r\n" + line + "\r\nshot one\r\n";
    struct Case {
        const char* name;
        std::function<QString(const SourceBridge&, SourceBridge::Change&)> edit;  // the new raw text
        std::function<QString()> expected;
        bool changes = true;
    };
    // Where block b starts in the document.
    const auto start = [](const SourceBridge& bridge, int block) {
        int position = 0;
        for (int b = 0; b < block; ++b)
            position = static_cast<int>(bridge.documentText().indexOf(QChar(ps), position)) + 1;
        return position;
    };
    const std::vector<Case> cases = {
        {"a letter typed at a piece's start",
         [&](const SourceBridge& b, SourceBridge::Change& change) {
             const int at = start(b, 2);
             change = {at, 0, 1};
             return QString(b.documentText()).insert(at, u'Q');
         },
         [&] {
             SourceBridge b;
             b.load(script);
             return QString(script).insert(b.scriptOffset(start(b, 2)), u'Q');
         }},
        {"a selection across two joins deleted",
         [&](const SourceBridge& b, SourceBridge::Change& change) {
             const int from = start(b, 2) - 10, to = start(b, 3) + 10;
             change = {from, to - from, 0};
             return QString(b.documentText()).remove(from, to - from);
         },
         [&] {
             SourceBridge b;
             b.load(script);
             const int from = b.scriptOffset(start(b, 2) - 10), to = b.scriptOffset(start(b, 3) + 10);
             return QString(script).remove(from, to - from);
         }},
        {"a join taken out",
         [&](const SourceBridge& b, SourceBridge::Change& change) {
             const int at = start(b, 2) - 1;
             change = {at, 1, 0};
             return QString(b.documentText()).remove(at, 1);
         },
         [&] { return script; }, false},
        {"a line break typed at a piece's start",
         [&](const SourceBridge& b, SourceBridge::Change& change) {
             const int at = start(b, 2);
             change = {at, 0, 1};
             return QString(b.documentText()).insert(at, QChar(ps));
         },
         [&] {
             SourceBridge b;
             b.load(script);
             return QString(script).insert(b.scriptOffset(start(b, 2)), "\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceBridge bridge;
        bridge.load(script);
        SourceBridge::Change change;
        const QString raw = c.edit(bridge, change);
        const int blocks = bridge.blockCount();
        EXPECT_EQ(bridge.documentChanged(raw, change), c.changes);
        EXPECT_EQ(bridge.scriptText(), c.expected());
        EXPECT_EQ(bridge.documentText(), raw);
        EXPECT_EQ(bridge.blockCount(), raw.count(QChar(ps)) + 1);
        EXPECT_EQ(bridge.lineCount(), 4 + (bridge.blockCount() > blocks ? 1 : 0));
    }
}

// Joins the editor puts in itself stand for nothing; a separator it puts in with another meaning stands for that.
TEST(SourceBridge, SeparatorsTheEditorPutsInStandForWhatItSays) {
    SourceBridge bridge;
    bridge.load("abcd\nef");
    const QString joined = QString("ab") + QChar(ps) + "cd" + QChar(ps) + "ef";
    EXPECT_FALSE(bridge.documentChanged(joined, SourceBridge::Change{2, 0, 1}, {{2, LineEnd::join}}));
    EXPECT_EQ(bridge.scriptText(), "abcd\nef");
    EXPECT_TRUE(bridge.endsInJoin(0));
    EXPECT_EQ(bridge.lineCount(), 2);
    EXPECT_EQ(bridge.lineOfBlock(1), -1);
    EXPECT_EQ(bridge.scriptOffset(2), 2);
    EXPECT_EQ(bridge.scriptOffset(3), 2);
    EXPECT_EQ(bridge.documentPosition(2), 3);

    // The same raw text, pasted over the join with a line break of the file's own end.
    EXPECT_TRUE(bridge.documentChanged(bridge.documentText(), SourceBridge::Change{0, 5, 5}, {{2, LineEnd::lineFeed}}));
    EXPECT_EQ(bridge.scriptText(), "ab\ncd\nef");
    EXPECT_EQ(bridge.lineCount(), 3);

    // A form for the document: long lines cut, ends kept or made the file's.
    bridge.load("a\r\nb\r\n");
    const SourceBridge::Form own = bridge.formOf(QString("x\ny\r\n") + QString(LinePieces::longest + 1, u'z'), true);
    ASSERT_EQ(own.ends.size(), 4u);
    EXPECT_EQ(own.ends[0], (SourceBridge::GivenEnd{1, LineEnd::lineFeed}));
    EXPECT_EQ(own.ends[1], (SourceBridge::GivenEnd{3, LineEnd::carriageReturnLineFeed}));
    EXPECT_EQ(own.ends[2].end, LineEnd::join);
    const SourceBridge::Form typed = bridge.formOf(QString("x\ny\r"), false);
    EXPECT_EQ(typed.text, QString("x") + QChar(ps) + "y" + QChar(ps));
    EXPECT_EQ(typed.ends[0].end, LineEnd::carriageReturnLineFeed);
    EXPECT_EQ(typed.ends[1].end, LineEnd::carriageReturnLineFeed);
}

// The document's own account of a change places it where the texts alone leave it in doubt: "x" and a line break
// typed at once before "x", a join and "x" are the line break before the join, not after it.
TEST(SourceBridge, TheDocumentsAccountPlacesAChangeTheTextsLeaveInDoubt) {
    const QString raw = QString("x") + QChar(ps) + "x" + QChar(ps) + "x";
    for (const bool told : {true, false}) {
        SourceBridge bridge;
        bridge.load("xx");
        bridge.documentChanged(QString("x") + QChar(ps) + "x", SourceBridge::Change{1, 0, 1}, {{1, LineEnd::join}});
        std::optional<SourceBridge::Change> change;
        if (told) change = SourceBridge::Change{0, 0, 2};
        EXPECT_TRUE(bridge.documentChanged(raw, change));
        EXPECT_EQ(bridge.scriptText(), told ? "x\nxx" : "xx\nx");
    }
}

// A span rewritten whole (a drag that moves text within the document is told of as one change from the first place
// to the last) keeps the ends of the blocks it holds again: joins stay joins, a CRLF stays a CRLF.
TEST(SourceBridge, ASpanRewrittenWholeKeepsTheEndsOfItsBlocks) {
    SourceBridge bridge;
    bridge.load("ABCDEFGHI\r\nkl\r\n");
    bridge.documentChanged(QString("ABC") + QChar(ps) + "DEFGHI" + QChar(ps) + "kl" + QChar(ps),
                           SourceBridge::Change{3, 0, 1}, {{3, LineEnd::join}});
    bridge.documentChanged(QString("ABC") + QChar(ps) + "DEF" + QChar(ps) + "GHI" + QChar(ps) + "kl" + QChar(ps),
                           SourceBridge::Change{7, 0, 1}, {{7, LineEnd::join}});
    ASSERT_EQ(bridge.scriptText(), "ABCDEFGHI\r\nkl\r\n");
    // "A" moved to the start of "kl": one change over everything between.
    const QString moved = QString("BC") + QChar(ps) + "DEF" + QChar(ps) + "GHI" + QChar(ps) + "Akl" + QChar(ps);
    EXPECT_TRUE(bridge.documentChanged(moved, SourceBridge::Change{0, 15, 15}));
    EXPECT_EQ(bridge.scriptText(), "BCDEFGHI\r\nAkl\r\n");
    EXPECT_TRUE(bridge.endsInJoin(0));
    EXPECT_TRUE(bridge.endsInJoin(1));
}

}  // namespace
}  // namespace fremo::app
