// The source editor as screen readers and magnifiers read it through the accessibility interface: its text is the
// script's, a long line shown in pieces reads as one line, every character's extents are where it is drawn (on every
// row, scrolled or not, in every piece) and a point finds the character drawn there, the changes it tells of are in
// the script's offsets, and no question lays out more than a block.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <vector>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "tests/app/window/source/editor_fixture.hpp"
#include "tests/app/window/source/words.hpp"

namespace fremo::app {
namespace {

// Eighty short lines, a line of 1,200 units (six pieces of about 200, each wrapped over several rows), and twenty
// more; each line ends in a carriage return and a line feed, so that no line after the first starts at the same
// offset in the script as in the document.
QString scriptText() {
    QString text;
    for (int line = 1; line <= 80; ++line) text += QStringLiteral("# line %1 of the script\r\n").arg(line);
    text += "# " + words(1'198) + "\r\n";
    for (int line = 82; line <= 100; ++line) text += QStringLiteral("wait %1 seconds\r\n").arg(line);
    return text;
}

// Pieces of about 200 units, so that a line of 1,200 goes in as six, each over several rows of a narrow editor.
constexpr LinePieces smallPieces{400, 200, 100, 20};

EditorInputs showing(const QString& script) {
    EditorInputs inputs;
    inputs.text = script;
    return inputs;
}

// The editor on screen at a size.
::testing::AssertionResult onScreen(FremoTextEditor& editor, int width, int height) {
    editor.resize(width, height);
    editor.show();
    if (QTest::qWaitForWindowExposed(&editor)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the editor did not come on screen";
}

void settleView() {
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
}

class ReadAloud : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(onScreen(editor, 360, 300));
        editor.apply(showing(script));
        settleView();
        accessible = QAccessible::queryAccessibleInterface(&editor);
        ASSERT_NE(accessible, nullptr);
        text = accessible->textInterface();
        ASSERT_NE(text, nullptr);
    }

    // The script offset where a line starts (lines counted from 1).
    int lineStart(int line) const {
        int at = 0;
        for (int i = 1; i < line; ++i) at = static_cast<int>(script.indexOf(u'\n', at)) + 1;
        return at;
    }
    int longLine() const { return lineStart(81); }

    // Where the caret is drawn at a script offset, on the screen: its row, and the left edge of the character after.
    QRect caretAt(int offset) const {
        QTextCursor cursor(editor.document());
        cursor.setPosition(editor.bridge().documentPosition(offset));
        const QRect rect = editor.cursorRect(cursor);
        return QRect(editor.viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    // The script offsets where the long line's pieces after the first begin.
    std::vector<int> joins() const {
        std::vector<int> found;
        for (int block = 0; block < editor.bridge().blockCount(); ++block)
            if (editor.bridge().endsInJoin(block))
                found.push_back(editor.bridge().scriptOffset(editor.bridge().endPosition(block)));
        return found;
    }

    // The row of the document a script offset is on.
    int rowOf(int offset) const {
        const int position = editor.bridge().documentPosition(offset);
        const QTextBlock block = editor.document()->findBlock(position);
        return block.firstLineNumber() + block.layout()->lineForTextPosition(position - block.position()).lineNumber();
    }

    // Scrolls the view so that its first row is the given row of the document.
    void scrollTo(int row) {
        editor.verticalScrollBar()->setValue(row);
        settleView();
    }

    QRect viewport() const {
        return QRect(editor.viewport()->mapToGlobal(QPoint(0, 0)), editor.viewport()->size());
    }

    FremoTextEditor editor{nullptr, smallPieces};
    const QString script = scriptText();
    QAccessibleInterface* accessible = nullptr;
    QAccessibleTextInterface* text = nullptr;
};

TEST_F(ReadAloud, TheTextIsTheScriptsAndALineInPiecesReadsAsOneLine) {
    EXPECT_EQ(accessible->text(QAccessible::Name), AppCopy::text("browser.theFremoFile"));
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().editable);
    EXPECT_TRUE(accessible->state().multiLine);
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    ASSERT_GE(joins().size(), 5u);

    EXPECT_TRUE(sameText(text->text(0, text->characterCount()), script));
    EXPECT_TRUE(sameText(accessible->text(QAccessible::Value), script));
    EXPECT_EQ(text->characterCount(), script.size());

    // The caret and a selection, in the script's offsets on both ways.
    const int third = joins()[2];
    text->setCursorPosition(third + 3);
    EXPECT_EQ(text->cursorPosition(), third + 3);
    EXPECT_EQ(editor.bridge().scriptOffset(editor.textCursor().position()), third + 3);
    text->setSelection(0, lineStart(80) + 2, third + 5);
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, lineStart(80) + 2);
    EXPECT_EQ(end, third + 5);

    // A paragraph is the script's line, with its end; a line is a row on screen, which a piece's end ends; a word that
    // crosses a join is one word.
    const QString line = script.mid(longLine(), lineStart(82) - longLine());
    for (const int at : {longLine() + 1, third - 1, third, third + 7, lineStart(82) - 3}) {
        EXPECT_EQ(text->textAtOffset(at, QAccessible::ParagraphBoundary, &start, &end), line) << "at " << at;
        EXPECT_EQ(start, longLine());
    }
    EXPECT_EQ(text->textAfterOffset(longLine() + 5, QAccessible::ParagraphBoundary, &start, &end),
              script.mid(lineStart(82), lineStart(83) - lineStart(82)));
    EXPECT_EQ(text->textBeforeOffset(longLine() + 5, QAccessible::ParagraphBoundary, &start, &end),
              script.mid(lineStart(80), longLine() - lineStart(80)));
    const QString row = text->textAtOffset(third - 1, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(end, third) << "the row before a join ends at the join";
    EXPECT_TRUE(line.contains(row));
    EXPECT_EQ(text->textAtOffset(lineStart(5) + 3, QAccessible::CharBoundary, &start, &end), script.mid(lineStart(5) + 3, 1));

    // Edits at the script's offsets: across a join, and back.
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    editable->replaceText(third - 1, third + 1, "Q\r\nZ");
    EXPECT_TRUE(sameText(editor.scriptText(), script.left(third - 1) + "Q\r\nZ" + script.mid(third + 1)));
    editable->deleteText(third - 1, third + 3);
    editable->insertText(third - 1, script.mid(third - 1, 2));
    EXPECT_TRUE(sameText(editor.scriptText(), script));

    // A word cut by a join (a piece is cut after a space where there is one: letters typed before the join make the
    // word after it go on from the piece before).
    const int cut = joins()[1];
    QTextCursor pieceEnd(editor.document());
    pieceEnd.setPosition(editor.bridge().documentPosition(cut, SourceBridge::Side::before));
    pieceEnd.insertText("QZ");
    settleView();
    ASSERT_EQ(joins()[1], cut + 2) << "the join did not stay";
    const QString& now = editor.scriptText();
    const int wordStart = static_cast<int>(now.lastIndexOf(u' ', cut)) + 1;
    const QString word = now.mid(wordStart, now.indexOf(u' ', cut + 2) - wordStart);
    ASSERT_TRUE(word.startsWith("QZ"));
    EXPECT_EQ(text->textAtOffset(cut, QAccessible::WordBoundary, &start, &end), word);
    EXPECT_EQ(text->textAtOffset(cut + 3, QAccessible::WordBoundary, &start, &end), word);
}

// Lines on screen after scrolling, each row of a piece of the long line, and the rows at a join: each character's
// extents are the row the caret is drawn on there, from where the caret is drawn before it to where it is drawn after.
TEST_F(ReadAloud, EveryCharacterOnScreenIsWhereItIsDrawn) {
    const std::vector<int> pieces = joins();
    struct View {
        const char* name;
        int topRow;
        std::vector<int> offsets;
    };
    const std::vector<View> views = {
        {"at the top", 0, {0, 5, lineStart(2) + 4, lineStart(5) + 2, lineStart(9) + 10}},
        {"scrolled to line 45", 44, {lineStart(45) + 1, lineStart(50) + 7, lineStart(50) + 8, lineStart(55) + 3}},
        {"scrolled into the long line",
         rowOf(pieces[1]) - 2,
         {pieces[1] - 1, pieces[1], pieces[1] + 1, pieces[1] + 40, pieces[1] + 90, pieces[2] - 2}},
    };
    for (const View& view : views) {
        scrollTo(view.topRow);
        for (const int offset : view.offsets) {
            SCOPED_TRACE(std::string(view.name) + ", offset " + std::to_string(offset));
            const QRect rect = text->characterRect(offset);
            const QRect before = caretAt(offset);
            ASSERT_TRUE(viewport().contains(before.topLeft())) << "the character is not on screen";
            EXPECT_NEAR(rect.left(), before.left(), 1);
            EXPECT_NEAR(rect.top(), before.top(), 1);
            EXPECT_NEAR(rect.height(), before.height(), 1);
            const QRect after = caretAt(offset + 1);
            if (after.top() == before.top()) {
                EXPECT_NEAR(rect.right() + 1, after.left(), 1);
            } else {
                EXPECT_GT(rect.width(), 2) << "the row's last character has no width";
            }
        }
    }
}

// Lines above the view and below it, and the first line scrolled far out of view: each lies outside the view, as far
// from the first row on screen as the rows between.
TEST_F(ReadAloud, CharactersOffScreenLieWhereTheirRowsWouldBe) {
    scrollTo(44);
    const int row = QFontMetrics(editor.font()).lineSpacing();
    const QRect top = text->characterRect(lineStart(45));
    ASSERT_TRUE(viewport().contains(top.topLeft()));
    for (const int line : {1, 5, 40, 70}) {
        SCOPED_TRACE("line " + std::to_string(line));
        const QRect rect = text->characterRect(lineStart(line) + 2);
        EXPECT_FALSE(viewport().intersects(rect));
        EXPECT_NEAR(rect.top(), top.top() + (line - 45) * row, 1);
        EXPECT_NEAR(rect.left(), top.left() + 2 * QFontMetrics(editor.font()).horizontalAdvance(u'x'), 1);
    }
}

// The middle of each character on screen finds that character; the space beside a short line, the ruler and a point
// outside the editor find none.
TEST_F(ReadAloud, APointFindsTheCharacterDrawnThere) {
    const std::vector<int> pieces = joins();
    scrollTo(rowOf(pieces[2]) - 3);
    const QRect view = viewport();
    int found = 0;
    for (int offset = lineStart(79); offset < lineStart(100); ++offset) {
        const QRect rect = text->characterRect(offset);
        if (!view.contains(rect)) continue;
        ++found;
        // A line's end is one place, which finds its first unit.
        const bool lineFeedOfPair = script[offset] == u'\n' && script[offset - 1] == u'\r';
        EXPECT_EQ(text->offsetAtPoint(rect.center()), lineFeedOfPair ? offset - 1 : offset) << "at offset " << offset;
    }
    EXPECT_GT(found, 300);
    scrollTo(0);
    const QRect shortLine = text->characterRect(lineStart(3));
    ASSERT_TRUE(view.contains(shortLine));
    EXPECT_EQ(text->offsetAtPoint(QPoint(view.right() - 2, shortLine.center().y())), -1);
    EXPECT_EQ(text->offsetAtPoint(QPoint(view.left() - 5, view.center().y())), -1);
    EXPECT_EQ(text->offsetAtPoint(view.bottomRight() + QPoint(50, 50)), -1);
}

// What a recording handler hears of the editor's changes and caret, after the editor's own handler: the event, its
// offset, the text it took out and the text it put in.
using Heard = std::tuple<QAccessible::Event, int, QString, QString>;

std::vector<Heard>& heard() {
    static std::vector<Heard> events;
    return events;
}

void record(QAccessibleEvent* event) {
    if (!qobject_cast<FremoTextEditor*>(event->object())) return;
    if (event->type() == QAccessible::TextInserted) {
        const auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
        heard().emplace_back(event->type(), change->changePosition(), QString(), change->textInserted());
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto* change = static_cast<QAccessibleTextRemoveEvent*>(event);
        heard().emplace_back(event->type(), change->changePosition(), change->textRemoved(), QString());
    } else if (event->type() == QAccessible::TextUpdated) {
        const auto* change = static_cast<QAccessibleTextUpdateEvent*>(event);
        heard().emplace_back(event->type(), change->changePosition(), change->textRemoved(), change->textInserted());
    } else if (event->type() == QAccessible::TextCaretMoved) {
        heard().emplace_back(event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(),
                             QString(), QString());
    }
}

// A key after a join, Backspace, and a long line pasted (it goes in as pieces): each change is told of once, at its
// script offset, with the script's text it took out or put in, and before the caret is told of where it went.
// Only a platform with accessibility tells of changes: on the test desktop.
TEST(ReadAloudChanges, AreToldOfInTheScriptsOffsets) {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "the offscreen platform has no accessibility";
    QAccessible::installUpdateHandler(&record);
    {
        FremoTextEditor editor(nullptr, smallPieces);
        ASSERT_TRUE(onScreen(editor, 360, 300));
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10'000));
        const QString script = "# one\r\n# " + words(998) + "\r\nwait 1 seconds\r\n";
        EditorInputs inputs = showing(script);
        QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [&](const QString& edited) {
            inputs.text = edited;
            editor.apply(inputs);
        });
        editor.apply(inputs);
        int join = -1;
        for (int block = 0; block < editor.bridge().blockCount() && join < 0; ++block)
            if (editor.bridge().endsInJoin(block)) join = editor.bridge().scriptOffset(editor.bridge().endPosition(block));
        ASSERT_GT(join, 0);

        QTextCursor caret(editor.document());
        caret.setPosition(editor.bridge().documentPosition(join + 4));
        editor.setTextCursor(caret);
        heard().clear();
        QTest::keyClicks(&editor, "Z");
        QTest::keyClick(&editor, Qt::Key_Backspace);
        // The caret may be told of more than once where it went.
        heard().erase(std::unique(heard().begin(), heard().end()), heard().end());
        EXPECT_EQ(heard(), (std::vector<Heard>{{QAccessible::TextInserted, join + 4, "", "Z"},
                                               {QAccessible::TextCaretMoved, join + 5, "", ""},
                                               {QAccessible::TextRemoved, join + 4, "Z", ""},
                                               {QAccessible::TextCaretMoved, join + 4, "", ""}}));

        const QString pasted = "# " + words(700) + "\r\n";
        QApplication::clipboard()->setText(pasted);
        caret.setPosition(editor.bridge().documentPosition(7));
        editor.setTextCursor(caret);
        heard().clear();
        editor.paste();
        ASSERT_EQ(editor.scriptText(), script.left(7) + pasted + script.mid(7));
        const auto inserted = std::find_if(heard().begin(), heard().end(),
                                           [](const Heard& h) { return std::get<0>(h) != QAccessible::TextCaretMoved; });
        ASSERT_NE(inserted, heard().end());
        EXPECT_EQ(*inserted, (Heard{QAccessible::TextInserted, 7, "", pasted}));
        EXPECT_EQ(std::count_if(heard().begin(), heard().end(),
                                [](const Heard& h) { return std::get<0>(h) != QAccessible::TextCaretMoved; }),
                  1)
            << "the pieces' joins were told of";
    }
    QAccessible::installUpdateHandler(nullptr);
}

// On a script of a megabyte, scrolled to its middle: characters on screen, far above and far below, points, rows,
// words and lines cost at most the blocks they are in, laid out once.
TEST(ReadAloudCost, AQuestionLaysOutNoMoreThanItsBlock) {
    FremoTextEditor editor;
    ASSERT_TRUE(onScreen(editor, 600, 400));
    QString script;
    while (script.size() < 1'000'000) script += QStringLiteral("  click \"Open item %1\"  # the list\n").arg(script.size());
    EditorInputs inputs = showing(script);
    editor.apply(inputs);
    editor.finishTakingText();
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
    editor.viewport()->repaint();
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&editor)->textInterface();
    const QRect middle = text->characterRect(editor.bridge().scriptOffset(editor.cursorForPosition({20, 20}).position()));
    const long long before = editor.laidOutCharacters();
    int start = 0, end = 0;
    for (const int offset : {10, 500'000, 999'000}) {
        text->characterRect(offset);
        text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        text->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
        text->textAtOffset(offset, QAccessible::ParagraphBoundary, &start, &end);
    }
    text->offsetAtPoint(middle.center());
    EXPECT_LE(editor.laidOutCharacters() - before, 3 * 80);
}

}  // namespace
}  // namespace fremo::app
