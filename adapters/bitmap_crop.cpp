#include "adapters/bitmap_crop.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fremo {

std::optional<Bitmap> cropBitmap(const Bitmap& bitmap, double x, double y, double width, double height) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    double x0 = std::max(0.0, std::floor(x)), y0 = std::max(0.0, std::floor(y));
    double x1 = std::min(static_cast<double>(bitmap.width), std::ceil(x + width));
    double y1 = std::min(static_cast<double>(bitmap.height), std::ceil(y + height));
    if (!(x1 > x0) || !(y1 > y0) || width == 0 || height == 0) return std::nullopt;
    Bitmap result;
    result.width = static_cast<int>(x1 - x0);
    result.height = static_cast<int>(y1 - y0);
    result.rgba.resize(static_cast<std::size_t>(result.width) * result.height * 4);
    const int left = static_cast<int>(x0), top = static_cast<int>(y0);
    const bool hasPixels = bitmap.rgba.size() >= static_cast<std::size_t>(bitmap.width) * bitmap.height * 4;
    if (hasPixels) {
        for (int row = 0; row < result.height; ++row) {
            std::memcpy(&result.rgba[static_cast<std::size_t>(row) * result.width * 4],
                        &bitmap.rgba[(static_cast<std::size_t>(top + row) * bitmap.width + left) * 4],
                        static_cast<std::size_t>(result.width) * 4);
        }
    }
    return result;
}

}  // namespace fremo
