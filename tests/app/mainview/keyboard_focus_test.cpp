// Where the keyboard goes in the main window when a script opens: into its source text, never into the sidebar's
// filter field, whether the window is active or becomes active later.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

#include "FremoApp/window/main_view.hpp"
#include "FremoApp/window/source/editor_view.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"

namespace fremo::app {
namespace {

class KeyboardFocus : public MainViewFixture {
protected:
    std::unique_ptr<AppModel> model = makeModel();
    QMainWindow window;

    void build() {
        model->setMode(EditorMode::source);
        window.setCentralWidget(window::makeMainView(*model, window::ShellCommands{}, &window));
        window.resize(1280, 820);
    }
    void showActive() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    FremoTextEditor* text() const { return window.findChild<FremoTextEditor*>(); }
    // The keyboard's widget: the application's while the window is active, else the one the window gives it to.
    QWidget* keyboard() const { return window.isActiveWindow() ? QApplication::focusWidget() : window.focusWidget(); }
    static std::string named(QWidget* widget) {
        if (!widget) return "nothing";
        const auto* field = qobject_cast<QLineEdit*>(widget);
        return std::string(widget->metaObject()->className()) +
               (field ? " \"" + field->placeholderText().toStdString() + "\"" : std::string());
    }
};

TEST_F(KeyboardFocus, AScriptOpenedInTheActiveWindowTakesTheKeyboardInItsText) {
    build();
    ASSERT_NO_FATAL_FAILURE(showActive());
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    ASSERT_TRUE(text() && text()->isVisible());
    EXPECT_EQ(keyboard(), text()) << named(keyboard());

    // Another script opened over it, with the keyboard in the filter meanwhile: the new script's text again.
    window.findChild<QLineEdit*>()->setFocus();
    openScript(*model, writeScript(QStringLiteral("other.fremo"), cleanScript));
    EXPECT_EQ(keyboard(), text()) << named(keyboard());

    // Going away from the window and coming back leaves it there.
    QMainWindow other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(keyboard(), text()) << named(keyboard());
}

TEST_F(KeyboardFocus, AScriptOpenedBeforeTheWindowIsActiveHasTheKeyboardOnceItIs) {
    // As at start-up: the window is shown, the script opens, and the desktop activates the window after.
    build();
    window.show();
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    ASSERT_NO_FATAL_FAILURE(showActive());
    EXPECT_EQ(keyboard(), text()) << named(keyboard());
}

}  // namespace
}  // namespace fremo::app
