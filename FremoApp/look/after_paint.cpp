#include "FremoApp/look/after_paint.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace fremo::look {

namespace {

const QEvent::Type kCall = static_cast<QEvent::Type>(QEvent::registerEventType());
// A window's repaint waits in the loop at low priority; these come after it.
constexpr int priority(AfterPaint::Turn turn) {
    return turn == AfterPaint::Turn::early ? Qt::LowEventPriority - 1 : Qt::LowEventPriority - 2;
}

// Watches a window until its first frame is on screen, then hands the work that waited for it to the loop. One
// timer gives the call: at the limit, or on the turn after the first expose. Once the call is made the watch is done
// with the window, though it may outlive it by a while (its deletion waits for the loop that asked for it, and the
// work may hold a loop of its own): nothing of it looks at the window again.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(QWindow* window, std::chrono::milliseconds limit) : QObject(window), window_(window) {
        window->installEventFilter(this);
        call_.setSingleShot(true);
        connect(&call_, &QTimer::timeout, this, &FirstFrameWatch::shown);
        call_.start(limit);
    }

    void add(QObject* context, std::function<void()> run) { waiting_.emplace_back(context, std::move(run)); }

    // The window paints its widgets into its backing store and sends them to the display while it handles its
    // first expose, right after this look at it; the work waiting for the frame runs on the next turn of the loop.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            call_.start(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void shown() {
        call_.stop();
        if (window_) window_->removeEventFilter(this);
        auto waiting = std::exchange(waiting_, {});
        // Work asked for from now on does not wait for this watch.
        setParent(nullptr);
        deleteLater();
        for (auto& [context, run] : waiting)
            if (context) run();
    }

    QPointer<QWindow> window_;
    QTimer call_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
};

}  // namespace

void afterFirstFrame(QWidget& widget, QObject* context, std::function<void()> run, std::chrono::milliseconds limit) {
    QWindow* window = widget.window()->windowHandle();
    // A window that is exposed has handled its expose: its frame is on screen.
    if (!window || window->isExposed()) {
        QTimer::singleShot(0, context, std::move(run));
        return;
    }
    auto* watch = window->findChild<FirstFrameWatch*>(QString(), Qt::FindDirectChildrenOnly);
    if (!watch) watch = new FirstFrameWatch(window, limit);
    watch->add(context, std::move(run));
}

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
