#include "FremoApp/visual/pick/area_overlay.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "FremoApp/visual/pick/area_selection_view.hpp"

namespace fremo::app::pick {

namespace {

// The borderless window of the overlay. It holds the keyboard while it is shown: a window manager may refuse a
// borderless window the focus, and the user must always be able to leave with Escape.
class OverlayWindow final : public QWidget {
public:
    explicit OverlayWindow(AreaSelectionView* view)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint),
          view_(view) {
        setObjectName(QStringLiteral("areaOverlay"));
        setAttribute(Qt::WA_DeleteOnClose, false);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    ~OverlayWindow() override { releaseKeys(); }

    AreaSelectionView* view() const { return view_; }

    void holdKeys() {
        if (!isVisible()) return;
        view_->setFocus(Qt::OtherFocusReason);
        view_->grabKeyboard();
    }
    void releaseKeys() {
        if (QWidget::keyboardGrabber() == view_) view_->releaseKeyboard();
    }

private:
    AreaSelectionView* view_;
};

QPointer<OverlayWindow>& shown() {
    static QPointer<OverlayWindow> window;
    return window;
}

QImage imageOf(const CapturedImage& captured) {
    const auto& bitmap = captured.bitmap;
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return {};
    const auto needed = static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height) * 4;
    if (bitmap->rgba.size() != needed) {
        // A picture without its pixels still covers the display, in grey, so the rectangle can be picked.
        QImage grey(bitmap->width, bitmap->height, QImage::Format_RGB32);
        grey.fill(QColor(128, 128, 128));
        return grey;
    }
    return QImage(bitmap->rgba.data(), bitmap->width, bitmap->height, bitmap->width * 4,
                  QImage::Format_RGBA8888_Premultiplied)
        .copy();
}

void closeShown() {
    if (OverlayWindow* window = shown()) {
        shown() = nullptr;
        window->view()->finish = nullptr;
        window->releaseKeys();
        window->hide();
        window->deleteLater();
    }
}

}  // namespace

void AreaOverlay::show(const AreaPick& pick, AreaMode mode, const Frame& current,
                       std::function<void(std::optional<Frame>)> done) {
    if (!pick.screen) {
        if (done) done(std::nullopt);
        return;
    }
    const QImage image = imageOf(*pick.screen);
    closeShown();
    if (image.isNull()) {
        if (done) done(std::nullopt);
        return;
    }
    QScreen* screen = QGuiApplication::screenAt(
        QPoint(static_cast<int>(std::floor(pick.referenceOrigin.x)), static_cast<int>(std::floor(pick.referenceOrigin.y))));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        if (done) done(std::nullopt);
        return;
    }
    const QRectF display(screen->geometry());
    const auto placement = placeOverlay(mode, pick.referenceOrigin, pick.windowFrame, current, display);
    if (!placement) {
        if (done) done(std::nullopt);
        return;
    }

    auto* view = new AreaSelectionView(image, placement->anchor, placement->limit, placement->outline);
    view->selection = placement->start;
    auto* window = new OverlayWindow(view);
    window->setScreen(screen);
    window->setGeometry(screen->geometry());

    const QPointF anchor = placement->anchor;
    QPointer<OverlayWindow> weak(window);
    view->finish = [weak, anchor, done](std::optional<QRectF> selection) {
        // Clearing the view's action below destroys this closure: work on copies from here on.
        const QPointer<OverlayWindow> window = weak;
        const QPointF origin = anchor;
        const auto answer = done;
        if (OverlayWindow* w = window) {
            w->view()->finish = nullptr;  // later key presses must not finish twice
            w->releaseKeys();
            w->hide();
            w->deleteLater();
        }
        if (shown() == window) shown() = nullptr;
        if (!answer) return;
        if (!selection) answer(std::nullopt);
        else answer(frameFromAnchor(*selection, origin));
    };

    shown() = window;
    window->show();
    window->raise();
    window->activateWindow();
    window->holdKeys();
    // The window system may map the window a moment later; a grab asked for before that fails, so ask again.
    QTimer::singleShot(100, window, [weak] {
        if (weak && weak->isVisible()) weak->holdKeys();
    });
}

QWidget* AreaOverlay::shownWindow() { return shown(); }

AreaSelectionView* AreaOverlay::shownView() { return shown() ? shown()->view() : nullptr; }

void AreaOverlay::cancelShown() {
    if (AreaSelectionView* view = shownView(); view && view->finish) view->finish(std::nullopt);
}

}  // namespace fremo::app::pick
