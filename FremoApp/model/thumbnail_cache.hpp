// The cache of downscaled pictures the gallery draws from: bounded by the bytes of its images, least recently
// used first out, and emptied of older revisions as soon as a newer one is stored (the views only ask for the
// model's current revision). Safe to use from any thread.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>

#include <limits>
#include <mutex>
#include <optional>

namespace fremo::app {

class ThumbnailCache {
public:
    // The budget of the one cache the gallery uses.
    static constexpr qint64 galleryBudget = 256LL * 1024 * 1024;

    explicit ThumbnailCache(qint64 budgetBytes);

    std::optional<QImage> find(const QString& key);
    // An image larger than the whole budget is not kept.
    void store(const QString& key, qint64 revision, const QImage& image);

    // The bytes the kept images take, counted in whole kibibytes per image (never less than the image takes).
    qint64 costBytes() const;
    int count() const;

private:
    static qsizetype costOf(const QImage& image);

    mutable std::mutex mutex_;
    QCache<QString, QImage> cache_;
    QHash<QString, qint64> revisions_;
    qint64 latest_ = std::numeric_limits<qint64>::min();
};

}  // namespace fremo::app
