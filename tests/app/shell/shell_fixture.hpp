// A delegate over the real model with fake services, fake panels, a fake tray item and a fake emergency break.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <deque>
#include <memory>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/shell/app_delegate.hpp"
#include "FremoApp/shell/dialogs.hpp"
#include "FremoApp/shell/menu_bar_item.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "FremoApp/window/main_view.hpp"
#include "tests/app/model/fakes.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::shell::testing {

class FakeFileDialogs final : public FileDialogs {
public:
    std::deque<std::optional<QString>> answers;  // taken in order; empty: cancelled
    QStringList asked;
    PathChooser::PanelSetup lastSetup;
    QString lastStart;

    std::function<void()> whileShowing;  // what happens while a panel is up, before it is answered

    std::optional<QString> next(const QString& what) {
        asked << what;
        if (whileShowing) whileShowing();
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<QString> openScript() override { return next(QStringLiteral("open")); }
    std::optional<QString> saveNewScript(const QString& message) override { return next(QStringLiteral("save:") + message); }
    std::optional<QString> choosePath(const PathChooser::PanelSetup& setup, const QString& start) override {
        lastSetup = setup;
        lastStart = start;
        return next(QStringLiteral("choose"));
    }
};

// What the shell gave the main view to call, as the last main window made holds it.
window::ShellCommands& mainViewCommands();

class FakeStatusItem final : public StatusItem {
public:
    QIcon icon;
    QString toolTip;
    bool visible = false;
    int popUps = 0;
    QStringList lastMenu;  // the menu's item texts at the last pop-up ("-" for separators)
    void setIcon(const QIcon& i) override { icon = i; }
    void setToolTip(const QString& tip) override { toolTip = tip; }
    void setVisible(bool v) override { visible = v; }
    bool isVisible() const override { return visible; }
    void popUp(QMenu& menu) override {
        ++popUps;
        lastMenu.clear();
        for (QAction* a : menu.actions()) lastMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
};

// The desktop's hot keys: registering succeeds unless the combination is listed as taken.
class FakeHotKeyBackend final : public app::HotKeyBackend {
public:
    std::shared_ptr<std::vector<app::GlobalShortcut>> taken = std::make_shared<std::vector<app::GlobalShortcut>>();
    int install(std::function<void(std::uint32_t, std::uint32_t)>) override { return 0; }
    void uninstall() override {}
    bool registerHotKey(const app::GlobalShortcut& shortcut, std::uint32_t, std::uint32_t) override {
        return std::find(taken->begin(), taken->end(), shortcut) == taken->end();
    }
    void unregisterHotKey() override {}
};

class FakeUpdater final : public UpdaterFramework {
public:
    int* checks;
    explicit FakeUpdater(int* counter) : checks(counter) {}
    void checkForUpdates() override { ++*checks; }
};

// A later launch as the delegate meets it: what it was told, and whether it still waits.
class FakeLaunch final : public LaterLaunch {
public:
    explicit FakeLaunch(QList<QUrl> files) : files_(std::move(files)) {}
    static std::shared_ptr<FakeLaunch> of(const QStringList& paths) {
        QList<QUrl> files;
        for (const QString& path : paths) files << QUrl::fromLocalFile(path);
        return std::make_shared<FakeLaunch>(files);
    }

    bool stillWaiting = true;  // false once it has given up
    QList<Hold> held;          // why it was told its files wait, in order
    bool taken = false;        // it was told that its files were opened
    QStringList failures;      // and why those that were not were not
    bool kept = false;         // it was told that the script open was kept
    // Its answer to the offer of its turn, once asked: at once, while it waits, unless the test answers it later.
    bool answersAtOnce = true;
    std::function<void(bool)> unanswered;

    QList<QUrl> files() const override { return files_; }
    bool waiting() override { return stillWaiting; }
    void hold(Hold why) override { held << why; }
    void offer(std::function<void(bool)> answered, std::chrono::milliseconds) override {
        if (answersAtOnce) answered(stillWaiting);
        else unanswered = std::move(answered);
    }
    void opened(const QStringList& why) override {
        taken = true;
        failures = why;
    }
    void keep() override { kept = true; }

private:
    QList<QUrl> files_;
};

class ShellFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    app::FakeServices fakes;
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    FakeStatusItem* statusItem = nullptr;
    app::EmergencyBreak* emergencyBreak = nullptr;
    std::function<void()> breakTrigger;
    std::shared_ptr<std::vector<app::GlobalShortcut>> takenKeys = std::make_shared<std::vector<app::GlobalShortcut>>();
    int updatersMade = 0;
    int updateChecks = 0;
    QString clipboard;
    QStringList openedUrls;
    QString resources;
    app::BundleInfo bundle;
    std::shared_ptr<app::FakePortsFactory> ports = std::make_shared<app::FakePortsFactory>();
    std::shared_ptr<app::FakeRunEngine> engine = std::make_shared<app::FakeRunEngine>();
    // Where the model's work off the main thread runs: threads of its own, as the live pool.
    std::shared_ptr<app::Executor> executor = std::make_shared<app::ThreadExecutor>();
    std::shared_ptr<app::Latch> latch = std::make_shared<app::Latch>();
    std::unique_ptr<AppDelegate> delegate;

    void SetUp() override { app::AppCopy::useKeysAsTexts(true); }
    void TearDown() override {
        latch->open();  // a held run ends, so that its thread can be joined
        delegate.reset();
    }

    app::AppModel& model() { return delegate->model(); }

    // The script Fremo remembers as open, as the model stores it when it opens one.
    void rememberOpenFile(const QString& path) {
        preferences->domains["org.fremo.Fremo"]["openFile"] = plat::PlistValue(path.toStdString());
    }
    // The open script's shot selected, with a light and a dark picture in the gallery.
    void showPicturesOfShot(const QString& shot) {
        app::drainUntil([&] { return !model().isChecking(); });
        app::ModelTestAccess::setGallery(
            model(), app::Gallery{{{shot, "light", shot + "-light.png", "/p/" + shot + "-light.png", {}, false},
                                   {shot, "dark", shot + "-dark.png", "/p/" + shot + "-dark.png", {}, false}},
                                  0});
        app::ModelTestAccess::setSelectionField(model(), app::Selection::shot(shot));
    }

    AppDelegate& make(QStringList arguments = {}) {
        fakes.ports = ports;
        fakes.engine = engine;
        fakes.executor = executor;
        app::AppServices services = fakes.services(preferences, "org.fremo.Fremo", home.path(), arguments);
        services.bundle = bundle;
        ShellServices shell;
        shell.dialogs = dialogs;
        shell.makeStatusItem = [this] {
            auto item = std::make_unique<FakeStatusItem>();
            statusItem = item.get();
            return item;
        };
        shell.makeEmergencyBreak = [this, defaults = services.defaults](std::function<void()> trigger) {
            breakTrigger = trigger;
            auto backend = std::make_unique<FakeHotKeyBackend>();
            backend->taken = takenKeys;
            auto control = std::make_unique<app::EmergencyBreak>(std::move(trigger), defaults, std::move(backend));
            emergencyBreak = control.get();
            return control;
        };
        shell.makeUpdater = [this] {
            ++updatersMade;
            return std::make_unique<FakeUpdater>(&updateChecks);
        };
        shell.setClipboardText = [this](const QString& text) { clipboard = text; };
        shell.openUrl = [this](const QUrl& url) { openedUrls << url.toString(); };
        shell.resourcesPath = resources;
        delegate = std::make_unique<AppDelegate>(std::make_unique<app::AppModel>(std::move(services)), std::move(shell));
        return *delegate;
    }

    AppDelegate& launch(QStringList arguments = {}) {
        make(std::move(arguments));
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        // The rest of the launch follows the window's first frame.
        EXPECT_TRUE(app::drainUntil([&] { return delegate->launchFinished(); }));
        return *delegate;
    }

    QString write(const QString& name, const QByteArray& bytes = "shot \"a\"\n") {
        const QString path = QDir(home.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // A run that holds until the test opens the latch or the run is stopped.
    void startHeldRun() {
        for (const char* key : {"suppressHandsOffWarning", "suppressCleanDesktopWarning", "suppressDarkMacWarning"})
            preferences->domains["org.fremo.Fremo"][key] = plat::PlistValue(true);
        QDir(home.path()).mkpath(QStringLiteral("project/Demo.app"));
        engine->latch = latch;
        app::ModelTestAccess::openText(model(), QDir(home.path()).filePath("project/screenshots.fremo"),
                                       QStringLiteral("app Demo.app\n\nshot intro\ncapture window\n"));
        model().run(std::nullopt);
        ASSERT_TRUE(model().isRunning());
    }
    bool runEnds() { return app::drainUntil([&] { return !model().isRunning(); }); }

    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace fremo::shell::testing
