#include "FremoApp/gallery/picture_face.hpp"

#include <QContextMenuEvent>
#include <QFutureWatcher>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "FremoApp/gallery/face_shape.hpp"
#include "FremoApp/gallery/picture_readers.hpp"
#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

PictureFace::PictureFace(GalleryPicture picture, qint64 revision, Hooks hooks, QWidget* parent)
    : QWidget(parent),
      picture_(std::move(picture)),
      revision_(revision),
      hooks_(std::move(hooks)),
      state_(picture_.modified ? State::loading : State::notShot) {
    setObjectName(picture_.path);
    // A screen reader names the picture by its file; a placeholder's help adds that it is not taken yet.
    setAccessibleName(picture_.fileName);
    if (!picture_.modified) setHelp(this, AppCopy::Browser::notShotYetHelp(picture_.variant));
}

void PictureFace::setRing(bool shown) {
    if (ring_ == shown) return;
    ring_ = shown;
    update();
}

void PictureFace::setState(State state) {
    state_ = state;
    if (state == State::deleted || state == State::unreadable) setHelp(this, picture_.path);
    update();
}

int PictureFace::thumbnailSide() const {
    constexpr int step = 16;
    const double side = std::max(width(), height()) * devicePixelRatioF();
    return std::max(step, static_cast<int>(std::ceil(side / step)) * step);
}

void PictureFace::load() {
    if (state_ != State::loading && state_ != State::image) return;
    const int side = thumbnailSide();
    if (side == side_ && (wanted_ || state_ == State::image)) return;
    if (wanted_) *wanted_ = false;
    wanted_.reset();
    side_ = side;
    if (auto cached = Thumbnails::cached(picture_.path, side, revision_)) {
        image_ = *cached;
        setState(State::image);
        return;
    }
    // Decoding happens off the main thread, so scrolling never waits for a picture. A face that lets go before its
    // turn comes costs no reading, and one that lets go before the picture arrives does not keep it.
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    wanted_ = wanted;
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher, wanted] {
        const auto result = watcher->result();
        watcher->deleteLater();
        if (!*wanted) return;
        wanted_.reset();
        if (result) {
            image_ = *result;
            setState(State::image);
        } else {
            const bool there = PictureTrouble::of(picture_.path).kind == PictureTrouble::Kind::unreadable;
            setState(there ? State::unreadable : State::deleted);
        }
    });
    watcher->setFuture(readThumbnail([path = picture_.path, side, revision = revision_, wanted] {
        return *wanted ? Thumbnails::image(path, side, revision) : std::nullopt;
    }));
}

void PictureFace::release() {
    if (wanted_) *wanted_ = false;
    wanted_.reset();
    side_ = 0;
    if (state_ == State::image) state_ = State::loading;
    image_ = QImage();
    shown_ = QImage();
    shownFrom_ = 0;
}

// The thumbnail as the face shows it: fitted into the face, centred, its corners rounded, at the screen's pixel
// density. It is made once for each size of the face, so scrolling draws it without scaling or clipping.
const QImage& PictureFace::shownImage() {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!shown_.isNull() && shown_.size() == pixels && shownFrom_ == image_.cacheKey()) return shown_;
    shownFrom_ = image_.cacheKey();
    shown_ = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    shown_.fill(Qt::transparent);
    const QRectF bounds(QPointF(0, 0), QSizeF(pixels));
    QSizeF fitted = image_.size();
    fitted.scale(bounds.size(), Qt::KeepAspectRatio);
    const QRectF target(bounds.center().x() - fitted.width() / 2, bounds.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    QPainter painter(&shown_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(gallery::roundedPath(bounds, gallery::faceRadius * ratio));
    painter.drawImage(target, image_);
    painter.end();
    shown_.setDevicePixelRatio(ratio);
    return shown_;
}

void PictureFace::paintEvent(QPaintEvent*) {
    load();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = look::Palette::current();
    const QRectF bounds = QRectF(rect());
    switch (state_) {
        case State::notShot: {
            QPen pen(palette.tertiaryLabel, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern({4, 3});
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(gallery::roundedPath(bounds.adjusted(0.5, 0.5, -0.5, -0.5), gallery::faceRadius));
            const int side = std::max(12, std::min(28, static_cast<int>(std::min(width(), height()) / 4)));
            const QPixmap camera = look::Symbols::pixmap(QStringLiteral("camera"), QSize(side, side),
                                                         palette.tertiaryLabel, devicePixelRatioF());
            painter.drawPixmap(QPointF(bounds.center().x() - side / 2.0, bounds.center().y() - side / 2.0), camera);
            break;
        }
        case State::loading:
            painter.fillPath(gallery::roundedPath(bounds, gallery::faceRadius),
                             look::withOpacity(palette.quaternaryFill, 0.5));
            break;
        case State::image:
            painter.drawImage(QPointF(0, 0), shownImage());
            break;
        case State::deleted:
        case State::unreadable: {
            const QPixmap mark = look::Symbols::pixmap(QStringLiteral("questionmark.square.dashed"), QSize(18, 18),
                                                       palette.secondaryLabel, devicePixelRatioF());
            const QString text = PictureTrouble{state_ == State::unreadable ? PictureTrouble::Kind::unreadable
                                                                            : PictureTrouble::Kind::deleted}
                                     .title();
            const int textWidth = fontMetrics().horizontalAdvance(text);
            const double left = bounds.center().x() - (18 + 4 + textWidth) / 2.0;
            painter.drawPixmap(QPointF(left, bounds.center().y() - 9), mark);
            painter.setPen(palette.secondaryLabel);
            painter.drawText(QRectF(left + 22, bounds.top(), textWidth + 2, bounds.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
            break;
        }
    }
    if (ring_) {
        QPen pen(palette.accent, 4);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(gallery::roundedPath(bounds.adjusted(2, 2, -2, -2), gallery::faceRadius - 2));
    }
}

void PictureFace::mouseDoubleClickEvent(QMouseEvent* event) {
    if (picture_.modified && hooks_.open) hooks_.open(picture_);
    event->accept();
}

QMenu* PictureFace::makeContextMenu(QWidget* parent) {
    if (state_ != State::image) return nullptr;
    auto* menu = new QMenu(parent);
    auto* reveal = menu->addAction(AppCopy::text("browser.showInFinder"));
    reveal->setObjectName(QStringLiteral("browser.showInFinder"));
    connect(reveal, &QAction::triggered, this, [hook = hooks_.reveal, path = picture_.path] {
        if (hook) hook(path);
    });
    menu->addSeparator();
    auto* trash = menu->addAction(AppCopy::text("browser.moveToTrashEllipsis"));
    trash->setObjectName(QStringLiteral("browser.moveToTrashEllipsis"));
    connect(trash, &QAction::triggered, this, [hook = hooks_.trash, picture = picture_] {
        if (hook) hook(picture);
    });
    return menu;
}

void PictureFace::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    if (!menu) {
        event->ignore();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

}  // namespace fremo::app
