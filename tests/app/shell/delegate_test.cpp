// The delegate with fake services: start-up order and its branches, handed-over files, the menus against the
// model's states, the document commands, the tray item, quitting during a run.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QKeyEvent>
#include <QDataStream>

#include <chrono>
#include <future>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/shell/about_window.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/shell/settings_window.hpp"
#include "FremoApp/shell/shortcut_recorder.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "tests/app/shell/shell_fixture.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;
using namespace std::chrono_literals;

class StartUp : public ShellFixture {
protected:
    // An installed Fremo with an update feed, and the script its last session had open; returns the script's path.
    QString installedWithLastFile() {
        bundle.bundlePath = QStringLiteral("/opt/Fremo.app");
        bundle.updateFeed = QStringLiteral("https://updates.example/feed");
        const QString last = write("last.fremo");
        rememberOpenFile(last);
        return last;
    }
};

TEST_F(StartUp, OrdinaryLaunchReopensTheLastFileAndStartsTheUpdater) {
    const QString last = installedWithLastFile();
    launch();
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(last));
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_EQ(delegate->window()->windowTitle(), "Fremo");
    EXPECT_EQ(delegate->window()->minimumSize(), QSize(800, 500));
    ASSERT_TRUE(statusItem);
    EXPECT_TRUE(statusItem->visible);
    EXPECT_EQ(statusItem->toolTip, "Fremo");
    EXPECT_TRUE(emergencyBreak);
    EXPECT_EQ(updatersMade, 1);
}

// The window comes up with the script already in it, so that its first frame shows the script; what that frame
// does not show (the menu bar item, the emergency-break key, the updater) is made once the frame is on screen.
TEST_F(StartUp, TheFirstFrameShowsTheScriptAndTheRestOfTheLaunchFollowsIt) {
    const QString last = installedWithLastFile();
    make();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(last));
    EXPECT_FALSE(delegate->launchFinished());
    EXPECT_FALSE(statusItem);
    EXPECT_FALSE(emergencyBreak);
    EXPECT_EQ(updatersMade, 0);
    ASSERT_TRUE(app::drainUntil([&] { return delegate->launchFinished(); }));
    EXPECT_TRUE(delegate->window()->windowHandle()->isExposed());
    ASSERT_TRUE(statusItem);
    EXPECT_TRUE(statusItem->visible);
    EXPECT_TRUE(emergencyBreak);
    EXPECT_EQ(updatersMade, 1);
}

TEST_F(StartUp, SeparateLaunchOpensNothingAndStartsNoUpdater) {
    bundle.bundlePath = QStringLiteral("/opt/Fremo.app");
    bundle.updateFeed = QStringLiteral("https://updates.example/feed");
    rememberOpenFile(write("last.fremo"));
    launch({"--separate"});
    EXPECT_TRUE(model().fileURL().isEmpty());
    EXPECT_EQ(updatersMade, 0);
    delegate->checkForUpdates();  // nothing to ask
    EXPECT_EQ(updateChecks, 0);
}

TEST_F(StartUp, AFileThatFailsIsOneAlertAndTheLastFileIsNotReopened) {
    const QString missing = QDir(home.path()).filePath("missing.fremo");
    rememberOpenFile(write("last.fremo"));
    launch({missing});
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_TRUE(fakes.alerts->errors[0].first.contains("missing.fremo")) << fakes.alerts->errors[0].first.toStdString();
    EXPECT_TRUE(model().fileURL().isEmpty());
    EXPECT_TRUE(delegate->window()->isVisible());
}

// Hands work to threads of its own, as the live pool does, and tells the test each time.
class ToldExecutor final : public app::Executor {
public:
    std::function<void()> onRun;
    void run(std::function<void()> work) override {
        if (onRun) onRun();
        threads_.run(std::move(work));
    }

private:
    app::ThreadExecutor threads_;
};

TEST_F(StartUp, BecomingActiveRefreshesPermissionsGalleryRecentFilesAndTheScriptInOrder) {
    auto told = std::make_shared<ToldExecutor>();
    executor = told;
    launch({"--separate"});
    QDir(home.path()).mkpath("project/screenshots");
    const QString script = QDir(home.path()).filePath("project/screenshots.fremo");
    const QString gone = write("gone.fremo");
    model().open(QUrl::fromLocalFile(gone));
    model().open(QUrl::fromLocalFile(write("project/screenshots.fremo", "app Demo.app\n\nshot intro\ncapture window\n")));
    ASSERT_TRUE(app::drainUntil([&] { return !model().isChecking(); }));
    settle();
    // What changed while Fremo was in the background: a permission withdrawn, the script rewritten by another
    // program, a recent file deleted.
    fakes.permissions->capture = false;
    QFile::remove(gone);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("app Demo.app\n\nshot intro\ncapture window\n\nshot outro\ncapture window\n");
    file.close();

    QStringList changes;
    auto note = [&](const char* what) { return [&changes, what] { if (!changes.contains(what)) changes << what; }; };
    QObject::connect(&model(), &app::AppModel::screenRecordingGrantedChanged, &model(), note("permissions"));
    // The gallery hands the listing of the save folder to a worker in its turn; what it found comes after.
    told->onRun = note("gallery");
    QObject::connect(&model(), &app::AppModel::imageRevisionChanged, &model(), note("gallery read"));
    QObject::connect(&model(), &app::AppModel::textChanged, &model(), note("disk"));
    QObject::connect(&model(), &app::AppModel::recentFilesChanged, &model(), note("recent"));
    delegate->applicationDidBecomeActive();
    EXPECT_EQ(changes, (QStringList{"permissions", "gallery", "recent"}));
    EXPECT_FALSE(model().screenRecordingGranted());
    EXPECT_EQ(model().recentFiles(), QList<QUrl>{QUrl::fromLocalFile(script)});
    EXPECT_TRUE(app::drainUntil([&] { return changes.contains("gallery read"); }));
    // The script is looked at too, and its new text taken once it has settled.
    fakes.clock->advance(app::AppModel::outsideChangeSettling);
    EXPECT_TRUE(app::drainUntil([&] { return model().text().contains("shot outro"); }));
    EXPECT_EQ(changes, (QStringList{"permissions", "gallery", "recent", "gallery read", "disk"}));
}

TEST_F(StartUp, HandedOverFilesOpenInOrderAndEachFailureIsOneAlert) {
    launch({"--separate"});
    const QString a = write("a.fremo"), b = QDir(home.path()).filePath("b.fremo"), c = write("c.fremo");
    delegate->openHandedOverFiles({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl("https://x.example/s.fremo"),
                                   QUrl::fromLocalFile(c)});
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_TRUE(fakes.alerts->errors[0].first.contains("b.fremo"));
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(c));
    // Each that opened was opened in its turn, the last one last.
    EXPECT_EQ(model().recentFiles(), (QList<QUrl>{QUrl::fromLocalFile(c), QUrl::fromLocalFile(a)}));
}

// Another launch's files that arrive while a launch's files are being opened (the alert about one of them turns the
// loop) are opened after those, in the order the launches came: the script of the last launch stays open.
TEST_F(StartUp, FilesHandedOverWhileOthersAreBeingOpenedWaitForThem) {
    launch();
    const QString a = write("a.fremo"), missing = QDir(home.path()).filePath("missing.fremo"), b = write("b.fremo");
    const auto first = FakeLaunch::of({missing, a}), second = FakeLaunch::of({b});
    int arrivals = 0;
    fakes.alerts->whileShowingError = [&] {
        if (arrivals++ == 0) delegate->acceptLaterLaunch(second);
    };
    delegate->acceptLaterLaunch(first);
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(b));
    EXPECT_EQ(model().recentFiles(), (QList<QUrl>{QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)}));
    EXPECT_TRUE(first->taken && second->taken);
    EXPECT_EQ(second->held, QList{LaterLaunch::Hold::busy}) << "the second launch was not told that it waits";
}

TEST_F(StartUp, UnknownOptionsAreSkippedAndTheFileStillOpens) {
    // Launchers and desktops add options of their own; what Fremo does not know it passes over quietly.
    const QString script = write("s.fremo");
    const std::vector<QStringList> cases = {
        {"--verbose", script},
        {"-AppleLanguages", "(en)", script},
        {"--file", script, "--no-such-option"},
        {"-x", "--separate", script},
    };
    for (const auto& arguments : cases) {
        launch(arguments);
        EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script)) << arguments.join(' ').toStdString();
        EXPECT_TRUE(fakes.alerts->errors.empty()) << arguments.join(' ').toStdString();
        delegate.reset();
    }
}

TEST_F(StartUp, ALaunchAtTheSameMomentIsServedOnceLaunchingHasFinished) {
    const QString own = write("own.fremo");
    const QString other = write("other.fremo");
    make({own});
    delegate->applicationWillFinishLaunching();
    // The other launch's file arrives before this launch has shown anything or opened its own file.
    const auto later = FakeLaunch::of({other});
    delegate->acceptLaterLaunch(later);
    EXPECT_EQ(later->held, QList{LaterLaunch::Hold::busy});
    EXPECT_FALSE(delegate->window());
    EXPECT_TRUE(model().fileURL().isEmpty());
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(app::drainUntil([&] { return delegate->launchFinished(); }));
    // Both open, this launch's own first; the one handed over stays open.
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(other));
    EXPECT_EQ(model().recentFiles(), (QList<QUrl>{QUrl::fromLocalFile(other), QUrl::fromLocalFile(own)}));
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_TRUE(fakes.alerts->errors.empty());
}

// A later launch, a Fremo started on its own, during a run: it waits for the run's end, and so does its file.
TEST_F(StartUp, ALaterLaunchDuringARunWaitsForItsEndThenBringsTheWindowAndOpensItsFile) {
    launch({"--separate"});
    QTemporaryDir folder;
    const QString socket = QDir(folder.path()).filePath("fremo.socket");
    // Declared before the instance: a launch left waiting ends once the instance has gone.
    std::future<SingleInstance::Start> later;
    SingleInstance instance(socket);
    ASSERT_EQ(instance.start({}), SingleInstance::Start::instance);
    int launches = 0;
    instance.serve([&](std::shared_ptr<LaterLaunch> launch) {
        ++launches;
        delegate->acceptLaterLaunch(std::move(launch));
    });
    auto startLater = [&](const QList<QUrl>& files) {
        const int before = launches;
        later = std::async(std::launch::async, [socket, files] { return SingleInstance(socket).start(files, 3s); });
        EXPECT_TRUE(app::drainUntil([&] { return launches > before; })) << "the instance never had the launch";
    };
    auto laterEnds = [&] {
        EXPECT_TRUE(app::drainUntil([&] { return later.wait_for(0s) == std::future_status::ready; }, 10000));
        return later.get();
    };

    startHeldRun();
    const QUrl script = model().fileURL();
    delegate->window()->hide();
    const QString other = write("other.fremo");
    startLater({QUrl::fromLocalFile(other)});
    settle();
    // The run goes on with its script, and nothing of Fremo comes up over the application being shot; the launch
    // waits, past its limit for an answer.
    EXPECT_TRUE(model().isRunning());
    EXPECT_EQ(model().fileURL(), script);
    EXPECT_FALSE(delegate->window()->isVisible());
    EXPECT_TRUE(fakes.alerts->errors.empty());
    EXPECT_FALSE(app::drainUntil([&] { return later.wait_for(0s) == std::future_status::ready; }, 3500))
        << "the launch did not wait for the run";

    // Once it has ended, the window comes up with the file, and the launch hears that it opens.
    latch->open();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(laterEnds(), SingleInstance::Start::handedOver);
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(other));
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_TRUE(fakes.alerts->errors.empty());

    // Outside a run a later launch is served at once, and one without files only brings the window.
    delegate->window()->hide();
    startLater({});
    EXPECT_EQ(laterEnds(), SingleInstance::Start::handedOver);
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(other));
}

TEST_F(StartUp, EmergencyBreakStopsOnlyARun) {
    launch({"--separate"});
    breakTrigger();
    EXPECT_TRUE(model().runLog().isEmpty());
    startHeldRun();
    breakTrigger();
    EXPECT_TRUE(runEnds());
    EXPECT_TRUE(model().runLog().join("\n").contains("model.run.stopping"));
}

TEST_F(StartUp, TheEmergencyBreakIsTheStoredCombinationAndTheSettingsChangeIt) {
    launch({"--separate"});
    delegate->showSettings();
    GeneralSettingsView* page = delegate->settingsWindow()->general();
    EXPECT_EQ(page->recorder()->text(), "Ctrl+Alt+Shift+.");
    EXPECT_FALSE(page->restoreDefault()->isEnabled());
    page->recorder()->click();
    EXPECT_EQ(page->recorder()->text(), "shell.settings.emergencyBreak.recording");
    QKeyEvent shiftK(QEvent::KeyPress, Qt::Key_K, Qt::ShiftModifier);
    QApplication::sendEvent(page, &shiftK);
    EXPECT_TRUE(page->recorder()->isRecording());
    QKeyEvent ctrlAltK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(page, &ctrlAltK);
    EXPECT_FALSE(page->recorder()->isRecording());
    EXPECT_EQ(page->recorder()->text(), "Ctrl+Alt+K");
    EXPECT_EQ(emergencyBreak->shortcut(), (app::GlobalShortcut{40, 0x900, "⌥⌘K"}));
    EXPECT_EQ(app::GlobalShortcut::emergencyBreak(*model().services().defaults), emergencyBreak->shortcut());
    EXPECT_TRUE(page->restoreDefault()->isEnabled());
    EXPECT_TRUE(page->problem()->isHidden());

    // A combination another program holds: stored, and the page says so.
    takenKeys->push_back(app::GlobalShortcut{});
    page->restoreDefault()->click();
    EXPECT_EQ(page->recorder()->text(), "Ctrl+Alt+Shift+.");
    EXPECT_FALSE(page->restoreDefault()->isEnabled());
    EXPECT_FALSE(page->problem()->isHidden());
    EXPECT_FALSE(page->problem()->text().isEmpty());
}

TEST_F(StartUp, RecordingSwallowsKeysAndEscapeKeepsTheOldCombination) {
    launch({"--separate"});
    delegate->showSettings();
    GeneralSettingsView* page = delegate->settingsWindow()->general();
    QSignalSpy quitAsked(delegate->action(Command::quit), &QAction::triggered);
    page->recorder()->click();
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::sendEvent(page, &override));
    EXPECT_TRUE(override.isAccepted());  // no shortcut fires while recording
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier);
    QApplication::sendEvent(page, &escape);
    EXPECT_FALSE(page->recorder()->isRecording());
    EXPECT_EQ(emergencyBreak->shortcut(), app::GlobalShortcut{});
    // Hiding the settings stops a recording.
    page->recorder()->click();
    delegate->settingsWindow()->close();
    EXPECT_FALSE(page->recorder()->isRecording());
    EXPECT_EQ(quitAsked.count(), 0);
}

using MainWindowTest = ShellFixture;

TEST_F(MainWindowTest, GrowsWhenAScriptOpensAndKeepsItsSizeWhenItCloses) {
    launch({"--separate"});
    MainWindow* window = delegate->window();
    window->resize(1000, 700);
    settle();
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    EXPECT_EQ(window->size(), QSize(1000, 700));  // acts on the next turn of the loop
    settle();
    EXPECT_EQ(window->size(), QSize(1280, 820));
    window->resize(1500, 900);
    model().closeFile();
    settle();
    EXPECT_EQ(window->size(), QSize(1500, 900));
}

TEST_F(MainWindowTest, ClosingHidesAndShowingBringsBackTheSameWindow) {
    launch({"--separate"});
    MainWindow* window = delegate->window();
    window->close();
    EXPECT_FALSE(window->isVisible());
    delegate->showMainWindow();
    EXPECT_EQ(delegate->window(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, TheFrameIsRememberedExceptInASeparateLaunch) {
    launch();
    delegate->window()->setGeometry(50, 60, 1300, 850);
    settle();
    ASSERT_TRUE(model().services().defaults->stringValue("windowFrame.main"));
    delegate.reset();
    launch();
    EXPECT_EQ(delegate->window()->size(), QSize(1300, 850));
    delegate.reset();
    const auto stored = preferences->domains;  // what the earlier launches stored
    launch({"--separate"});
    EXPECT_EQ(delegate->window()->size(), QSize(1280, 820));
    delegate->window()->resize(900, 600);
    settle();
    EXPECT_EQ(preferences->domains, stored);
}

TEST_F(MainWindowTest, AStoredFrameOfTheWrongTypeOrGarbageIsIgnoredAndTheWindowStartsCentred) {
    launch();
    const QRect centred = delegate->window()->geometry();
    const QByteArray sound = delegate->window()->saveGeometry();
    delegate.reset();
    ASSERT_EQ(centred.size(), QSize(1280, 820));

    // A frame written in the stored form whose rectangles are absurd.
    auto frameWith = [](QRect frame) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << frame << qint32(0) << quint8(0)
               << quint8(0) << qint32(1280) << frame;
        return plat::PlistValue(bytes.toBase64().toStdString());
    };
    struct Case {
        const char* what;
        plat::PlistValue stored;
    };
    const std::vector<Case> cases = {
        {"a number", plat::PlistValue(42)},
        {"a flag", plat::PlistValue(true)},
        {"a list", plat::PlistValue(plat::PlistArray{"AdnQywADAAA="})},
        {"a dictionary", plat::PlistValue(plat::PlistDict{{"x", plat::PlistValue(1)}})},
        {"bytes", plat::PlistValue(plat::PlistData{{0x01, 0xD9, 0xD0, 0xCB}})},
        {"an empty text", plat::PlistValue("")},
        {"not base64", plat::PlistValue("<frame> 50 60 1300 850 !!")},
        {"base64 of noise", plat::PlistValue(QByteArray(200, '\x5A').toBase64().toStdString())},
        {"a frame cut short", plat::PlistValue(sound.left(sound.size() / 2).toBase64().toStdString())},
        {"a frame of no size", frameWith(QRect(100, 100, 0, 0))},
        {"a frame turned inside out", frameWith(QRect(QPoint(900, 700), QPoint(100, 100)))},
    };
    for (const auto& c : cases) {
        preferences->domains["org.fremo.Fremo"]["windowFrame.main"] = c.stored;
        launch();
        MainWindow* window = delegate->window();
        EXPECT_EQ(window->geometry(), centred) << c.what;
        EXPECT_TRUE(window->isVisible()) << c.what;
        // Moving the window stores a sound frame in its place, which the next launch takes.
        const QRect moved(window->screen()->availableGeometry().topLeft() + QPoint(0, 20), QSize(800, 540));
        window->setGeometry(moved);
        settle();
        ASSERT_TRUE(model().services().defaults->stringValue("windowFrame.main")) << c.what;
        delegate.reset();
        launch();
        EXPECT_EQ(delegate->window()->size(), moved.size()) << c.what;
        delegate.reset();
    }
}

TEST_F(MainWindowTest, QuestionMarkOpensTheShortcutsOutsideTextFields) {
    launch({"--separate"});
    MainWindow* window = delegate->window();
    auto* field = new QLineEdit(window->centralWidget());
    auto* button = new QPushButton("b", window->centralWidget());
    field->show();
    button->show();
    QApplication::setActiveWindow(window);

    field->setFocus();
    QTest::keyClick(field, '?', Qt::ShiftModifier);
    EXPECT_FALSE(model().showingShortcuts());
    EXPECT_EQ(field->text(), "?");

    button->setFocus();
    QTest::keyClick(button, '?', Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(model().showingShortcuts());
    QTest::keyClick(button, '?', Qt::ShiftModifier);
    EXPECT_TRUE(model().showingShortcuts());
}

using Menus = ShellFixture;

TEST_F(Menus, ItemsFollowTheModel) {
    launch({"--separate"});
    auto enabled = [&](Command c) { return delegate->action(c)->isEnabled(); };
    EXPECT_FALSE(enabled(Command::modeVisual));
    EXPECT_TRUE(delegate->action(Command::modeVisual)->isChecked());
    EXPECT_FALSE(enabled(Command::undo));
    EXPECT_FALSE(enabled(Command::nextPicture));
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    EXPECT_TRUE(enabled(Command::modeGallery));
    EXPECT_FALSE(enabled(Command::markAllUpToDate));  // nothing changed
    showPicturesOfShot("a");
    delegate->validateMenuItems();
    EXPECT_TRUE(enabled(Command::nextPicture));
    model().services().defaults->setBool("showPreviewPanel", false);
    delegate->validateMenuItems();
    EXPECT_FALSE(enabled(Command::nextPicture));
    delegate->showMode(2);
    delegate->validateMenuItems();
    EXPECT_TRUE(delegate->action(Command::modeGallery)->isChecked());
    EXPECT_FALSE(delegate->action(Command::modeVisual)->isChecked());
}

// The menus follow an edit once the window is drawn, not during the key; whatever the user acts on meanwhile (a
// shortcut, a click) finds them as the edit left them. Each case changes whether an item is allowed and then, before
// the event loop turns, acts on it.
TEST_F(Menus, WhatTheUserActsOnRightAfterAnEditIsTheStateTheEditLeft) {
    struct Case {
        const char* name;
        Command command;
        QKeySequence key;
        bool editedFirst;    // the script was edited once before
        bool beforeEnabled;  // when the menus were last brought up to date
        std::function<void(app::AppModel&, const QString& original)> change;
        bool allowed;        // after the change
    };
    const std::vector<Case> cases = {
        {"an edit makes undo possible", Command::undo, QKeySequence("Ctrl+Z"), false, false,
         [](app::AppModel& m, const QString& original) { m.setSourceText(original + "\nshot b\n"); }, true},
        {"undoing the only edit leaves nothing to undo", Command::undo, QKeySequence("Ctrl+Z"), true, true,
         [](app::AppModel& m, const QString&) { m.stepHistory(true); }, false},
        {"undoing makes redo possible", Command::redo, QKeySequence("Ctrl+Shift+Z"), true, false,
         [](app::AppModel& m, const QString&) { m.stepHistory(true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.reset();
        launch({"--separate"});
        model().open(QUrl::fromLocalFile(write("s.fremo")));
        const QString original = model().text();
        if (c.editedFirst) model().setSourceText(original + "\nshot b\n");
        QAction* item = delegate->action(c.command);  // brings the menus up to date
        ASSERT_EQ(item->isEnabled(), c.beforeEnabled);
        QSignalSpy triggered(item, &QAction::triggered);
        QApplication::setActiveWindow(delegate->window());
        delegate->window()->setFocus();

        c.change(model(), original);
        EXPECT_EQ(item->isEnabled(), c.beforeEnabled) << "the menus wait for the window to be drawn";
        QTest::keySequence(delegate->window(), c.key);
        EXPECT_EQ(triggered.count(), c.allowed ? 1 : 0);
        EXPECT_EQ(item->isEnabled(), c.allowed);
    }
}

TEST_F(Menus, AClickRightAfterAnEditFindsTheItemsAsTheEditLeftThem) {
    launch({"--separate"});
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    QAction* undo = delegate->action(Command::undo);
    ASSERT_FALSE(undo->isEnabled());
    model().setSourceText(model().text() + "\nshot b\n");
    QTest::mousePress(delegate->window(), Qt::LeftButton);
    EXPECT_TRUE(undo->isEnabled());
    QTest::mouseRelease(delegate->window(), Qt::LeftButton);
}

TEST_F(Menus, ItemsFollowTheModelOnceTheLoopTurnsWithoutBeingAsked) {
    launch({"--separate"});
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    QAction* undo = delegate->action(Command::undo);
    ASSERT_FALSE(undo->isEnabled());
    model().setSourceText(model().text() + "\nshot b\n");
    model().setSourceText(model().text() + "\nshot c\n");
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(undo->isEnabled());
}

TEST_F(Menus, TitlesAndKeysOfTheMainMenu) {
    launch({"--separate"});
    QStringList titles;
    for (QAction* menu : delegate->mainMenu()->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"Fremo", "shell.menu.file", "shell.menu.edit", "shell.menu.view", "shell.menu.window",
                                   "shell.menu.help"}));
    EXPECT_EQ(delegate->action(Command::modeSource)->text(), "model.mode.source");
    EXPECT_EQ(delegate->action(Command::modeSource)->shortcut(), QKeySequence("Ctrl+2"));
    EXPECT_EQ(delegate->action(Command::markAllUpToDate)->shortcut(), QKeySequence("Ctrl+Alt+S"));
    EXPECT_EQ(delegate->action(Command::redo)->shortcut(), QKeySequence("Ctrl+Shift+Z"));
    EXPECT_TRUE(delegate->action(Command::zoomIn)->shortcuts().contains(QKeySequence("Ctrl+=")));
}

TEST_F(Menus, EveryItemWithItsKeyAndWhenItIsEnabled) {
    launch({"--separate"});
    // The menu as the user finds it: each item's menu, title and keys, and whether it is enabled now.
    auto read = [&] {
        delegate->validateMenuItems();
        QList<std::tuple<QString, QString, QString>> items;
        QList<bool> enabled;
        for (QAction* menu : delegate->mainMenu()->actions()) {
            for (QAction* item : menu->menu()->actions()) {
                QStringList keys;
                for (const QKeySequence& key : item->shortcuts()) keys << key.toString(QKeySequence::PortableText);
                items.append({menu->text(), item->isSeparator() ? QStringLiteral("-") : item->text(), keys.join(", ")});
                enabled.append(!item->isSeparator() && item->isEnabled());
            }
        }
        return std::pair{items, enabled};
    };
    struct Row {
        const char* menu;
        const char* title;
        const char* keys;
        bool noFile, fileOpen, edited, running;
    };
    // Edited: the script changed since it was opened, and its shot has a light and a dark picture; running: the
    // same during a run.
    const std::vector<Row> table = {
        {"Fremo", "shell.menu.about", "", 1, 1, 1, 1},
        {"Fremo", "shell.menu.checkForUpdates", "", 1, 1, 1, 1},
        {"Fremo", "-", "", 0, 0, 0, 0},
        {"Fremo", "shell.menu.settings", "Ctrl+,", 1, 1, 1, 1},
        {"Fremo", "-", "", 0, 0, 0, 0},
        {"Fremo", "shell.menu.hide", "Ctrl+H", 1, 1, 1, 1},
        {"Fremo", "shell.menu.hideOthers", "Ctrl+Alt+H", 1, 1, 1, 1},
        {"Fremo", "shell.menu.showAll", "", 1, 1, 1, 1},
        {"Fremo", "-", "", 0, 0, 0, 0},
        {"Fremo", "shell.menu.quit", "Ctrl+Q", 1, 1, 1, 1},
        {"shell.menu.file", "shell.menu.newFremoFile", "Ctrl+N", 1, 1, 1, 1},
        {"shell.menu.file", "shell.menu.open", "Ctrl+O", 1, 1, 1, 1},
        {"shell.menu.file", "shell.menu.openSample", "", 1, 1, 1, 1},
        {"shell.menu.file", "-", "", 0, 0, 0, 0},
        {"shell.menu.file", "shell.menu.copyAgentInstructions", "", 1, 1, 1, 1},
        {"shell.menu.file", "browser.markAllUpToDate", "Ctrl+Alt+S", 0, 0, 0, 0},
        {"shell.menu.file", "-", "", 0, 0, 0, 0},
        {"shell.menu.file", "shell.menu.closeFile", "Ctrl+W", 1, 1, 1, 1},
        {"shell.menu.edit", "shell.menu.undo", "Ctrl+Z", 0, 0, 1, 0},
        {"shell.menu.edit", "shell.menu.redo", "Ctrl+Shift+Z", 0, 0, 0, 0},
        {"shell.menu.edit", "-", "", 0, 0, 0, 0},
        {"shell.menu.edit", "shell.menu.cut", "Ctrl+X", 1, 1, 1, 1},
        {"shell.menu.edit", "shell.menu.copy", "Ctrl+C", 1, 1, 1, 1},
        {"shell.menu.edit", "shell.menu.paste", "Ctrl+V", 1, 1, 1, 1},
        {"shell.menu.edit", "shell.menu.selectAll", "Ctrl+A", 1, 1, 1, 1},
        {"shell.menu.view", "model.mode.visual", "Ctrl+1", 0, 1, 1, 1},
        {"shell.menu.view", "model.mode.source", "Ctrl+2", 0, 1, 1, 1},
        {"shell.menu.view", "model.mode.gallery", "Ctrl+3", 0, 1, 1, 1},
        {"shell.menu.view", "-", "", 0, 0, 0, 0},
        {"shell.menu.view", "shell.menu.nextPicture", "Ctrl+]", 0, 0, 1, 1},
        {"shell.menu.view", "shell.menu.previousPicture", "Ctrl+[", 0, 0, 1, 1},
        {"shell.menu.view", "-", "", 0, 0, 0, 0},
        {"shell.menu.view", "shell.menu.zoomIn", "Ctrl++, Ctrl+=", 1, 1, 1, 1},
        {"shell.menu.view", "shell.menu.zoomOut", "Ctrl+-", 1, 1, 1, 1},
        {"shell.menu.view", "shell.menu.actualSize", "Ctrl+0", 1, 1, 1, 1},
        {"shell.menu.window", "shell.menu.minimize", "Ctrl+M", 1, 1, 1, 1},
        {"shell.menu.window", "shell.menu.zoomWindow", "", 1, 1, 1, 1},
        {"shell.menu.help", "shell.menu.keyboardShortcuts", "", 1, 1, 1, 1},
    };
    QList<std::tuple<QString, QString, QString>> expectedItems;
    for (const Row& row : table) expectedItems.append({row.menu, row.title, row.keys});
    auto expectState = [&](const char* state, bool Row::*column) {
        const auto [items, enabled] = read();
        ASSERT_EQ(items, expectedItems) << state;
        for (qsizetype i = 0; i < items.size(); ++i)
            EXPECT_EQ(enabled[i], table[static_cast<size_t>(i)].*column)
                << state << ": " << std::get<1>(items[i]).toStdString();
    };

    expectState("no file", &Row::noFile);
    model().open(QUrl::fromLocalFile(write("s.fremo", "app Demo.app\n\nshot a\ncapture window\n")));
    expectState("file open", &Row::fileOpen);
    model().setSourceText(model().text() + "\n");
    showPicturesOfShot("a");
    expectState("edited", &Row::edited);
    startHeldRun();
    model().setSourceText(model().text() + "\n");
    showPicturesOfShot("intro");
    settle();
    ASSERT_FALSE(model().undoStack().isEmpty());
    expectState("running", &Row::running);

    // Hiding other applications and showing them all is the window manager's here: the items do nothing.
    delegate->action(Command::hideOthers)->trigger();
    delegate->action(Command::showAll)->trigger();
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_FALSE(delegate->window()->isMinimized());
}

TEST_F(Menus, CloseSettingsAndQuitKeysWorkFromTheSettingsAndAboutWindows) {
    launch({"--separate"});
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    QSignalSpy quitAsked(delegate->action(Command::quit), &QAction::triggered);
    delegate->showSettings();
    delegate->showAbout();
    const std::pair<const char*, QWidget*> windows[] = {{"settings", delegate->settingsWindow()},
                                                        {"about", delegate->aboutWindow()}};
    int quits = 0;
    for (const auto& [name, window] : windows) {
        auto bringUp = [&, window = window] {
            window->show();
            QApplication::setActiveWindow(window);
        };
        bringUp();
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(quitAsked.count(), ++quits) << name;

        delegate->settingsWindow()->hide();
        bringUp();
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        EXPECT_TRUE(delegate->settingsWindow()->isVisible()) << name;

        bringUp();
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(window->isVisible()) << name;
        EXPECT_FALSE(model().fileURL().isEmpty()) << name;  // the script stays open
    }
}

TEST_F(Menus, UndoGoesToAFieldThatCanUndoElseToTheModel) {
    launch({"--separate"});
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    const QString original = model().text();
    model().setSourceText(original + "\nshot b\n");
    delegate->undoEdit();
    EXPECT_EQ(model().text(), original);
    delegate->redoEdit();
    EXPECT_EQ(model().text(), original + "\nshot b\n");
    auto* field = new QLineEdit(delegate->window()->centralWidget());
    field->show();
    QApplication::setActiveWindow(delegate->window());
    field->setFocus();
    QTest::keyClicks(field, "ab");
    ASSERT_TRUE(field->isUndoAvailable());
    delegate->undoEdit();
    EXPECT_EQ(model().text(), original + "\nshot b\n");
    EXPECT_NE(field->text(), "ab");
}

TEST_F(Menus, ZoomCommandsStoreTheThumbnailHeight) {
    launch({"--separate"});
    auto& defaults = *model().services().defaults;
    delegate->zoomIn();
    EXPECT_EQ(defaults.numberValue("thumbnailHeight"), 275);
    defaults.setString("thumbnailHeight", "big");  // not a number: the default
    delegate->zoomOut();
    EXPECT_EQ(defaults.numberValue("thumbnailHeight"), 176);
    delegate->zoomToActualSize();
    EXPECT_EQ(defaults.numberValue("thumbnailHeight"), 220);
}

TEST_F(Menus, ModesAndPicturesReachTheModel) {
    launch({"--separate"});
    delegate->showMode(1);
    EXPECT_EQ(model().mode(), app::EditorMode::source);
    delegate->showMode(7);
    EXPECT_EQ(model().mode(), app::EditorMode::source);
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    showPicturesOfShot("a");
    model().setPreviewVariant("light");
    delegate->nextPicture();
    EXPECT_EQ(model().previewVariant(), "dark");
    delegate->previousPicture();
    EXPECT_EQ(model().previewVariant(), "light");
}

TEST_F(Menus, SettingsWaitForLaunchAndAreOneWindow) {
    make({"--separate"});
    delegate->applicationWillFinishLaunching();
    delegate->showSettings();
    EXPECT_FALSE(delegate->settingsWindow());
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(app::drainUntil([&] { return delegate->launchFinished(); }));
    delegate->showSettings();
    SettingsWindow* first = delegate->settingsWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "shell.settings.tab.general");
    EXPECT_EQ(first->width(), 480);
    EXPECT_FALSE(first->parentWidget());
    delegate->showSettings(SettingsTab::general);
    EXPECT_EQ(delegate->settingsWindow(), first);
}

TEST_F(Menus, AboutIsOneWindowAndItsButtonChecksForUpdates) {
    bundle.bundlePath = QStringLiteral("/opt/Fremo.app");
    bundle.updateFeed = QStringLiteral("f");
    launch();
    delegate->showAbout();
    QWidget* about = delegate->aboutWindow();
    ASSERT_TRUE(about);
    delegate->showAbout();
    EXPECT_EQ(delegate->aboutWindow(), about);
    QTest::mouseClick(static_cast<AboutView*>(about)->checkButton(), Qt::LeftButton);
    EXPECT_EQ(updateChecks, 1);
}

using Documents = ShellFixture;

TEST_F(Documents, NewWritesTheTemplateAndOpensIt) {
    launch({"--separate"});
    const QString path = write("screenshots.fremo", "old");
    dialogs->answers = {path};
    delegate->newDocument();
    EXPECT_EQ(dialogs->asked, QStringList{"save:shell.newFile.message"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("#"));
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(path));
}

TEST_F(Documents, NewIntoAnUnwritableFolderShowsTheErrorAndOpensNothing) {
    launch({"--separate"});
    dialogs->answers = {QDir(home.path()).filePath("no/such/folder/screenshots.fremo")};
    delegate->newDocument();
    EXPECT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_TRUE(model().fileURL().isEmpty());
}

TEST_F(Documents, CancelledPanelsDoNothing) {
    launch({"--separate"});
    delegate->newDocument();
    delegate->openDocument();
    EXPECT_EQ(dialogs->asked.size(), 2);
    EXPECT_TRUE(model().fileURL().isEmpty());
    EXPECT_TRUE(fakes.alerts->errors.empty());
}

TEST_F(Documents, OpenAndSampleShowTheirErrors) {
    launch({"--separate"});
    const QString path = write("x.fremo", QByteArray(1200 * 1024, '#'));  // past the reader's limit
    // Where the sample would be written, a file stands in the way of its folder.
    write("share", "not a folder");
    dialogs->answers = {path};
    delegate->openDocument();
    delegate->openSample();
    ASSERT_EQ(fakes.alerts->errors.size(), 2u);
    EXPECT_TRUE(fakes.alerts->errors[0].first.contains("too large")) << fakes.alerts->errors[0].first.toStdString();
    EXPECT_TRUE(fakes.alerts->errors[1].first.contains("could not be created"))
        << fakes.alerts->errors[1].first.toStdString();
    EXPECT_TRUE(model().fileURL().isEmpty());
}

TEST_F(Documents, CloseClosesAnotherKeyWindowElseTheScript) {
    launch({"--separate"});
    model().open(QUrl::fromLocalFile(write("s.fremo")));
    delegate->showSettings();
    QApplication::setActiveWindow(delegate->settingsWindow());
    delegate->closeFile();
    EXPECT_FALSE(delegate->settingsWindow()->isVisible());
    EXPECT_FALSE(model().fileURL().isEmpty());
    QApplication::setActiveWindow(delegate->window());
    delegate->closeFile();
    EXPECT_TRUE(model().fileURL().isEmpty());
    EXPECT_TRUE(delegate->window()->isVisible());
}

TEST_F(Documents, AgentInstructionsGoOnTheClipboardWithTheirHead) {
    QTemporaryDir bundleResources;
    resources = bundleResources.path();
    launch({"--separate"});
    clipboard = "before";
    delegate->copyAgentInstructions();
    EXPECT_EQ(clipboard, "before");
    EXPECT_EQ(fakes.alerts->beeps, 1);
    QFile skill(QDir(resources).filePath("SKILL.md"));
    skill.open(QIODevice::WriteOnly);
    skill.write("# How to write a fremo file\n");
    skill.close();
    delegate->copyAgentInstructions();
    EXPECT_EQ(clipboard, "Write a fremo file, screenshots.fremo, for the app in this folder, following these instructions."
                         "\n\n# How to write a fremo file\n");
}

using Tray = ShellFixture;

TEST_F(Tray, LeftClickStopsARunAndOtherwiseTheMenuOpens) {
    launch({"--separate"});
    statusItem->clicked(false);
    EXPECT_EQ(statusItem->popUps, 1);
    EXPECT_EQ(statusItem->lastMenu.first(), "shell.status.runAll");
    EXPECT_EQ(statusItem->lastMenu, (QStringList{"shell.status.runAll", "-", "shell.status.showFremo", "shell.menu.settings",
                                                 "shell.menu.about", "shell.menu.checkForUpdates", "-", "shell.menu.quit"}));
    EXPECT_FALSE(delegate->menuBar()->menu()->actions().first()->isEnabled());  // no script open

    model().open(QUrl::fromLocalFile(write("s.fremo")));
    delegate->menuBar()->menuNeedsUpdate();
    EXPECT_TRUE(delegate->menuBar()->menu()->actions().first()->isEnabled());

    startHeldRun();
    settle();
    EXPECT_EQ(statusItem->toolTip, "shell.status.running");
    statusItem->clicked(true);
    EXPECT_EQ(statusItem->lastMenu.first(), "shell.status.stop");
    statusItem->clicked(false);
    EXPECT_EQ(statusItem->popUps, 2);
    EXPECT_TRUE(runEnds());
    settle();
    EXPECT_EQ(statusItem->toolTip, "Fremo");
}

TEST_F(Tray, RunningIconCarriesTheAccentDot) {
    const QImage plain = MenuBarController::icon().pixmap(QSize(18, 18), 1.0).toImage();
    const QImage running = MenuBarController::runningIcon().pixmap(QSize(18, 18), 1.0).toImage();
    EXPECT_EQ(plain.size(), QSize(18, 18));
    EXPECT_EQ(qAlpha(plain.pixel(16, 16)), 0);
    EXPECT_EQ(QColor(running.pixel(15, 15)), look::Palette::current().accent);
}

using Quitting = ShellFixture;

TEST_F(Quitting, ARunIsStoppedAndWaitedForBeforeTheProgramQuits) {
    launch({"--separate"});
    startHeldRun();
    QEvent quit(QEvent::Quit);
    EXPECT_TRUE(delegate->eventFilter(qApp, &quit));  // held back while the run ends
    EXPECT_TRUE(delegate->eventFilter(qApp, &quit));
    EXPECT_EQ(model().runLog().filter("model.run.stopping").size(), 1);
    EXPECT_TRUE(runEnds());
    EXPECT_FALSE(delegate->eventFilter(qApp, &quit));
}

TEST_F(Quitting, ARunThatDoesNotEndIsWaitedForAtMostTheLimit) {
    launch({"--separate"});
    delegate->setQuitWaitLimit(50);
    // A run that does not heed the stop: only the latch (opened when the test ends) ends it.
    engine->onRun = [gate = latch] { gate->wait(nullptr); };
    startHeldRun();
    QEvent quit(QEvent::Quit);
    EXPECT_TRUE(delegate->eventFilter(qApp, &quit));
    // Once the limit has passed, a quit is let through although the run goes on.
    EXPECT_TRUE(app::drainUntil([&] { return !delegate->eventFilter(qApp, &quit); }, 30'000));
    EXPECT_TRUE(model().isRunning());
}

TEST_F(Quitting, NoRunNoWait) {
    launch({"--separate"});
    QEvent quit(QEvent::Quit);
    EXPECT_FALSE(delegate->eventFilter(qApp, &quit));
}
