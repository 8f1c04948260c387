// The arithmetic of the area overlay, apart from any widget: rounding and confining positions and rectangles,
// what a mouse press grabs, how drags and arrow keys change the selection, where the labels go, and where the
// overlay puts its anchor, limit, outline and starting selection on a display.
//
// All rectangles are in view coordinates (points, top-left origin, y downward) unless a name says otherwise.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

#include "core/language/model.hpp"
#include "core/runner/ports/values.hpp"

namespace fremo::app::pick {

// How close to an edge a press grabs it.
inline constexpr double grabDistance = 6;

enum Edge : int { left = 1, right = 2, top = 4, bottom = 8 };
using Edges = int;

// Rounded to the nearest whole number, halves away from zero.
double wholePoints(double value);

// The point rounded and kept inside `box` (its far edges included).
QPointF roundedPoint(QPointF point, const QRectF& box);
// The rectangle normalised, rounded, at least 1 x 1, no larger than `box` and pushed back inside it.
QRectF fittedRect(QRectF rect, const QRectF& box);

enum class PressKind { draw, move, resize };
struct Press {
    PressKind kind = PressKind::draw;
    Edges edges = 0;
    bool operator==(const Press&) const = default;
};
// What a press at `point` starts, given the selection.
Press classifyPress(QPointF point, const std::optional<QRectF>& selection);

// The rectangle spanned by a drag from `from` to `to`; none when it is thinner than a point either way.
std::optional<QRectF> drawnRect(QPointF from, QPointF to);
// The selection `start` with the grabbed edges moved to `to`; an edge stops a point short of the opposite one.
QRectF resizedRect(const QRectF& start, Edges edges, QPointF to);

enum class Arrow { left, right, up, down };
// An arrow key on the selection: moves it by 1 point (10 with Shift), or with Option changes its size instead.
QRectF nudgedRect(const QRectF& selection, Arrow arrow, bool shift, bool option, const QRectF& box);

enum class CursorShape { crosshair, leftRight, upDown, openHand };
CursorShape cursorShape(QPointF point, const std::optional<QRectF>& selection);

// The eight handle squares (7 points across) at the corners and edge middles, column by column.
std::vector<QRectF> handleRects(const QRectF& rect);

// The box of a measure or pointer label whose text measures `text`, next to `near`, inside `bounds`.
QRectF labelBox(QSizeF text, const QRectF& near, const QRectF& bounds);
// The box of the instructions whose text measures `text`, centred near the bottom of `bounds`.
QRectF instructionsBox(QSizeF text, const QRectF& bounds);

// Which area the overlay picks.
enum class AreaMode { screen, window };

// What the overlay shows on a display whose global frame is `display`.
struct OverlayPlacement {
    QPointF anchor;
    std::optional<QRectF> limit;
    std::optional<QRectF> outline;
    std::optional<QRectF> start;
};
// None when the overlay cannot pick (window mode without a window frame).
std::optional<OverlayPlacement> placeOverlay(AreaMode mode, Point2 referenceOrigin,
                                             const std::optional<Frame>& windowFrame, const Frame& current,
                                             const QRectF& display);
// The accepted selection measured from the anchor.
Frame frameFromAnchor(const QRectF& selection, QPointF anchor);

}  // namespace fremo::app::pick
