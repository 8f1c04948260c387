// The settings window: a tab bar of pages (one, General) over the page shown in a scroll area; the window's
// height follows the page shown, keeping its top-left corner and staying within the screen's visible area.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QCheckBox;

namespace fremo::app {
class AppModel;
class EmergencyBreak;
}

namespace fremo::shell {

class ShortcutRecorder;

enum class SettingsTab { general = 0 };
QString settingsTabLabel(SettingsTab tab);

// Where the window goes when fitted to a page: `frame` is the window's frame now (title bar included),
// `chrome` the height the frame adds to the content, `visible` the screen's visible area (none without a
// screen). Screen coordinates grow downwards here.
QRect fittedFrame(const QRect& frame, QSize page, int chrome, const std::optional<QRect>& visible);

// A titled group of settings on a faint rounded background.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString& title, QWidget* parent = nullptr);
    QWidget* box() const { return box_; }

private:
    QWidget* box_;
};

// A short explanation under a setting.
QLabel* settingDetail(const QString& text, QWidget* parent = nullptr);

class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(app::AppModel& model, app::EmergencyBreak& emergencyBreak, QWidget* parent = nullptr);

    ShortcutRecorder* recorder() const { return recorder_; }
    QPushButton* restoreDefault() const { return restore_; }
    QLabel* problem() const { return problem_; }
    QCheckBox* disableWarnings() const { return disableWarnings_; }

private:
    void update();
    app::AppModel& model_;
    app::EmergencyBreak& emergencyBreak_;
    ShortcutRecorder* recorder_;
    QPushButton* restore_;
    QLabel* problem_;
    QCheckBox* disableWarnings_;
};

// The window itself (a parentless top-level, so that closing the main window does not end the program while it
// is open).
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(app::AppModel& model, app::EmergencyBreak& emergencyBreak);

    void select(SettingsTab tab);
    SettingsTab selected() const { return selected_; }
    GeneralSettingsView* general() const { return general_; }
    // Sizes the window to the selected page.
    void fitWindow();
    // The page's own size (480 wide, its ideal height).
    QSize pageSize() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void didSelect(int index);
    QStackedWidget* pages_;
    QToolButton* generalButton_;
    GeneralSettingsView* general_;
    QWidget* generalPage_;
    SettingsTab selected_ = SettingsTab::general;
};

}  // namespace fremo::shell
