// The one document window: created once, hidden (not destroyed) when closed, grown for the editor when a
// script opens, its frame remembered between launches. Also the key monitor for "?".
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

namespace fremo::app {
class AppModel;
}

namespace fremo::shell {

constexpr QSize kMainWindowSize{1280, 820};
constexpr QSize kMainWindowMinimum{800, 500};

// The frame the window takes when a script is open and it is smaller than the editor needs: the same origin,
// at least 1280 x 820; none when it is already that large (it never shrinks here).
std::optional<QSize> grownSize(QSize current);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();

    // Called when the frame changes (moved, resized, hidden), to remember it.
    std::function<void()> onFrameChanged;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Centres a top-level window on its screen's available area.
void centre(QWidget& window);

// True when the widget takes typed text (a line edit, text edit, spin box or editable combo box).
bool isTextObject(const QWidget* widget);

// Watches key presses of the whole application: "?" in the main window (outside text objects and dialogs,
// with no Command, Option or Control held) opens the keyboard-shortcuts sheet; Ctrl+Z and Ctrl+Shift+Z leave a
// line edit that has nothing to undo or redo, so that the model's history takes them.
class KeyMonitor : public QObject {
    Q_OBJECT
public:
    KeyMonitor(app::AppModel& model, std::function<QWidget*()> mainWindow, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::AppModel& model_;
    std::function<QWidget*()> mainWindow_;
};

}  // namespace fremo::shell
