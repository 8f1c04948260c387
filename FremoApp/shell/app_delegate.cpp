#include "FremoApp/shell/app_delegate.hpp"

#include <QApplication>

#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <optional>
#include <utility>

#include "FremoApp/look/after_paint.hpp"
#include "FremoApp/look/show_drawn.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/shell/about_window.hpp"
#include "FremoApp/shell/dialogs.hpp"
#include "FremoApp/shell/path_chooser.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/shell/menu_bar_item.hpp"
#include "FremoApp/shell/settings_window.hpp"
#include "FremoApp/shell/texts.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "FremoApp/window/main_view.hpp"
#include "FremoApp/window/source/document_build.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "core/language/samples.hpp"

namespace fremo::shell {

namespace {

const QString kFrameKey = QStringLiteral("windowFrame.main");
const QString kShowPreviewKey = QStringLiteral("showPreviewPanel");
const QString kInstructionsHead = QStringLiteral(
    "Write a fremo file, screenshots.fremo, for the app in this folder, following these instructions.\n\n");

void assertMainThread() { Q_ASSERT(QThread::currentThread() == qApp->thread()); }

// Files the desktop hands over: nobody waits to hear about them.
class DesktopFiles final : public LaterLaunch {
public:
    explicit DesktopFiles(QList<QUrl> files) : files_(std::move(files)) {}
    QList<QUrl> files() const override { return files_; }
    bool waiting() override { return true; }
    void hold(Hold) override {}
    void offer(std::function<void(bool)> answered, std::chrono::milliseconds) override { answered(true); }
    void opened(const QStringList&) override {}
    void keep() override {}

private:
    QList<QUrl> files_;
};

QLineEdit* editedField() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return line;
    if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

}  // namespace

void AppDelegate::bringToFront(QWidget* window) {
    // The main window's first frame waits for what the text of the script says (its shots), which the check
    // finds first, and for the source editor's document made of the script; not for what the check asks of the
    // file system (the problems with paths, the save folder's pictures), which fills in when it comes.
    const QPointer<QWidget> shown(window);
    std::function<bool()> coming;
    std::vector<QPointer<QObject>> feeders;
    if (window == window_) {
        coming = [this, shown] {
            const auto* editor = shown ? shown->findChild<app::FremoTextEditor*>() : nullptr;
            return model_->isOutlining() || (editor && editor->isTakingText());
        };
        feeders.emplace_back(model_->checkDeliveries());
    }
    look::showDrawn(*window, coming, feeders);
    if (!shown) return;
    window->raise();
    window->activateWindow();
}

AppDelegate::AppDelegate(std::unique_ptr<app::AppModel> model, ShellServices services)
    : model_(std::move(model)),
      services_(std::move(services)),
      menuValidation_(new look::AfterPaint([this] { validateMenuItems(); }, this)) {
    // On the next turn of the loop: the model finishes its run before a waiting file replaces the script, and what
    // the answer to a question about the script brings about (closing it, quitting) comes before a waiting file too.
    connect(model_.get(), &app::AppModel::isRunningChanged, this, &AppDelegate::openWaitingFiles, Qt::QueuedConnection);
    connect(model_.get(), &app::AppModel::askingToLeaveChanged, this, &AppDelegate::openWaitingFiles,
            Qt::QueuedConnection);
}

AppDelegate::~AppDelegate() {
    qApp->removeEventFilter(this);
    delete window_.data();
    delete settingsWindow_.data();
    delete aboutWindow_.data();
}

// --- Life cycle ----------------------------------------------------------------------------------------------

void AppDelegate::applicationWillFinishLaunching() {
    assertMainThread();
    // A long script that opens in the source editor is made into the editor's document on a worker while the
    // menus and the window are made.
    if (model_->mode() == app::EditorMode::source)
        if (const std::optional<QString> script = model_->scriptToOpen())
            app::FremoTextEditor::prepareDocument(*script);
    buildMainMenu();
    // Quitting passes through here first, so that a run in progress can end properly.
    qApp->installEventFilter(this);
    observeSession();
    // Becoming active while launching is answered once the launch has finished (the window's first frame first).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && launched_) applicationDidBecomeActive();
    });
}

void AppDelegate::applicationDidFinishLaunching() {
    assertMainThread();
    // What an earlier Fremo that died during a run left behind is put right first; the run log says what.
    model_->cleanUpAfterEarlierRuns();
    // The script is opened before the window is made, so that its check is under way on its thread meanwhile;
    // the window is put on screen with the script in it, so that its first frame shows the script (a long
    // script's text follows as soon as its document is made). What that frame does not show (the menu bar item,
    // the emergency-break key, the updater) follows it.
    const std::optional<QString> error = model_->openScriptOfLaunch();
    makeMainWindow();
    // A document made for a script the editor did not take goes.
    app::DocumentBuild::forgetPrepared();
    // What the check found while the window was made (its shots, their pictures) goes into the first frame, ahead
    // of the work that waits in the loop.
    QCoreApplication::sendPostedEvents(model_->checkDeliveries(), QEvent::MetaCall);
    bringToFront(window_);
    look::afterFirstFrame(*window_, this, [this] { finishLaunching(); });
    if (error) presentError(*error);
}

void AppDelegate::finishLaunching() {
    menuBar()->show();
    QPointer<AppDelegate> self(this);
    // The key stops a run (and ends a pick session); outside them it does nothing.
    auto trigger = [self] {
        if (self) self->model_->emergencyStop();
    };
    if (services_.makeEmergencyBreak) emergencyBreak_ = services_.makeEmergencyBreak(trigger);
    if (!model_->launchOptions().separate) updater().start();
    observeIsRunning();
    observeFileURL();
    watchForQuestionMark();
    launched_ = true;
    validateMenuItems();
    openWaitingFiles();
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) applicationDidBecomeActive();
}

void AppDelegate::applicationDidBecomeActive() {
    assertMainThread();
    model_->refreshPermissions();
    model_->refreshGallery();
    model_->checkDisk();
    model_->pruneRecent();
}

void AppDelegate::openHandedOverFiles(const QList<QUrl>& urls) {
    acceptLaterLaunch(std::make_shared<DesktopFiles>(urls));
}

void AppDelegate::acceptLaterLaunch(std::shared_ptr<LaterLaunch> launch) {
    assertMainThread();
    // The launch brings the window and has its files opened after those of every launch before it. A launch at the
    // same moment as this one's start waits until launching has finished (which opens this one's own file first).
    waitingLaunches_.append(std::make_shared<WaitingLaunch>(WaitingLaunch{std::move(launch)}));
    openWaitingFiles();
}

bool AppDelegate::scriptPanelUp() const {
    if (panelsUp_ > 0 || QApplication::activeModalWidget()) return true;
    const auto pickPanels = app::pick::FloatingPanel::open();
    return std::any_of(pickPanels.begin(), pickPanels.end(),
                       [](const auto& panel) { return panel && panel->isVisible(); });
}

std::optional<LaterLaunch::Hold> AppDelegate::launchesHeldBy() const {
    if (model_->isRunning()) return LaterLaunch::Hold::run;
    if (model_->isAskingToLeave()) return LaterLaunch::Hold::question;
    if (!launched_ || handingOver_ || quitting_) return LaterLaunch::Hold::busy;
    // What a panel changes goes to the script it was opened for: no other script comes in under it.
    if (scriptPanelUp()) return LaterLaunch::Hold::panel;
    return std::nullopt;
}

template <typename Run>
auto AppDelegate::withPanelUp(Run run) {
    ++panelsUp_;
    // Once it has gone, the files it held back are opened (on the next turn: after what the panel's answer does).
    const auto down = qScopeGuard([this] {
        --panelsUp_;
        QMetaObject::invokeMethod(this, &AppDelegate::openWaitingFiles, Qt::QueuedConnection);
    });
    return run();
}

void AppDelegate::openWaitingFiles() {
    // A Fremo that quits opens nothing more: the launches still waiting hear it go, and start in its place.
    if (quitAllowed_) return;
    // One launch at a time, in the order they came: those that come while one is opened (an alert about one of its
    // files, or a question, turns the loop meanwhile) wait for it, and so do those after one that has yet to answer.
    // What holds them back brings them back here once it has gone (the end of a run, the answer to a question, a
    // panel closed, the end of launching, a launch's answer).
    while (!waitingLaunches_.isEmpty() && !launchesHeldBy()) {
        const QScopedValueRollback<bool> handing(handingOver_, true);
        // Every launch is offered its turn at once; each answers in its time, heard from the loop, so that one that
        // does not answer holds back nothing but the launches after it, and those for its limit alone.
        for (const std::shared_ptr<WaitingLaunch>& waiting : QList(waitingLaunches_))
            if (waiting->answer == WaitingLaunch::Answer::notAsked) offerTurn(waiting);
        const std::shared_ptr<WaitingLaunch> first = waitingLaunches_.first();
        if (first->answer == WaitingLaunch::Answer::asked) break;
        waitingLaunches_.removeFirst();
        // One that gave up, went or did not answer in time has its files opened by nobody.
        if (first->answer == WaitingLaunch::Answer::agreed) openLaunch(*first->launch);
        if (quitAllowed_) return;
    }
    if (const auto held = launchesHeldBy())
        for (const std::shared_ptr<WaitingLaunch>& waiting : std::as_const(waitingLaunches_))
            waiting->launch->hold(*held);
}

void AppDelegate::offerTurn(const std::shared_ptr<WaitingLaunch>& waiting) {
    waiting->answer = WaitingLaunch::Answer::asked;
    const std::weak_ptr<WaitingLaunch> asked = waiting;
    const QPointer<AppDelegate> self(this);
    waiting->launch->offer(
        [self, asked](bool agreed) {
            const auto answered = asked.lock();
            if (!answered) return;
            answered->answer = agreed ? WaitingLaunch::Answer::agreed : WaitingLaunch::Answer::declined;
            // An answer heard while files are being opened is taken up by that opening once it is done.
            if (self && !self->handingOver_) self->openWaitingFiles();
        },
        launchAnswerLimit_);
}

void AppDelegate::openLaunch(LaterLaunch& launch) {
    // A launch that went after it agreed has its files opened by nobody.
    if (!launch.waiting()) return;
    showMainWindow();
    const QList<QUrl> urls = launch.files();
    // One question for them all: once one opens, the text of the file it replaced is settled. The files are opened
    // for the main window: the question is over it. The save underway goes first, so that the launch hears of a
    // question only when one is asked.
    const bool anyFile = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (anyFile && model_->hasUnsavedChanges()) {
        model_->finishSaving();
        if (model_->hasUnsavedChanges()) launch.hold(LaterLaunch::Hold::question);
        const AlertOwner owner(window_.data());
        if (!model_->mayLeaveFile()) {
            launch.keep();
            return;
        }
        if (quitAllowed_ || !launch.waiting()) return;
    }
    QStringList failures;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        if (auto error = model_->open(url)) failures << *error;
    }
    // The launch hears what became of its files before the alerts, which wait for the user.
    launch.opened(failures);
    for (const QString& failure : failures) presentError(failure);
}

void AppDelegate::presentError(const QString& message) {
    // The files whose opening failed were opened for the main window: the alert is over it.
    const AlertOwner owner(window_.data());
    if (model_->services().alerts) model_->services().alerts->showError(message, QString());
}

// --- Main window ---------------------------------------------------------------------------------------------

void AppDelegate::showMainWindow() {
    assertMainThread();
    makeMainWindow();
    bringToFront(window_);
}

void AppDelegate::makeMainWindow() {
    if (window_) return;
    auto* window = new MainWindow;
    window::ShellCommands commands;
    commands.newDocument = [this] { newDocument(); };
    commands.openDocument = [this] { openDocument(); };
    commands.openSample = [this] { openSample(); };
    commands.closeFile = [this] { closeFile(); };
    commands.markAllUpToDate = [this] { markAllUpToDate(); };
    commands.copyAgentInstructions = [this] { copyAgentInstructions(); };
    commands.markAllUpToDateAction = action(Command::markAllUpToDate);
    commands.choosePath = [this](PathChooser::Kind kind, const std::optional<QString>& base) -> std::optional<QString> {
        if (!services_.dialogs) return std::nullopt;
        // What is chosen goes to the script the panel was opened for, or nowhere once another one is open.
        const QUrl script = model_->fileURL();
        const auto chosen = withPanelUp([&] { return PathChooser::choose(kind, base, *services_.dialogs); });
        if (model_->fileURL() != script) return std::nullopt;
        return chosen;
    };
    commands.onboardingShown = [this](bool showing) {
        onboardingShowing_ = showing;
        validateMenuItems();
    };
    if (mainMenu_) window->setMenuBar(mainMenu_);
    window->setCentralWidget(window::makeMainView(*model_, commands, window));
    window->resize(kMainWindowSize);
    centre(*window);
    const bool separate = model_->launchOptions().separate;
    if (!separate) {
        // The stored frame wins over the centred one.
        if (auto stored = model_->services().defaults->stringValue(kFrameKey))
            window->restoreGeometry(QByteArray::fromBase64(stored->toLatin1()));
        window->onFrameChanged = [this] { storeWindowFrame(); };
    }
    window_ = window;
}

void AppDelegate::storeWindowFrame() {
    if (!window_ || model_->launchOptions().separate) return;
    model_->services().defaults->setString(kFrameKey, QString::fromLatin1(window_->saveGeometry().toBase64()));
}

void AppDelegate::showShortcuts() {
    showMainWindow();
    model_->setShowingShortcuts(true);
}

void AppDelegate::growWindowForEditorIfNeeded() {
    if (!window_ || model_->fileURL().isEmpty()) return;
    const auto grown = grownSize(window_->size());
    if (!grown) return;
    window_->resize(*grown);
    centre(*window_);
}

void AppDelegate::observeIsRunning() {
    // Queued: the model may be in the middle of a change when it signals; act on the next turn of the loop.
    auto apply = [this] {
        menuBar()->setRunning(model_->isRunning());
        menuBar()->setVisible(!model_->hidesMenuBarIcon());
        validateMenuItems();
    };
    apply();
    connect(model_.get(), &app::AppModel::isRunningChanged, this, apply, Qt::QueuedConnection);
    connect(model_.get(), &app::AppModel::hidesMenuBarIconChanged, this, apply, Qt::QueuedConnection);
}

void AppDelegate::observeFileURL() {
    connect(model_.get(), &app::AppModel::fileURLChanged, this, [this] { growWindowForEditorIfNeeded(); },
            Qt::QueuedConnection);
}

void AppDelegate::watchForQuestionMark() {
    if (keyMonitor_) return;
    keyMonitor_ = new KeyMonitor(*model_, [this]() -> QWidget* { return window_.data(); }, this);
    qApp->installEventFilter(keyMonitor_);
}

// --- Main menu -----------------------------------------------------------------------------------------------

QAction* AppDelegate::addCommand(QMenu* menu, Command command, const QString& title, const QKeySequence& key,
                                 std::function<void()> run) {
    QAction* action = menu->addAction(title);
    if (!key.isEmpty()) action->setShortcut(key);
    connect(action, &QAction::triggered, this, [run = std::move(run)] {
        if (run) run();
    });
    actions_.insert(command, action);
    return action;
}

void AppDelegate::buildMainMenu() {
    if (mainMenu_) return;
    auto* bar = new QMenuBar;
    mainMenu_ = bar;

    QMenu* app = bar->addMenu(QStringLiteral("Fremo"));
    addCommand(app, Command::about, text("shell.menu.about"), {}, [this] { showAbout(); });
    addCommand(app, Command::checkForUpdates, text("shell.menu.checkForUpdates"), {}, [this] { checkForUpdates(); });
    app->addSeparator();
    addCommand(app, Command::settings, text("shell.menu.settings"), QKeySequence(QStringLiteral("Ctrl+,")),
               [this] { showSettings(); });
    app->addSeparator();
    // Hiding applications is the window manager's; these items stay, and do what this desktop can.
    addCommand(app, Command::hide, text("shell.menu.hide"), QKeySequence(QStringLiteral("Ctrl+H")), [this] {
        if (QWidget* active = QApplication::activeWindow()) active->showMinimized();
    });
    addCommand(app, Command::hideOthers, text("shell.menu.hideOthers"), QKeySequence(QStringLiteral("Ctrl+Alt+H")), {});
    addCommand(app, Command::showAll, text("shell.menu.showAll"), {}, {});
    app->addSeparator();
    addCommand(app, Command::quit, text("shell.menu.quit"), QKeySequence(QStringLiteral("Ctrl+Q")),
               [this] { requestQuit(); });

    QMenu* file = bar->addMenu(text("shell.menu.file"));
    addCommand(file, Command::newDocument, text("shell.menu.newFremoFile"), QKeySequence(QStringLiteral("Ctrl+N")),
               [this] { newDocument(); });
    addCommand(file, Command::openDocument, text("shell.menu.open"), QKeySequence(QStringLiteral("Ctrl+O")),
               [this] { openDocument(); });
    addCommand(file, Command::openSample, text("shell.menu.openSample"), {}, [this] { openSample(); });
    file->addSeparator();
    addCommand(file, Command::copyAgentInstructions, text("shell.menu.copyAgentInstructions"), {},
               [this] { copyAgentInstructions(); });
    addCommand(file, Command::markAllUpToDate, text("browser.markAllUpToDate"), QKeySequence(QStringLiteral("Ctrl+Alt+S")),
               [this] { markAllUpToDate(); });
    file->addSeparator();
    addCommand(file, Command::closeFile, text("shell.menu.closeFile"), QKeySequence(QStringLiteral("Ctrl+W")),
               [this] { closeFile(); });

    QMenu* edit = bar->addMenu(text("shell.menu.edit"));
    addCommand(edit, Command::undo, text("shell.menu.undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [this] { undoEdit(); });
    addCommand(edit, Command::redo, text("shell.menu.redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
               [this] { redoEdit(); });
    edit->addSeparator();
    // The standard editing actions go to the focused widget, as its own keys would.
    auto toFocus = [](const char* method) {
        return [method] {
            if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, method);
        };
    };
    addCommand(edit, Command::cut, text("shell.menu.cut"), QKeySequence::Cut, toFocus("cut"));
    addCommand(edit, Command::copy, text("shell.menu.copy"), QKeySequence::Copy, toFocus("copy"));
    addCommand(edit, Command::paste, text("shell.menu.paste"), QKeySequence::Paste, toFocus("paste"));
    addCommand(edit, Command::selectAll, text("shell.menu.selectAll"), QKeySequence::SelectAll, toFocus("selectAll"));
    // The focused widget handles these keys itself; the items only show them.
    for (Command c : {Command::cut, Command::copy, Command::paste, Command::selectAll})
        actions_.value(c)->setShortcutContext(Qt::WidgetShortcut);

    QMenu* view = bar->addMenu(text("shell.menu.view"));
    const Command modes[] = {Command::modeVisual, Command::modeSource, Command::modeGallery};
    for (int tag = 0; tag < 3; ++tag) {
        QAction* item = addCommand(view, modes[tag], app::EditorModes::title(app::EditorModes::all()[tag]),
                                   QKeySequence(QStringLiteral("Ctrl+%1").arg(tag + 1)), [this, tag] { showMode(tag); });
        item->setCheckable(true);
        item->setData(tag);
    }
    view->addSeparator();
    addCommand(view, Command::nextPicture, text("shell.menu.nextPicture"), QKeySequence(QStringLiteral("Ctrl+]")),
               [this] { nextPicture(); });
    addCommand(view, Command::previousPicture, text("shell.menu.previousPicture"), QKeySequence(QStringLiteral("Ctrl+[")),
               [this] { previousPicture(); });
    view->addSeparator();
    QAction* zoomInItem = addCommand(view, Command::zoomIn, text("shell.menu.zoomIn"), QKeySequence(QStringLiteral("Ctrl++")),
                                     [this] { zoomIn(); });
    // Ctrl+= zooms in as well, without an item of its own.
    zoomInItem->setShortcuts({QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
    addCommand(view, Command::zoomOut, text("shell.menu.zoomOut"), QKeySequence(QStringLiteral("Ctrl+-")), [this] { zoomOut(); });
    addCommand(view, Command::actualSize, text("shell.menu.actualSize"), QKeySequence(QStringLiteral("Ctrl+0")),
               [this] { zoomToActualSize(); });

    QMenu* windowMenu = bar->addMenu(text("shell.menu.window"));
    addCommand(windowMenu, Command::minimize, text("shell.menu.minimize"), QKeySequence(QStringLiteral("Ctrl+M")), [] {
        if (QWidget* active = QApplication::activeWindow()) active->showMinimized();
    });
    addCommand(windowMenu, Command::zoomWindow, text("shell.menu.zoomWindow"), {}, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->isMaximized() ? active->showNormal() : active->showMaximized();
    });

    QMenu* help = bar->addMenu(text("shell.menu.help"));
    addCommand(help, Command::keyboardShortcuts, text("shell.menu.keyboardShortcuts"), {}, [this] { showShortcuts(); });

    // A menu about to show is brought up to date at once; the changes it follows are gathered into one validation
    // after the event loop has painted (and before a shortcut or a click, see eventFilter).
    for (QMenu* menu : {app, file, edit, view, windowMenu, help})
        connect(menu, &QMenu::aboutToShow, this, &AppDelegate::validateMenuItems);
    auto* model = model_.get();
    for (auto signal : {&app::AppModel::fileURLChanged, &app::AppModel::isRunningChanged, &app::AppModel::textChanged,
                        &app::AppModel::modeChanged, &app::AppModel::selectionChanged, &app::AppModel::galleryChanged,
                        &app::AppModel::fingerprintsChanged, &app::AppModel::shotNamesChanged,
                        &app::AppModel::expectedPicturesChanged})
        connect(model, signal, this, &AppDelegate::menusChanged);
    connect(qApp, &QApplication::focusChanged, this, &AppDelegate::menusChanged);
    validateMenuItems();
}

QAction* AppDelegate::action(Command command) {
    menuValidation_->flush();
    return actions_.value(command);
}

void AppDelegate::menusChanged() { menuValidation_->request(); }

// Whether a key may be one of the menus' shortcuts: every key with a command modifier, and any key an item
// lists. Plain typing is not.
bool AppDelegate::mayBeShortcut(const QKeyEvent& key) const {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const QKeySequence pressed(key.keyCombination());
    for (const QAction* item : actions_)
        if (item->shortcuts().contains(pressed)) return true;
    return false;
}

MenuInputs AppDelegate::menuInputs() const {
    MenuInputs in;
    in.fileOpen = !model_->fileURL().isEmpty();
    in.running = model_->isRunning();
    in.modelCanUndo = !model_->undoStack().isEmpty();
    in.modelCanRedo = !model_->redoStack().isEmpty();
    if (QLineEdit* field = editedField()) {
        in.fieldCanUndo = field->isUndoAvailable();
        in.fieldCanRedo = field->isRedoAvailable();
    }
    in.mode = static_cast<int>(model_->mode());
    in.previewShown = model_->services().defaults->boolValue(kShowPreviewKey).value_or(true);
    in.previewPictures = in.fileOpen ? static_cast<int>(model_->previewPictures().size()) : 0;
    in.hasChangedShots = in.fileOpen && model_->hasChangedShots();
    in.onboardingShowing = onboardingShowing_;
    return in;
}

void AppDelegate::validateMenuItems() {
    const MenuInputs in = menuInputs();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        const CommandState state = commandState(it.key(), in);
        it.value()->setEnabled(state.enabled);
        if (state.checked) it.value()->setChecked(*state.checked);
    }
}

// --- Menu commands -------------------------------------------------------------------------------------------

void AppDelegate::undoEdit() {
    if (QLineEdit* field = editedField(); field && field->isUndoAvailable()) {
        field->undo();
        return;
    }
    model_->stepHistory(true);
}

void AppDelegate::redoEdit() {
    if (QLineEdit* field = editedField(); field && field->isRedoAvailable()) {
        field->redo();
        return;
    }
    model_->stepHistory(false);
}

void AppDelegate::showMode(int tag) {
    if (tag < 0 || tag > 2) return;
    model_->setMode(app::EditorModes::all()[static_cast<size_t>(tag)]);
    if (window_) bringToFront(window_);
}

void AppDelegate::nextPicture() { model_->stepPreviewPicture(1); }
void AppDelegate::previousPicture() { model_->stepPreviewPicture(-1); }

// Through the model, so that the gallery and its slider follow at once.
void AppDelegate::zoomIn() { model_->setThumbnailHeight(Zoom::in(model_->thumbnailHeight())); }
void AppDelegate::zoomOut() { model_->setThumbnailHeight(Zoom::out(model_->thumbnailHeight())); }
void AppDelegate::zoomToActualSize() { model_->setThumbnailHeight(Zoom::defaultHeight); }

void AppDelegate::showSettings(std::optional<SettingsTab> tab) {
    assertMainThread();
    if (!emergencyBreak_) return;
    if (!settingsWindow_) {
        auto* window = new SettingsWindow(*model_, *emergencyBreak_);
        // Its own keys work while the main window is closed: close, settings, quit.
        for (Command c : {Command::closeFile, Command::settings, Command::quit})
            if (QAction* a = action(c)) window->addAction(a);
        window->resize(480, 300);
        centre(*window);
        settingsWindow_ = window;
    }
    if (tab) settingsWindow_->select(*tab);
    bringToFront(settingsWindow_);
}

void AppDelegate::showAbout() {
    assertMainThread();
    if (!aboutWindow_) {
        const app::BundleInfo& bundle = model_->services().bundle;
        auto* view = new AboutView(bundle.version, bundle.build, [this] { checkForUpdates(); },
                                   [this](const QUrl& url) {
                                       if (services_.openUrl) services_.openUrl(url);
                                   });
        view->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        view->setWindowTitle(QStringLiteral("Fremo"));
        for (Command c : {Command::closeFile, Command::settings, Command::quit})
            if (QAction* a = action(c)) view->addAction(a);
        centre(*view);
        aboutWindow_ = view;
    }
    bringToFront(aboutWindow_);
}

UpdateController& AppDelegate::updater() {
    if (!updater_) updater_ = std::make_unique<UpdateController>(model_->services().bundle, services_.makeUpdater);
    return *updater_;
}

void AppDelegate::checkForUpdates() { updater().checkForUpdates(); }

MenuBarController* AppDelegate::menuBar() {
    if (!menuBar_) {
        QPointer<AppDelegate> self(this);
        MenuBarController::Actions actions;
        actions.openMainWindow = [self] {
            if (self) self->showMainWindow();
        };
        actions.showSettings = [self] {
            if (self) self->showSettings();
        };
        actions.checkForUpdates = [self] {
            if (self) self->checkForUpdates();
        };
        actions.showAbout = [self] {
            if (self) self->showAbout();
        };
        actions.quit = [self] {
            if (self) self->requestQuit();
        };
        menuBar_ = std::make_unique<MenuBarController>(*model_, std::move(actions), services_.makeStatusItem);
        menuBar_->setResourcesPath(services_.resourcesPath);
    }
    return menuBar_.get();
}

// --- Document commands ---------------------------------------------------------------------------------------

void AppDelegate::newDocument() {
    if (!services_.dialogs) return;
    const auto chosen = withPanelUp([this] { return services_.dialogs->saveNewScript(text("shell.newFile.message")); });
    if (!chosen || !model_->mayLeaveFile()) return;
    QSaveFile file(*chosen);
    const QByteArray bytes = QByteArray(Samples::newFile().data(), static_cast<qsizetype>(Samples::newFile().size()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        presentError(QStringLiteral("The file \"%1\" could not be written: %2.")
                         .arg(QFileInfo(*chosen).fileName(), file.errorString()));
        return;
    }
    if (auto error = model_->open(QUrl::fromLocalFile(*chosen))) presentError(*error);
}

void AppDelegate::openDocument() {
    if (!services_.dialogs) return;
    const auto chosen = withPanelUp([this] { return services_.dialogs->openScript(); });
    if (!chosen || !model_->mayLeaveFile()) return;
    if (auto error = model_->open(QUrl::fromLocalFile(*chosen))) presentError(*error);
}

void AppDelegate::openSample() {
    if (!model_->mayLeaveFile()) return;
    if (auto error = model_->openSample()) presentError(*error);
}

void AppDelegate::closeFile() {
    QWidget* key = QApplication::activeWindow();
    if (key && key != window_.data()) {
        key->close();
        return;
    }
    if (!model_->mayLeaveFile()) return;
    model_->closeFile();
}

void AppDelegate::markAllUpToDate() { model_->markAllUpToDate(); }

void AppDelegate::copyAgentInstructions() {
    QFile file(services_.resourcesPath.isEmpty() ? QString() : QDir(services_.resourcesPath).filePath(QStringLiteral("SKILL.md")));
    if (services_.resourcesPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (model_->services().alerts) model_->services().alerts->beep();
        return;
    }
    const QString instructions = QString::fromUtf8(file.readAll());
    if (services_.setClipboardText) services_.setClipboardText(kInstructionsHead + instructions);
}

// --- Quitting ------------------------------------------------------------------------------------------------

void AppDelegate::requestQuit() { QCoreApplication::quit(); }

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // What the user can act on is never stale: a shortcut on an item that has become disabled is refused, one on an
    // item that has become enabled works, and a click finds the shared items as they are.
    if (menuValidation_->pending()) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (mayBeShortcut(static_cast<const QKeyEvent&>(*event))) menuValidation_->flush();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            menuValidation_->flush();
            break;
        default:
            break;
        }
    }
    // A window gone (a panel or sheet closed, or one no longer blocked by a modal one): the files it held back open.
    if ((event->type() == QEvent::Hide || event->type() == QEvent::WindowUnblocked) && !waitingLaunches_.isEmpty() &&
        !waitingFilesLookedAtSoon_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        waitingFilesLookedAtSoon_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                waitingFilesLookedAtSoon_ = false;
                openWaitingFiles();
            },
            Qt::QueuedConnection);
    }
    if (watched != qApp || event->type() != QEvent::Quit || quitAllowed_) return QObject::eventFilter(watched, event);
    const bool running = model_->isRunning();
    if (!running && !quitting_ && !mustAskBeforeQuitting()) return QObject::eventFilter(watched, event);
    // Held back: a run in progress ends properly first (it puts the desktop's appearance, the pointer, the target
    // application and its temporary folder back), and text that closing would lose is asked about. Then the
    // program quits. Further requests meanwhile join this one.
    event->ignore();
    if (quitting_) return true;
    quitting_ = true;
    if (running) {
        model_->stop();
        quitWaitEnded_ = connect(model_.get(), &app::AppModel::isRunningChanged, this, [this] {
            if (!model_->isRunning()) finishQuit();
        });
        if (!quitWaitTimer_) {
            quitWaitTimer_ = new QTimer(this);
            quitWaitTimer_->setSingleShot(true);
            connect(quitWaitTimer_, &QTimer::timeout, this, &AppDelegate::finishQuit);
        }
        quitWaitTimer_->start(quitWaitLimit_);
    } else {
        // Asked on the next turn of the loop, not inside the request.
        QTimer::singleShot(0, this, &AppDelegate::finishQuit);
    }
    return true;
}

bool AppDelegate::mustAskBeforeQuitting() const { return model_->hasUnsavedChanges() && !endingSessionAgreed_; }

void AppDelegate::finishQuit() {
    if (quitAllowed_ || !quitting_) return;
    disconnect(quitWaitEnded_);
    if (quitWaitTimer_) quitWaitTimer_->stop();
    // The script's save underway reaches the disk first; only what is still unsaved then is asked about.
    model_->finishSaving();
    if (mustAskBeforeQuitting()) {
        // The question is about the open script: the window shows it (also when it was the window just closed).
        showMainWindow();
        if (!model_->mayLeaveFile()) {
            quitting_ = false;
            return;
        }
    }
    quitAllowed_ = true;
    QCoreApplication::quit();
}

bool AppDelegate::mayEndSession() {
    if (!model_->hasUnsavedChanges()) return true;
    showMainWindow();
    endingSessionAgreed_ = model_->mayLeaveFile();
    return endingSessionAgreed_;
}

void AppDelegate::observeSession() {
    // The session's manager asks before it ends the session; the quit that follows then asks nothing more.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!model_->hasUnsavedChanges()) return;
        if (!manager.allowsInteraction()) {
            // One more try; nothing can be asked.
            model_->save();
            model_->finishSaving();
            return;
        }
        if (!mayEndSession()) manager.cancel();
        manager.release();
    });
    // An agreement holds for the text it was given for.
    for (auto signal : {&app::AppModel::textChanged, &app::AppModel::externalChangeChanged,
                        &app::AppModel::fileURLChanged})
        connect(model_.get(), signal, this, [this] { endingSessionAgreed_ = false; });
}

}  // namespace fremo::shell
