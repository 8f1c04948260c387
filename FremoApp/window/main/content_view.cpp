#include "FremoApp/window/main/content_view.hpp"

#include <QAction>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "FremoApp/look/after_paint.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/commands.hpp"
#include "FremoApp/window/main/external_change_alert.hpp"
#include "FremoApp/window/main/main_style.hpp"
#include "FremoApp/window/main/more_menu.hpp"
#include "FremoApp/window/main/onboarding_view.hpp"
#include "FremoApp/window/main/run_controls.hpp"
#include "FremoApp/window/main/run_log_view.hpp"
#include "FremoApp/window/main/save_problem_bar.hpp"
#include "FremoApp/window/main/shortcuts_view.hpp"
#include "FremoApp/window/main/status_bar.hpp"
#include "FremoApp/window/main/welcome_view.hpp"

namespace fremo::app {

namespace {

const QString showPreviewKey = QStringLiteral("showPreviewPanel");

// The least widths of the sidebar, the editor and the preview.
constexpr int sidebarLeast = 200;
constexpr int editorLeast = 380;
constexpr int previewLeast = 280;

QWidget* made(const MainViewParts::Factory& factory, AppModel& model, QWidget* parent) {
    if (factory)
        if (auto* widget = factory(model, parent)) return widget;
    return new QWidget(parent);
}

}  // namespace

ContentView::ContentView(AppModel& model, CommandSender& commands, MainViewParts parts, QWidget* parent)
    : QWidget(parent), model_(model), commands_(commands), parts_(std::move(parts)) {
    setObjectName(QStringLiteral("contentView"));
    onboardingCompleted_ = model_.permissionsGranted();
    showPreview_ = model_.services().defaults->boolValue(showPreviewKey).value_or(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    screens_ = new QStackedWidget;
    layout->addWidget(screens_);

    split_ = new QSplitter(Qt::Horizontal);
    split_->setObjectName(QStringLiteral("split"));
    split_->setChildrenCollapsible(false);
    sidebar_ = made(parts_.sidebar, model_, nullptr);
    sidebar_->setMinimumWidth(sidebarLeast);
    sidebar_->setMaximumWidth(400);
    split_->addWidget(sidebar_);

    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("detail"));
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // A failed save is on show above the editors until a write succeeds.
    detailLayout->addWidget(new SaveProblemBar(model_));
    editorArea_ = new QStackedWidget;
    editorSplit_ = new QSplitter(Qt::Horizontal);
    editorSplit_->setObjectName(QStringLiteral("editorSplit"));
    editorSplit_->setChildrenCollapsible(false);
    editorStack_ = new QStackedWidget;
    editorStack_->setMinimumWidth(editorLeast);
    editorSplit_->addWidget(editorStack_);
    preview_ = made(parts_.preview, model_, nullptr);
    preview_->setMinimumWidth(previewLeast);
    preview_->setMaximumWidth(560);
    editorSplit_->addWidget(preview_);
    editorSplit_->setStretchFactor(0, 1);
    editorSplit_->setSizes({600, 360});
    editorArea_->addWidget(editorSplit_);
    detailLayout->addWidget(editorArea_, 1);

    runLogDivider_ = new QFrame;
    static_cast<QFrame*>(runLogDivider_)->setFrameShape(QFrame::HLine);
    detailLayout->addWidget(runLogDivider_);
    runLog_ = new RunLogView;
    detailLayout->addWidget(runLog_);
    auto* barDivider = new QFrame;
    barDivider->setFrameShape(QFrame::HLine);
    detailLayout->addWidget(barDivider);
    detailLayout->addWidget(new StatusBar(model_, [this](QWidget* parent) {
        return made(parts_.problemsList, model_, parent);
    }));
    split_->addWidget(detail);
    split_->setStretchFactor(1, 1);
    split_->setSizes({250, 1000});

    screens_->addWidget(split_);

    buildToolbar();

    connect(&model_, &AppModel::runLogChanged, this, [this] { runLog_->setLines(model_.runLog()); });
    connect(&model_, &AppModel::isRunningChanged, this, [this] {
        runLog_->setRunning(model_.isRunning());
        refreshToolbar();
    });
    for (auto signal : {&AppModel::accessibilityGrantedChanged, &AppModel::screenRecordingGrantedChanged,
                        &AppModel::automationGrantedChanged, &AppModel::fileURLChanged})
        connect(&model_, signal, this, &ContentView::refreshScreen);
    connect(&model_, &AppModel::modeChanged, this, [this] {
        refreshDetail();
        refreshToolbar();
    });
    connect(&model_, &AppModel::showRunLogChanged, this, &ContentView::refreshDetail);
    // The alert's title names the open file, so it follows the file too.
    connect(&model_, &AppModel::askingExternalChangeChanged, this, &ContentView::refreshExternalChange);
    connect(&model_, &AppModel::fileURLChanged, this, &ContentView::refreshExternalChange);
    connect(&model_, &AppModel::fileURLChanged, this, &ContentView::focusOpenedScript);
    connect(&model_, &AppModel::showingShortcutsChanged, this, &ContentView::refreshShortcuts);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshPermissionsOnScreen();
    });

    runLog_->setLines(model_.runLog());
    runLog_->setRunning(model_.isRunning());
    refreshScreen();
    refreshDetail();
    refreshExternalChange();
}

ContentView::~ContentView() = default;

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A view made with its script already open gives the keyboard to the editor once it is in its window: the
    // focus given while it was being made had no window to keep it.
    if (!shown_) {
        shown_ = true;
        focusOpenedScript();
    }
    refreshPermissionsOnScreen();
}

// The states are read again once the window's frame is on screen: the frame shows the screen they were last read
// for, and asking the desktop does not hold it back.
void ContentView::refreshPermissionsOnScreen() {
    if (permissionsRefreshWaiting_) return;
    permissionsRefreshWaiting_ = true;
    look::afterFirstFrame(*this, this, [this] {
        permissionsRefreshWaiting_ = false;
        model_.refreshPermissions();
    });
}

ContentView::Screen ContentView::screen() const {
    if (!model_.permissionsGranted() || !onboardingCompleted_) return Screen::onboarding;
    return model_.fileURL().isEmpty() ? Screen::welcome : Screen::split;
}

bool ContentView::sidebarShown() const { return sidebar_->isVisibleTo(split_); }

void ContentView::toggleSidebar() {
    if (model_.fileURL().isEmpty()) return;
    sidebar_->setVisible(!sidebarShown());
    fitPreview();
    refreshToolbar();
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPreview();
}

// The window's least width is less than the sidebar, the editor and the preview take at their least: in a window
// that narrow the preview gives way, so that the editor keeps its least width and neither lies over the other.
void ContentView::fitPreview() {
    int room = width() - editorLeast - editorSplit_->handleWidth();
    if (sidebarShown()) room -= sidebarLeast + split_->handleWidth();
    preview_->setMinimumWidth(std::clamp(room, 0, previewLeast));
}

void ContentView::togglePreview() {
    if (model_.fileURL().isEmpty() || model_.mode() == EditorMode::gallery) return;
    showPreview_ = !showPreview_;
    model_.services().defaults->setBool(showPreviewKey, showPreview_);
    refreshDetail();
    refreshToolbar();
}

void ContentView::refreshScreen() {
    const bool scriptShown = screens_->currentWidget() == split_;
    switch (screen()) {
    case Screen::onboarding: screens_->setCurrentWidget(ensureOnboarding()); break;
    case Screen::welcome: screens_->setCurrentWidget(ensureWelcome()); break;
    case Screen::split: screens_->setCurrentWidget(split_); break;
    }
    // The toolbar belongs to the main content: the onboarding has none.
    toolbar_->setVisible(screen() != Screen::onboarding);
    refreshToolbar();
    if (parts_.onboardingShown) parts_.onboardingShown(screen() == Screen::onboarding);
    if (!scriptShown && screen() == Screen::split) focusOpenedScript();
}

// Made when it is first needed: with the permissions granted, a start never shows it.
QWidget* ContentView::ensureOnboarding() {
    if (!onboarding_) {
        onboarding_ = new PermissionsOnboardingView(model_, [this] {
            onboardingCompleted_ = true;
            refreshScreen();
        });
        screens_->addWidget(onboarding_);
    }
    return onboarding_;
}

// Made when it is first needed: a start that reopens a script does not show it.
QWidget* ContentView::ensureWelcome() {
    if (!welcome_) {
        welcome_ = new NoFileView(model_, commands_);
        screens_->addWidget(welcome_);
    }
    return welcome_;
}

QWidget* ContentView::ensureEditor(bool source) {
    QWidget*& editor = source ? sourceEditor_ : visualEditor_;
    if (!editor) {
        editor = made(source ? parts_.sourceEditor : parts_.visualEditor, model_, nullptr);
        editorStack_->addWidget(editor);
    }
    return editor;
}

void ContentView::refreshDetail() {
    if (model_.mode() == EditorMode::gallery) {
        if (!gallery_) {
            gallery_ = made(parts_.gallery, model_, nullptr);
            editorArea_->addWidget(gallery_);
        }
        editorArea_->setCurrentWidget(gallery_);
    } else {
        editorStack_->setCurrentWidget(ensureEditor(model_.mode() == EditorMode::source));
        editorArea_->setCurrentWidget(editorSplit_);
        preview_->setVisible(showPreview_);
    }
    runLogDivider_->setVisible(model_.showRunLog());
    runLog_->setVisible(model_.showRunLog());
}

// A script that opens takes the keyboard in its editor. Left to itself, the window gives its keyboard to its first
// field, the sidebar's filter, when it is activated or when the welcome screen that had the keyboard goes: keys typed
// then, or after a first click that came before the window could take it, would filter the shots instead.
void ContentView::focusOpenedScript() {
    if (screen() != Screen::split || model_.mode() == EditorMode::gallery) return;
    // An editor page names where its keyboard goes by its focus proxy.
    QWidget* page = editorStack_->currentWidget();
    if (page && page->focusProxy()) page->setFocus(Qt::OtherFocusReason);
}

void ContentView::buildToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("mainToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    sidebarToggle_ = toolbar_->addAction(ui::symbol(QStringLiteral("sidebar.left")), AppCopy::text("browser.sidebar"));
    sidebarToggle_->setObjectName(QStringLiteral("sidebarToggle"));
    sidebarToggle_->setShortcut(QKeySequence(Qt::META | Qt::CTRL | Qt::Key_S));
    sidebarToggle_->setShortcutContext(Qt::WindowShortcut);
    connect(sidebarToggle_, &QAction::triggered, this, &ContentView::toggleSidebar);

    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("modePicker"));
    picker->setToolTip(AppCopy::text("browser.modePickerHelp"));
    picker->setAccessibleName(AppCopy::text("browser.modePickerTitle"));
    auto* pickerLayout = new QHBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(0);
    auto* segments = new QButtonGroup(picker);
    for (auto mode : EditorModes::all()) {
        auto* segment = new QToolButton;
        segment->setObjectName(EditorModes::rawValue(mode));
        segment->setText(EditorModes::title(mode));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segments->addButton(segment);
        pickerLayout->addWidget(segment);
        modeSegments_.append(segment);
        connect(segment, &QToolButton::clicked, this, [this, mode] {
            if (model_.mode() != mode) model_.setMode(mode);
        });
    }
    modePickerItem_ = toolbar_->addWidget(picker);

    stopAction_ = toolbar_->addAction(ui::symbol(QStringLiteral("stop.fill")), AppCopy::text("browser.stop"));
    stopAction_->setObjectName(QStringLiteral("stop"));
    stopAction_->setToolTip(AppCopy::text("browser.stopHelp"));
    stopAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    stopAction_->setShortcutContext(Qt::WindowShortcut);
    connect(stopAction_, &QAction::triggered, this, [this] {
        if (model_.isRunning()) model_.stop();
    });
    // The stop symbol alone is a filled square, which on a dark toolbar reads as a checkbox: the button says Stop
    // and is framed as a button, as Run beside it is.
    if (auto* stop = qobject_cast<QToolButton*>(toolbar_->widgetForAction(stopAction_))) {
        stop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        stop->setAutoRaise(false);
        stop->setObjectName(QStringLiteral("stopButton"));
    }
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("runProgress"));
    progress->setRange(0, 0);
    progress->setMaximumWidth(60);
    progress->setMaximumHeight(10);
    progress->setTextVisible(false);
    progressItem_ = toolbar_->addWidget(progress);
    runControlsItem_ = toolbar_->addWidget(new RunControls(model_));

    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);

    previewToggle_ = toolbar_->addAction(ui::symbol(QStringLiteral("sidebar.right")), AppCopy::text("browser.preview"));
    previewToggle_->setObjectName(QStringLiteral("previewToggle"));
    previewToggle_->setShortcut(QKeySequence(Qt::META | Qt::CTRL | Qt::Key_P));
    previewToggle_->setShortcutContext(Qt::WindowShortcut);
    connect(previewToggle_, &QAction::triggered, this, &ContentView::togglePreview);
    if (parts_.grammarReferenceButton)
        grammarItem_ = toolbar_->addWidget(parts_.grammarReferenceButton(model_, nullptr));
    auto* more = new MoreMenu(model_, commands_, parts_.markAllUpToDateAction);
    moreItem_ = toolbar_->addWidget(more);
    closeItem_ = toolbar_->addWidget(new CloseProjectButton(commands_));
    refreshToolbar();
}

void ContentView::refreshToolbar() {
    if (!toolbar_) return;
    const bool fileOpen = !model_.fileURL().isEmpty();
    const bool running = model_.isRunning();
    const bool gallery = model_.mode() == EditorMode::gallery;
    sidebarToggle_->setVisible(fileOpen);
    sidebarToggle_->setEnabled(fileOpen);
    sidebarToggle_->setToolTip(AppCopy::text(sidebarShown() ? "browser.hideShots" : "browser.showShots"));
    modePickerItem_->setVisible(fileOpen);
    const auto modes = EditorModes::all();
    for (int i = 0; i < modeSegments_.size(); ++i) modeSegments_[i]->setChecked(modes[static_cast<size_t>(i)] == model_.mode());
    stopAction_->setVisible(running);
    stopAction_->setEnabled(running);
    progressItem_->setVisible(running);
    runControlsItem_->setVisible(fileOpen);
    previewToggle_->setVisible(fileOpen);
    previewToggle_->setEnabled(fileOpen && !gallery);
    previewToggle_->setToolTip(AppCopy::text(showPreview_ ? "browser.hidePreview" : "browser.showPreview"));
    if (grammarItem_) grammarItem_->setVisible(fileOpen && model_.mode() == EditorMode::source);
    moreItem_->setVisible(fileOpen);
    closeItem_->setVisible(fileOpen);
}

void ContentView::refreshExternalChange() {
    if (!model_.askingExternalChange()) {
        if (externalChangeAlert_) {
            externalChangeAlert_->hide();
            externalChangeAlert_->deleteLater();
            externalChangeAlert_ = nullptr;
        }
        return;
    }
    const QString fileName = model_.fileURL().isEmpty() ? AppCopy::text("browser.theFremoFile")
                                                        : QFileInfo(model_.fileURL().toLocalFile()).fileName();
    if (!externalChangeAlert_) {
        externalChangeAlert_ = new ExternalChangeAlert(this);
        connect(externalChangeAlert_, &ExternalChangeAlert::answered, this,
                [this](bool keep) { model_.resolveExternalChange(keep); });
    }
    externalChangeAlert_->setText(AppCopy::Browser::externalChangeTitle(fileName));
    externalChangeAlert_->setInformativeText(AppCopy::text("browser.externalChangeMessage"));
    // The alert stays until one of its buttons resolves the change; pressing one does not close it by itself. It
    // does not block the window: a key that reaches the window while the alert comes up still goes into the text.
    if (externalChangeAlert_->isVisible()) return;
    externalChangeAlert_->show();
    externalChangeAlert_->raise();
    externalChangeAlert_->activateWindow();
}

void ContentView::refreshShortcuts() {
    if (model_.showingShortcuts()) {
        if (shortcutsSheet_) return;
        auto* sheet = new ShortcutsView(parts_.emergencyBreakText, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        shortcutsSheet_ = sheet;
        connect(sheet, &QDialog::finished, this, [this] {
            shortcutsSheet_ = nullptr;
            model_.setShowingShortcuts(false);
        });
        sheet->open();
    } else if (shortcutsSheet_) {
        shortcutsSheet_->close();
    }
}

}  // namespace fremo::app
