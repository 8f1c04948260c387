// Cropping a bitmap to a rectangle of pixels the way Core Graphics crops an image.
#pragma once

#include <optional>

#include "core/runner/ports/ports.hpp"

namespace fremo {

// The part of the bitmap inside the pixel rectangle: the rectangle is standardised (negative sizes), made integral
// outwards and clipped to the bitmap; none when nothing is left or a value is not finite. A bitmap without its
// pixel data gives a crop of transparent black pixels.
std::optional<Bitmap> cropBitmap(const Bitmap& bitmap, double x, double y, double width, double height);

}  // namespace fremo
