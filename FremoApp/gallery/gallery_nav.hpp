// The gallery's arithmetic, kept apart from the widgets: how many cards fit in a row, how the keyboard moves the
// current picture through the grid, which picture is current when the gallery appears, and what the picture
// viewer is given when a picture is opened.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "FremoApp/model/gallery.hpp"

namespace fremo::app::gallery {

// The height of a card's picture row, as every writer of the preference keeps it.
inline constexpr double minThumbnailHeight = 120;
inline constexpr double maxThumbnailHeight = 600;
inline constexpr double defaultThumbnailHeight = 220;
inline constexpr const char* thumbnailHeightKey = "thumbnailHeight";
// Spacing between columns and rows, and the padding around the grid.
inline constexpr double gridSpacing = 14;
inline constexpr double gridPadding = 16;

// A stored height brought into the range every writer keeps (a value from outside, or not a number, would make
// the column count meaningless).
double clampedThumbnailHeight(std::optional<double> stored);

// Cards per grid row for a grid area `width` points wide: at least 1.
int columns(double width, double thumbnailHeight);

// A key's effect on the current picture: handled, and the new current path.
struct Move {
    bool handled = false;
    std::optional<QString> current;
};

// Left and right arrows: through all pictures, across shots, without wrapping. An unknown current starts at the
// first picture.
Move step(const Gallery& gallery, const std::optional<QString>& current, int by);
// Up and down arrows: by whole rows of `columns` shots, keeping the picture's position within its shot.
Move jump(const Gallery& gallery, const std::optional<QString>& current, int rows, int columns);
// The picture made current when the gallery appears: the selected shot's first existing picture, else the first
// existing picture of the gallery.
std::optional<QString> firstPicture(const Gallery& gallery, const std::optional<QString>& selectedShot);

// The first picture of the gallery with that path.
const GalleryPicture* pictureAt(const Gallery& gallery, const std::optional<QString>& path);

// What the picture viewer is opened with: the paths of every existing picture in `pictures`, and the index of
// `path` among them (0 when absent). None when no picture exists.
struct ViewerList {
    QStringList paths;
    int index = 0;
};
std::optional<ViewerList> viewerList(const std::vector<GalleryPicture>& pictures, const QString& path);

}  // namespace fremo::app::gallery
