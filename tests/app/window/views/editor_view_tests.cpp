#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "FremoApp/window/source/editor_view.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "FremoApp/window/source/line_number_ruler.hpp"
#include "FremoApp/window/problems.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/window/views/view_fixture.hpp"

namespace fremo::app {
namespace {

class EditorViewTest : public ViewFixture {
protected:
    std::unique_ptr<EditorView> view;

    void showView() {
        view = std::make_unique<EditorView>(*model);
        view->resize(700, 500);
        view->show();
        view->textEditor()->setFocus();
        turns();
    }
    void type(const QString& keys) {
        QTest::keyClicks(view->textEditor(), keys);
        turns(3);
    }
};

TEST(EditorViewLines, ProblemLinesAreZeroBasedOncePerLineWithoutWholeFileProblems) {
    const std::vector<Diagnostic> problems = {Diagnostic(5, "a", ""), Diagnostic(5, "b", ""), Diagnostic(5, "c", ""),
                                              Diagnostic::fileLevel("whole"), Diagnostic(1, "d", "")};
    EXPECT_EQ(EditorView::problemLines(problems), (QSet<int>{4, 0}));
    EXPECT_TRUE(EditorView::problemLines({Diagnostic::fileLevel("whole")}).isEmpty());
}

TEST_F(EditorViewTest, TheProblemsListShowsOnlyWhileTheScriptHasProblems) {
    openScript(fiveShots());
    showView();
    EXPECT_TRUE(view->divider()->isHidden());
    EXPECT_TRUE(view->problemsList()->isHidden());

    view->textEditor()->moveCursor(QTextCursor::End);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(view->textEditor(), Qt::Key_Return);
        type("bogus step");
    }
    ASSERT_GE(model->diagnostics().size(), 2u);
    EXPECT_FALSE(view->problemsList()->isHidden());
    EXPECT_EQ(view->problemsList()->findChildren<ProblemRow*>().size(),
              static_cast<qsizetype>(model->diagnostics().size()));
    EXPECT_LE(view->problemsList()->maximumHeight(), 160);
    EXPECT_EQ(view->textEditor()->ruler()->problemLines(), EditorView::problemLines(model->diagnostics()));
}

// The edit path: every keystroke reaches the disk byte for byte and is checked; quick keystrokes are one undo step.
TEST_F(EditorViewTest, EveryKeystrokeIsSavedByteForByteAndQuickOnesAreOneUndoStep) {
    const QByteArray original = "app \"/bin/true\"\r\n\r\nshot one\r\ncapture window\r\nclick \"Save\xC2\xA0" "all\"\r\n";
    openScript(original);
    showView();
    view->textEditor()->moveCursor(QTextCursor::End);
    const auto undoBefore = model->undoStack().size();
    QByteArray expected = original;
    for (const char* key : {"w", "a", "i", "t", " "}) {
        type(key);
        expected += key;
        EXPECT_EQ(readBytes(path), expected);
    }
    EXPECT_EQ(model->undoStack().size(), undoBefore + 1);
    QTest::keyClick(view->textEditor(), Qt::Key_Z, Qt::ControlModifier);
    turns();
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(view->textEditor()->scriptText(), QString::fromUtf8(original));
    QTest::keyClick(view->textEditor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    turns();
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(EditorViewTest, WhileAnOutsideChangeWaitsTypingWritesNothing) {
    openScript(fiveShots());
    showView();
    writeBytes(path, "shot other\n");
    view->textEditor()->moveCursor(QTextCursor::End);
    type("x");
    EXPECT_TRUE(model->externalChange());
    type("y");
    EXPECT_EQ(readBytes(path), QByteArray("shot other\n"));
    EXPECT_TRUE(model->text().endsWith("xy"));
}

// Another program rewrites the script every 200 ms for two seconds, by moving a new file over it or by writing it in
// place, while the editor shows it with the caret in the middle of a word. Only whole versions are taken, the last
// one is, the caret stays on the same text, and each version taken is one undo step.
TEST_F(EditorViewTest, AScriptRewrittenAgainAndAgainIsTakenWholeWithTheCaretOnTheSameText) {
    fakes.clock->followsRealTime = true;
    const QString body = QStringLiteral("# Run them\napp \"/bin/true\"\n\nshot one\ncapture window\n");
    const auto version = [&](int i) { return QStringLiteral("# version %1 of 10\n").arg(i) + body; };
    const char* writers[] = {
        "i=0; while [ $i -lt 10 ]; do i=$((i+1)); printf '# version %s of 10\\n%s' $i \"$2\" > \"$1.new\"; "
        "mv \"$1.new\" \"$1\"; sleep 0.2; done",
        "i=0; while [ $i -lt 10 ]; do i=$((i+1)); printf '# version %s of 10\\n%s' $i \"$2\" > \"$1\"; sleep 0.2; done",
    };
    for (const char* writer : writers) {
        SCOPED_TRACE(writer);
        openScript(body.toUtf8());
        showView();
        QTextCursor caret(view->textEditor()->document());
        caret.setPosition(3);  // "# R|un them"
        view->textEditor()->setTextCursor(caret);
        QStringList taken;
        const auto watching =
            QObject::connect(model.get(), &AppModel::textChanged, model.get(), [&] { taken << model->text(); });

        QProcess other;
        other.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(writer), QStringLiteral("sh"),
                                                path, body});
        ASSERT_TRUE(other.waitForStarted());
        ASSERT_TRUE(drainUntil([&] { return other.state() == QProcess::NotRunning; }, 20000));
        ASSERT_TRUE(drainUntil([&] { return model->text() == version(10); }, 5000)) << model->text().toStdString();
        for (const QString& text : taken) {
            bool whole = false;
            for (int i = 1; i <= 10; ++i) whole = whole || text == version(i);
            EXPECT_TRUE(whole) << "a part of a version was taken: " << text.toStdString();
        }
        QObject::disconnect(watching);
        EXPECT_EQ(view->textEditor()->scriptText(), version(10));
        EXPECT_EQ(view->textEditor()->textCursor().position(), version(10).indexOf("Run") + 1);

        type("Q");
        EXPECT_TRUE(model->text().contains("# RQun them")) << model->text().toStdString();
        EXPECT_EQ(readBytes(path), model->text().toUtf8());
        // Undo: the key, then each version taken, one at a time, back to the text before them.
        model->stepHistory(true);
        EXPECT_EQ(model->text(), version(10));
        for (qsizetype i = taken.size() - 1; i > 0; --i) {
            model->stepHistory(true);
            EXPECT_EQ(model->text(), taken[i - 1]);
        }
        model->stepHistory(true);
        EXPECT_EQ(model->text(), body);
        view.reset();
    }
}

TEST_F(EditorViewTest, AGrammarInsertionIsMadeOnceThenCleared) {
    openScript("app \"/bin/true\"\n\nshot one\ncapture window\n");
    showView();
    QTextCursor caret(view->textEditor()->document());
    caret.setPosition(16);  // the empty second line
    view->textEditor()->setTextCursor(caret);
    model->setSourceInsertion(SourceInsertion{QUuid::createUuid(), "wait 2 seconds"});
    turns();
    EXPECT_FALSE(model->sourceInsertion());
    EXPECT_EQ(readBytes(path), QByteArray("app \"/bin/true\"\nwait 2 seconds\nshot one\ncapture window\n"));
    EXPECT_FALSE(model->isChecking());
}

TEST_F(EditorViewTest, ShowingAProblemInTheSourcePutsTheCaretOnItsLine) {
    openScript("app \"/bin/true\"\n\nshot one\ncapture window\nbogus step\n");
    showView();
    ASSERT_EQ(model->diagnostics().size(), 1u);
    model->showInSource(5);
    turns();
    EXPECT_EQ(view->textEditor()->textCursor().blockNumber(), 4);
    EXPECT_EQ(model->selection(), Selection::shot("one"));
}

}  // namespace
}  // namespace fremo::app
