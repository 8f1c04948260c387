#include "FremoApp/visual/pick/pick_panel.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "FremoApp/model/app_model.hpp"

namespace fremo::app::pick {

namespace {
QMap<QString, QPointer<FloatingPanel>>& registry() {
    static QMap<QString, QPointer<FloatingPanel>> panels;
    return panels;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Users often switch virtual desktops to reach the target application's window; the panel goes with them. The
// window manager reads the desktop "all" (0xFFFFFFFF) from the window as it takes the window on.
void joinEveryDesktop(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t desktop = atomNamed(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE) return;
    const std::uint32_t every = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), desktop,
                        XCB_ATOM_CARDINAL, 32, 1, &every);
    xcb_flush(connection);
}
}  // namespace

FloatingPanel::FloatingPanel(const QString& kind, const QString& title, AppModel& model)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      kind_(kind),
      model_(&model) {
    setObjectName(QStringLiteral("pickPanel.") + kind);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(460, 160);
}

FloatingPanel::~FloatingPanel() {
    // A panel destroyed without closing (the application quitting) still ends its pick.
    windowWillClose();
}

QMap<QString, QPointer<FloatingPanel>> FloatingPanel::open() {
    auto& panels = registry();
    for (auto it = panels.begin(); it != panels.end();) {
        if (!*it) it = panels.erase(it);
        else ++it;
    }
    return panels;
}

void FloatingPanel::show(const QString& kind, const QString& title, AppModel& model, const PanelContent& content) {
    const auto panels = open();
    if (FloatingPanel* existing = panels.value(kind)) {
        existing->raise();
        existing->activateWindow();
        return;
    }
    for (const auto& other : panels)
        if (other) other->close();

    auto* panel = new FloatingPanel(kind, title, model);
    registry().insert(kind, panel);
    QPointer<FloatingPanel> weak(panel);
    CloseAction close = [weak] {
        if (weak) weak->close();
    };
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    panel->content_ = content ? content(close) : nullptr;
    if (panel->content_) layout->addWidget(panel->content_);
    panel->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    joinEveryDesktop(panel);
    panel->QWidget::show();
    panel->raise();
    panel->activateWindow();
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    windowWillClose();
    QWidget::closeEvent(event);
}

void FloatingPanel::keyPressEvent(QKeyEvent* event) {
    // With nothing focused inside, keys reach the panel itself: the hosted sheet still answers Escape and Return.
    // An event the sheet passes on comes back here through its parent; it is not sent round again.
    if (content_ && !forwarding_ && !content_->isAncestorOf(focusWidget())) {
        forwarding_ = true;
        event->ignore();
        QCoreApplication::sendEvent(content_, event);
        forwarding_ = false;
        if (event->isAccepted()) return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingPanel::windowWillClose() {
    if (ended_) return;
    ended_ = true;
    if (model_) model_->endPickElement();
    auto& panels = registry();
    if (panels.value(kind_) == this || !panels.value(kind_)) panels.remove(kind_);
}

}  // namespace fremo::app::pick
