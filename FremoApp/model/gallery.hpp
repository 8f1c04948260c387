// The gallery catalogue: one entry for every picture the open script is expected to produce, and the cached,
// downscaled images the views show.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/runner/run_values.hpp"

namespace fremo::app {

struct GalleryPicture {
    QString shotName;
    QString variant;  // "light" or "dark"
    QString fileName;
    QString path;     // also its identity
    std::optional<QDateTime> modified;
    bool isNew = false;
    bool operator==(const GalleryPicture&) const = default;
};

struct GalleryShot {
    QString name;
    std::vector<GalleryPicture> pictures;
    bool operator==(const GalleryShot&) const = default;
};

// A labelled action of a picture card.
struct ViewAction {
    QString label;
    std::function<void()> action;
};

struct Gallery {
    std::vector<GalleryPicture> pictures;
    int otherFiles = 0;

    // The pictures the script expects in the folder, dated when a file stands under their name, and the count of
    // other pictures there. `previous`, the last scan, lends its texts to the entries it already stood for.
    static Gallery scan(const QString& folder, const std::vector<ExpectedPicture>& expected,
                        const QSet<QString>& newPaths, const Gallery* previous = nullptr);
    // Whether this catalogue, read from `folder`, stands for exactly these expected pictures, with the same ones
    // new: reading the folder again would find it the same, unless the folder changed since it was read.
    bool standsFor(const QString& folder, const std::vector<ExpectedPicture>& expected,
                   const QSet<QString>& newPaths) const;
    std::vector<GalleryShot> shots() const;
    static std::optional<double> aspectRatio(const QString& path);

    bool operator==(const Gallery&) const = default;
};

// Why a picture the catalogue found shows no image, as its placeholder says: its file is gone since (deleted or
// moved away), or it is still there but cannot be read as a picture (cut short, damaged, not a picture, not ours to
// read). An unreadable picture is never said to be deleted: the user would look for a file that is there.
struct PictureTrouble {
    enum class Kind { deleted, unreadable };
    Kind kind = Kind::deleted;
    // What is at the path now.
    static PictureTrouble of(const QString& path);
    // The placeholder's word, and its key in the strings table.
    QString title() const;
    const char* key() const;
    bool operator==(const PictureTrouble&) const = default;
};

// One process-wide cache of downscaled pictures, keyed by path, revision and size.
class Thumbnails {
public:
    Thumbnails() = delete;
    static std::optional<QImage> image(const QString& path, double maxPixelSize, qint64 revision);
    // The cached image under the same key, without reading the file: views draw a cached thumbnail at once and
    // ask for a missing one off the main thread.
    static std::optional<QImage> cached(const QString& path, double maxPixelSize, qint64 revision);
};

}  // namespace fremo::app
