#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QThreadPool>
#include <QTextBlockUserData>

#include <atomic>
#include <functional>

#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "FremoApp/window/source/line_number_ruler.hpp"
#include "FremoApp/window/source/script_mime_data.hpp"
#include "tests/app/window/source/editor_fixture.hpp"

namespace fremo::app {
namespace {

// Every kind of text survives typing, deleting, pasting, undoing and redoing byte for byte: only the edit itself
// changes the file, and a new line break takes the file's own line end.
TEST_F(EditorFixture, RoundTripsEveryTextByteForByte) {
    struct Case {
        const char* name;
        QString text;
        QString newEnd;
    };
    const QString nbsp(QChar(0xA0));
    const std::vector<Case> cases = {
        {"line feeds", "app \"Demo\"\nshot one\n  wait 1\n", "\n"},
        {"CRLF", "app \"Demo\"\r\nshot one\r\n  wait 1\r\n", "\r\n"},
        {"CR", "app \"Demo\"\rshot one\r  wait 1\r", "\r"},
        {"mixed ends", "app \"Demo\"\r\nshot one\n  wait 1\r\n  click \"OK\"\r\n", "\r\n"},
        {"no-break space inside quotes", "app \"Demo\"\r\nshot one\r\n  click \"Save" + nbsp + "all\"\r\n", "\r\n"},
        {"line and paragraph separators",
         QString("app \"De") + QChar(0x2028) + "mo\"\nshot \"a" + QChar(0x2029) + "b\"\n", "\n"},
        {"a byte-order mark kept as text", QString(QChar(0xFEFF)) + "app \"Demo\"\nshot one", "\n"},
        {"tabs", "app\t\"Demo\"\nshot one\n\twait\t1\n", "\n"},
        {"combining marks and emoji",
         QString::fromUtf8("app \"Cafe\xCC\x81\"\nshot \xF0\x9F\x98\x80\n  type \"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\"\n"),
         "\n"},
        {"no final line end", "app \"Demo\"\r\nshot one", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text);
        ASSERT_EQ(editor.scriptText(), c.text);
        const QTextBlock first = editor.document()->firstBlock();
        const int firstEnd = static_cast<int>(editor.bridge().scriptText().indexOf(first.text()) + first.text().size());
        QString expected = c.text;

        // Type at the end of the first line.
        caretAt(first.position() + first.length() - 1);
        QTest::keyClicks(&editor, "xy");
        expected.insert(firstEnd, "xy");
        EXPECT_EQ(onDisk(), expected.toUtf8());

        // A new line there, then delete it again.
        QTest::keyClick(&editor, Qt::Key_Return);
        const QString withBreak = QString(expected).insert(firstEnd + 2, c.newEnd);
        EXPECT_EQ(onDisk(), withBreak.toUtf8());
        QTest::keyClick(&editor, Qt::Key_Backspace);
        EXPECT_EQ(onDisk(), expected.toUtf8());

        // Delete the typed characters.
        QTest::keyClick(&editor, Qt::Key_Backspace);
        expected.remove(firstEnd + 1, 1);
        EXPECT_EQ(onDisk(), expected.toUtf8());

        // Paste two lines at the end of the text.
        QApplication::clipboard()->setText(QString("p") + nbsp + "\r\nq");
        editor.moveCursor(QTextCursor::End);
        editor.paste();
        expected += "p" + nbsp + c.newEnd + "q";
        EXPECT_EQ(onDisk(), expected.toUtf8());

        // The model's undo and redo hand back whole texts; the editor shows them as they are.
        const QString pasted = expected;
        load(c.text);
        EXPECT_EQ(editor.scriptText(), c.text);
        load(pasted);
        EXPECT_EQ(editor.scriptText(), pasted);
        editor.moveCursor(QTextCursor::End);
        QTest::keyClicks(&editor, "z");
        EXPECT_EQ(onDisk(), (pasted + "z").toUtf8());
    }
}

// Fremo's own text pasted with so many CRLF ends (not the own end of the script it came from) that they become the
// file's own: every line keeps its end, a line moved in one change over the line feeds keeps them, and a new line
// break takes the new end.
TEST_F(EditorFixture, LinesKeepTheirEndsWhenTheFilesOwnEndChanges) {
    load("a\nb\nc\n");
    caretAt(6);
    const QString pasted = "x\r\ny\r\nz\r\nw\r\n";
    QApplication::clipboard()->setMimeData(ScriptMimeData::make(pasted, SourceBridge::LineEnd::lineFeed, "another script"));
    editor.paste();
    EXPECT_TRUE(fileIs("a\nb\nc\nx\r\ny\r\nz\r\nw\r\n"));
    // "a" dragged after "c", as a drop moves it: one change over both line feeds.
    QTextCursor dragged(editor.document());
    dragged.setPosition(0);
    dragged.setPosition(1, QTextCursor::KeepAnchor);
    editor.setTextCursor(dragged);
    dropSelection(editor, 5);
    EXPECT_TRUE(fileIs("\nb\nca\nx\r\ny\r\nz\r\nw\r\n"));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_TRUE(fileIs("\nb\nca\r\n\nx\r\ny\r\nz\r\nw\r\n"));
}

// Whether the editor's document holds what the bridge says it holds: the same raw text and as many blocks.
::testing::AssertionResult documentAgrees(const FremoTextEditor& editor) {
    if (editor.document()->toRawText() != editor.bridge().documentText())
        return ::testing::AssertionFailure() << "the document's text is not the bridge's";
    if (editor.document()->blockCount() != editor.bridge().blockCount())
        return ::testing::AssertionFailure() << "the document has " << editor.document()->blockCount()
                                             << " blocks, the bridge " << editor.bridge().blockCount();
    return ::testing::AssertionSuccess();
}

// Nothing but plain text goes in, whatever a paste or a drop offers: markdown as the text it is written in, a list of
// URLs as their addresses, and nothing at all of HTML alone, a picture or empty data, which leave the text and the
// selection as they were (a paste over a selection takes it out only to put text in its place); the context menu's
// paste item is enabled exactly when a paste puts text in. An input method's text goes in as typed text. The editor
// and its document agree afterwards, and the keys typed next write what was typed, with the file's own line end.
TEST_F(EditorFixture, OnlyPlainTextGoesInFromAPasteOrADrop) {
    const QString script = "app \"Demo\"\rshot one\r\n  wait 1\r\n";
    const QString table = "| a | b |\n|---|---|\n| c | d |\n";
    struct Case {
        const char* name;
        std::function<QMimeData*()> data;
        QString text;  // what goes in
    };
    const auto offering = [](const QString& type, const QByteArray& bytes) {
        return [type, bytes] {
            auto* data = new QMimeData;
            data->setData(type, bytes);
            return data;
        };
    };
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::vector<Case> cases = {
        {"markdown", offering("text/markdown", table.toUtf8()), QString(table).replace("\n", "\r\n")},
        {"HTML alone", offering("text/html", "<table><tr><td>a</td><td>b</td></tr></table>"), ""},
        {"a list of URLs", offering("text/uri-list", "file:///tmp/a%20b.png\r\nhttps://example.org/x\r\n"),
         "file:///tmp/a b.png\r\nhttps://example.org/x\r\n"},
        {"a picture",
         [&] {
             auto* data = new QMimeData;
             data->setImageData(picture);
             return data;
         },
         ""},
        {"empty plain text", offering("text/plain", {}), ""},
        {"nothing", [] { return new QMimeData; }, ""},
    };
    constexpr int from = 4, to = 10;  // "Demo" in quotes, selected
    for (const Case& c : cases) {
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dropped ? ", dropped" : ", pasted"));
            load(script);
            QTextCursor selection(editor.document());
            selection.setPosition(from);
            selection.setPosition(to, QTextCursor::KeepAnchor);
            editor.setTextCursor(selection);
            QSignalSpy edits(&editor, &FremoTextEditor::textEdited);
            const std::unique_ptr<QMimeData> data(c.data());
            QString expected = script;
            if (dropped) {
                // Dropped at the selection's end: the text goes in there, beside the selection.
                QDropEvent drop(editor.cursorRect().center(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
                QDragEnterEvent enter(drop.position().toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
                QApplication::sendEvent(editor.viewport(), &enter);
                EXPECT_EQ(enter.isAccepted(), !c.text.isEmpty());
                QApplication::sendEvent(editor.viewport(), &drop);
                expected.insert(to, c.text);
            } else {
                QApplication::clipboard()->setMimeData(c.data());
                const std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
                const auto* pasteItem = menu->findChild<QAction*>("edit-paste");
                ASSERT_NE(pasteItem, nullptr);
                EXPECT_EQ(pasteItem->isEnabled(), !c.text.isEmpty());
                editor.paste();
                if (!c.text.isEmpty()) expected.replace(from, to - from, c.text);
            }
            EXPECT_TRUE(sameText(editor.scriptText(), expected));
            EXPECT_TRUE(documentAgrees(editor));
            if (!c.text.isEmpty()) {
                EXPECT_TRUE(fileIs(expected));
            } else {
                EXPECT_EQ(edits.count(), 0);
                EXPECT_EQ(editor.textCursor().anchor(), from);
                EXPECT_EQ(editor.textCursor().position(), to);
            }
            // Keys typed at the end write what was typed.
            editor.moveCursor(QTextCursor::End);
            QTest::keyClicks(&editor, "zz");
            QTest::keyClick(&editor, Qt::Key_Return);
            QTest::keyClick(&editor, Qt::Key_Backspace);
            EXPECT_TRUE(fileIs(expected + "zz"));
            EXPECT_TRUE(documentAgrees(editor));
        }
    }
    // An input method's text goes in as typed text: its line ends the file's own.
    load(script);
    caretAt(4);
    QInputMethodEvent commit;
    commit.setCommitString(QString("x\ry") + QChar(0xFDD0) + "z");
    QApplication::sendEvent(&editor, &commit);
    EXPECT_TRUE(fileIs(QString(script).insert(4, "x\r\ny\r\nz")));
    EXPECT_TRUE(documentAgrees(editor));
}

// The bytes of Fremo's own format in data.
QByteArray recordOf(QMimeData* made) {
    const std::unique_ptr<QMimeData> data(made);
    return data->data(ScriptMimeData::type);
}

// Fremo's own text pasted into another script: the line ends that were the first script's own take the second's,
// and the separators that were not its own end (a CRLF in a script of line feeds, a lone carriage return, a paragraph
// separator, a frame mark) stay as they were. Data in Fremo's format that does not read exactly as Fremo writes it is
// taken as the plain text beside it.
TEST_F(EditorFixture, FremosOwnTextTakesTheOwnLineEndOfTheScriptItGoesInto) {
    const auto odd = [](const QString& own) {
        return "a" + own + "b\r\nc\rd" + QChar(0x2029) + "e" + QChar(0xFDD0) + "f" + own;
    };
    editor.setScriptPath(folder.filePath("first.fremo"));
    load("x\ny\n" + odd("\n"));
    QTextCursor selection(editor.document());
    selection.setPosition(editor.bridge().documentPosition(4));
    selection.setPosition(editor.bridge().documentPosition(static_cast<int>(editor.scriptText().size())),
                          QTextCursor::KeepAnchor);
    editor.setTextCursor(selection);
    editor.copy();
    editor.setScriptPath(path);
    for (const QString& own : {QString("\r\n"), QString("\r")}) {
        SCOPED_TRACE(own == "\r" ? "into a script of carriage returns" : "into a script of CRLF ends");
        load("x" + own + "y" + own + own);
        caretAt(4);
        editor.paste();
        EXPECT_TRUE(fileIs("x" + own + "y" + own + odd(own) + own));
        QTest::keyClick(&editor, Qt::Key_Return);
        EXPECT_TRUE(fileIs("x" + own + "y" + own + odd(own) + own + own));
    }

    // Fremo's format holding something else: the text beside it goes in as text from another program.
    using LineEnd = SourceBridge::LineEnd;
    const QByteArray record = recordOf(ScriptMimeData::make(u"z", LineEnd::lineFeed, path));
    const QByteArray others[] = {QByteArray("z\0\n\0", 4), QByteArray(), record + '!', record.chopped(1),
                                 recordOf(ScriptMimeData::make(u"z", LineEnd::lineFeed, QString())),
                                 recordOf(ScriptMimeData::make(u"z", LineEnd::paragraph, path))};
    for (const QByteArray& bytes : others) {
        load("x\r\n");
        editor.moveCursor(QTextCursor::End);
        auto* data = new QMimeData;
        data->setText("p\nq");
        data->setData("application/x-fremo-script-text", bytes);
        QApplication::clipboard()->setMimeData(data);
        editor.paste();
        EXPECT_TRUE(fileIs("x\r\np\r\nq"));
    }
}

// Fremo's own text pasted back into the script it came from goes in as it was, even where the cut made another line
// end that script's own (most of its line feeds cut, CRLF ends left): in the editor it was cut from, in a new editor
// of the same file (the script closed and opened again, or opened through a link to its file), and back into a script
// not saved yet. Into another script, saved or not, the line feeds that were the first script's own take that
// script's own end.
TEST_F(EditorFixture, FremosOwnTextGoesBackIntoItsOwnScriptAsItWas) {
    const QString script = "1\n2\n3\nx\r\ny\r\n", left = "x\r\ny\r\n", mapped = "1\r\n2\r\n3\r\nx\r\ny\r\n";
    const QString link = folder.filePath("link.fremo");
    struct Case {
        const char* name;
        QString cutFrom;  // the script's file, empty: not saved yet
        QString pastedInto;
        bool sameEditor;
        QString expected;
    };
    const Case cases[] = {
        {"the same editor", path, path, true, script},
        {"the same file in a new editor", path, path, false, script},
        {"a link to the same file", path, link, false, script},
        {"a script not saved yet", QString(), QString(), true, script},
        {"another file", path, folder.filePath("other.fremo"), false, mapped},
        {"another script not saved yet", QString(), QString(), false, mapped},
        {"a saved script from one not saved", QString(), path, false, mapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setScriptPath(c.cutFrom);
        load(script);
        QTextCursor selection(editor.document());
        selection.setPosition(0);
        selection.setPosition(6, QTextCursor::KeepAnchor);
        editor.setTextCursor(selection);
        editor.cut();
        ASSERT_TRUE(fileIs(left));
        ASSERT_TRUE(QFileInfo::exists(link) || QFile::link(path, link));
        FremoTextEditor other;
        FremoTextEditor& into = c.sameEditor ? editor : other;
        into.setScriptPath(c.pastedInto);
        into.apply(EditorInputs{left, {}, {}, {}, {}});
        into.moveCursor(QTextCursor::Start);
        into.paste();
        EXPECT_TRUE(sameText(into.scriptText(), c.expected));
    }
}

TEST_F(EditorFixture, TypingKeepsTheCaretAndReplacesNothing) {
    load("wait 1\nwait 2\n");
    caretAt(3);
    const int paints = editor.paintCount();
    QSignalSpy edits(&editor, &FremoTextEditor::textEdited);
    QTest::keyClicks(&editor, "q");
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), "waiqt 1\nwait 2\n");
    EXPECT_EQ(editor.textCursor().position(), 4);
    EXPECT_EQ(editor.paintCount(), paints + 1);  // the colours follow the new text once
}

// Another program's version, an undo or a visual edit changes the text around the caret: the caret and the
// selection stay on the characters they were on, and keys typed next land there.
TEST_F(EditorFixture, AChangeFromTheModelKeepsTheCaretAndSelectionOnTheSameText) {
    struct Case {
        const char* name;
        QString before, after;
        int anchor, position;                  // in `before`
        int mappedAnchor, mappedPosition;      // in `after`
    };
    const Case cases[] = {
        {"a line added above", "# Run them\nwait 1\n", "# added\n# Run them\nwait 1\n", 3, 3, 11, 11},
        {"a line removed above", "# one\n# Run them\n", "# Run them\n", 8, 8, 2, 2},
        {"changed after", "# Run them\nwait 1\n", "# Run them\nwait 25\n", 2, 5, 2, 5},
        {"changed above and below", "one\ntwo\nthree\nfour\n", "ONE!!\ntwo\nthree\nFOUR\n", 5, 11, 7, 13},
        {"several places", "a\nb\nc\nd\ne\nf\n", "a\nB\nc\nd\nE\nf!\n", 6, 7, 6, 7},
        {"the selected text replaced", "wait 1\nwait 2\n", "wait 1\nsleep\n", 7, 13, 7, 12},
        {"shorter than the caret", "wait 1\nwait 2\n", "ok", 13, 13, 2, 2},
        {"line ends of another kind", "a\r\nb\r\nc\r\n", "z\r\na\r\nb\r\nc\r\n", 4, 4, 6, 6},
        {"the caret's line changed before and after it", "  click at 10 x 20\n  wait 2\n",
         "  click at 1000 x 20 # here\n  wait 2\n", 14, 14, 16, 16},
        {"changed inside the selection, above it and at the end", "wait 1\nclick \"one two\"\nwait 2\n",
         "wait 10\nclick \"one 2\"\nwait 2\n# end\n", 14, 21, 15, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.before);
        QTextCursor selection(editor.document());
        selection.setPosition(c.anchor);
        selection.setPosition(c.position, QTextCursor::KeepAnchor);
        editor.setTextCursor(selection);
        QSignalSpy edits(&editor, &FremoTextEditor::textEdited);
        load(c.after);
        EXPECT_EQ(edits.count(), 0);  // a change from the model is not an edit
        EXPECT_EQ(editor.textCursor().anchor(), c.mappedAnchor);
        EXPECT_EQ(editor.textCursor().position(), c.mappedPosition);
    }

    // The next key lands where the user was typing.
    load("# Run them\n");
    caretAt(3);
    load("# added\n# Run them\n");
    QTest::keyClicks(&editor, "Q");
    EXPECT_EQ(inputs.text, "# added\n# RQun them\n");
}

// A change from the model that replaces only one half of a surrogate pair (one flag's letter for another, a letter
// for a sign of another block) leaves the character whole: Backspace after it takes it out whole, and the file holds
// no half of it.
TEST_F(EditorFixture, ACharacterTheModelChangedInPartIsTakenOutWhole) {
    const QString d = QString::fromUtf8("\xF0\x9F\x87\xA9");                // the flag letter D: D83C DDE9
    const QString e = QString::fromUtf8("\xF0\x9F\x87\xAA");                // E: D83C DDEA
    const QString bubble = QString::fromUtf8("\xF0\x9F\x97\xA9");           // a speech bubble: D83D DDE9
    struct Case {
        const char* name;
        QString before, after;
    };
    const Case cases[] = {
        {"the second half", "a" + d + "b", "a" + e + "b"},
        {"the first half", "a" + d + "b", "a" + bubble + "b"},
        {"the second half, beside an equal pair", "a" + d + d + "b", "a" + d + e + "b"},
        {"the first half, beside an equal pair", "a" + d + d + "b", "a" + bubble + d + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.before);
        load(c.after);
        caretAt(static_cast<int>(c.after.size()) - 1);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        EXPECT_TRUE(fileIs(c.after.chopped(3) + "b"));
    }
}

TEST_F(EditorFixture, AnUpdateThatChangesNothingPaintsNothing) {
    inputs.highlight = LineSpan{0, 1};
    inputs.problemLines = {1};
    load("a\nb\n");
    const int paints = editor.paintCount();
    editor.apply(inputs);
    editor.apply(inputs);
    EXPECT_EQ(editor.paintCount(), paints);
}

TEST_F(EditorFixture, CharactersOfLinesIncludeTheirEndsAndStopAtTheText) {
    load("l0\nl1\r\nl2\nl3\n");
    EXPECT_EQ(editor.characters({2, 4}), std::make_pair(6, 12));  // lines 2 and 3 with their ends
    EXPECT_EQ(editor.characters({9, 12}), std::make_pair(12, 12));
    EXPECT_EQ(editor.characters({3, 9}), std::make_pair(9, 12));
    load("");
    EXPECT_EQ(editor.characters({0, 1}), std::make_pair(0, 0));
}

TEST_F(EditorFixture, AProblemLineInsideTheHighlightShowsTheProblemColour) {
    inputs.highlight = LineSpan{1, 4};
    inputs.problemLines = {2, 40};
    load("l0\nl1\nl2\nl3\nl4\n");
    const auto selections = editor.extraSelections();
    ASSERT_EQ(selections.size(), 2);  // the highlight, then line 2; line 40 is beyond the text
    EXPECT_EQ(selections[0].cursor.selectionStart(), 3);
    EXPECT_EQ(selections[0].cursor.selectionEnd(), 11);
    EXPECT_EQ(selections[1].cursor.selectionStart(), 6);
    EXPECT_EQ(selections[1].cursor.selectionEnd(), 8);
    const QColor highlight = selections[0].format.background().color();
    const QColor problem = selections[1].format.background().color();
    EXPECT_EQ(problem.alpha(), 255);  // opaque, so it covers the highlight under it
    EXPECT_GT(problem.red(), problem.blue());
    EXPECT_NE(highlight, problem);
    EXPECT_EQ(editor.ruler()->problemLines(), (QSet<int>{2, 40}));
}

TEST_F(EditorFixture, AJumpIsCarriedOutOnceWithItsCaret) {
    QString text;
    for (int i = 0; i < 200; ++i) text += QString("wait %1\n").arg(i);
    load(text);
    inputs.jump = SourceJump{QUuid::createUuid(), {150, 151}, 150};
    editor.clearFocus();
    editor.apply(inputs);
    settle();
    EXPECT_EQ(editor.textCursor().blockNumber(), 150);
    EXPECT_EQ(editor.textCursor().positionInBlock(), 0);
    EXPECT_TRUE(editor.hasFocus());
    const int scrolled = editor.verticalScrollBar()->value();
    EXPECT_GT(scrolled, 100);
    EXPECT_LT(scrolled, 150);  // the line sits in the middle, not at the top

    caretAt(0);
    editor.apply(inputs);
    settle();
    EXPECT_EQ(editor.textCursor().position(), 0);  // the same request again does nothing

    // A selection change: a new jump without a caret scrolls but leaves the caret.
    inputs.jump = SourceJump{QUuid::createUuid(), {20, 30}, std::nullopt};
    editor.apply(inputs);
    settle();
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_LT(editor.verticalScrollBar()->value(), 30);
}

TEST(FremoTextEditor, AFreshEditorShowsTheHighlightInsteadOfACaretlessJump) {
    QString text;
    for (int i = 0; i < 300; ++i) text += QString("wait %1\n").arg(i);
    FremoTextEditor editor;
    editor.resize(600, 300);
    editor.show();
    EditorInputs inputs{text, LineSpan{250, 260}, SourceJump{QUuid::createUuid(), {10, 11}, std::nullopt}, {}, {}};
    editor.apply(inputs);
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
    EXPECT_GT(editor.verticalScrollBar()->value(), 200);
    EXPECT_EQ(editor.textCursor().position(), 0);
}

TEST(FremoTextEditor, CentringRetriesTwentyTimesWhileTheEditorHasNoSize) {
    FremoTextEditor editor;
    editor.setFixedSize(0, 0);
    editor.show();
    EditorInputs inputs{"a\nb\n", std::nullopt, SourceJump{QUuid::createUuid(), {1, 2}, 1}, {}, {}};
    editor.apply(inputs);
    for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(editor.centringAttempts(), 21);
}

TEST(FremoTextEditor, CentringMaths) {
    EXPECT_DOUBLE_EQ(FremoTextEditor::centredTop(1000, 20, 400, 5000), 810);    // centred
    EXPECT_DOUBLE_EQ(FremoTextEditor::centredTop(1000, 900, 400, 5000), 980);   // taller: its top 20 below
    EXPECT_DOUBLE_EQ(FremoTextEditor::centredTop(50, 20, 400, 5000), 0);        // never above the start
    EXPECT_DOUBLE_EQ(FremoTextEditor::centredTop(4990, 10, 400, 5000), 4600);   // never past the end
    EXPECT_DOUBLE_EQ(FremoTextEditor::centredTop(10, 10, 400, 300), 0);         // content shorter than the view
}

TEST_F(EditorFixture, AnInsertionIsMadeOnceAtTheCaretThroughTheTypingPath) {
    load("app \"Demo\"\r\n\r\nshot one\r\n");
    caretAt(11);  // the empty second line
    QSignalSpy insertedSpy(&editor, &FremoTextEditor::inserted);
    QSignalSpy edits(&editor, &FremoTextEditor::textEdited);
    inputs.insertion = SourceInsertion{QUuid::createUuid(), "wait 2 seconds"};
    editor.apply(inputs);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(insertedSpy.count(), 0);  // reported on the next turn
    settle();
    EXPECT_EQ(insertedSpy.count(), 1);
    EXPECT_EQ(onDisk(), QByteArray("app \"Demo\"\r\nwait 2 seconds\r\nshot one\r\n"));

    editor.apply(inputs);  // the same request again
    settle();
    EXPECT_EQ(insertedSpy.count(), 1);
    EXPECT_EQ(edits.count(), 1);

    // The same text under a new id goes in again: after the line, with the file's own line end.
    inputs.insertion = SourceInsertion{QUuid::createUuid(), "wait 2 seconds"};
    editor.apply(inputs);
    settle();
    EXPECT_EQ(insertedSpy.count(), 2);
    EXPECT_EQ(onDisk(), QByteArray("app \"Demo\"\r\nwait 2 seconds\r\nwait 2 seconds\r\nshot one\r\n"));

    // A selection is replaced by the snippet.
    QTextCursor selection(editor.document());
    selection.setPosition(0);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    editor.setTextCursor(selection);
    inputs.insertion = SourceInsertion{QUuid::createUuid(), "bundle"};
    editor.apply(inputs);
    settle();
    EXPECT_TRUE(onDisk().startsWith("bundle \"Demo\"\r\n"));
}

TEST_F(EditorFixture, UndoAndRedoKeysGoToTheModelsHistory) {
    load("wait 1\n");
    QSignalSpy steps(&editor, &FremoTextEditor::historyStep);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(steps.count(), 2);
    EXPECT_TRUE(steps.at(0).at(0).toBool());
    EXPECT_FALSE(steps.at(1).at(0).toBool());
    EXPECT_EQ(editor.scriptText(), "wait 1\n");
}

// --- The ruler ----------------------------------------------------------------------------------------------

std::vector<int> numbers(const LineNumberRuler& ruler) {
    std::vector<int> out;
    for (const auto& label : ruler.labels()) out.push_back(label.number);
    return out;
}

TEST_F(EditorFixture, RulerNumbersTheLinesAndMarksProblemsInRed) {
    load("");
    EXPECT_EQ(numbers(*editor.ruler()), std::vector<int>{1});
    load("a\n");
    EXPECT_EQ(numbers(*editor.ruler()), std::vector<int>{1});

    QString text;
    for (int i = 0; i < 12; ++i) text += "wait 1\n";
    inputs.problemLines = {4};
    load(text);
    const auto labels = editor.ruler()->labels();
    ASSERT_GE(labels.size(), 10u);
    EXPECT_EQ(labels[8].number, 9);
    EXPECT_DOUBLE_EQ(labels[8].rect.right(), 32);
    EXPECT_DOUBLE_EQ(labels[9].rect.right(), 32);
    for (const auto& label : labels) EXPECT_EQ(label.problem, label.number == 5);
    EXPECT_LT(labels[0].rect.top(), labels[1].rect.top());
}

TEST_F(EditorFixture, RulerNumbersAWrappedLineOnceAndALoneCarriageReturnContinuesItsLine) {
    load(QString(400, QLatin1Char('x')) + "\nnext\n");
    const auto labels = editor.ruler()->labels();
    ASSERT_EQ(numbers(*editor.ruler()), (std::vector<int>{1, 2}));
    EXPECT_GT(labels[1].rect.top() - labels[0].rect.top(), 2 * labels[0].rect.height());
    load("a\rb\nc");
    EXPECT_EQ(numbers(*editor.ruler()), (std::vector<int>{1, 2}));
}

TEST_F(EditorFixture, RulerWidensPastFourDigits) {
    load(QString("w\n").repeated(9998));
    EXPECT_EQ(editor.ruler()->thickness(), LineNumberRuler::baseThickness);
    QString text = QString("w\n").repeated(120000);
    load(text);
    EXPECT_GT(editor.ruler()->thickness(), LineNumberRuler::baseThickness);
    EXPECT_EQ(editor.ruler()->width(), editor.ruler()->thickness());
    editor.moveCursor(QTextCursor::End);
    settle();
    for (const auto& label : editor.ruler()->labels()) EXPECT_GE(label.rect.left(), 0);
}

// A long script, as a large script file opens: 8,000 lines of about 20 characters.
QString longScript(const QString& first = "app \"Demo\"\n") {
    QString text = first;
    for (int i = 0; text.size() < 150'000; ++i) text += QString("shot s%1\n  click \"Open\"\n").arg(i);
    return text;
}

// A long text goes into a document made off the main thread; once the editor takes it, it shows the text with the
// problem and section marks, the caret at its start, and its lines coloured.
TEST_F(EditorFixture, ALongTextIsMadeAsideAndShownWithItsMarks) {
    const QString text = longScript();
    inputs.text = text;
    inputs.problemLines = {1};
    inputs.highlight = LineSpan{0, 2};
    editor.apply(inputs);
    ASSERT_TRUE(editor.isTakingText());
    EXPECT_TRUE(editor.document()->isEmpty());  // the editor goes on with what it had
    EXPECT_EQ(editor.paintCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isTakingText(); }, 5000));
    EXPECT_EQ(editor.scriptText(), text);
    EXPECT_EQ(editor.document()->toRawText(), editor.bridge().documentText());
    EXPECT_EQ(editor.document()->blockCount(), editor.bridge().lineCount());
    EXPECT_EQ(editor.extraSelections().size(), 2);
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_EQ(editor.document()->parent(), &editor);
    editor.viewport()->repaint();
    EXPECT_FALSE(editor.document()->firstBlock().layout()->formats().isEmpty());
}

// The document a long text replaces is let go of off the main thread: what its blocks carry (a layout each, the
// direction read of a piece) is deleted on a worker, and the document itself soon after.
TEST_F(EditorFixture, TheDocumentALongTextReplacesIsDeletedOffTheMainThread) {
    struct Watch final : QTextBlockUserData {
        std::atomic<QThread*>* deletedOn;
        explicit Watch(std::atomic<QThread*>* on) : deletedOn(on) {}
        ~Watch() override { *deletedOn = QThread::currentThread(); }
    };
    const QString text = longScript();
    load(text);
    QPointer<QTextDocument> old = editor.document();
    std::atomic<QThread*> deletedOn = nullptr;
    old->findBlockByNumber(3).setUserData(new Watch(&deletedOn));
    load(QString("# a note\n").repeated(15'000) + text);
    EXPECT_NE(editor.document(), old);
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }, 5000));
    EXPECT_NE(deletedOn.load(), nullptr);
    EXPECT_NE(deletedOn.load(), QThread::currentThread());
}

// A word double-clicked, another program's long version taken in, then a click with Shift elsewhere: the text control
// keeps the word it selected in the text shown before, for a drag, and a click would use it; so the click first has
// the document shown before deleted, if it is still being let go of on a worker, and the selection stays on the
// word's characters in the new text.
TEST_F(EditorFixture, AClickAfterALongChangeUsesNothingOfTheTextShownBefore) {
    const QString text = longScript();
    load(text);
    editor.viewport()->repaint();
    const QTextBlock shot = editor.document()->findBlockByNumber(3);
    ASSERT_EQ(shot.text(), "shot s1");
    QTextCursor word(shot);
    word.setPosition(shot.position() + 6);
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(word).center());
    ASSERT_EQ(editor.textCursor().selectedText(), "s1");
    QPointer<QTextDocument> old = editor.document();
    const QString notes = QString("# a note\n").repeated(15'000);
    load(notes + text);
    const int anchor = editor.textCursor().anchor();
    ASSERT_EQ(anchor, notes.size() + shot.position() + 5);
    editor.viewport()->repaint();
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      editor.cursorRect(QTextCursor(editor.document()->findBlockByNumber(2))).center());
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(editor.textCursor().anchor(), anchor);
}

// Whatever the user does to the text while its document is being made waits for it: nothing is lost, and nothing
// goes into the text being replaced.
TEST_F(EditorFixture, EditsWhileALongTextIsMadeGoIntoThatText) {
    const std::vector<std::pair<const char*, std::function<void(FremoTextEditor&)>>> cases = {
        {"keys",
         [](FremoTextEditor& e) {
             QTest::keyClicks(&e, "# hi");
             QTest::keyClick(&e, Qt::Key_Return);
         }},
        {"the edit menu's paste",
         [](FremoTextEditor& e) {
             QGuiApplication::clipboard()->setText("# hi\n");
             QMetaObject::invokeMethod(&e, "paste");
         }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        load("");
        const QString text = longScript();
        inputs.text = text;
        editor.apply(inputs);
        ASSERT_TRUE(editor.isTakingText());
        edit(editor);
        EXPECT_FALSE(editor.isTakingText());
        EXPECT_EQ(inputs.text, "# hi\n" + text);
        EXPECT_EQ(onDisk(), ("# hi\n" + text).toUtf8());
    }
}

// A text that changes again while its document is being made: the newest one is shown, made aside again when it
// is long; the caret stays on its characters when the long text is replaced by a longer one.
TEST_F(EditorFixture, TheNewestTextIsShownAndTheCaretKeepsItsCharacters) {
    const QString first = longScript();
    const QString second = longScript("app \"Other\"\n");
    inputs.text = first;
    editor.apply(inputs);
    inputs.text = second;
    editor.apply(inputs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isTakingText(); }, 5000));
    EXPECT_EQ(editor.scriptText(), second);

    inputs.text = "shot short\n";
    editor.apply(inputs);
    inputs.text = first;
    editor.apply(inputs);
    inputs.text = "shot short\n";
    editor.apply(inputs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isTakingText(); }, 5000));
    EXPECT_EQ(editor.document()->toPlainText(), "shot short\n");

    load(first);
    caretAt(20);
    inputs.text = QString("# a note\n").repeated(15'000) + first;  // a long change ahead of the caret
    editor.apply(inputs);
    ASSERT_TRUE(editor.isTakingText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isTakingText(); }, 5000));
    EXPECT_EQ(editor.textCursor().position(), 20 + inputs.text.size() - first.size());
}

// An editor closed while its text is made does not wait for the worker; the document goes once it is made.
TEST(FremoTextEditor, AnEditorClosedWhileItsTextIsMadeGoesAtOnce) {
    {
        FremoTextEditor editor;
        EditorInputs inputs;
        inputs.text = longScript();
        editor.apply(inputs);
        EXPECT_TRUE(editor.isTakingText());
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A script's document prepared from its file before the editor exists is taken by the editor for that very text,
// and only for it.
TEST(FremoTextEditor, APreparedDocumentIsTakenForItsOwnTextOnly) {
    QTemporaryDir folder;
    const QString path = folder.filePath("screenshots.fremo");
    const QString text = longScript();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();

    DocumentBuild::prepare(path, FremoTextEditor::documentSettings());
    EXPECT_EQ(DocumentBuild::claim(text + "# changed since\n"), nullptr);
    EXPECT_EQ(DocumentBuild::claim(text), nullptr);  // the one prepared went with the other text

    DocumentBuild::prepare(path, FremoTextEditor::documentSettings());
    FremoTextEditor editor;
    editor.resize(500, 300);
    editor.show();
    EditorInputs inputs;
    inputs.text = text;
    editor.apply(inputs);
    ASSERT_TRUE(editor.isTakingText());
    EXPECT_EQ(DocumentBuild::claim(text), nullptr);  // the editor has it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isTakingText(); }, 5000));
    EXPECT_EQ(editor.scriptText(), text);
    EXPECT_EQ(editor.document()->toRawText(), editor.bridge().documentText());
    EXPECT_EQ(editor.document()->defaultFont(), editor.font());

    // A document made before the editor claims it is taken all the same.
    DocumentBuild::prepare(path, FremoTextEditor::documentSettings());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();  // the build has told that it finished, before anything claimed it
    FremoTextEditor later;
    later.apply(inputs);
    ASSERT_TRUE(later.isTakingText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !later.isTakingText(); }, 5000));
    EXPECT_EQ(later.scriptText(), text);

    DocumentBuild::prepare(folder.filePath("missing.fremo"), FremoTextEditor::documentSettings());
    EXPECT_EQ(DocumentBuild::claim(QString("x")), nullptr);  // nothing read is no text
    DocumentBuild::forgetPrepared();
}

}  // namespace
}  // namespace fremo::app
