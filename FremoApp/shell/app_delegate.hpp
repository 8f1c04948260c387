// The application's delegate: owns the one model and every window of the shell, brings them up in order at
// launch, carries out the menu and document commands, and keeps the menu bar item and the window in step with
// the model.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/shell/settings_window.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "FremoApp/shell/menu_rules.hpp"
#include "FremoApp/shell/update_controller.hpp"

class QAction;
class QKeyEvent;
class QTimer;
class QMenuBar;
class QWidget;

namespace fremo::app {
class AppModel;
}
namespace fremo::look {
class AfterPaint;
}

namespace fremo::shell {

class FileDialogs;
class KeyMonitor;
class MainWindow;
class MenuBarController;
class SettingsWindow;
class StatusItem;
enum class SettingsTab;

// What the shell reaches outside the model; the program passes live ones, tests fakes.
struct ShellServices {
    std::shared_ptr<FileDialogs> dialogs;
    std::function<std::unique_ptr<StatusItem>()> makeStatusItem;
    // The emergency break, given what its key does.
    std::function<std::unique_ptr<app::EmergencyBreak>(std::function<void()> onTrigger)> makeEmergencyBreak;
    UpdateController::Factory makeUpdater;  // empty: no update framework
    std::function<void(const QString&)> setClipboardText;
    std::function<void(const QUrl&)> openUrl;
    // The folder of the bundle's resources (SKILL.md, MenuBarIcon); empty outside a bundle.
    QString resourcesPath;
};

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(std::unique_ptr<app::AppModel> model, ShellServices services);
    ~AppDelegate() override;

    app::AppModel& model() const { return *model_; }

    // Life cycle.
    void applicationWillFinishLaunching();
    // Puts the main window on screen with the script in it; the rest of the launch follows its first frame.
    void applicationDidFinishLaunching();
    // True once the launch has finished: the menu bar item, the emergency break and the updater are up.
    bool launchFinished() const { return launched_; }
    void applicationDidBecomeActive();
    // Files handed over by the desktop, in order, as a later launch's are; each failure is one alert.
    void openHandedOverFiles(const QList<QUrl>& urls);
    // A later launch handed over its files (possibly none): the window comes up and they open, after those of the
    // launches before it. They wait while anything holds them back, and the launch hears why: the launch of Fremo
    // itself, a run (nothing of Fremo comes before the application being shot, and the run keeps its script), a
    // question about the open script (the files open once it is answered, asking about that script first where it
    // still needs it), a panel, sheet or pick panel up over the open script (what it changes goes to the script it
    // was opened for), a quit underway (a Fremo that quits leaves them to the launch). Once nothing holds them back,
    // every launch waiting is offered its turn at once, and its answer is heard from the loop: one that does not
    // answer holds back only the launches after it, and those for at most the limit. A launch that has given up
    // meanwhile has its files opened by nobody; one whose question is cancelled hears that they were not opened; one
    // whose files do not open hears why, as the alerts say it.
    void acceptLaterLaunch(std::shared_ptr<LaterLaunch> launch);
    // How long a launch offered its turn is given to agree.
    void setLaunchAnswerLimit(std::chrono::milliseconds limit) { launchAnswerLimit_ = limit; }

    // Window commands.
    void showMainWindow();
    void showShortcuts();
    void growWindowForEditorIfNeeded();

    // Menu commands.
    void undoEdit();
    void redoEdit();
    void showMode(int tag);
    void nextPicture();
    void previousPicture();
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    void showSettings(std::optional<SettingsTab> tab = std::nullopt);
    void showAbout();
    void checkForUpdates();

    // Document commands.
    void newDocument();
    void openDocument();
    void openSample();
    void closeFile();
    void markAllUpToDate();
    void copyAgentInstructions();

    // Quitting: a run in progress is stopped and waited for (at most `limit`); then, when quitting would lose the
    // script's text, the user is asked (AppModel::mayLeaveFile); then the program quits.
    void requestQuit();
    void setQuitWaitLimit(int milliseconds) { quitWaitLimit_ = milliseconds; }
    // True once nothing holds the quit back any more: the program is on its way out.
    bool quitAgreed() const { return quitAllowed_; }

    // The menus' state now, and the action of a command in its current state (for tests and for the views that
    // share one).
    MenuInputs menuInputs() const;
    void validateMenuItems();
    QAction* action(Command command);

    MainWindow* window() const { return window_; }
    SettingsWindow* settingsWindow() const { return settingsWindow_; }
    QWidget* aboutWindow() const { return aboutWindow_; }
    MenuBarController* menuBar();
    app::EmergencyBreak* emergencyBreak() const { return emergencyBreak_.get(); }
    UpdateController& updater();
    QMenuBar* mainMenu() const { return mainMenu_; }

    // The session is ending: asks about text that quitting would lose. True when the session may end.
    bool mayEndSession();

    // Holds back the application's quit while a run ends and while the user is asked about unsaved text, and
    // brings the menus up to date before a shortcut or a click can act on them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeMainWindow();
    // Shows a window and brings it to the front, its first frame as it settles.
    void bringToFront(QWidget* window);
    void finishLaunching();
    void buildMainMenu();
    void menusChanged();
    bool mayBeShortcut(const QKeyEvent& key) const;
    QAction* addCommand(QMenu* menu, Command command, const QString& title, const QKeySequence& key,
                        std::function<void()> run);
    void observeIsRunning();
    void observeFileURL();
    void watchForQuestionMark();
    void presentError(const QString& message);
    // A launch whose files wait, and where its answer to the offer of its turn stands.
    struct WaitingLaunch {
        std::shared_ptr<LaterLaunch> launch;
        enum class Answer { notAsked, asked, agreed, declined } answer = Answer::notAsked;
    };
    void openWaitingFiles();
    // What holds the launches' files back now, if anything.
    std::optional<LaterLaunch::Hold> launchesHeldBy() const;
    // Whether a panel, sheet or pick panel is up over the open script: a shell's panel, any modal window, a pick panel.
    bool scriptPanelUp() const;
    // Runs one of the shell's panels; while it is up, launches' files wait for it.
    template <typename Run>
    auto withPanelUp(Run run);
    void offerTurn(const std::shared_ptr<WaitingLaunch>& waiting);
    void openLaunch(LaterLaunch& launch);
    void storeWindowFrame();
    void finishQuit();
    bool mustAskBeforeQuitting() const;
    void observeSession();

    std::unique_ptr<app::AppModel> model_;
    std::unique_ptr<UpdateController> updater_;
    QPointer<MainWindow> window_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<QWidget> aboutWindow_;
    std::unique_ptr<MenuBarController> menuBar_;
    std::unique_ptr<app::EmergencyBreak> emergencyBreak_;

    ShellServices services_;
    QPointer<QMenuBar> mainMenu_;
    QHash<Command, QAction*> actions_;
    look::AfterPaint* menuValidation_;  // the menus follow the model after the repaint
    KeyMonitor* keyMonitor_ = nullptr;
    bool launched_ = false;
    bool onboardingShowing_ = false;  // as the main view last said
    QList<std::shared_ptr<WaitingLaunch>> waitingLaunches_;  // in the order they came
    bool handingOver_ = false;                               // a launch's files are being opened
    bool waitingFilesLookedAtSoon_ = false;                  // openWaitingFiles is asked for on the next turn
    int panelsUp_ = 0;                                        // the shell's panels up now
    std::chrono::milliseconds launchAnswerLimit_{5000};
    bool quitting_ = false;
    bool quitAllowed_ = false;
    bool endingSessionAgreed_ = false;
    QMetaObject::Connection quitWaitEnded_;
    QTimer* quitWaitTimer_ = nullptr;
    int quitWaitLimit_ = 10000;
};

}  // namespace fremo::shell
