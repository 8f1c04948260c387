// The root of the main window: the permissions onboarding, the welcome screen, or the split view of an open
// script (shots sidebar; the notice of a failed save, editor, preview, run log and status bar), with the window's
// toolbar, the alert for a script changed on disk and the keyboard-shortcuts sheet.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace fremo::app {

class AppModel;
class CommandSender;
class ExternalChangeAlert;
class RunControls;
class RunLogView;
class MoreMenu;

// The views of other rooms the main view hosts, made on first need. An empty factory leaves an empty place.
struct MainViewParts {
    using Factory = std::function<QWidget*(AppModel&, QWidget*)>;
    Factory sidebar;
    Factory sourceEditor;
    Factory visualEditor;
    Factory gallery;
    Factory preview;
    Factory problemsList;
    Factory grammarReferenceButton;
    // The main menu's item for marking all shots up to date, shared by the more menu (none: its own).
    QPointer<QAction> markAllUpToDateAction;
    // The stored emergency-break combination, as the shortcuts sheet shows it.
    std::function<QString()> emergencyBreakText;
    // Told whether the onboarding shows, each time the screen is chosen (none: nobody asks).
    std::function<void(bool showing)> onboardingShown;
};

class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(AppModel& model, CommandSender& commands, MainViewParts parts, QWidget* parent = nullptr);
    ~ContentView() override;

    // The window's toolbar; the main window shows it.
    QToolBar* toolbar() const { return toolbar_; }

    enum class Screen { onboarding, welcome, split };
    Screen screen() const;
    bool onboardingCompleted() const { return onboardingCompleted_; }
    bool showPreview() const { return showPreview_; }
    bool sidebarShown() const;

    void toggleSidebar();
    void togglePreview();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitPreview();
    void refreshPermissionsOnScreen();
    QWidget* ensureOnboarding();
    QWidget* ensureWelcome();
    void buildToolbar();
    void refreshScreen();
    void refreshToolbar();
    void refreshDetail();
    void refreshExternalChange();
    void refreshShortcuts();
    void focusOpenedScript();
    QWidget* ensureEditor(bool source);

    AppModel& model_;
    CommandSender& commands_;
    MainViewParts parts_;
    bool onboardingCompleted_ = false;
    bool showPreview_ = true;
    bool permissionsRefreshWaiting_ = false;  // one refresh waits for the frame, however often it is asked for
    bool shown_ = false;  // the view has been on screen

    QStackedWidget* screens_ = nullptr;
    QWidget* onboarding_ = nullptr;
    QWidget* welcome_ = nullptr;
    QSplitter* split_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QStackedWidget* editorArea_ = nullptr;  // the editor split, or the gallery
    QSplitter* editorSplit_ = nullptr;
    QStackedWidget* editorStack_ = nullptr;  // the source or the visual editor
    QWidget* sourceEditor_ = nullptr;
    QWidget* visualEditor_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* gallery_ = nullptr;
    QWidget* runLogDivider_ = nullptr;
    RunLogView* runLog_ = nullptr;

    QToolBar* toolbar_ = nullptr;
    QAction* sidebarToggle_ = nullptr;
    QAction* modePickerItem_ = nullptr;
    QAction* stopAction_ = nullptr;
    QAction* progressItem_ = nullptr;
    QAction* runControlsItem_ = nullptr;
    QAction* previewToggle_ = nullptr;
    QAction* grammarItem_ = nullptr;
    QAction* moreItem_ = nullptr;
    QAction* closeItem_ = nullptr;
    QList<QToolButton*> modeSegments_;

    ExternalChangeAlert* externalChangeAlert_ = nullptr;
    QWidget* shortcutsSheet_ = nullptr;
};

}  // namespace fremo::app
