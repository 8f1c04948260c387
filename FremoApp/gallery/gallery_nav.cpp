#include "FremoApp/gallery/gallery_nav.hpp"

#include <algorithm>
#include <cmath>

namespace fremo::app::gallery {

double clampedThumbnailHeight(std::optional<double> stored) {
    if (!stored || !std::isfinite(*stored)) return defaultThumbnailHeight;
    return std::clamp(*stored, minThumbnailHeight, maxThumbnailHeight);
}

int columns(double width, double thumbnailHeight) {
    const double quotient = ((width - 2 * gridPadding) + gridSpacing) / (thumbnailHeight * 1.6 + gridSpacing);
    if (!std::isfinite(quotient) || quotient < 1) return 1;
    if (quotient > 10000) return 10000;
    return std::max(1, static_cast<int>(std::trunc(quotient)));
}

namespace {

std::optional<size_t> indexOf(const std::vector<GalleryPicture>& pictures, const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    for (size_t index = 0; index < pictures.size(); ++index)
        if (pictures[index].path == *path) return index;
    return std::nullopt;
}

}  // namespace

Move step(const Gallery& gallery, const std::optional<QString>& current, int by) {
    const auto& pictures = gallery.pictures;
    if (pictures.empty()) return {};
    const auto found = indexOf(pictures, current);
    long long target = found ? static_cast<long long>(*found) + by : 0;
    target = std::clamp<long long>(target, 0, static_cast<long long>(pictures.size()) - 1);
    return {true, pictures[static_cast<size_t>(target)].path};
}

Move jump(const Gallery& gallery, const std::optional<QString>& current, int rows, int columns) {
    const auto shots = gallery.shots();
    if (shots.empty()) return {};
    std::optional<size_t> shotIndex, position;
    for (size_t s = 0; s < shots.size() && !shotIndex; ++s) {
        if (auto found = indexOf(shots[s].pictures, current)) {
            shotIndex = s;
            position = found;
        }
    }
    if (!shotIndex) return step(gallery, current, 0);
    long long target = static_cast<long long>(*shotIndex) + static_cast<long long>(columns) * rows;
    target = std::clamp<long long>(target, 0, static_cast<long long>(shots.size()) - 1);
    const auto& pictures = shots[static_cast<size_t>(target)].pictures;
    return {true, pictures[std::min(*position, pictures.size() - 1)].path};
}

std::optional<QString> firstPicture(const Gallery& gallery, const std::optional<QString>& selectedShot) {
    const auto shots = gallery.shots();
    auto firstDated = [](const GalleryShot& shot) -> std::optional<QString> {
        for (const auto& picture : shot.pictures)
            if (picture.modified) return picture.path;
        return std::nullopt;
    };
    if (selectedShot) {
        for (const auto& shot : shots)
            if (shot.name == *selectedShot)
                if (auto path = firstDated(shot)) return path;
    }
    for (const auto& shot : shots)
        if (auto path = firstDated(shot)) return path;
    return std::nullopt;
}

const GalleryPicture* pictureAt(const Gallery& gallery, const std::optional<QString>& path) {
    if (auto index = indexOf(gallery.pictures, path)) return &gallery.pictures[*index];
    return nullptr;
}

std::optional<ViewerList> viewerList(const std::vector<GalleryPicture>& pictures, const QString& path) {
    ViewerList list;
    for (const auto& picture : pictures)
        if (picture.modified) list.paths.push_back(picture.path);
    if (list.paths.isEmpty()) return std::nullopt;
    list.index = std::max(0, static_cast<int>(list.paths.indexOf(path)));
    return list;
}

}  // namespace fremo::app::gallery
