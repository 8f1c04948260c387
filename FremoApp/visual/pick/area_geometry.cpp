#include "FremoApp/visual/pick/area_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace fremo::app::pick {

namespace {
// Containment as the overlay's rectangles use it: the minimum edges belong to a rectangle, the maximum ones don't.
bool containsPoint(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

// Inside, edges included.
bool liesWithin(const QRectF& inner, const QRectF& outer) {
    return inner.left() >= outer.left() && inner.top() >= outer.top() && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

QRectF fromEdges(double minX, double minY, double maxX, double maxY) {
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}
}  // namespace

double wholePoints(double value) { return std::round(value); }

QPointF roundedPoint(QPointF point, const QRectF& box) {
    return {std::min(box.right(), std::max(box.left(), wholePoints(point.x()))),
            std::min(box.bottom(), std::max(box.top(), wholePoints(point.y())))};
}

QRectF fittedRect(QRectF rect, const QRectF& box) {
    rect = rect.normalized();
    const double w = std::min(box.width(), std::max(1.0, wholePoints(rect.width())));
    const double h = std::min(box.height(), std::max(1.0, wholePoints(rect.height())));
    const double x = std::min(box.right() - w, std::max(box.left(), wholePoints(rect.left())));
    const double y = std::min(box.bottom() - h, std::max(box.top(), wholePoints(rect.top())));
    return QRectF(x, y, w, h);
}

Press classifyPress(QPointF point, const std::optional<QRectF>& selection) {
    if (!selection) return {PressKind::draw, 0};
    const QRectF& s = *selection;
    const QRectF grown = s.adjusted(-grabDistance, -grabDistance, grabDistance, grabDistance);
    if (!containsPoint(grown, point)) return {PressKind::draw, 0};
    Edges edges = 0;
    if (std::abs(point.x() - s.left()) <= grabDistance) edges |= left;
    else if (std::abs(point.x() - s.right()) <= grabDistance) edges |= right;
    if (std::abs(point.y() - s.top()) <= grabDistance) edges |= top;
    else if (std::abs(point.y() - s.bottom()) <= grabDistance) edges |= bottom;
    if (edges) return {PressKind::resize, edges};
    if (containsPoint(s, point)) return {PressKind::move, 0};
    return {PressKind::draw, 0};
}

std::optional<QRectF> drawnRect(QPointF from, QPointF to) {
    const QRectF rect(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()),
                      std::abs(to.y() - from.y()));
    if (rect.width() >= 1 && rect.height() >= 1) return rect;
    return std::nullopt;
}

QRectF resizedRect(const QRectF& start, Edges edges, QPointF to) {
    const double minX = (edges & left) ? std::min(to.x(), start.right() - 1) : start.left();
    const double minY = (edges & top) ? std::min(to.y(), start.bottom() - 1) : start.top();
    const double maxX = (edges & right) ? std::max(to.x(), minX + 1) : start.right();
    const double maxY = (edges & bottom) ? std::max(to.y(), minY + 1) : start.bottom();
    return fromEdges(minX, minY, maxX, maxY);
}

QRectF nudgedRect(const QRectF& selection, Arrow arrow, bool shift, bool option, const QRectF& box) {
    const double step = shift ? 10 : 1;
    double dx = 0, dy = 0;
    switch (arrow) {
        case Arrow::left: dx = -step; break;
        case Arrow::right: dx = step; break;
        case Arrow::down: dy = step; break;
        case Arrow::up: dy = -step; break;
    }
    QRectF changed = selection;
    if (option) changed.setSize(QSizeF(selection.width() + dx, selection.height() + dy));
    else changed.translate(dx, dy);
    return fittedRect(changed, box);
}

CursorShape cursorShape(QPointF point, const std::optional<QRectF>& selection) {
    if (!selection) return CursorShape::crosshair;
    const Press press = classifyPress(point, selection);
    switch (press.edges) {
        case left:
        case right: return CursorShape::leftRight;
        case top:
        case bottom: return CursorShape::upDown;
        case 0: return press.kind == PressKind::move ? CursorShape::openHand : CursorShape::crosshair;
        default: return CursorShape::crosshair;  // a corner
    }
}

std::vector<QRectF> handleRects(const QRectF& rect) {
    std::vector<QRectF> handles;
    const double xs[] = {rect.left(), rect.center().x(), rect.right()};
    const double ys[] = {rect.top(), rect.center().y(), rect.bottom()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) handles.emplace_back(xs[i] - 3.5, ys[j] - 3.5, 7, 7);
    return handles;
}

QRectF labelBox(QSizeF text, const QRectF& near, const QRectF& bounds) {
    const double height = text.height() + 8;
    const double width = text.width() + 16;
    double y = near.bottom() + 8;
    double x = near.left();
    if (y + height > bounds.bottom()) y = near.top() - height - 8;
    y = std::max(y, bounds.top() + 4);
    x = std::max(x, bounds.left() + 4);
    x = std::min(x, bounds.right() - width - 4);
    return QRectF(x, y, width, height);
}

QRectF instructionsBox(QSizeF text, const QRectF& bounds) {
    return QRectF(bounds.center().x() - text.width() / 2 - 14, bounds.bottom() - text.height() - 60,
                  text.width() + 28, text.height() + 14);
}

std::optional<OverlayPlacement> placeOverlay(AreaMode mode, Point2 referenceOrigin,
                                             const std::optional<Frame>& windowFrame, const Frame& current,
                                             const QRectF& display) {
    if (mode == AreaMode::window && !windowFrame) return std::nullopt;
    const QPointF origin = display.topLeft();
    OverlayPlacement placement;
    std::optional<QRectF> window;
    if (windowFrame)
        window = QRectF(windowFrame->origin.x, windowFrame->origin.y, windowFrame->size.width,
                        windowFrame->size.height)
                     .translated(-origin);
    placement.outline = window;
    if (mode == AreaMode::window) {
        placement.anchor = window->topLeft();
        placement.limit = window;
    } else {
        placement.anchor = QPointF(referenceOrigin.x, referenceOrigin.y) - origin;
    }
    const QRectF start = QRectF(current.origin.x, current.origin.y, current.size.width, current.size.height)
                             .translated(placement.anchor);
    const QRectF within = placement.limit.value_or(QRectF(QPointF(0, 0), display.size()));
    if (start.width() >= 1 && start.height() >= 1 && liesWithin(start, within)) placement.start = start;
    return placement;
}

Frame frameFromAnchor(const QRectF& selection, QPointF anchor) {
    return Frame{{selection.left() - anchor.x(), selection.top() - anchor.y()}, {selection.width(), selection.height()}};
}

}  // namespace fremo::app::pick
