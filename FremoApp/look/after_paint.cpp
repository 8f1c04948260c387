#include "FremoApp/look/after_paint.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace fremo::look {

namespace {

const QEvent::Type kCall = static_cast<QEvent::Type>(QEvent::registerEventType());
// A window's repaint waits in the loop at low priority; these come after it.
constexpr int priority(AfterPaint::Turn turn) {
    return turn == AfterPaint::Turn::early ? Qt::LowEventPriority - 1 : Qt::LowEventPriority - 2;
}

}  // namespace

AfterPaint::AfterPaint(std::function<void()> run, QObject* parent, Turn turn)
    : QObject(parent), run_(std::move(run)), turn_(turn) {}

void AfterPaint::request() {
    if (pending_) return;
    pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(kCall), priority(turn_));
}

void AfterPaint::flush() {
    if (!pending_) return;
    pending_ = false;
    run_();
}

bool AfterPaint::event(QEvent* event) {
    if (event->type() != kCall) return QObject::event(event);
    flush();
    return true;
}

}  // namespace fremo::look
