// Every control of every view of the main window has a name a screen reader speaks: its own accessible name, the
// text it shows (a button's title) or a label that names it (a buddy). A placeholder is not a name: it is gone
// as soon as the field holds text.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/window/main/run_controls.hpp"
#include "FremoApp/window/source/grammar_reference.hpp"
#include "tests/app/shell/shell_fixture.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;

namespace {

// What a user can reach and work: buttons, fields, pickers, sliders, lists, and any other widget that takes the
// keyboard focus by tabbing.
bool isControl(QWidget* widget) {
    if (qobject_cast<QScrollBar*>(widget)) return false;
    // The line edit of a combo box or a spin box is part of it.
    if (qobject_cast<QLineEdit*>(widget) &&
        (qobject_cast<QComboBox*>(widget->parentWidget()) || qobject_cast<QAbstractSpinBox*>(widget->parentWidget())))
        return false;
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
           qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
           qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
           (widget->focusPolicy() & Qt::TabFocus);
}

bool isNamed(QWidget* widget, const QList<QLabel*>& labels) {
    if (!widget->accessibleName().trimmed().isEmpty()) return true;
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().trimmed().isEmpty())
        return true;
    for (QLabel* label : labels)
        if (label->buddy() == widget && !label->text().trimmed().isEmpty()) return true;
    return false;
}

// The controls shown in the window (and in the popups and windows it opened) that have no name.
QStringList namelessControls(QWidget* window) {
    QList<QWidget*> roots{window};
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible()) roots << top;
    QStringList nameless;
    for (QWidget* root : roots) {
        const auto labels = root->findChildren<QLabel*>();
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !isControl(widget) || isNamed(widget, labels)) continue;
            QStringList path;
            for (QObject* at = widget; at && at != root; at = at->parent())
                path.prepend(QString::fromLatin1(at->metaObject()->className()) +
                             (at->objectName().isEmpty() ? QString() : "#" + at->objectName()));
            nameless << path.join(QStringLiteral(" > "));
        }
    }
    return nameless;
}

}  // namespace

using AccessibleNames = ShellFixture;

TEST_F(AccessibleNames, EveryControlOfEveryViewHasAName) {
    // Every kind of step and setting, so that every field of the visual editor shows.
    QDir(home.path()).mkpath(QStringLiteral("Demo.app"));
    QDir(home.path()).mkpath(QStringLiteral("screenshots"));
    for (const char* name : {"intro-light", "intro-dark"}) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QDir(home.path()).filePath(QStringLiteral("screenshots/%1.png").arg(name))));
    }
    const QString script = write("s.fremo",
                                 "app Demo.app\nsave to screenshots\nappearance light and dark\nswitch mac appearance\n"
                                 "desktop clean\nrestart no\nwait for window up to 10 seconds\n"
                                 "background back.png\nplace at 10 20\nshadow off\nargument -Name value\n"
                                 "environment NAME value\ncopy data to {tmp}/data\noutput format png\n\n"
                                 "startup\nresize window 600 x 400\n\nbefore each shot\nwait 1 second\n\n"
                                 "after each shot\npress escape\n\n"
                                 "shot intro\nappearance dark\ndesktop as is\nbackground none\nplace center\nshadow on\n"
                                 "restart yes\nwait 1.5 seconds\nwait for \"Label\" up to 20 seconds\nclick \"Label\"\n"
                                 "click at 120 40\ndouble click \"Label\"\ndouble click at 1 2\n"
                                 "press cmd+shift+k without focus\ntype \"hello\"\nclick menu bar item\n"
                                 "resize window 600 x 400\n# resize window maximized\n"
                                 "capture window area 400 x 500 at 0 0\n\n"
                                 "shot second\ncapture screen 560 x 380 at -180 0\n\nshot third\ncapture full screen\n\n"
                                 "shot fourth\ncapture window \"Settings\"\n");
    rememberOpenFile(script);
    launch();
    ASSERT_TRUE(app::drainUntil([&] { return !model().isChecking() && !model().shotNames().isEmpty(); }));
    ASSERT_TRUE(app::refreshedGallery(model()));
    MainWindow* window = delegate->window();
    window->resize(1400, 900);
    QApplication::setActiveWindow(window);
    model().setShowRunLog(true);
    settle();

    const auto expectNamed = [&](const char* view) {
        settle();
        const QStringList nameless = namelessControls(window);
        EXPECT_TRUE(nameless.isEmpty()) << view << ":\n  " << nameless.join(QStringLiteral("\n  ")).toStdString();
    };

    model().setMode(app::EditorMode::visual);
    model().setSelection(app::Selection::setup());
    expectNamed("the project's settings");
    for (const char* shot : {"intro", "second", "third", "fourth"}) {
        model().setSelection(app::Selection::shot(QString::fromLatin1(shot)));
        expectNamed(shot);
    }

    model().setMode(app::EditorMode::source);
    expectNamed("the source editor");
    auto* reference = window->findChild<app::GrammarReferenceButton*>();
    ASSERT_NE(reference, nullptr);
    reference->click();
    expectNamed("the language reference");
    if (reference->popover()) reference->popover()->close();

    model().setMode(app::EditorMode::gallery);
    expectNamed("the gallery");

    model().setMode(app::EditorMode::visual);
    auto* runSettings = window->findChild<QWidget*>(QStringLiteral("runSettingsButton"));
    ASSERT_NE(runSettings, nullptr);
    QTest::mouseClick(runSettings, Qt::LeftButton);
    expectNamed("the run settings");
    QTest::mouseClick(runSettings, Qt::LeftButton);

    model().setShowingShortcuts(true);
    expectNamed("the shortcuts sheet");
    model().setShowingShortcuts(false);

    delegate->closeFile();
    ASSERT_TRUE(model().fileURL().isEmpty());
    expectNamed("the welcome screen");
}

// The permissions onboarding, which shows before anything else while a permission is missing.
TEST_F(AccessibleNames, TheOnboardingNamesEveryControl) {
    fakes.permissions->trusted = false;
    fakes.permissions->capture = false;
    launch();
    MainWindow* window = delegate->window();
    QApplication::setActiveWindow(window);
    settle();
    ASSERT_FALSE(model().permissionsGranted());
    const QStringList nameless = namelessControls(window);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral("\n  ")).toStdString();
}
