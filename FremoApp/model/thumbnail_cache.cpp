#include "FremoApp/model/thumbnail_cache.hpp"

#include <algorithm>

namespace fremo::app {

// Costs are kept in kibibytes, so that a budget of hundreds of megabytes stays within QCache's integer cost.
ThumbnailCache::ThumbnailCache(qint64 budgetBytes)
    : cache_(static_cast<qsizetype>(std::max<qint64>(0, budgetBytes / 1024))) {}

qsizetype ThumbnailCache::costOf(const QImage& image) {
    // Rounded up: the kept images never take more than the budget says.
    return std::max<qsizetype>(1, static_cast<qsizetype>((image.sizeInBytes() + 1023) / 1024));
}

std::optional<QImage> ThumbnailCache::find(const QString& key, qint64 revision,
                                           const std::function<std::optional<PictureStamp>()>& current) {
    std::lock_guard<std::mutex> guard(mutex_);
    Kept* kept = cache_.object(key);
    if (!kept) return std::nullopt;
    if (kept->revision == revision && revision >= latest_) return kept->image;
    // Kept for another revision: given only for a file that is still the one it was read from.
    if (kept->stamp && current && current() == kept->stamp) {
        kept->revision = std::max(kept->revision, revision);
        marks_[key].revision = kept->revision;
        return kept->image;
    }
    cache_.remove(key);
    marks_.remove(key);
    return std::nullopt;
}

void ThumbnailCache::store(const QString& key, qint64 revision, const QImage& image,
                           const std::optional<PictureStamp>& stamp) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (revision > latest_) {
        latest_ = revision;
        // Pictures of older revisions that cannot show they are current go at once.
        for (auto it = marks_.begin(); it != marks_.end();) {
            if (it.value().revision < revision && !it.value().stamped) {
                cache_.remove(it.key());
                it = marks_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (cache_.insert(key, new Kept{image, revision, stamp}, costOf(image))) marks_.insert(key, {revision, stamp.has_value()});
    // Entries the cache dropped on its own leave their marks behind; tidy up now and then.
    if (marks_.size() > cache_.size() * 2 + 64) {
        for (auto it = marks_.begin(); it != marks_.end();)
            it = cache_.contains(it.key()) ? std::next(it) : marks_.erase(it);
    }
}

qint64 ThumbnailCache::costBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<qint64>(cache_.totalCost()) * 1024;
}

int ThumbnailCache::count() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int>(cache_.size());
}

}  // namespace fremo::app
