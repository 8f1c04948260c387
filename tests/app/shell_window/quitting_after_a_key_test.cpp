// A quit right after a key in the source editor, before the program had a turn of its loop: the key's save is
// made (after the one underway, if any) before the program ends, nothing is asked, and the key is on disk.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "FremoApp/model/services/live_script_writer.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "tests/app/model/held_script_writer.hpp"
#include "tests/app/model/script_helpers.hpp"
#include "tests/app/shell/shell_fixture.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;

namespace {

const QByteArray original = "app Demo.app\n\nshot intro\ncapture window\n";

class QuittingAfterAKey : public ShellFixture {
protected:
    QString script;

    // The script open in the source editor, the caret at its end.
    app::FremoTextEditor* openInSourceEditor() {
        script = write("s.fremo", original);
        rememberOpenFile(script);
        launch();
        model().setMode(app::EditorMode::source);
        settle();
        auto* editor = delegate->window()->findChild<app::FremoTextEditor*>();
        if (!editor || !editor->isVisible()) return nullptr;
        editor->moveCursor(QTextCursor::End);
        return editor;
    }
    // A quit as the menu, the last window's closing and a terminating signal give it; true once it is agreed.
    bool quit() {
        QEvent quitEvent(QEvent::Quit);
        if (!delegate->eventFilter(qApp, &quitEvent)) return false;  // not held back: the key would be lost
        return app::drainUntil([&] { return delegate->quitAgreed(); });
    }
};

TEST_F(QuittingAfterAKey, TheKeyIsSavedBeforeTheProgramEnds) {
    fakes.scriptWriter = std::make_shared<app::SerialScriptWriter>();
    app::FremoTextEditor* editor = openInSourceEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_X);
    ASSERT_EQ(model().text(), QString::fromUtf8(original + "x"));
    EXPECT_TRUE(quit());
    EXPECT_TRUE(fakes.alerts->asked.empty());
    EXPECT_EQ(app::readBytes(script), original + "x");
}

TEST_F(QuittingAfterAKey, TypedWhileASaveIsUnderwayTheNewestTextIsSavedBeforeTheProgramEnds) {
    auto writer = std::make_shared<app::HeldScriptWriter>();
    fakes.scriptWriter = writer;
    app::FremoTextEditor* editor = openInSourceEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_X);
    ASSERT_TRUE(app::drainUntil([&] { return model().isSaving(); }));
    QTest::keyClick(editor, Qt::Key_Y);
    // The disk is slow: the first save reaches it only while the quit waits.
    QTimer::singleShot(100, delegate.get(), [&] { writer->letThrough(); });
    EXPECT_TRUE(quit());
    EXPECT_TRUE(fakes.alerts->asked.empty());
    EXPECT_EQ(app::readBytes(script), original + "xy");
    EXPECT_EQ(writer->texts(), (std::vector<QString>{QString::fromUtf8(original + "x"),
                                                     QString::fromUtf8(original + "xy")}));
}

}  // namespace
