#include "FremoApp/window/main/external_change_alert.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <memory>

#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

ExternalChangeAlert::ExternalChangeAlert(QWidget* parent) : QMessageBox(parent) {
    setObjectName(QStringLiteral("externalChangeAlert"));
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::PlainText);
    // Not modal: the text behind it takes keys while it comes up (a modal window would drop them), and edits go on,
    // unsaved, until the user chooses.
    setWindowModality(Qt::NonModal);
    // The alert itself holds the keyboard focus, so that no button is pressed by a key meant for the editor.
    setFocusPolicy(Qt::StrongFocus);
    useFileOnDisk_ = addButton(AppCopy::text("browser.useFileOnDisk"), QMessageBox::ActionRole);
    useFileOnDisk_->setObjectName(QStringLiteral("useFileOnDisk"));
    keepFremoVersion_ = addButton(AppCopy::text("browser.keepFremoVersion"), QMessageBox::ActionRole);
    keepFremoVersion_->setObjectName(QStringLiteral("keepFremoVersion"));
    for (QPushButton* button : {useFileOnDisk_, keepFremoVersion_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }
    // Pressing a button does not close the alert by itself: it goes once the model's change is resolved.
    connect(useFileOnDisk_, &QPushButton::clicked, this, [this] { emit answered(false); });
    connect(keepFremoVersion_, &QPushButton::clicked, this, [this] { emit answered(true); });
}

bool ExternalChangeAlert::takesKeys() const {
    return shown_.isValid() && shown_.elapsed() >= keysIgnoredFor.count();
}

void ExternalChangeAlert::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    shown_.start();
    setFocus(Qt::OtherFocusReason);
}

namespace {

bool isKey(const QEvent* event) {
    const auto type = event->type();
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

}  // namespace

// While no button has the focus, a key is typing meant for the text: it goes there, Tab included in the first
// moments (later Tab moves onto a button, whose keys are the question's from then on). Escape does nothing.
bool ExternalChangeAlert::event(QEvent* event) {
    const QWidget* focus = focusWidget();
    if (isKey(event) && (!focus || focus == this)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool intoTheQuestion = takesKeys() && (key == Qt::Key_Tab || key == Qt::Key_Backtab);
        if (!intoTheQuestion) {
            if (event->type() != QEvent::ShortcutOverride && key != Qt::Key_Escape)
                handOver(static_cast<QKeyEvent*>(event));
            event->accept();
            return true;
        }
    }
    return QMessageBox::event(event);
}

void ExternalChangeAlert::handOver(const QKeyEvent* event) {
    QWidget* behind = parentWidget() ? parentWidget()->window()->focusWidget() : nullptr;
    if (!behind || behind == this || isAncestorOf(behind)) return;
    const std::unique_ptr<QEvent> copy(event->clone());
    QCoreApplication::sendEvent(behind, copy.get());
}

bool ExternalChangeAlert::eventFilter(QObject* watched, QEvent* event) {
    if (isKey(event) && !takesKeys()) return true;
    return QMessageBox::eventFilter(watched, event);
}

void ExternalChangeAlert::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void ExternalChangeAlert::closeEvent(QCloseEvent* event) {
    // Once answered it is hidden and goes; until it has gone it holds nothing back (quitting closes every window).
    if (isVisible())
        event->ignore();
    else
        QMessageBox::closeEvent(event);
}

}  // namespace fremo::app
