// The outline of a card's picture faces: the faces draw their pictures and rings inside it, and the card clips its
// faces and its button row to it.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace fremo::app::gallery {

inline constexpr double faceRadius = 6;

inline QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace fremo::app::gallery
