#include "FremoApp/shell/main_window.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

#include "FremoApp/model/app_model.hpp"

namespace fremo::shell {

std::optional<QSize> grownSize(QSize current) {
    if (current.width() >= kMainWindowSize.width() && current.height() >= kMainWindowSize.height()) return std::nullopt;
    return QSize(std::max(kMainWindowSize.width(), current.width()), std::max(kMainWindowSize.height(), current.height()));
}

MainWindow::MainWindow() : QMainWindow(nullptr) {
    setWindowTitle(QStringLiteral("Fremo"));
    setMinimumSize(kMainWindowMinimum);
    resize(kMainWindowSize);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing hides the window; it comes back with its state.
    event->accept();
    if (onFrameChanged) onFrameChanged();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (onFrameChanged && isVisible()) onFrameChanged();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (onFrameChanged && isVisible()) onFrameChanged();
}

void centre(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

bool isTextObject(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return false;
}

KeyMonitor::KeyMonitor(app::AppModel& model, std::function<QWidget*()> mainWindow, QObject* parent)
    : QObject(parent), model_(model), mainWindow_(std::move(mainWindow)) {}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // A line edit claims Ctrl+Z even with nothing to undo; then the menu's undo (the model's) goes first.
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto* line = qobject_cast<QLineEdit*>(watched)) {
            if (key->matches(QKeySequence::Undo) && !line->isUndoAvailable()) {
                event->ignore();
                return true;
            }
            if (key->matches(QKeySequence::Redo) && !line->isRedoAvailable()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
    if (!main) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != main) return false;
    // A dialog or sheet of the main window is up.
    if (QApplication::activeModalWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() != QLatin1String("?")) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (isTextObject(QApplication::focusWidget())) return false;
    if (!model_.showingShortcuts()) model_.setShowingShortcuts(true);
    return true;
}

}  // namespace fremo::shell
