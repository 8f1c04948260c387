// The shell hosting the real main view, with fake services: the keys the main menu and the main view would both
// claim, and which one owns them in each state.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "FremoApp/gallery/gallery_view.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/visual/foldable.hpp"
#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/window/shots_sidebar.hpp"
#include "tests/app/shell/shell_fixture.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;

using SharedKeys = ShellFixture;

TEST_F(SharedKeys, CtrlDigitsGrantWhileTheOnboardingShowsAndSwitchTheViewOnceItIsGone) {
    // Nothing granted yet, and the last script reopens behind the onboarding.
    fakes.permissions->trusted = false;
    fakes.permissions->capture = false;
    fakes.permissions->lastAutomation = app::PermissionProbe::Automation::denied;
    rememberOpenFile(write("s.fremo", "app Demo.app\n\nshot intro\ncapture window\n"));
    launch();
    ASSERT_FALSE(model().fileURL().isEmpty());
    MainWindow* window = delegate->window();
    QApplication::setActiveWindow(window);
    settle();
    for (Command mode : {Command::modeVisual, Command::modeSource, Command::modeGallery})
        EXPECT_FALSE(delegate->action(mode)->isEnabled());

    // A button's key presses it the way a click does, a moment later.
    // Ctrl+1 is the Automation card's Grant: its answer (denied) opens the Automation pane.
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    const QUrl automationPane("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");
    EXPECT_TRUE(app::drainUntil([&] {
        return std::count(fakes.workspace->opened.begin(), fakes.workspace->opened.end(), automationPane) > 0;
    }));
    // Ctrl+2 is the Accessibility card's: the system's prompt.
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(app::drainUntil([&] { return fakes.permissions->prompts == 1; }));
    // Ctrl+3 is the Screen Recording card's.
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(app::drainUntil([&] { return fakes.permissions->captureRequests == 1; }));
    EXPECT_EQ(model().mode(), app::EditorMode::visual);

    // All granted and started: the keys are the View menu's again.
    fakes.permissions->trusted = true;
    fakes.permissions->capture = true;
    fakes.permissions->lastAutomation = app::PermissionProbe::Automation::granted;
    model().refreshPermissions();
    ASSERT_TRUE(app::drainUntil([&] { return model().permissionsGranted(); }));
    auto* start = window->findChild<QPushButton*>(QStringLiteral("start"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    settle();
    EXPECT_TRUE(delegate->action(Command::modeSource)->isEnabled());
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model().mode(), app::EditorMode::source);
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(model().mode(), app::EditorMode::gallery);
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(model().mode(), app::EditorMode::visual);
    QTest::qWait(300);  // long enough for a Grant button's delayed press, were one still listening
    EXPECT_EQ(fakes.permissions->prompts, 1);
    EXPECT_EQ(fakes.permissions->captureRequests, 1);
}

// The zoom keys and the View menu's zoom items reach the gallery the main window shows: its slider and its
// cards take the new height at once.
TEST_F(SharedKeys, ZoomKeysAndItemsResizeTheGalleryOnShow) {
    rememberOpenFile(write("s.fremo", "app Demo.app\n\nshot intro\ncapture window\n\nshot outro\ncapture window\n"));
    launch();
    ASSERT_FALSE(model().fileURL().isEmpty());
    ASSERT_TRUE(app::drainUntil([&] { return !model().isChecking() && !model().gallery().pictures.empty(); }));
    MainWindow* window = delegate->window();
    QApplication::setActiveWindow(window);
    delegate->showMode(2);
    settle();
    auto* slider = window->findChild<QSlider*>(QStringLiteral("thumbnailHeight"));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->isVisible());
    auto* gallery = window->findChild<app::GalleryView*>();
    ASSERT_NE(gallery, nullptr);
    const auto cardHeight = [&] {
        auto* cell = gallery->cell(QStringLiteral("intro"));
        return cell ? cell->card()->height() : -1;
    };
    ASSERT_EQ(slider->value(), 220);
    ASSERT_EQ(cardHeight(), 220);

    const struct {
        QKeyCombination key;
        int height;
    } steps[] = {
        {Qt::ControlModifier | Qt::Key_Plus, 275}, {Qt::ControlModifier | Qt::Key_Minus, 220},
        {Qt::ControlModifier | Qt::Key_Equal, 275}, {Qt::ControlModifier | Qt::Key_0, 220},
        {Qt::ControlModifier | Qt::Key_Minus, 176},
    };
    for (const auto& step : steps) {
        QTest::keyClick(window, step.key.key(), step.key.keyboardModifiers());
        settle();
        EXPECT_EQ(slider->value(), step.height) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(cardHeight(), step.height) << QKeySequence(step.key).toString().toStdString();
    }
    // The menu's items do the same as their keys.
    delegate->action(Command::actualSize)->trigger();
    settle();
    EXPECT_EQ(slider->value(), 220);
    EXPECT_EQ(cardHeight(), 220);
    delegate->action(Command::zoomIn)->trigger();
    settle();
    EXPECT_EQ(slider->value(), 275);
    EXPECT_EQ(model().thumbnailHeight(), 275);
}

// Leaving the gallery for an editor and coming back: the grid has the keys again at once, with the first picture
// current, as on the first visit.
TEST_F(SharedKeys, TheGalleryTakesTheKeysOnEveryVisit) {
    const QString script = write("s.fremo", "app Demo.app\n\nshot intro\ncapture window\n\nshot outro\ncapture window\n");
    QDir(home.path()).mkpath(QStringLiteral("screenshots"));
    for (const char* name : {"intro-light", "intro-dark", "outro-light", "outro-dark"}) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QDir(home.path()).filePath(QStringLiteral("screenshots/%1.png").arg(name))));
    }
    rememberOpenFile(script);
    launch();
    ASSERT_TRUE(app::drainUntil([&] { return !model().isChecking() && !model().gallery().pictures.empty(); }));
    ASSERT_TRUE(app::refreshedGallery(model()));
    MainWindow* window = delegate->window();
    QApplication::setActiveWindow(window);
    const auto picture = [&](const char* name) {
        return QDir(home.path()).filePath(QStringLiteral("screenshots/%1.png").arg(name));
    };

    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        QTest::keyClick(window->windowHandle(), Qt::Key_3, Qt::ControlModifier);
        ASSERT_EQ(model().mode(), app::EditorMode::gallery);
        auto* gallery = window->findChild<app::GalleryView*>();
        ASSERT_NE(gallery, nullptr);
        ASSERT_TRUE(app::drainUntil([&] { return gallery->grid()->hasFocus(); }));
        EXPECT_EQ(gallery->current(), picture("intro-light"));
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        EXPECT_EQ(gallery->current(), picture("intro-dark"));
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        EXPECT_EQ(gallery->current(), picture("outro-dark"));

        // Return opens the viewer on the current picture, Space its quick preview.
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(app::drainUntil([&] { return app::ImageViewer::window() && app::ImageViewer::window()->isVisible(); }));
        auto* viewer = app::ImageViewer::window();
        EXPECT_EQ(viewer->paths().value(viewer->index()), picture("outro-dark"));
        viewer->close();
        QApplication::setActiveWindow(window);
        gallery->grid()->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        ASSERT_NE(gallery->quickLook(), nullptr);
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(gallery->quickLook(), nullptr);
        QApplication::setActiveWindow(window);  // as the window manager gives it back once the preview is gone

        // Ctrl+Backspace asks before moving the picture to the Trash; the answer here keeps it.
        fakes.alerts->answers.push_back({false, false});
        const auto asked = fakes.alerts->shown.size();
        QTest::keyClick(window->windowHandle(), Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_TRUE(app::drainUntil([&] { return fakes.alerts->shown.size() == asked + 1; }));

        // To an editor, and back on the next turn of the loop.
        QTest::keyClick(window->windowHandle(), Qt::Key_1, Qt::ControlModifier);
        ASSERT_EQ(model().mode(), app::EditorMode::visual);
        settle();
        // The user picks the first shot in the sidebar before going back: the list has the keys now.
        auto* sidebar = window->findChild<app::ShotsSidebar*>();
        ASSERT_NE(sidebar, nullptr);
        QAbstractItemModel* rows = sidebar->list()->model();
        QModelIndex intro;
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 0).data().toString() == QStringLiteral("intro")) intro = rows->index(row, 0);
        ASSERT_TRUE(intro.isValid());
        QTest::mouseClick(sidebar->list()->viewport(), Qt::LeftButton, {},
                          sidebar->list()->visualRect(intro).center());
        ASSERT_TRUE(sidebar->list()->hasFocus());
        ASSERT_EQ(model().selection(), app::Selection::shot(QStringLiteral("intro")));
    }
}

// Every path field of the visual editor chooses with the shell's one path chooser: its panel is set up for the
// field's kind, starts in the script's folder, and the answer lands in the script relative to that folder.
TEST_F(SharedKeys, TheVisualEditorsPathFieldsUseTheShellsPathChooser) {
    // A modal panel of anything but the shell's chooser would hold the test: one that shows is closed and counted.
    int otherPanels = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++otherPanels;
            panel->reject();
        }
    });
    watch.start(20);
    QDir(home.path()).mkpath(QStringLiteral("project"));
    const QString script = write("project/s.fremo", "app Demo.app\ncopy demo-data to {tmp}/data\n\nshot intro\ncapture window\n");
    rememberOpenFile(script);
    launch();
    ASSERT_TRUE(app::drainUntil([&] { return !model().isChecking() && !model().shotNames().isEmpty(); }));
    MainWindow* window = delegate->window();
    QApplication::setActiveWindow(window);
    delegate->showMode(0);
    model().setSelection(app::Selection::setup());
    settle();
    auto* setup = window->findChild<app::visual::SetupEditorView*>();
    ASSERT_NE(setup, nullptr);
    const auto button = [&](const char* card, const char* name) {
        auto* holder = setup->card(QString::fromLatin1(card));
        if (holder->foldable()->folded()) holder->foldable()->setFolded(false);
        return holder->foldable()->content()->findChild<QPushButton*>(QString::fromLatin1(name));
    };
    const QString project = QFileInfo(script).absolutePath();

    struct Case {
        const char* card;
        const char* button;
        PathChooser::Kind kind;
        QString answer, line;
    };
    const Case cases[] = {
        {"app", "choose.app", PathChooser::Kind::app, project + "/build/Demo.app", "app build/Demo.app\n"},
        {"app", "choose.saveTo", PathChooser::Kind::folder, project + "/pictures", "save to pictures\n"},
        {"background", "choose.background", PathChooser::Kind::image, project + "/back.png", "background back.png\n"},
        {"list.copy", "editors.choose", PathChooser::Kind::fileOrFolder, project + "/data", "copy data to {tmp}/data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QPushButton* choose = button(c.card, c.button);
        ASSERT_NE(choose, nullptr);
        dialogs->answers = {c.answer};
        const auto asked = dialogs->asked.size();
        QTest::mouseClick(choose, Qt::LeftButton);
        settle();
        ASSERT_EQ(dialogs->asked.size(), asked + 1);
        const auto expected = PathChooser::setup(c.kind);
        EXPECT_EQ(dialogs->lastSetup.files, expected.files);
        EXPECT_EQ(dialogs->lastSetup.folders, expected.folders);
        EXPECT_EQ(dialogs->lastSetup.bundles, expected.bundles);
        EXPECT_EQ(dialogs->lastSetup.nameFilter, expected.nameFilter);
        EXPECT_EQ(dialogs->lastStart, project);
        EXPECT_TRUE(model().text().contains(c.line)) << model().text().toStdString();
    }
    EXPECT_EQ(otherPanels, 0);
}
