// The cache of downscaled pictures the gallery draws from: bounded by the bytes of its images, least recently
// used first out. The views ask for the model's current revision of the pictures: a newer revision drops every
// picture kept for an older one, except those that carry the stamp of the file they were read from; such a picture
// is given again for the newer revision once its file is found unchanged, and dropped otherwise. So a rebuild of
// the catalogue that found the same files (after each keystroke) reads no picture again. Safe to use from any
// thread.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

namespace fremo::app {

// What identifies the contents of a picture file: writing it, or renaming another file into its place, changes it.
struct PictureStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0;  // the dates in nanoseconds
    bool operator==(const PictureStamp&) const = default;
};

class ThumbnailCache {
public:
    // The budget of the one cache the gallery uses: about 900 thumbnails as the gallery shows them at its default
    // size, many screens of cards; those beyond are read again (off the main thread) when they come back into view.
    static constexpr qint64 galleryBudget = 128LL * 1024 * 1024;

    explicit ThumbnailCache(qint64 budgetBytes);

    // The picture kept under the key (a file and a size) for that revision. One kept for an older revision, or
    // before a newer one arrived, is given when `current` (asked only then) gives the stamp it was kept with;
    // otherwise it is dropped.
    std::optional<QImage> find(const QString& key, qint64 revision,
                               const std::function<std::optional<PictureStamp>()>& current = {});
    // An image larger than the whole budget is not kept.
    void store(const QString& key, qint64 revision, const QImage& image,
               const std::optional<PictureStamp>& stamp = std::nullopt);

    // The bytes the kept images take, counted in whole kibibytes per image (never less than the image takes).
    qint64 costBytes() const;
    int count() const;

private:
    struct Kept {
        QImage image;
        qint64 revision = 0;
        std::optional<PictureStamp> stamp;
    };
    static qsizetype costOf(const QImage& image);

    mutable std::mutex mutex_;
    QCache<QString, Kept> cache_;
    // Beside the cache, so that looking at them leaves its order alone: each key's revision and whether it has a
    // stamp. Entries the cache dropped on its own leave theirs behind until the next tidying.
    struct Mark {
        qint64 revision = 0;
        bool stamped = false;
    };
    QHash<QString, Mark> marks_;
    qint64 latest_ = std::numeric_limits<qint64>::min();
};

}  // namespace fremo::app
