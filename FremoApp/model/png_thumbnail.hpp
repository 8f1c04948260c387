// A fast path for the thumbnails of the pictures the runner writes: plain 8-bit RGB or RGBA PNG files without
// interlacing. The data is inflated in one call and each row is folded into an area average of the thumbnail
// as it is unfiltered, so no full-size image is ever made.
#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace fremo::app {

// The thumbnail whose largest side is at most `largest` (never enlarged), or none when the bytes are not such a
// PNG (another kind, a palette, 16 bits, interlaced, an orientation, a transparent colour) or are damaged.
// Callers read what this declines with the general image reader.
std::optional<QImage> pngThumbnail(const QByteArray& bytes, int largest);

}  // namespace fremo::app
