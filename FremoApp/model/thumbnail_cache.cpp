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

std::optional<QImage> ThumbnailCache::find(const QString& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (auto* image = cache_.object(key)) return *image;
    return std::nullopt;
}

void ThumbnailCache::store(const QString& key, qint64 revision, const QImage& image) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (revision > latest_) {
        latest_ = revision;
        for (auto it = revisions_.begin(); it != revisions_.end();) {
            if (it.value() < revision) {
                cache_.remove(it.key());
                it = revisions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (cache_.insert(key, new QImage(image), costOf(image))) revisions_.insert(key, revision);
    // Entries the cache dropped on its own leave their revision behind; tidy up now and then.
    if (revisions_.size() > cache_.size() * 2 + 64) {
        for (auto it = revisions_.begin(); it != revisions_.end();)
            it = cache_.contains(it.key()) ? std::next(it) : revisions_.erase(it);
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
