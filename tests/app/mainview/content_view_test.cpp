#include <QAction>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "FremoApp/window/main/content_view.hpp"
#include "FremoApp/window/main/external_change_alert.hpp"
#include "FremoApp/window/main/run_controls.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class ContentViewTest : public MainViewFixture {
protected:
    QAction* action(ContentView& view, const char* name) {
        return view.toolbar()->findChild<QAction*>(QString::fromLatin1(name));
    }
};

TEST_F(ContentViewTest, ScreenFollowsPermissionsStartAndTheOpenFile) {
    fakes.permissions->trusted = false;
    auto model = makeModel();
    ContentView view(*model, commands, {});
    EXPECT_EQ(view.screen(), ContentView::Screen::onboarding);
    EXPECT_FALSE(view.toolbar()->isVisibleTo(&view));

    // Granting is not enough: Start must be pressed.
    fakes.permissions->trusted = true;
    model->refreshPermissions();
    EXPECT_EQ(view.screen(), ContentView::Screen::onboarding);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("start")), Qt::LeftButton);
    EXPECT_EQ(view.screen(), ContentView::Screen::welcome);

    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    EXPECT_EQ(view.screen(), ContentView::Screen::split);

    // A permission withdrawn later brings the onboarding back, and returning it needs no second Start.
    fakes.permissions->capture = false;
    model->refreshPermissions();
    EXPECT_EQ(view.screen(), ContentView::Screen::onboarding);
    fakes.permissions->capture = true;
    model->refreshPermissions();
    EXPECT_EQ(view.screen(), ContentView::Screen::split);
}

// The view reads the permission states again when it comes on screen, once its frame is there: the frame shows
// the screen they were last read for, and asking the desktop does not hold it back.
TEST_F(ContentViewTest, PermissionsAreReadAgainOnceTheViewIsOnScreen) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    EXPECT_EQ(view.screen(), ContentView::Screen::welcome);
    fakes.permissions->capture = false;
    view.resize(900, 600);
    view.show();
    EXPECT_EQ(view.screen(), ContentView::Screen::welcome);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.screen() == ContentView::Screen::onboarding; }, 2000));
}

TEST_F(ContentViewTest, ToolbarItemsFollowTheFileTheModeAndTheRun) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    EXPECT_FALSE(action(view, "sidebarToggle")->isVisible());
    EXPECT_FALSE(action(view, "previewToggle")->isVisible());
    EXPECT_FALSE(action(view, "stop")->isVisible());

    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    EXPECT_TRUE(action(view, "sidebarToggle")->isVisible());
    EXPECT_TRUE(action(view, "previewToggle")->isEnabled());

    model->setMode(EditorMode::gallery);
    EXPECT_FALSE(action(view, "previewToggle")->isEnabled());
    const bool before = view.showPreview();
    view.togglePreview();
    EXPECT_EQ(view.showPreview(), before);  // no change in the gallery

    model->setMode(EditorMode::visual);
    view.togglePreview();
    EXPECT_EQ(view.showPreview(), !before);
    EXPECT_EQ(preferences->domains[bundleId]["showPreviewPanel"], plat::PlistValue(!before));
}

// During a run Stop stands in the toolbar with its symbol and its word, in either appearance: the symbol alone, a
// filled square, reads as a checkbox on a dark toolbar.
TEST_F(ContentViewTest, StopShowsItsSymbolAndItsWordWhileARunIsInProgress) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    view.show();
    // The window places the toolbar; alone here it is made wide enough that no item goes to its overflow menu.
    view.toolbar()->resize(1400, 44);
    ModelTestAccess::setRunningFlag(*model, true);
    QTest::qWait(0);
    auto* stop = view.toolbar()->findChild<QToolButton*>(QStringLiteral("stopButton"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(action(view, "stop")->isVisible());
    EXPECT_TRUE(stop->isVisibleTo(view.toolbar()));
    EXPECT_EQ(stop->defaultAction(), action(view, "stop"));
    EXPECT_EQ(stop->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(stop->autoRaise());
    EXPECT_EQ(stop->text(), QStringLiteral("browser.stop"));
    EXPECT_FALSE(stop->icon().isNull());
    ModelTestAccess::setRunningFlag(*model, false);
    QTest::qWait(0);
    EXPECT_FALSE(action(view, "stop")->isVisible());
    EXPECT_FALSE(stop->isVisibleTo(view.toolbar()));
}

TEST_F(ContentViewTest, SidebarToggleAlternatesAndItsHelpFollows) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    view.show();
    EXPECT_TRUE(view.sidebarShown());
    EXPECT_EQ(action(view, "sidebarToggle")->toolTip(), QStringLiteral("browser.hideShots"));
    view.toggleSidebar();
    EXPECT_FALSE(view.sidebarShown());
    EXPECT_EQ(action(view, "sidebarToggle")->toolTip(), QStringLiteral("browser.showShots"));
}

TEST_F(ContentViewTest, RunButtonNamesTheSelectedShotOutsideTheGallery) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    auto* controls = view.toolbar()->findChild<RunControls*>();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->runButton()->text(), QStringLiteral("browser.runAll"));
    model->setSelection(Selection::shot(QStringLiteral("main")));
    EXPECT_EQ(controls->runButton()->text(), QStringLiteral("browser.runShot"));
    EXPECT_EQ(controls->shot(), QStringLiteral("main"));
    EXPECT_EQ(controls->runButton()->toolTip(), QStringLiteral("browser.runShotHelp"));
    model->setMode(EditorMode::gallery);
    EXPECT_EQ(controls->runButton()->text(), QStringLiteral("browser.runAll"));
    EXPECT_FALSE(controls->shot().has_value());
}

TEST_F(ContentViewTest, ProblemsDisableRunWithTheirOwnHelp) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), "app /bin\n\nshot main\nsleep 3\n"));
    auto* controls = view.toolbar()->findChild<RunControls*>();
    ASSERT_FALSE(model->diagnostics().empty());
    EXPECT_FALSE(controls->runButton()->isEnabled());
    EXPECT_EQ(controls->runButton()->toolTip(), QStringLiteral("browser.fixProblemsFirst"));
}

TEST_F(ContentViewTest, RunSettingsDotsCountTheOptionsThatDiffer) {
    auto model = makeModel();
    RunControls controls(*model);
    EXPECT_EQ(controls.overrides(), 0);
    model->setRunAppearance(Appearance::light);
    model->setDoNotDisturb(true);
    EXPECT_EQ(controls.settingsButton()->property("dots").toInt(), 2);
    model->setSwitchMacAppearance(true);
    EXPECT_EQ(controls.settingsButton()->property("dots").toInt(), 3);
    model->setRunAppearance(std::nullopt);
    EXPECT_EQ(controls.settingsButton()->property("dots").toInt(), 2);
}

TEST_F(ContentViewTest, ExternalChangeAlertStaysUntilOneOfItsButtons) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    const QString path = writeScript(QStringLiteral("screenshots.fremo"), cleanScript);
    openScript(*model, path);
    view.show();
    // The editor's text differs from the file, then another program rewrites the file.
    model->setText(QString::fromUtf8(cleanScript) + QStringLiteral("# edited\n"));
    writeScript(QStringLiteral("screenshots.fremo"), "app /bin\n\nshot other\ncapture window\n");
    model->save();
    ASSERT_TRUE(model->externalChange());
    // Asked once the user has not typed for a moment, not in the middle of typing.
    EXPECT_EQ(view.findChild<QMessageBox*>(QStringLiteral("externalChangeAlert")), nullptr);
    fakes.clock->advance(AppModel::typingPause);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(drainUntil([&] {
        alert = view.findChild<QMessageBox*>(QStringLiteral("externalChangeAlert"));
        return alert && alert->isVisible();
    }, 5000));
    EXPECT_EQ(alert->text(), QStringLiteral("browser.externalChangeTitle screenshots.fremo"));
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(model->externalChange());
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("useFileOnDisk")), Qt::LeftButton);
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->text(), QStringLiteral("app /bin\n\nshot other\ncapture window\n"));
    // Answered, it is hidden and holds nothing back: quitting closes every window, this one too until it has gone.
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(alert->close());
}

// The question may come up just as the user types on after a pause: keys meant for the editor never answer it and
// are not lost, they go on to the widget behind it. Neither button is the default or has the focus, and for its
// first moments even Tab goes on; a keyboard user still reaches a button with Tab once it has settled.
TEST_F(ContentViewTest, TypingNeverAnswersTheExternalChangeAlert) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    const QString path = writeScript(QStringLiteral("screenshots.fremo"), cleanScript);
    openScript(*model, path);
    auto* behind = new QPlainTextEdit(&view);  // where the user types
    view.show();
    behind->show();
    behind->setFocus();
    ASSERT_EQ(view.focusWidget(), behind);
    const QString mine = QString::fromUtf8(cleanScript) + QStringLiteral("# typ");
    model->setSourceText(mine);
    fakes.clock->advance(AppModel::typingPause);
    writeScript(QStringLiteral("screenshots.fremo"), "app /bin\n\nshot other\ncapture window\n");
    model->save();
    ASSERT_TRUE(model->externalChange());
    auto* alert = view.findChild<ExternalChangeAlert*>();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->isVisible());
    EXPECT_FALSE(alert->useFileOnDisk()->isDefault());
    EXPECT_FALSE(alert->keepFremoVersion()->isDefault());
    const auto typeAtTheAlert = [&](Qt::Key key) {
        QWidget* focus = alert->focusWidget() ? alert->focusWidget() : alert;
        EXPECT_EQ(qobject_cast<QPushButton*>(focus), nullptr) << "no button may hold the focus";
        QTest::keyClick(focus, key);
    };
    const auto answeredNothing = [&] {
        return model->externalChange() && model->text() == mine && alert->isVisible();
    };
    for (Qt::Key key : {Qt::Key_I, Qt::Key_N, Qt::Key_G, Qt::Key_Space, Qt::Key_O, Qt::Key_Return, Qt::Key_Enter,
                        Qt::Key_Tab, Qt::Key_N, Qt::Key_Escape}) {
        typeAtTheAlert(key);
        ASSERT_TRUE(answeredNothing()) << "the key " << key << " answered the question";
    }
    EXPECT_EQ(behind->toPlainText(), QStringLiteral("ing o\n\n\tn")) << "the keys typed at the question went astray";
    ASSERT_TRUE(drainUntil([&] { return alert->takesKeys(); }, 5000));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_N}) {
        typeAtTheAlert(key);
        ASSERT_TRUE(answeredNothing()) << "the key " << key << " answered the question";
    }
    EXPECT_EQ(behind->toPlainText(), QStringLiteral("ing o\n\n\tn\n n"));
    // Tab reaches the first button, and Space presses it.
    QTest::keyClick(alert->focusWidget() ? alert->focusWidget() : alert, Qt::Key_Tab);
    ASSERT_EQ(alert->focusWidget(), alert->useFileOnDisk());
    QTest::keyClick(alert->useFileOnDisk(), Qt::Key_Space);
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->text(), QStringLiteral("app /bin\n\nshot other\ncapture window\n"));
}

}  // namespace
}  // namespace fremo::app
