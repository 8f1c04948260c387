#include "FremoApp/shell/floating_panel.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include "FremoApp/model/app_model.hpp"

namespace fremo::shell {

QHash<QString, QPointer<FloatingPanel>>& FloatingPanel::table() {
    static QHash<QString, QPointer<FloatingPanel>> open;
    return open;
}

FloatingPanel::FloatingPanel(const QString& kind, app::AppModel& model) : QWidget(nullptr), model_(model), kind_(kind) {
    // A tool window above others; it stays up while the target application is active.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    resize(460, 160);
}

FloatingPanel* FloatingPanel::openPanel(const QString& kind) { return table().value(kind).data(); }

QList<FloatingPanel*> FloatingPanel::openPanels() {
    QList<FloatingPanel*> panels;
    for (const auto& panel : std::as_const(table()))
        if (panel) panels << panel.data();
    return panels;
}

void FloatingPanel::show(const QString& kind, const QString& title, app::AppModel& model, const Content& content) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (FloatingPanel* existing = openPanel(kind)) {
        existing->raise();
        existing->activateWindow();
        return;
    }
    for (FloatingPanel* other : openPanels()) other->close();

    auto* panel = new FloatingPanel(kind, model);
    panel->setWindowTitle(title);
    table().insert(kind, panel);
    QPointer<FloatingPanel> weak(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    panel->content_ = content ? content([weak] {
        if (weak) weak->close();
    })
                              : nullptr;
    if (panel->content_) layout->addWidget(panel->content_);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->QWidget::show();
    panel->raise();
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    model_.endPickElement();
    if (table().value(kind_) == this) table().remove(kind_);
    QWidget::closeEvent(event);
}

}  // namespace fremo::shell
