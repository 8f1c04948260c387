#include "FremoApp/gallery/gallery_grid.hpp"

#include <QKeyEvent>

#include "FremoApp/gallery/gallery_view.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

GalleryGrid::GalleryGrid(GalleryView& view, QWidget* parent) : QWidget(parent), view_(&view) {
    setObjectName(QStringLiteral("galleryGrid"));
    setAccessibleName(AppCopy::text("model.mode.gallery"));
    setFocusPolicy(Qt::StrongFocus);
}

void GalleryGrid::keyPressEvent(QKeyEvent* event) {
    if (view_ && view_->handleKey(event->key(), event->modifiers(), event->isAutoRepeat()))
        event->accept();
    else
        event->ignore();
}

void GalleryGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void GalleryGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (view_) view_->gridFocusChanged(true);
}

void GalleryGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (view_) view_->gridFocusChanged(false);
}

void GalleryGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_) view_->gridResized(width());
}

}  // namespace fremo::app
