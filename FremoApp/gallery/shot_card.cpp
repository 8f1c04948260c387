#include "FremoApp/gallery/shot_card.hpp"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

#include "FremoApp/gallery/face_shape.hpp"
#include "FremoApp/look/motion.hpp"

namespace fremo::app {

namespace {

constexpr double faceSpacing = 6;

}  // namespace

ShotCard::ShotCard(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }

void ShotCard::setContent(const GalleryShot& shot, double ratio, qint64 revision, double thumbnailHeight,
                          const PictureFace::Hooks& hooks) {
    if (shot == shot_ && revision == revision_ && thumbnailHeight == thumbnailHeight_ && ratio == ratio_) return;
    shot_ = shot;
    revision_ = revision;
    thumbnailHeight_ = thumbnailHeight;
    ratio_ = ratio;
    for (auto* face : faces_) {
        face->hide();
        face->deleteLater();
    }
    faces_.clear();
    for (const auto& picture : shot.pictures) {
        auto* face = new PictureFace(picture, revision, hooks, this);
        face->show();
        faces_.push_back(face);
    }
    layoutFaces();
    if (buttons_) buttons_->raise();
}

PictureFace* ShotCard::face(const QString& path) const {
    for (auto* face : faces_)
        if (face->picture().path == path) return face;
    return nullptr;
}

void ShotCard::setActions(ShotActions actions) {
    actions_ = std::move(actions);
    if (buttons_) placeButtons(false);
}

void ShotCard::layoutFaces() {
    const int count = static_cast<int>(faces_.size());
    if (count == 0) return;
    const double available = (width() - faceSpacing * (count - 1)) / count;
    double faceWidth = std::min(ratio_ * height(), std::max(1.0, available));
    double faceHeight = std::min<double>(height(), faceWidth / ratio_);
    const double total = faceWidth * count + faceSpacing * (count - 1);
    double x = (width() - total) / 2;
    const double y = (height() - faceHeight) / 2;
    for (auto* face : faces_) {
        face->setGeometry(QRectF(x, y, faceWidth, faceHeight).toRect());
        x += faceWidth + faceSpacing;
    }
}

void ShotCard::placeButtons(bool animate) {
    animate = animate && look::Motion::enabled() && isVisible();
    // A row still moving jumps to the end of its move first (finishing puts it in place or removes it).
    if (hoverAnimation_ && hoverAnimation_->state() == QAbstractAnimation::Running)
        hoverAnimation_->setCurrentTime(hoverAnimation_->duration());
    if (!hovering_) {
        if (buttons_) {
            ShotButtons* leaving = buttons_;
            buttons_.clear();
            if (animate) {
                animateRow(leaving, false);
            } else {
                leaving->hide();
                leaving->deleteLater();
            }
        }
        return;
    }
    if (buttons_) {
        buttons_->hide();
        buttons_->deleteLater();
    }
    // The first row that fits: titled, then symbols only, then small symbols (shown even when it does not fit).
    const struct { bool titled, small; } choices[] = {{true, false}, {false, false}, {false, true}};
    ShotButtons* chosen = nullptr;
    for (const auto& choice : choices) {
        auto* row = new ShotButtons(actions_, choice.titled, choice.small, this);
        const QSize wanted = row->sizeHint();
        if ((wanted.width() <= width() && wanted.height() <= height()) || choice.small) {
            chosen = row;
            break;
        }
        delete row;
    }
    const int rowHeight = chosen->sizeHint().height();
    chosen->setGeometry(0, height() - rowHeight, width(), rowHeight);
    chosen->show();
    chosen->raise();
    buttons_ = chosen;
    if (animate) animateRow(chosen, true);
}

// The row slides in from the bottom edge on a spring, or fades in and out when the desktop asks for less motion.
// A row going out no longer takes the pointer and is gone when its animation ends.
void ShotCard::animateRow(ShotButtons* row, bool coming) {
    QVariantAnimation* animation = nullptr;
    const QPoint shown(0, height() - row->height());
    const QPoint hidden(0, height());
    if (look::Motion::reduceMotion()) {
        auto* fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(coming ? 0 : 1);
        row->setGraphicsEffect(fade);
        animation = look::easeOutAnimation(150, row);
        connect(animation, &QVariantAnimation::valueChanged, row, [fade, coming](const QVariant& value) {
            fade->setOpacity(coming ? value.toDouble() : 1 - value.toDouble());
        });
    } else {
        animation = new look::SpringAnimation(look::Spring{0.3, 1.0}, row);
        row->move(coming ? hidden : shown);
        connect(animation, &QVariantAnimation::valueChanged, row, [row, shown, hidden, coming](const QVariant& value) {
            const double travelled = value.toDouble();
            const QPoint from = coming ? hidden : shown, to = coming ? shown : hidden;
            row->move(from.x(), static_cast<int>(std::lround(from.y() + (to.y() - from.y()) * travelled)));
        });
    }
    if (!coming) row->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(animation, &QAbstractAnimation::finished, row, [row, coming, shown] {
        if (coming) {
            row->setGraphicsEffect(nullptr);
            row->move(shown);
        } else {
            row->hide();
            row->deleteLater();
        }
    });
    hoverAnimation_ = animation;
    animation->start();
}

void ShotCard::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    placeButtons(true);
}

void ShotCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFaces();
    if (buttons_) placeButtons(false);
    // The card's corners clip the faces and the button row.
    setMask(QRegion(gallery::roundedPath(QRectF(rect()), gallery::faceRadius).toFillPolygon().toPolygon()));
}

void ShotCard::enterEvent(QEnterEvent*) { setHovering(true); }

void ShotCard::leaveEvent(QEvent*) { setHovering(false); }

}  // namespace fremo::app
