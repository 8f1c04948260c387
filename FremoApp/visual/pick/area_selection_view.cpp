#include "FremoApp/visual/pick/area_selection_view.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app::pick {

namespace {
QFont labelFont() { return look::fontOfSize(12, QFont::Medium); }
QFont instructionsFont() { return look::fontOfSize(13, QFont::Medium); }
QColor black(double opacity) { return look::withOpacity(QColor(Qt::black), opacity); }
std::int64_t truncated(double value) { return static_cast<std::int64_t>(std::trunc(value)); }
}  // namespace

AreaSelectionView::AreaSelectionView(QImage image, QPointF anchor, std::optional<QRectF> limit,
                                     std::optional<QRectF> windowOutline, QWidget* parent)
    : QWidget(parent),
      image_(std::move(image)),
      anchor_(anchor),
      limit_(limit),
      windowOutline_(windowOutline) {
    setObjectName(QStringLiteral("areaSelectionView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

QRectF AreaSelectionView::confiningBox() const { return limit_.value_or(QRectF(rect())); }

Qt::CursorShape AreaSelectionView::cursorAt(QPointF point) const {
    switch (cursorShape(point, selection)) {
        case CursorShape::leftRight: return Qt::SizeHorCursor;
        case CursorShape::upDown: return Qt::SizeVerCursor;
        case CursorShape::openHand: return Qt::OpenHandCursor;
        case CursorShape::crosshair: break;
    }
    return Qt::CrossCursor;
}

void AreaSelectionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF p = roundedPoint(event->position(), confiningBox());
    const Press press = classifyPress(p, selection);
    switch (press.kind) {
        case PressKind::resize: drag_ = ResizeFrom{*selection, press.edges, p}; break;
        case PressKind::move: drag_ = MoveFrom{*selection, p}; break;
        case PressKind::draw:
            drag_ = DrawFrom{p};
            selection.reset();
            update();
            break;
    }
}

void AreaSelectionView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = roundedPoint(event->position(), confiningBox());
    pointer_ = p;
    if (!drag_) {
        // Mouse moves without a button: the pointer label follows and the cursor tells what a press would do.
        setCursor(cursorAt(p));
        update();
        return;
    }
    if (const auto* draw = std::get_if<DrawFrom>(&*drag_)) {
        selection = drawnRect(draw->from, p);
    } else if (const auto* move = std::get_if<MoveFrom>(&*drag_)) {
        selection = fittedRect(move->start.translated(p - move->from), confiningBox());
    } else if (const auto* resize = std::get_if<ResizeFrom>(&*drag_)) {
        selection = resizedRect(resize->start, resize->edges, p);
    }
    update();
}

void AreaSelectionView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    drag_.reset();
    update();
}

void AreaSelectionView::cancel() {
    if (finish) finish(std::nullopt);
}

void AreaSelectionView::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selection && finish) finish(selection);
            return;
        case Qt::Key_Escape: cancel(); return;
        case Qt::Key_Period:
            // The cancel command of the keyboard, Control-period.
            if (mods & Qt::ControlModifier) {
                cancel();
                return;
            }
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!selection) return;
            const Arrow arrow = event->key() == Qt::Key_Left    ? Arrow::left
                                : event->key() == Qt::Key_Right ? Arrow::right
                                : event->key() == Qt::Key_Up    ? Arrow::up
                                                                : Arrow::down;
            selection = nudgedRect(*selection, arrow, mods & Qt::ShiftModifier, mods & Qt::AltModifier,
                                   confiningBox());
            update();
            return;
        }
        default: break;
    }
    QWidget::keyPressEvent(event);
}

bool AreaSelectionView::event(QEvent* event) {
    // Tab and Backtab would otherwise move the focus away from the only view of the overlay.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

QString AreaSelectionView::labelText() const {
    if (selection) {
        const QRectF& s = *selection;
        return AppCopy::Editors::pickAreaMeasure(truncated(s.width()), truncated(s.height()),
                                                 truncated(s.left() - anchor_.x()), truncated(s.top() - anchor_.y()));
    }
    if (pointer_)
        return AppCopy::Editors::pickAreaPointer(truncated(pointer_->x() - anchor_.x()),
                                                 truncated(pointer_->y() - anchor_.y()));
    return {};
}

void AreaSelectionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintOverlay(painter, QRectF(rect()));
}

void AreaSelectionView::paintOverlay(QPainter& painter, const QRectF& bounds) const {
    const look::Palette palette = look::Palette::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The still picture, stretched over the whole display.
    if (image_.isNull()) painter.fillRect(bounds, Qt::black);
    else painter.drawImage(bounds, image_);

    // Everything outside the selection is darkened.
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(bounds);
    if (selection) dim.addRect(*selection);
    painter.fillPath(dim, black(0.4));

    // Lines and the outline are drawn without smoothing so that a one-point line covers one row of pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (windowOutline_) {
        QPen pen(look::withOpacity(QColor(Qt::white), 0.6), 1);
        pen.setDashPattern({6, 4});
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(windowOutline_->adjusted(-0.5, -0.5, 0.5, 0.5));
    }

    // The cross on the anchor: dark and wide first, then thin yellow on top.
    QPainterPath cross;
    cross.moveTo(anchor_.x() - 10, anchor_.y());
    cross.lineTo(anchor_.x() + 10, anchor_.y());
    cross.moveTo(anchor_.x(), anchor_.y() - 10);
    cross.lineTo(anchor_.x(), anchor_.y() + 10);
    painter.strokePath(cross, QPen(black(0.6), 3));
    painter.strokePath(cross, QPen(palette.yellow, 1));

    if (!selection) {
        if (pointer_) drawLabel(painter, labelText(), QRectF(*pointer_, QSizeF(0, 0)), bounds);
    } else {
        const QRectF& s = *selection;
        painter.setPen(QPen(palette.accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(s.adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const QRectF& handle : handleRects(s)) {
            painter.setPen(QPen(palette.accent, 1));
            painter.setBrush(Qt::white);
            painter.drawEllipse(handle);
        }
        drawLabel(painter, labelText(), s, bounds);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawInstructions(painter, bounds);
    painter.restore();
}

void AreaSelectionView::drawLabel(QPainter& painter, const QString& text, const QRectF& near,
                                  const QRectF& bounds) const {
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    const QRectF box = labelBox(textSize, near, bounds);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.75));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.left() + 8, box.top() + 4, textSize.width() + 1, textSize.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void AreaSelectionView::drawInstructions(QPainter& painter, const QRectF& bounds) const {
    const QString text = AppCopy::text("editors.pickAreaInstructions");
    const QFont font = instructionsFont();
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    const QRectF box = instructionsBox(textSize, bounds);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.75));
    painter.drawRoundedRect(box, 10, 10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.left() + 14, box.top() + 7, textSize.width() + 1, textSize.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace fremo::app::pick
