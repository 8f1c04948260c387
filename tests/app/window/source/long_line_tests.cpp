// The source editor on a script with a very long line: the line shows and is edited like any other line, the file
// stays byte for byte what the user made it, and neither a key nor the opening lays out more than a few pieces of
// the line, however long it is.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QStyleHints>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "FremoApp/window/source/colouring_layout.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "FremoApp/window/source/line_direction.hpp"
#include "FremoApp/window/source/line_number_ruler.hpp"
#include "tests/app/window/source/cluster_runs.hpp"
#include "tests/app/window/source/editor_fixture.hpp"
#include "tests/app/window/source/words.hpp"

namespace fremo::app {
namespace {

// No block of the document is longer than this, and a key in a long line lays out at most a block or two.
constexpr int longestBlock = 4096;

const QString head = "app \"Demo\"\n";
const QString tail = "\nshot one\n  wait 1\n";

class LongLine : public EditorFixture {
protected:
    const QString line = "# " + words(12'000);
    const QString script = head + line + tail;

    void SetUp() override {
        EditorFixture::SetUp();
        load(script);
    }

    int offset(int position) const { return editor.bridge().scriptOffset(position); }
    int caretOffset() const { return offset(editor.textCursor().position()); }

    // Where the blocks that go on with the line before them start (the pieces after a line's first).
    std::vector<int> pieceStarts() const {
        std::vector<int> starts;
        for (QTextBlock block = editor.document()->begin().next(); block.isValid(); block = block.next())
            if (editor.bridge().lineOfBlock(block.blockNumber()) < 0) starts.push_back(block.position());
        return starts;
    }

    // The end of a block that the next block goes on from: the same place of the script as the next one's start.
    bool atPieceEnd(int position) const {
        const QTextBlock block = editor.document()->findBlock(position);
        return position == block.position() + block.length() - 1 && block.next().isValid() &&
               editor.bridge().lineOfBlock(block.next().blockNumber()) < 0;
    }

    int longestBlockLength() const {
        int longest = 0;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            longest = std::max(longest, block.length() - 1);
        return longest;
    }

    void expectCaretOffJoins(const std::string& when) {
        EXPECT_FALSE(atPieceEnd(editor.textCursor().position())) << when;
        EXPECT_FALSE(atPieceEnd(editor.textCursor().anchor())) << when;
    }
};

TEST_F(LongLine, ShowsInPiecesNumberedOnceAndKeepsTheFile) {
    EXPECT_EQ(editor.scriptText(), script);
    ASSERT_GE(pieceStarts().size(), 2u);
    EXPECT_LE(longestBlockLength(), longestBlock);
    // The line's pieces hold its text, in order, and nothing else.
    QString shown;
    for (QTextBlock block = editor.document()->findBlock(static_cast<int>(head.size())); block.isValid();
         block = block.next()) {
        shown += block.text();
        if (!block.next().isValid() || editor.bridge().lineOfBlock(block.next().blockNumber()) >= 0) break;
    }
    EXPECT_EQ(shown, line);

    // The ruler numbers the long line once, beside its first row, and the lines after it in turn.
    editor.resize(800, 3000);
    editor.viewport()->repaint();
    std::vector<int> numbers;
    for (const auto& label : editor.ruler()->labels()) numbers.push_back(label.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    const auto labels = editor.ruler()->labels();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_GT(labels[2].rect.top() - labels[1].rect.top(), 40 * labels[1].rect.height());

    // Lines are lines of the script: the line after the long one is line 2.
    const std::pair<int, int> third = editor.characters({2, 3});
    EXPECT_EQ(offset(third.first), head.size() + line.size() + 1);
}

// Keys at a join act as they do between any two characters, wherever the caret is around it (at the next piece's
// start, put at the piece's end, before the piece's last characters, or with a selection that ends there): the file
// changes only by what the keys do to the characters around the caret, and the caret never rests at the end of a
// piece.
TEST_F(LongLine, KeysAtAJoinActOnTheCharactersAroundIt) {
    struct Case {
        const char* name;
        std::function<void(FremoTextEditor&)> keys;
        std::function<QString(QString, int)> file;  // the file after the keys, from the script and the caret's offset
        std::function<int(const QString&, int)> caret;  // where the caret is then in the script
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, int times = 1) {
        return [k, m, times](FremoTextEditor& e) {
            for (int i = 0; i < times; ++i) QTest::keyClick(&e, k, m);
        };
    };
    // The start of the last word before a place (after the spaces before the place).
    const auto wordBefore = [](const QString& text, int at) {
        while (at > 0 && text[at - 1] == u' ') --at;
        while (at > 0 && text[at - 1].isLetter()) --at;
        return at;
    };
    const auto wordAfter = [](const QString& text, int at) {
        while (at < text.size() && text[at].isLetter()) ++at;
        while (at < text.size() && text[at] == u' ') ++at;
        return at;
    };
    const std::vector<Case> cases = {
        {"Left", key(Qt::Key_Left), [](QString s, int) { return s; }, [](const QString&, int at) { return at - 1; }},
        {"Right", key(Qt::Key_Right), [](QString s, int) { return s; }, [](const QString&, int at) { return at + 1; }},
        {"Shift+Left, then a letter",
         [](FremoTextEditor& e) {
             QTest::keyClick(&e, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClicks(&e, "Z");
         },
         [](QString s, int at) { return s.replace(at - 1, 1, "Z"); }, [](const QString&, int at) { return at; }},
        {"Backspace", key(Qt::Key_Backspace), [](QString s, int at) { return s.remove(at - 1, 1); },
         [](const QString&, int at) { return at - 1; }},
        {"Backspace twice", key(Qt::Key_Backspace, Qt::NoModifier, 2),
         [](QString s, int at) { return s.remove(at - 2, 2); }, [](const QString&, int at) { return at - 2; }},
        {"Ctrl+Backspace", key(Qt::Key_Backspace, Qt::ControlModifier),
         [&](QString s, int at) { return s.remove(wordBefore(s, at), at - wordBefore(s, at)); }, wordBefore},
        {"Delete", key(Qt::Key_Delete), [](QString s, int at) { return s.remove(at, 1); },
         [](const QString&, int at) { return at; }},
        {"Delete twice", key(Qt::Key_Delete, Qt::NoModifier, 2), [](QString s, int at) { return s.remove(at, 2); },
         [](const QString&, int at) { return at; }},
        {"Ctrl+Delete", key(Qt::Key_Delete, Qt::ControlModifier),
         [&](QString s, int at) { return s.remove(at, wordAfter(s, at) - at); },
         [](const QString&, int at) { return at; }},
        {"a letter", [](FremoTextEditor& e) { QTest::keyClicks(&e, "Q"); },
         [](QString s, int at) { return s.insert(at, "Q"); }, [](const QString&, int at) { return at + 1; }},
        {"Return", key(Qt::Key_Return), [](QString s, int at) { return s.insert(at, "\n"); },
         [](const QString&, int at) { return at + 1; }},
        {"Shift+Return", key(Qt::Key_Return, Qt::ShiftModifier), [](QString s, int at) { return s.insert(at, "\n"); },
         [](const QString&, int at) { return at + 1; }},
        {"Shift+Left five times, then Return",
         [](FremoTextEditor& e) {
             for (int i = 0; i < 5; ++i) QTest::keyClick(&e, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(&e, Qt::Key_Return);
         },
         [](QString s, int at) { return s.replace(at - 5, 5, "\n"); }, [](const QString&, int at) { return at - 4; }},
    };
    // Where the caret goes, from the join's place: the next piece's start, the end of the piece before (the same
    // place), one and two characters before it.
    const std::vector<std::pair<const char*, int>> places = {
        {"at the next piece's start", 0}, {"at the piece's end", -1}, {"before the piece's last character", -2},
        {"before the piece's last two characters", -3}};
    for (const auto& [where, back] : places) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + where);
            load(script);
            const int join = pieceStarts().at(1);
            caretAt(join + back);
            const int at = caretOffset();
            ASSERT_EQ(at, offset(join) + std::min(0, back + 1));
            c.keys(editor);
            const QString expected = c.file(script, at);
            if (expected != script) {
                EXPECT_TRUE(fileIs(expected));
            }
            EXPECT_TRUE(sameText(editor.scriptText(), expected));
            EXPECT_EQ(caretOffset(), c.caret(script, at));
            expectCaretOffJoins(c.name);
            EXPECT_LE(longestBlockLength(), longestBlock);
        }
    }

    // Right from the last character of a piece steps over it onto the next piece's start.
    load(script);
    const int join = pieceStarts().at(1);
    caretAt(join - 2);
    QTest::keyClick(&editor, Qt::Key_Right);
    EXPECT_EQ(editor.textCursor().position(), join);
    QTest::keyClick(&editor, Qt::Key_Right);
    EXPECT_EQ(editor.textCursor().position(), join + 1);
    // Shift+Left twice from there, over the join, then Delete: the two characters selected go, and nothing else.
    caretAt(join + 1);
    const int at = offset(join);
    QTest::keyClick(&editor, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_Delete);
    EXPECT_TRUE(fileIs(QString(script).remove(at - 1, 2)));
    expectCaretOffJoins("a selection over a join deleted");

    // Deleting to the end of the line (where the platform's scheme has a key for it) deletes to the end of the line's
    // last piece, from the caret or from a selection's anchor, whichever end of the selection that is.
    const QList<QKeySequence> toLineEnd = QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine);
    if (!toLineEnd.isEmpty()) {
        const int start = static_cast<int>(head.size());
        for (const auto& [anchor, position] : std::vector<std::pair<int, int>>{{10, 10}, {100, 3000}, {3000, 100}}) {
            SCOPED_TRACE("from " + std::to_string(anchor) + " to " + std::to_string(position));
            load(script);
            QTextCursor selection(editor.document());
            selection.setPosition(editor.bridge().documentPosition(start + anchor));
            selection.setPosition(editor.bridge().documentPosition(start + position), QTextCursor::KeepAnchor);
            editor.setTextCursor(selection);
            QTest::keySequence(&editor, toLineEnd.first());
            EXPECT_TRUE(fileIs((head + line.left(anchor) + tail)));
            EXPECT_EQ(caretOffset(), start + anchor);
        }
    }
}

// Return over a selection that ends at a join, whichever joins it spans, writes a line break in place of the
// selection: a new line of the script, numbered, and what is typed after it goes on the new line.
TEST_F(LongLine, ReturnOverASelectionToAJoinWritesALineBreak) {
    const QString run = "# " + QString(20'000, u'x');
    const QString text = head + run + tail;
    load(text);
    const std::vector<int> starts = pieceStarts();
    ASSERT_GE(starts.size(), 3u);
    const int first = offset(starts[0]), second = offset(starts[1]);
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{
             {first - 5, first}, {first - 5, second}, {first + 999, second}, {first, second + 7}}) {
        SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
        load(text);
        QTextCursor selection(editor.document());
        selection.setPosition(editor.bridge().documentPosition(from));
        selection.setPosition(editor.bridge().documentPosition(to), QTextCursor::KeepAnchor);
        editor.setTextCursor(selection);
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, "wait 1");
        const QString expected = QString(text).replace(from, to - from, "\nwait 1");
        EXPECT_TRUE(fileIs(expected));
        EXPECT_EQ(editor.bridge().lineCount(), text.count(u'\n') + 2);
    }
}

// A selection dragged a few characters on, as a drop moves it (one change that takes it out and puts it in, over
// the join between), moves those characters and nothing else: the join stays a join.
TEST_F(LongLine, TextDraggedOverAJoinMovesAndNothingElse) {
    const int join = pieceStarts().at(1);
    const int from = offset(join - 6), to = offset(join - 2), drop = offset(join + 9);
    QTextCursor dragged(editor.document());
    dragged.setPosition(join - 6);
    dragged.setPosition(join - 2, QTextCursor::KeepAnchor);
    editor.setTextCursor(dragged);
    dropSelection(editor, join + 9);
    const QString moved = script.mid(from, to - from);
    const QString expected = QString(script).insert(drop, moved).remove(from, to - from);
    EXPECT_TRUE(fileIs(expected));
    EXPECT_EQ(editor.bridge().lineCount(), script.count(u'\n') + 1);
}

// A cluster put back by an undo where a join was stays whole: the join goes after it, and the caret counts the
// cluster once, as in a line without pieces.
TEST_F(LongLine, AClusterPutBackAtAJoinStaysWhole) {
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // a thumb and its skin tone
    const int join = offset(pieceStarts().at(1));
    const QString text = QString(script).replace(join - 4, 4, thumb);
    load(text);
    ASSERT_EQ(offset(pieceStarts().at(1)), join);  // the thumb ends a piece
    caretAt(pieceStarts().at(1));
    QTest::keyClick(&editor, Qt::Key_Backspace);  // takes the tone out, as in any line
    EXPECT_TRUE(fileIs(QString(text).remove(join - 2, 2)));
    load(text);  // the undo: the model's text comes back
    // Right from ten characters before the thumb, eleven times, reaches the place after it.
    caretAt(editor.bridge().documentPosition(join - 14));
    for (int i = 0; i < 11; ++i) QTest::keyClick(&editor, Qt::Key_Right);
    EXPECT_EQ(caretOffset(), join);
    QTest::keyClicks(&editor, "Q");
    EXPECT_TRUE(fileIs(QString(text).insert(join, "Q")));
}

// What Fremo cuts, copies or drags comes back as it was, whatever its characters and line ends; text from another
// program goes in with the file's own line end.
TEST_F(LongLine, CutAndPasteGiveBackWhatWasCut) {
    const QString nbsp(QChar(0xA0)), ls(QChar(0x2028)), ps(QChar(0x2029)), frame(QChar(0xFDD0));
    for (const QString& text : {"# short" + nbsp + "A" + ls + "B note\nshot one\n",
                                "app \"Demo\"\na\rb\r\nc" + ps + "d" + frame + "e\n" + line + "\n",
                                head + line + nbsp + ls + "x" + tail}) {
        load(text);
        QTextCursor selection(editor.document());
        selection.setPosition(editor.bridge().documentPosition(5));
        selection.setPosition(editor.bridge().documentPosition(text.size() - 3), QTextCursor::KeepAnchor);
        editor.setTextCursor(selection);
        editor.cut();
        EXPECT_TRUE(fileIs(QString(text).remove(5, text.size() - 8)));
        editor.paste();
        EXPECT_TRUE(fileIs(text));
    }
    // Another program's text: its characters kept, its line ends the file's.
    load("a\r\nb\r\n");
    caretAt(1);
    QApplication::clipboard()->setText("x" + nbsp + "\ny\rz" + ls);
    editor.paste();
    EXPECT_TRUE(fileIs(("ax" + nbsp + "\r\ny\r\nz" + ls + "\r\nb\r\n")));
}

// Moving up into the piece above, or clicking after the end of a piece's last row, leaves the caret on that row;
// a caret put at the end of a piece goes to the next piece's start, the same place of the script.
TEST_F(LongLine, TheCaretStaysOnTheRowItIsMovedTo) {
    const int join = pieceStarts().at(0);
    caretAt(join + 3);
    QTest::keyClick(&editor, Qt::Key_Up);
    const int up = editor.textCursor().position();
    EXPECT_LT(up, join - 1);
    expectCaretOffJoins("up");
    QTest::keyClick(&editor, Qt::Key_Up);
    EXPECT_LT(editor.textCursor().position(), up);  // not held at the join

    caretAt(join - 1);
    EXPECT_EQ(editor.textCursor().position(), join);

    // A click to the right of the last row of the piece before.
    QTextCursor last(editor.document());
    last.setPosition(join - 2);
    editor.setTextCursor(last);
    editor.ensureCursorVisible();
    const QRect row = editor.cursorRect();
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(editor.viewport()->width() - 4, row.center().y()));
    EXPECT_LT(editor.textCursor().position(), join);
    EXPECT_GT(editor.textCursor().position(), join - 80);
    expectCaretOffJoins("a click after a piece's last row");
}

// An editor on its own script, edits going back into it as the model's text, for keys pressed on two editors at once.
struct KeyedEditor {
    FremoTextEditor editor;
    EditorInputs inputs;

    explicit KeyedEditor(LinePieces pieces) : editor(nullptr, pieces) {
        editor.resize(600, 400);
        editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the same width, whatever the text's height
        editor.show();
        QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [this](const QString& text) {
            inputs.text = text;
            editor.apply(inputs);
        });
    }
    // The script afresh: its long line cut into pieces as a script opened is.
    void load(const QString& text) {
        for (const QString& each : {QString(), text}) {
            inputs.text = each;
            editor.apply(inputs);
        }
    }
    int offset(int position) const { return editor.bridge().scriptOffset(position); }
    std::pair<int, int> selection() const {
        return {offset(editor.textCursor().anchor()), offset(editor.textCursor().position())};
    }
    void select(int anchor, int position) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(editor.bridge().documentPosition(anchor));
        cursor.setPosition(editor.bridge().documentPosition(position), QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }
    // How many characters a row of the block holds, laid out in the editor's width.
    int rowLength(int block) const {
        const QTextBlock shown = editor.document()->findBlockByNumber(block);
        editor.document()->documentLayout()->blockBoundingRect(shown);
        return shown.layout()->lineAt(0).textLength();
    }
};

// Each binding of each key in the platform's scheme.
std::vector<QKeySequence> bindingsOf(std::initializer_list<QKeySequence::StandardKey> keys) {
    std::vector<QKeySequence> bindings;
    for (const auto key : keys)
        for (const QKeySequence& binding : QKeySequence::keyBindings(key)) bindings.push_back(binding);
    return bindings;
}

// A line shown in pieces against the same line shown whole, in editors of one width whose rows end at the same places
// (the pieces are whole rows): every key of the platform's key scheme that moves the caret or acts on a line, pressed
// once and again from places around a join, with and without a selection, leaves the caret and the selection at the
// same places of the script, and the script the same. A piece's last row is a wrapped row: End goes after its last
// character (the next piece's start) or before it when it is white space, Up and Down keep their column past it, and
// deleting to the end of the line deletes from a selection's anchor to the line's end.
TEST(RowKeys, KeysGoWhereTheyGoInTheLineWholeWithTheSameRows) {
    constexpr LinePieces never{.longest = 1 << 30, .target = 1 << 29, .shortest = 0, .reach = 0};
    KeyedEditor whole(never);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole.editor));
    whole.load(head + QString(4000, u'x') + tail);
    const int row = whole.rowLength(1);
    ASSERT_GT(row, 8);
    // Pieces of three rows each, cut only where a row ends.
    KeyedEditor pieced(LinePieces{.longest = 6 * row, .target = 3 * row, .shortest = row, .reach = 2 * row});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pieced.editor));

    // Rows without white space, and rows of one long word and of one letter in turn, each ending with its space.
    const auto unbroken = [](int i, int) { return QString(QChar(u'a' + i % 26)); };
    const auto ragged = [](int i, int length) {
        return (i % 2 ? QString("x") : QString(length - 1, QChar(u'a' + i % 26))) + u' ';
    };
    const std::vector<std::pair<const char*, std::function<QString(int, int)>>> kinds = {
        {"unbroken rows", unbroken}, {"rows ending in a space", ragged}};
    // Every key that moves the caret or acts on a line, by each of its bindings in the platform's scheme.
    const std::vector<QKeySequence> presses = bindingsOf({
        QKeySequence::MoveToNextChar,        QKeySequence::MoveToPreviousChar,   QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,    QKeySequence::MoveToNextWord,       QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord,        QKeySequence::SelectPreviousWord,   QKeySequence::MoveToNextLine,
        QKeySequence::MoveToPreviousLine,    QKeySequence::SelectNextLine,       QKeySequence::SelectPreviousLine,
        QKeySequence::MoveToNextPage,        QKeySequence::MoveToPreviousPage,   QKeySequence::SelectNextPage,
        QKeySequence::SelectPreviousPage,    QKeySequence::MoveToStartOfLine,    QKeySequence::MoveToEndOfLine,
        QKeySequence::SelectStartOfLine,     QKeySequence::SelectEndOfLine,      QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,      QKeySequence::SelectStartOfBlock,   QKeySequence::SelectEndOfBlock,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,  QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,   QKeySequence::DeleteEndOfLine,      QKeySequence::DeleteCompleteLine});

    for (const auto& [kind, rowOf] : kinds) {
        QString line;
        for (int i = 0; line.size() < 36 * row; ++i) line += rowOf(i, row);
        const QString script = head + line.left(36 * row) + tail;
        for (KeyedEditor* side : {&pieced, &whole}) side->load(script);
        const QTextBlock firstPiece = pieced.editor.document()->findBlockByNumber(1);
        ASSERT_TRUE(pieced.editor.bridge().endsInJoin(1)) << kind;
        const int join = pieced.offset(firstPiece.position() + firstPiece.length() - 1);
        for (const int from : {-row - 1, -row, -2, -1, 0, 1, row - 1, row}) {
            for (const int selected : {0, -2 * row, 2 * row}) {
                for (const QKeySequence& press : presses) {
                    SCOPED_TRACE(std::string(kind) + ": " + press.toString().toStdString() + " from the join's " +
                                 std::to_string(from) + ", the anchor " + std::to_string(selected) + " from there");
                    for (KeyedEditor* side : {&pieced, &whole}) {
                        if (side->editor.scriptText() != script) side->load(script);
                        side->select(join + from + selected, join + from);
                    }
                    for (const int times : {1, 2}) {
                        for (KeyedEditor* side : {&pieced, &whole}) QTest::keySequence(&side->editor, press);
                        EXPECT_EQ(pieced.selection(), whole.selection()) << "after " << times;
                        EXPECT_TRUE(sameText(pieced.editor.scriptText(), whole.editor.scriptText()));
                    }
                }
            }
        }
    }
}

// A selection across a join gives out the script's own text: nothing for the join, a line break for a real line
// end (as the editor gives it out for any line end).
TEST_F(LongLine, CopyAndCutAcrossAJoinGiveTheScriptsText) {
    const int join = pieceStarts().at(0);
    QTextCursor selection(editor.document());
    selection.setPosition(join - 20);
    selection.setPosition(join + 20, QTextCursor::KeepAnchor);
    editor.setTextCursor(selection);
    editor.copy();
    const int from = offset(join - 20), to = offset(join + 20);
    EXPECT_EQ(QApplication::clipboard()->text(), script.mid(from, to - from));

    const QString crlf = QString(script).replace("\n", "\r\n");
    load(crlf);
    selection = QTextCursor(editor.document());
    selection.setPosition(3);
    selection.setPosition(pieceStarts().at(0) + 5, QTextCursor::KeepAnchor);
    editor.setTextCursor(selection);
    editor.copy();
    const int end = offset(pieceStarts().at(0) + 5);
    EXPECT_EQ(QApplication::clipboard()->text(), crlf.mid(3, end - 3).replace("\r\n", "\n"));
    editor.cut();
    EXPECT_TRUE(fileIs(QString(crlf).remove(3, end - 3)));
}

// A long line pasted or inserted goes in in pieces: the file is exactly the text with the paste, and the paste lays
// out no more than what shows of it.
TEST_F(LongLine, APastedLongLineGoesInInPieces) {
    load(head + "shot one\n");
    caretAt(static_cast<int>(head.size()) + 4);
    const QString pasted = "# " + words(200'000) + "\n" + words(9'000);
    QApplication::clipboard()->setText(pasted);
    const long long before = editor.laidOutCharacters();
    editor.paste();
    editor.viewport()->repaint();
    EXPECT_TRUE(fileIs((head + "shot" + pasted + " one\n")));
    EXPECT_LE(longestBlockLength(), longestBlock);
    EXPECT_LE(editor.laidOutCharacters() - before, 8 * longestBlock);
    EXPECT_EQ(caretOffset(), head.size() + 4 + pasted.size());

    // An insertion (from the grammar reference) goes in the same way.
    const QString note = "# " + words(100'000);
    const long long beforeInsertion = editor.laidOutCharacters();
    inputs.insertion = SourceInsertion{QUuid::createUuid(), note};
    editor.apply(inputs);
    editor.viewport()->repaint();
    EXPECT_TRUE(QString::fromUtf8(onDisk()).contains(note));
    EXPECT_LE(longestBlockLength(), longestBlock);
    EXPECT_LE(editor.laidOutCharacters() - beforeInsertion, 8 * longestBlock);
}

// A piece that an edit makes longer than a block may be is cut again at once: the cut is no edit of the script, and
// the caret stays after what was typed.
TEST_F(LongLine, APieceGrownTooLongIsCutAgain) {
    const int join = pieceStarts().at(0);
    caretAt(join + 10);
    const int at = caretOffset();
    const QString added = words(3'000);  // short enough to go in as it is, too long for the piece with it
    QApplication::clipboard()->setText(added);
    QSignalSpy edits(&editor, &FremoTextEditor::textEdited);
    editor.paste();
    EXPECT_EQ(edits.count(), 1);
    EXPECT_TRUE(fileIs(QString(script).insert(at, added)));
    EXPECT_LE(longestBlockLength(), longestBlock);
    EXPECT_EQ(caretOffset(), at + added.size());
    expectCaretOffJoins("after the cut");
}

// The model's text changed under the editor (an undo, a reload) keeps the pieces the change left alone and the
// caret on its characters.
TEST_F(LongLine, AChangeFromTheModelKeepsThePiecesItLeavesAlone) {
    const int join = pieceStarts().at(2);
    caretAt(join + 5);
    const QString fourth = editor.document()->findBlock(join).text();
    const int caret = caretOffset();
    editor.viewport()->repaint();
    const long long before = editor.laidOutCharacters();
    const QString undone = "an undone word ";
    load(QString(script).insert(static_cast<int>(head.size()) + 2, undone));
    EXPECT_EQ(editor.document()->findBlock(editor.textCursor().position()).text(), fourth);
    EXPECT_EQ(caretOffset(), caret + undone.size());
    editor.viewport()->repaint();
    EXPECT_LE(editor.laidOutCharacters() - before, 4 * longestBlock);
}

// The model's text changed in two places, in the long line before the caret and after the line (another program's
// version): the caret and a selection over a join, changed inside too, stay on their characters, and the next key
// lands where the caret was.
TEST_F(LongLine, AChangeInTwoPlacesKeepsTheCaretAndTheSelectionOnTheirCharacters) {
    const int join = pieceStarts().at(1);
    const int before = static_cast<int>(head.size()) + 200;
    const auto changed = [&](const QString& text) {
        return QString(text).append("  capture window\n").insert(before, "QQQ");
    };

    caretAt(join + 10);
    const int caret = caretOffset();
    const QString moved = changed(script);
    load(moved);
    EXPECT_EQ(caretOffset(), caret + 3);
    expectCaretOffJoins("after the change");
    QTest::keyClicks(&editor, "@");
    EXPECT_TRUE(fileIs(QString(moved).insert(caret + 3, "@")));

    load(script);
    QTextCursor selection(editor.document());
    selection.setPosition(join - 20);
    selection.setPosition(join + 20, QTextCursor::KeepAnchor);
    editor.setTextCursor(selection);
    const int anchor = offset(join - 20), position = offset(join + 20);
    load(changed(QString(script).replace(anchor + 5, 1, "ZZ")));
    EXPECT_EQ(offset(editor.textCursor().anchor()), anchor + 3);
    EXPECT_EQ(offset(editor.textCursor().position()), position + 4);
}

// What a key costs in a line of 200,000 characters of one unbreakable run: the piece it is typed in, laid out once,
// at the line's start and in its middle; the key reaches the file.
TEST_F(LongLine, AKeyLaysOutOnlyThePieceItIsTypedIn) {
    const QString run = "# " + QString(200'000, u'x');
    const QString text = head + run + tail;
    load(text);
    editor.viewport()->repaint();
    for (const int at : {static_cast<int>(head.size()), static_cast<int>(head.size() + run.size() / 2)}) {
        caretAt(editor.bridge().documentPosition(at));
        editor.viewport()->repaint();
        const long long before = editor.laidOutCharacters();
        QTest::keyClicks(&editor, "a");
        editor.viewport()->repaint();
        EXPECT_LE(editor.laidOutCharacters() - before, 2 * longestBlock) << "at " << at;
        EXPECT_TRUE(fileIs(QString(inputs.text)));
        EXPECT_EQ(editor.scriptText().mid(at, 1), "a");
    }
}

// Finding where a long line's pieces may begin reads a few units around each place, whatever the line's writing: Thai
// (whose clusters and words the text layout reads by rules of its own and a dictionary), accented Latin, box drawing
// (of no script of its own), emoji. Opening a script under the line reads a hundredth of it at most, a key near the
// line's end no more than a piece's length.
TEST_F(LongLine, FindingClustersReadsAFewUnitsOfALineInAnyWriting) {
    const std::vector<std::pair<const char*, QString>> writings = {
        {"Thai", "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},
        {"accented Latin", "\u00E9"},
        {"letters and accents", "e\u0301"},
        {"box drawing", "\u2500\u2502\u253C"},
        {"emoji", "\U0001F600\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\U0001F1E9\U0001F1EA\u2764\uFE0F"},
    };
    for (const auto& [name, run] : writings) {
        SCOPED_TRACE(name);
        const QString line = "# " + run.repeated(200'000 / run.size());
        const QString text = head + line + tail;
        const long long beforeOpening = LinePieces::unitsRead();
        load(text);
        EXPECT_LE(LinePieces::unitsRead() - beforeOpening, line.size() / 100);
        caretAt(editor.bridge().documentPosition(static_cast<int>(head.size() + line.size() - 10 * run.size())));
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_Backspace}) {
            const long long before = LinePieces::unitsRead();
            QTest::keyClick(&editor, key);
            EXPECT_LE(LinePieces::unitsRead() - before, longestBlock);
        }
        EXPECT_TRUE(fileIs(text));
    }
}

// Opening a script with a line of 200,000 characters (made aside, as a long script is) or of 90,000 (put in at
// once) lays out what shows of it and no more before its first frame.
TEST(LongLineOpening, LaysOutWhatShowsAndNoMore) {
    for (const int length : {90'000, 200'000}) {
        FremoTextEditor editor;
        editor.resize(600, 400);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        EditorInputs inputs;
        inputs.text = head + "# " + QString(length, u'x') + tail;
        editor.apply(inputs);
        editor.finishTakingText();
        editor.viewport()->repaint();
        EXPECT_EQ(editor.scriptText(), inputs.text);
        EXPECT_LE(editor.laidOutCharacters(), 8 * longestBlock) << length;
    }
}

// Opens a script of the line between `head` and `tail` in an editor on screen (made aside, as a long script is), and
// puts the caret at a script offset, in the middle of the view.
void openWithCaretAt(FremoTextEditor& editor, EditorInputs& inputs, const QString& line, int at) {
    editor.resize(600, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    inputs.text = head + line + tail;
    editor.apply(inputs);
    editor.finishTakingText();
    editor.viewport()->repaint();
    QTextCursor caret(editor.document());
    caret.setPosition(editor.bridge().documentPosition(at));
    editor.setTextCursor(caret);
    editor.centerCursor();
    editor.viewport()->repaint();
}

// The first key after opening a script with a line of 300,000 Thai characters, typed near the line's end once the view
// shows it there: like the next key, it lays out the piece it is typed in and no other, not even when the view goes
// back to the line's start, and reads a few units of the line. Nothing opening did to the line (its pieces laid out
// and coloured at its start, then at its end) waits for the first edit.
TEST(LongLineOpening, TheFirstKeyLaysOutOnlyThePieceItIsTypedIn) {
    FremoTextEditor editor;
    EditorInputs inputs;
    const QString thai = "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22";
    const QString line = "# " + thai.repeated(300'000 / thai.size());
    const int at = static_cast<int>(head.size() + line.size()) - 100;
    openWithCaretAt(editor, inputs, line, at);
    for (const char* key : {"the first key", "the next key"}) {
        SCOPED_TRACE(key);
        const long long laidOut = editor.laidOutCharacters();
        const long long read = LinePieces::unitsRead();
        QTest::keyClick(&editor, Qt::Key_Q);
        editor.viewport()->repaint();
        // A few units beside the joins of the piece typed in.
        EXPECT_LE(LinePieces::unitsRead() - read, 64);
        // The line's start shows again, then the key's place.
        const int scrolled = editor.verticalScrollBar()->value();
        editor.verticalScrollBar()->setValue(0);
        editor.viewport()->repaint();
        editor.verticalScrollBar()->setValue(scrolled);
        editor.viewport()->repaint();
        EXPECT_LE(editor.laidOutCharacters() - laidOut, longestBlock);
    }
    EXPECT_EQ(editor.scriptText(), QString(inputs.text).insert(at, "qq"));
}

// A line of 100,000 Hangul leading jamo, a cluster cut into hundreds of short pieces, whose characters the editor's
// font does not have (each is looked for in every fallback font when it is shaped), open with the caret near its end.
class JamoLine : public ::testing::Test {
protected:
    FremoTextEditor editor;
    EditorInputs inputs;
    const QString line = noteOf(clusterRuns[4], 100'000);
    const int at = static_cast<int>(head.size() + line.size()) - 100;

    void SetUp() override { openWithCaretAt(editor, inputs, line, at); }
    const ColouringLayout& layout() const {
        return dynamic_cast<const ColouringLayout&>(*editor.document()->documentLayout());
    }
};

// The pieces on screen keep their glyphs from one drawing to the next, so that a key shapes again only the piece it
// changed; and however far the view goes along the line, no more than a bound of its pieces keep theirs.
TEST_F(JamoLine, ThePiecesOnScreenKeepTheirGlyphsAndNoMoreThanABoundOfThem) {
    const auto onScreenKeepTheirGlyphs = [&] {
        const QTextBlock last = editor.cursorForPosition(QPoint(0, editor.viewport()->height() - 1)).block();
        int pieces = 0;
        for (QTextBlock block = editor.cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
            const int number = block.blockNumber();
            if (editor.bridge().followsJoin(number) || editor.bridge().endsInJoin(number)) {
                EXPECT_TRUE(block.layout()->cacheEnabled()) << "block " << number;
                ++pieces;
            }
            if (block == last) break;
        }
        return pieces;
    };
    EXPECT_GE(onScreenKeepTheirGlyphs(), 2);
    QTest::keyClick(&editor, Qt::Key_Q);
    editor.viewport()->repaint();
    onScreenKeepTheirGlyphs();
    QScrollBar* bar = editor.verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        editor.viewport()->repaint();
    }
    onScreenKeepTheirGlyphs();
    EXPECT_LE(layout().shapedPieces().keeping(), ShapedPieces::kept);
    EXPECT_EQ(editor.scriptText(), QString(inputs.text).insert(at, "q"));
}

// A key has the line coloured again, read whole from the script's text, not piece by piece.
TEST_F(JamoLine, AKeyReadsTheTextOfAFewPiecesToColourTheLine) {
    ASSERT_GT(editor.document()->blockCount(), 300);
    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_Backspace, Qt::Key_Q}) {
        const long long read = layout().piecesRead();
        const long long coloured = layout().unitsColoured();
        QTest::keyClick(&editor, key);
        editor.viewport()->repaint();
        EXPECT_GT(layout().unitsColoured() - coloured, line.size() - 10);
        EXPECT_LE(layout().piecesRead() - read, 4);
    }
    EXPECT_EQ(editor.scriptText(), QString(inputs.text).insert(at, "q"));
}

// Another program's version of a script with a line of 300,000 characters, changed in 10,000 places, taken in while
// the view shows the middle of the line with the caret there: what taking it in lays out, up to its first frame, is the
// view at the caret, its neighbour pieces and the end of the text (whose rows the scroll bar counts), and the line is
// scanned once for the colours of all its pieces laid out. The caret stays on its characters.
TEST(LongLineOutsideChange, LaysOutWhatShowsAndReadsTheLineOnce) {
    FremoTextEditor editor;
    EditorInputs inputs;
    const QString line = "# " + words(300'000);
    const int middle = static_cast<int>(head.size() + line.size() / 2);
    openWithCaretAt(editor, inputs, line, middle);

    QString changed = inputs.text;
    for (int at = static_cast<int>(head.size()) + 7; at < head.size() + line.size(); at += 30)
        changed[at] = changed[at] == u' ' ? u'_' : changed[at].toUpper();
    inputs.text = changed;
    editor.apply(inputs);
    editor.finishTakingText();
    editor.viewport()->repaint();
    const auto& layout = dynamic_cast<const ColouringLayout&>(*editor.document()->documentLayout());
    EXPECT_LE(layout.laidOutCharacters(), 8 * longestBlock);
    EXPECT_LE(layout.unitsColoured(), changed.size());
    EXPECT_EQ(editor.bridge().scriptOffset(editor.textCursor().position()), middle);
}

// Rows of a line that each hold `length` characters, a word and the space after it: the words of the first writing
// and of the second in turn, so that a piece of three rows begins with a word of either.
QString rowsOf(int rows, int length, QChar first, QChar second) {
    QString line;
    for (int i = 0; i < rows; ++i) line += QString(length - 1, i % 2 ? second : first) + u' ';
    return line;
}

// The script offsets of an editor's joins.
std::vector<int> joinsOf(const FremoTextEditor& editor) {
    std::vector<int> at;
    const SourceBridge& bridge = editor.bridge();
    for (int block = 0; block < bridge.blockCount(); ++block)
        if (bridge.endsInJoin(block)) at.push_back(bridge.scriptOffset(bridge.endPosition(block)));
    return at;
}

// The direction of a line of 200,000 characters of no direction of their own (box drawing), read again for each key
// that moves, types or deletes in it and for each piece laid out: only the piece the key changed is read again.
TEST_F(LongLine, ALinesDirectionIsReadAgainOnlyWhereAKeyChangedIt) {
    const QString line = "# " + QString(200'000, QChar(0x2500));
    load(head + line + tail);
    caretAt(editor.bridge().documentPosition(static_cast<int>(head.size() + line.size() / 2)));
    editor.viewport()->repaint();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_A, Qt::Key_Backspace, Qt::Key_Right}) {
        const long long before = LineDirection::unitsRead();
        QTest::keyClick(&editor, key);
        editor.viewport()->repaint();
        EXPECT_LE(LineDirection::unitsRead() - before, 2 * longestBlock) << QKeySequence(key).toString().toStdString();
    }
    EXPECT_TRUE(fileIs(head + line + tail));
}

// Arrows and Delete among 200,000 characters of no script of their own after a Thai letter, which decides how they
// are read: each piece's letters are read once, and after that only the piece a key changed is read again.
TEST_F(LongLine, TheLetterThatDecidesARunsScriptIsLookedForOnce) {
    const QString line = QString(QChar(u'\u0E01')) + QString(200'000, QChar(0x2500));
    load(head + line + tail);
    caretAt(editor.bridge().documentPosition(static_cast<int>(head.size() + line.size() / 2)));
    editor.viewport()->repaint();
    long long before = LineDirection::unitsRead();
    QTest::keyClick(&editor, Qt::Key_Right);
    EXPECT_LE(LineDirection::unitsRead() - before, line.size() + 2 * longestBlock);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right}) {
        before = LineDirection::unitsRead();
        QTest::keyClick(&editor, key);
        editor.viewport()->repaint();
        EXPECT_LE(LineDirection::unitsRead() - before, 2 * longestBlock) << QKeySequence(key).toString().toStdString();
    }
}

// Two editors side by side on one script, one that cuts its long lines into pieces of three rows and one that never
// cuts, in one width whose rows end at the same places.
struct PiecedAndWhole {
    KeyedEditor whole{LinePieces{.longest = 1 << 30, .target = 1 << 29, .shortest = 0, .reach = 0}};
    std::unique_ptr<KeyedEditor> pieced;
    int row = 0;  // the characters of a row

    PiecedAndWhole() {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&whole.editor));
        whole.load(head + QString(4000, u'x') + tail);
        row = whole.rowLength(1);
        pieced = std::make_unique<KeyedEditor>(
            LinePieces{.longest = 6 * row, .target = 3 * row, .shortest = row, .reach = 2 * row});
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pieced->editor));
    }
    std::array<KeyedEditor*, 2> sides() { return {pieced.get(), &whole}; }
    void load(const QString& script) {
        for (KeyedEditor* side : sides()) side->load(script);
    }
    std::vector<int> joins() const { return joinsOf(pieced->editor); }
};

// A line in pieces against the same line whole, in left-to-right, right-to-left and mixed lines, in lines whose first
// letter an edit turned to the other direction, and in a line that begins with an emoji: each piece is drawn in its
// line's direction (the caret at a piece's start shows where it shows in the whole line), and the keys that move by
// characters and by words, Home and End, pressed again and again from places around the line's start and around a
// join, with and without a selection, leave the caret and the selection at the same places of the script, across
// joins and line ends both ways.
TEST(DirectionKeys, GoWhereTheyGoInTheLineWholeInEitherDirection) {
    PiecedAndWhole editors;
    const int row = editors.row;
    ASSERT_GT(row, 8);
    const QChar latin(u'l'), hebrew(u'\u05D0');
    const QString hebrewLetter(QChar(u'\u05E9'));
    struct Kind {
        const char* name;
        QString line;
        QString firstLetter;  // put in place of the line's first letter, when not empty
    };
    const std::vector<Kind> kinds = {
        {"left to right", rowsOf(36, row, latin, QChar(u'm')), {}},
        {"right to left", rowsOf(36, row, hebrew, QChar(u'\u05D1')), {}},
        {"mixed, Latin first", rowsOf(36, row, latin, hebrew), {}},
        {"mixed, Hebrew first", rowsOf(36, row, hebrew, latin), {}},
        {"mixed, its first letter made Hebrew", rowsOf(36, row, latin, hebrew), hebrewLetter},
        {"right to left, its first letter made Latin", rowsOf(36, row, hebrew, QChar(u'\u05D1')), "a"},
        // A character of no direction of its own, outside the first plane, before the first letter.
        {"mixed, an emoji before its first Hebrew letter", rowsOf(36, row, hebrew, latin),
         QString::fromUcs4(U"\U0001F44D")},
    };
    const std::vector<QKeySequence> presses = bindingsOf({
        QKeySequence::MoveToNextChar,     QKeySequence::MoveToPreviousChar, QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar, QKeySequence::MoveToNextWord,     QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord,     QKeySequence::SelectPreviousWord, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,    QKeySequence::SelectStartOfLine,  QKeySequence::SelectEndOfLine});

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int start = static_cast<int>(head.size());
        const auto prepare = [&](KeyedEditor& side) {
            side.load(head + kind.line + tail);
            if (kind.firstLetter.isEmpty()) return;
            side.select(start, start + 1);
            side.editor.textCursor().insertText(kind.firstLetter);
        };
        for (KeyedEditor* side : editors.sides()) prepare(*side);
        const QString script = editors.whole.editor.scriptText();
        ASSERT_TRUE(sameText(editors.pieced->editor.scriptText(), script));
        const std::vector<int> joins = editors.joins();
        ASSERT_GE(joins.size(), 3u);

        // Where the caret shows after each piece's first character, and before the last character of the piece
        // before (the white space at a row's end goes to the end of the line's direction, and the row's other
        // characters after it).
        for (const int join : joins) {
            for (const int at : {join + 1, join - 2}) {
                for (KeyedEditor* side : editors.sides()) {
                    side->select(at, at);
                    side->editor.ensureCursorVisible();
                }
                EXPECT_EQ(editors.pieced->editor.cursorRect().x(), editors.whole.editor.cursorRect().x())
                    << "the caret at " << at << ", beside the join at " << join;
            }
        }

        // From around the line's start (its first piece's start, where a key may go back to the line before) and
        // around two joins.
        for (const int place : {start, joins[0], joins[1]}) {
            for (const int from : {-row - 1, -2, -1, 0, 1, row}) {
                for (const int selected : {0, -2 * row}) {
                    if (place + from + selected < 0) continue;
                    for (const QKeySequence& press : presses) {
                        SCOPED_TRACE(press.toString().toStdString() + " from " + std::to_string(place) + "'s " +
                                     std::to_string(from) + ", the anchor " + std::to_string(selected) +
                                     " from there");
                        for (KeyedEditor* side : editors.sides()) {
                            if (side->editor.scriptText() != script) prepare(*side);
                            side->select(place + from + selected, place + from);
                        }
                        for (int times = 1; times <= 4; ++times) {
                            for (KeyedEditor* side : editors.sides()) QTest::keySequence(&side->editor, press);
                            ASSERT_EQ(editors.pieced->selection(), editors.whole.selection()) << "after " << times;
                        }
                    }
                }
            }
        }
    }
}


// Deleting to the end of the line, where a key does it, in short and long lines of either direction, from the places
// before the line's end, with and without a selection: what lies between the anchor and the line's end goes, and
// nothing else.
TEST(DirectionKeys, DeletingToTheLinesEndTakesWhatLiesBetweenTheAnchorAndTheLinesEnd) {
    const std::vector<QKeySequence> presses = bindingsOf({QKeySequence::DeleteEndOfLine});
    const QString hebrew = "\u05D0\u05D1\u05D2\u05D3 \u05D4\u05D5 ";
    struct Case {
        const char* name;
        QString line;
    };
    const std::vector<Case> cases = {
        {"a short left-to-right line", "abcd ef gh"},
        {"a short right-to-left line", hebrew + hebrew},
        {"a long right-to-left line", [&] {
             QString line;
             while (line.size() < 3 * 4096) line += hebrew;
             return line;
         }()},
    };
    KeyedEditor side(LinePieces{});
    for (const Case& each : cases) {
        const QString script = head + each.line + tail;
        const int end = static_cast<int>(head.size() + each.line.size());
        for (const QKeySequence& press : presses) {
            for (const int from : {1, 2, 3}) {
                for (const int selected : {0, 4}) {
                    SCOPED_TRACE(std::string(each.name) + ": " + press.toString().toStdString() + " from " +
                                 std::to_string(from) + " before the line's end, the anchor " +
                                 std::to_string(selected) + " before that");
                    side.load(script);
                    side.select(end - from - selected, end - from);
                    QTest::keySequence(&side.editor, press);
                    EXPECT_TRUE(sameText(side.editor.scriptText(), QString(script).remove(end - from - selected,
                                                                                           from + selected)));
                }
            }
        }
    }
}

// Mouse events as the window gives them to an editor: a press and a release for each click, the second click of a
// double click a double click in place of its press, and moves with the button held.
void mouse(FremoTextEditor& editor, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QWidget* viewport = editor.viewport();
    QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Where the place at a script offset shows in an editor's viewport.
QPoint pointOf(const KeyedEditor& side, int offset) {
    QTextCursor cursor(side.editor.document());
    cursor.setPosition(side.editor.bridge().documentPosition(offset));
    return side.editor.cursorRect(cursor).center();
}

// Words of `length` letters each and a hyphen after each, without white space: the writings of the words in turn.
QString hyphenated(int units, int length, const QString& writings) {
    QString line;
    for (int i = 0; line.size() < units; ++i) line += QString(length, writings[i % writings.size()]) + u'-';
    return line.left(units);
}

// The mouse's gestures in a line in pieces against the same line whole, in editors whose rows end at the same places,
// in left-to-right, right-to-left and mixed lines of words that run over the joins: a double click selects the whole
// word under it, a triple click the whole line and its end, and a drag after either extends the selection by the
// line's words or by whole lines, over joins, into the lines around and to places out of view, to the same places of
// the script; a letter typed then takes the selection's place.
TEST(MouseGestures, SelectTheLinesWordsAndTheWholeLineAsInTheLineWhole) {
    PiecedAndWhole editors;
    const int row = editors.row;
    ASSERT_GT(row, 8);
    // The double click interval is the test's own, long enough that no click comes too late on a busy machine.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(60'000);
    // Words long enough that the first join falls inside one.
    int length = 8;
    while ((3 * row) % (length + 1) == 0 || (3 * row) % (length + 1) == length) ++length;
    const QString hebrew = "\u05D0\u05D1\u05D2";
    struct Kind {
        const char* name;
        QString writings;
    };
    const std::vector<Kind> kinds = {{"left to right", "abc"}, {"right to left", hebrew}, {"mixed", "a" + hebrew}};
    struct Gesture {
        const char* name;
        int clicks;
        std::function<int(int join, int lineStart, int lineEnd)> at;  // where the clicks go
        std::function<std::optional<int>(int join, int lineStart, int lineEnd)> dragTo = {};
        bool lastRowInView = false;  // at the last join, on the view's last row, the row after it out of view
    };
    const auto beforeJoin = [](int join, int, int) { return join - 1; };
    const std::vector<Gesture> gestures = {
        {"a double click on a word over a join", 2, beforeJoin},
        {"a double click on the word after that", 2, [=](int join, int, int) { return join + length; }},
        {"a double click at the line's start", 2, [](int, int start, int) { return start; }},
        {"a double click at the line's end", 2, [](int, int, int end) { return end; }},
        {"a triple click before a join", 3, beforeJoin},
        {"a triple click in the line after", 3, [](int, int, int end) { return end + 3; }},
        {"a triple click before a join on the view's last row", 3, beforeJoin, {}, true},
        {"a double click, then a drag on over the join", 2, [](int join, int, int) { return join - 2 * 12; },
         [=](int join, int, int) { return join + 2 * length + 3; }},
        {"a double click, then a drag back over the join", 2, [=](int join, int, int) { return join + length + 2; },
         [](int join, int, int) { return join - 30; }},
        {"a double click, then a drag within its word", 2, beforeJoin, [](int join, int, int) { return join + 1; }},
        // The control extends by its own word, which ends at the join; the selection's end kept off the join scrolls
        // the view to the place dragged to, so that the mouse is then over another place.
        {"a double click on a word over a join, then a drag back to the line's second word, out of view", 2,
         beforeJoin, [=](int, int start, int) { return start + length + 3; }, true},
        {"a triple click, then a drag into the line before", 3, [](int, int start, int) { return start + 5; },
         [](int, int start, int) { return start - 4; }},
        {"a triple click in the line after, then a drag up into the line's last piece", 3,
         [](int, int, int end) { return end + 3; }, [=](int, int, int end) { return end - row - 5; }},
        {"a triple click in the line before, then a drag down into the line", 3,
         [](int, int start, int) { return start - 4; }, [=](int, int start, int) { return start + row + 5; }},
    };
    const auto gesture = [&](KeyedEditor& side, const Gesture& g, int at, std::optional<int> to) {
        side.select(at, at);
        side.editor.centerCursor();
        if (g.lastRowInView) {
            QScrollBar* bar = side.editor.verticalScrollBar();
            const int spacing = side.editor.fontMetrics().lineSpacing();
            while (bar->value() > 0 && 2 * pointOf(side, at).y() + 3 * spacing <= 2 * side.editor.viewport()->height())
                bar->setValue(bar->value() - 1);
        }
        const QPoint point = pointOf(side, at);
        mouse(side.editor, QEvent::MouseButtonPress, point, Qt::LeftButton);
        mouse(side.editor, QEvent::MouseButtonRelease, point, Qt::NoButton);
        mouse(side.editor, QEvent::MouseButtonDblClick, point, Qt::LeftButton);
        if (g.clicks == 3) {
            mouse(side.editor, QEvent::MouseButtonRelease, point, Qt::NoButton);
            mouse(side.editor, QEvent::MouseButtonPress, point, Qt::LeftButton);
        }
        const QPoint end = to ? pointOf(side, *to) : point;
        if (to) mouse(side.editor, QEvent::MouseMove, end, Qt::LeftButton);
        mouse(side.editor, QEvent::MouseButtonRelease, end, Qt::NoButton);
    };
    for (const Kind& kind : kinds) {
        const QString line = hyphenated(36 * row, length, kind.writings);
        const QString script = head + line + tail;
        const int lineStart = static_cast<int>(head.size());
        const int lineEnd = lineStart + static_cast<int>(line.size());
        for (const Gesture& g : gestures) {
            SCOPED_TRACE(std::string(kind.name) + ": " + g.name);
            editors.load(script);
            const std::vector<int> joins = editors.joins();
            ASSERT_GE(joins.size(), 3u);
            const int join = g.lastRowInView ? joins.back() : joins[0];
            const int at = g.at(join, lineStart, lineEnd);
            const std::optional<int> to = g.dragTo ? g.dragTo(join, lineStart, lineEnd) : std::nullopt;
            for (KeyedEditor* side : editors.sides()) gesture(*side, g, at, to);
            EXPECT_EQ(editors.pieced->selection(), editors.whole.selection());
            for (KeyedEditor* side : editors.sides()) QTest::keyClicks(&side->editor, "X");
            EXPECT_TRUE(sameText(editors.pieced->editor.scriptText(), editors.whole.editor.scriptText()));
        }
    }
    hints->setMouseDoubleClickInterval(interval);
}


// Whether a script offset lies between the two halves of a surrogate pair.
bool splitsPair(const QString& text, int at) {
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

// In a Thai run the text layout has a cursor position inside each surrogate pair (an emoji, a flag, a skin tone). In a
// short line and in a long line's pieces, the caret never rests there: arrows, with Shift or without, go on to the
// pair's far side the way they move, and a click where the layout draws a caret inside a pair leaves it at an edge of
// the character. Wherever keys leave it, a letter typed and Delete keep every character whole: Delete takes a pair
// whole.
TEST(SurrogatePairs, NoKeyOrClickInAThaiRunLeavesHalfACharacter) {
    const QString run = QString::fromUcs4(U"\u0E01\u0E02\U0001F44D\u0E04\u0E07\U0001F1E9\U0001F1EA\u0E08"
                                          U"\U0001F44D\U0001F3FD\u0E09\u0E33\U0001F600");
    struct Case {
        const char* name;
        LinePieces pieces;
        QString line;
    };
    const std::vector<Case> cases = {
        {"a short line", LinePieces{}, run},
        {"a long line in pieces", LinePieces{.longest = 24, .target = 12, .shortest = 4, .reach = 6, .cluster = 16},
         run + run + run + run},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        KeyedEditor side(each.pieces);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&side.editor));
        const QString script = head + each.line + tail;
        const int start = static_cast<int>(head.size()), end = start + static_cast<int>(each.line.size());
        side.load(script);
        ASSERT_EQ(side.editor.bridge().endsInJoin(1), each.pieces.longest < each.line.size());
        const auto expectWhole = [&](const std::string& what) {
            const auto [anchor, caret] = side.selection();
            EXPECT_FALSE(splitsPair(side.editor.scriptText(), caret)) << what << ": the caret at " << caret;
            EXPECT_FALSE(splitsPair(side.editor.scriptText(), anchor)) << what << ": the anchor at " << anchor;
        };

        // Through the line and back, by each arrow; a letter typed and Delete pressed after each press.
        for (const auto& [key, modifiers, from] :
             {std::tuple(Qt::Key_Right, Qt::NoModifier, start), std::tuple(Qt::Key_Right, Qt::ShiftModifier, start),
              std::tuple(Qt::Key_Left, Qt::NoModifier, end), std::tuple(Qt::Key_Left, Qt::ShiftModifier, end)}) {
            const std::string name = QKeySequence(modifiers | key).toString().toStdString();
            for (int presses = 1; presses <= each.line.size(); ++presses) {
                for (const Qt::Key then : {Qt::Key_X, Qt::Key_Delete}) {
                    side.load(script);
                    side.select(from, from);
                    for (int i = 0; i < presses; ++i) QTest::keyClick(&side.editor, key, modifiers);
                    const std::string what = name + " x" + std::to_string(presses);
                    expectWhole(what);
                    QTest::keyClick(&side.editor, then);
                    EXPECT_TRUE(side.editor.scriptText().isValidUtf16())
                        << what << ", then " << QKeySequence(then).toString().toStdString();
                    EXPECT_TRUE(side.inputs.text.isValidUtf16());
                }
            }
        }

        // A click where the layout draws a caret inside a pair.
        side.load(script);
        for (int at = start + 1; at < end; ++at) {
            if (!splitsPair(script, at)) continue;
            const QPoint point = pointOf(side, at);
            side.select(start, start);
            mouse(side.editor, QEvent::MouseButtonPress, point, Qt::LeftButton);
            mouse(side.editor, QEvent::MouseButtonRelease, point, Qt::NoButton);
            expectWhole("a click at " + std::to_string(at));
        }
    }
}

// A line cut into small pieces beside the same line whole, for the keys that move by clusters and Delete.
struct ClusterKeyEditors {
    KeyedEditor pieced{LinePieces{.longest = 24, .target = 12, .shortest = 4, .reach = 6, .cluster = 16}};
    KeyedEditor whole{LinePieces{.longest = 1 << 30, .target = 1 << 29, .shortest = 0, .reach = 0}};
    const std::vector<QKeySequence> presses = bindingsOf({QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar,
                                                          QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar,
                                                          QKeySequence::Delete});

    // The script with the line between `head` and `tail`, in both editors.
    QString load(const QString& line) {
        const QString script = head + line + tail;
        for (KeyedEditor* side : {&pieced, &whole}) side->load(script);
        return script;
    }
    // Each key pressed twice from every place of the line leaves the caret, the selection and the text as in the line
    // whole.
    void pressFromEveryPlace(const QString& line) {
        const QString script = load(line);
        const int start = static_cast<int>(head.size());
        for (const QKeySequence& press : presses) {
            for (int from = start; from <= start + static_cast<int>(line.size()); ++from) {
                SCOPED_TRACE(press.toString().toStdString() + " from " + std::to_string(from));
                for (KeyedEditor* side : {&pieced, &whole}) {
                    if (side->editor.scriptText() != script) side->load(script);
                    side->select(from, from);
                }
                for (int times = 1; times <= 2; ++times) {
                    for (KeyedEditor* side : {&pieced, &whole}) QTest::keySequence(&side->editor, press);
                    ASSERT_EQ(pieced.selection(), whole.selection()) << "after " << times;
                    ASSERT_TRUE(sameText(pieced.editor.scriptText(), whole.editor.scriptText())) << "after " << times;
                }
            }
        }
    }
};

// In a Thai run, the text layout takes every mark of another script for a cluster of its own; a piece that begins
// among such marks, laid out alone, would take them for one cluster. In lines of either direction whose Thai runs end
// in many marks that the pieces cut between, each arrow, with Shift and without, and Delete, pressed from every place
// of the line, leave the caret, the selection and the text as in the same line whole.
TEST(ClusterKeys, MarksAfterAThaiLetterAtAPiecesStartAreStepsOfTheirOwn) {
    const QString marks = QString::fromUcs4(U"\u0301\u0302\u0308\u0301\u0300\u0323\u0300\u0302\u0308\u0301");
    const QString thai = QString::fromUcs4(U"\u0E23\u0E07\u0E19\u0E23\u0E33") + marks + marks;
    ClusterKeyEditors editors;
    const std::vector<std::pair<const char*, QString>> lines = {
        {"left to right", "ab " + thai + " cd " + thai},
        {"right to left", QString::fromUcs4(U"\u05D0\u05D1 ") + thai + QString::fromUcs4(U" \u05D2 ") + thai},
    };
    for (const auto& [name, line] : lines) {
        SCOPED_TRACE(name);
        const QString script = editors.load(line);
        // A piece begins among the marks after a Thai letter.
        const std::vector<int> joins = joinsOf(editors.pieced.editor);
        ASSERT_TRUE(std::any_of(joins.begin(), joins.end(), [&](int join) {
            return script[join].category() == QChar::Mark_NonSpacing;
        }));
        editors.pressFromEveryPlace(line);
        if (HasFatalFailure()) return;
    }
}

// Characters of no script of their own (emoji joined by joiners, flags, signs) take the script of the letter before
// them in the line, or at the line's start of the first letter after them, however far that lies; a mark takes its
// letter's, whatever its own: after a Thai letter each of them is a step of its own, after an Arabic one a chain of
// emoji is one. In lines whose pieces begin inside such runs, far from the letter that decides them, each arrow, with
// Shift and without, and Delete, pressed from every place of the line, leave the caret, the selection and the text as
// in the same line whole.
TEST(ClusterKeys, CharactersOfNoScriptGoByTheLettersThatDecideThemHoweverFar) {
    const QString chain = QString::fromUcs4(U"\U0001F44D\U0001F3FD\u200D\U0001F468\u200D\U0001F466\u200D\U0001F469"
                                            U"\u200D\U0001F466\u200D\U0001F466\u200D\U0001F469\u200D\U0001F469\u200D"
                                            U"\U0001F469\u200D\U0001F467\u200D\U0001F467\u200D\U0001F469\u200D\U0001F466");
    const QString flags = QString::fromUcs4(U"\U0001F1FB\U0001F1FC\U0001F1EC");
    ClusterKeyEditors editors;
    const std::vector<std::pair<const char*, QString>> lines = {
        {"a chain after a Thai letter", QString::fromUcs4(U"\u0E08\u0E2D\u0E34\u0E2A\u0E08") + chain + "xxxxxxxxx"},
        {"a chain at the line's start before a Thai letter",
         chain + flags + QString::fromUcs4(U"\u0E02\u0E31\u0E21\u0E19\u0E08\u0E34\u0E04\u0E23")},
        {"flags and a virama after an Arabic letter in a right-to-left line",
         QString::fromUcs4(U"\u094D\u0628\u0639\u062A\U0001F1E9%%\u0627\u094D\U0001F1EA\U0001F469%\U0001F467"
                           U"\u200D\U0001F469\u200D\U0001F466\u200Dx\u0E02\u0E04p\u05E1\u05E0\u05D3\u05DE"
                           U"\u05D1 sss ")},
    };
    for (const auto& [name, line] : lines) {
        SCOPED_TRACE(name);
        editors.load(line);
        EXPECT_FALSE(joinsOf(editors.pieced.editor).empty());
        editors.pressFromEveryPlace(line);
    }
}

// An editor on its own script with the model's history: each edit is a step, and undo and redo give the editor the
// text before or after a step, as the model does.
struct EditorWithHistory : KeyedEditor {
    QString shown;
    QStringList undoing, redoing;

    explicit EditorWithHistory(LinePieces pieces) : KeyedEditor(pieces) {
        QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [this](const QString& text) {
            undoing.append(std::exchange(shown, text));
            redoing.clear();
        });
        QObject::connect(&editor, &FremoTextEditor::historyStep, &editor, [this](bool undo) {
            QStringList& from = undo ? undoing : redoing;
            if (from.isEmpty()) return;
            (undo ? redoing : undoing).append(std::exchange(shown, from.takeLast()));
            inputs.text = shown;
            editor.apply(inputs);
        });
    }
    void open(const QString& text) {
        load(text);
        shown = text;
        undoing.clear();
        redoing.clear();
    }
};

// Edits of a line in pieces undone and done again, by the model's history, again and again: the line's pieces come
// back as they were before the edit and after it, and the script, the caret and the selection are those of the same
// line never cut.
TEST(UndoneEdits, GiveTheLinesPiecesBackAsTheyWere) {
    EditorWithHistory pieced(LinePieces{});
    EditorWithHistory whole(LinePieces{.longest = 1 << 30, .target = 1 << 29, .shortest = 0, .reach = 0});
    const QString line = "# " + words(11'998);
    // Line feeds, and line ends of every kind before the line and after it, each a piece of the change's form.
    const QString odd = "app \"Demo\"\r\n# a\rb\u2029c\r\n" + line + "\r\nshot one\r\n  wait 1\r\n";
    int start = 0, end = 0;
    // What is selected (from the joins before the edit), and the key or paste that takes its place.
    struct Edit {
        const char* name;
        std::function<std::pair<int, int>(const std::vector<int>& joins)> selected;
        std::function<void(FremoTextEditor&)> keys;
    };
    const auto press = [](Qt::Key key) { return [key](FremoTextEditor& e) { QTest::keyClick(&e, key); }; };
    const auto at = [](int join, int offset) {
        return [join, offset](const std::vector<int>& joins) {
            return std::pair(joins[join] + offset, joins[join] + offset);
        };
    };
    const std::vector<Edit> edits = {
        {"the line deleted from its third character to its end",
         [&](const auto&) { return std::pair(start + 2, end); }, press(Qt::Key_Delete)},
        {"most of a piece deleted, so that it joins its neighbour",
         [](const auto& joins) { return std::pair(joins[1] + 10, joins[2] - 10); }, press(Qt::Key_Delete)},
        {"a selection over a join deleted",
         [](const auto& joins) { return std::pair(joins[0] - 700, joins[0] + 900); }, press(Qt::Key_Delete)},
        {"a long text pasted into a piece", at(2, 5),
         [](FremoTextEditor& e) {
             QApplication::clipboard()->setText(words(5'000));
             e.paste();
         }},
        {"a line break in the middle of a piece", at(1, 800), press(Qt::Key_Return)},
        {"a letter at a piece's start", at(3, 0), press(Qt::Key_Q)},
    };
    for (const QString& script : {head + line + tail, odd}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(edit.name) + (script == odd ? ", in a script of other line ends" : ""));
            start = static_cast<int>(script.indexOf(line));
            end = start + static_cast<int>(line.size());
            for (EditorWithHistory* side : {&pieced, &whole}) side->open(script);
            const std::vector<int> before = joinsOf(pieced.editor);
            ASSERT_EQ(before.size(), 5u);
            const auto [from, to] = edit.selected(before);
            for (EditorWithHistory* side : {&pieced, &whole}) {
                side->select(from, to);
                edit.keys(side->editor);
            }
            ASSERT_TRUE(sameText(pieced.editor.scriptText(), whole.editor.scriptText()));
            const QString edited = whole.editor.scriptText();
            ASSERT_NE(edited, script);
            const std::vector<int> after = joinsOf(pieced.editor);
            for (int round = 1; round <= 2; ++round) {
                for (const bool undo : {true, false}) {
                    SCOPED_TRACE((undo ? "undone, round " : "done again, round ") + std::to_string(round));
                    for (EditorWithHistory* side : {&pieced, &whole})
                        QTest::keySequence(&side->editor, undo ? QKeySequence::Undo : QKeySequence::Redo);
                    EXPECT_TRUE(sameText(pieced.editor.scriptText(), undo ? script : edited));
                    EXPECT_TRUE(sameText(whole.editor.scriptText(), undo ? script : edited));
                    EXPECT_EQ(joinsOf(pieced.editor), undo ? before : after);
                    EXPECT_EQ(pieced.selection(), whole.selection());
                }
            }
        }
    }
}

// A script under a line of clusters that grow without bound, of short clusters with no white space, or of flags
// (cluster_runs.hpp): opening it and a key near the line's end lay out what they lay out in a line of ASCII of the same
// length, within a small factor (a row of a piece of marks holds the whole piece, so more pieces show); finding
// clusters reads the line a few times over when it opens and at most a block's length for a key, where the ASCII
// line reads nothing. The file stays what the keys made it.
class LongClusters : public EditorFixture {
protected:
    struct Work {
        long long read = 0;
        long long laidOut = 0;
    };
    template <typename Step>
    Work workOf(Step step) {
        const long long read = LinePieces::unitsRead();
        const long long laidOut = editor.laidOutCharacters();
        step();
        editor.viewport()->repaint();
        return {LinePieces::unitsRead() - read, editor.laidOutCharacters() - laidOut};
    }

    // Opening a script under the note, then a letter typed ten units before the note's end and taken out again.
    struct Costs {
        Work opening, letter, backspace;
    };
    Costs costsOf(const QString& note) {
        const QString text = head + note + tail;
        Costs costs;
        load(QString());
        costs.opening = workOf([&] { load(text); });
        const int at = static_cast<int>(head.size() + note.size()) - 10;
        caretAt(editor.bridge().documentPosition(at));
        editor.viewport()->repaint();
        costs.letter = workOf([&] { QTest::keyClicks(&editor, "a"); });
        EXPECT_TRUE(fileIs(QString(text).insert(at, "a")));
        costs.backspace = workOf([&] { QTest::keyClick(&editor, Qt::Key_Backspace); });
        EXPECT_TRUE(fileIs(text));
        return costs;
    }
};

TEST_F(LongClusters, CostWhatALineOfAsciiCosts) {
    constexpr int units = 20'000;
    const Costs ascii = costsOf("# " + QString(units - 2, u'x'));
    for (const ClusterRun& run : clusterRuns) {
        SCOPED_TRACE(run.name);
        const QString note = noteOf(run, units);
        const Costs costs = costsOf(note);
        EXPECT_LE(costs.opening.laidOut, 4 * ascii.opening.laidOut);
        EXPECT_LE(costs.opening.read, 6 * note.size());
        for (const auto& [key, work, asciiWork] : {std::tuple("a letter", costs.letter, ascii.letter),
                                                   std::tuple("Backspace", costs.backspace, ascii.backspace)}) {
            SCOPED_TRACE(key);
            EXPECT_LE(work.laidOut, 2 * asciiWork.laidOut);
            EXPECT_LE(work.read, longestBlock);
        }
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            EXPECT_LE(block.length() - 1, longestBlock);
    }
}

// Backspace after the first flag of a long run of flags takes out one regional indicator, which pairs every one
// after it otherwise in the whole line: the joins beyond reach of the edit stay where they were, and the file is the
// run without that indicator.
TEST_F(LongClusters, AnEditMovesOnlyTheJoinsNearIt) {
    const QString note = noteOf(clusterRuns[5], 20'000);
    const QString text = head + note + tail;
    load(text);
    const auto joins = [&] {
        std::vector<int> offsets;
        for (int block = 0; block < editor.bridge().blockCount(); ++block)
            if (editor.bridge().endsInJoin(block))
                offsets.push_back(editor.bridge().scriptOffset(editor.bridge().endPosition(block)));
        return offsets;
    };
    const std::vector<int> before = joins();
    ASSERT_GE(before.size(), 4u);
    const int at = static_cast<int>(head.size()) + 2 + 4;
    caretAt(editor.bridge().documentPosition(at));
    const long long read = LinePieces::unitsRead();
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_LE(LinePieces::unitsRead() - read, longestBlock);
    EXPECT_TRUE(fileIs(QString(text).remove(at - 2, 2)));
    // Those within reach of the edit may move.
    const auto beyondReach = [&](std::vector<int> offsets) {
        std::erase_if(offsets, [&](int join) { return join <= at + LinePieces{}.lookBack(); });
        return offsets;
    };
    std::vector<int> moved;
    for (const int join : before) moved.push_back(join - 2);
    EXPECT_EQ(beyondReach(joins()), beyondReach(moved));
    EXPECT_EQ(joins().size(), before.size());
}

}  // namespace
}  // namespace fremo::app
