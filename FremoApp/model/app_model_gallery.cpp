// The gallery catalogue of the save folder and the preview panel's choice among the selected shot's pictures.
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/gallery_reading.hpp"
#include "FremoApp/model/path_watcher.hpp"

#include <algorithm>
#include <cmath>

namespace fremo::app {

PathWatcher& AppModel::watcher() {
    // The watcher belongs to the model, so its handler never outlives it.
    if (!watcher_) watcher_ = std::make_unique<PathWatcher>([this] { refreshGallery(); });
    return *watcher_;
}

bool AppModel::watchingSaveFolder() const {
    return watcher_ && watcher_->isWatching() && watcher_->watched() == saveFolder_;
}

void AppModel::setGallery(std::shared_ptr<const Gallery> gallery, bool differs) {
    if (gallery == gallery_ || (!differs && *gallery == *gallery_)) return;
    gallery_ = std::move(gallery);
    ++galleryVersion_;
    emit galleryChanged();
}

void AppModel::refreshGallery() {
    // The folder is never listed on the main thread: a listing of a large folder, or of one on a slow disk or a
    // network share, would hold the window for as long as it takes. While a listing is under way (a refresh's, or a
    // check's, which may read the folder), the refresh is one more listing after it, however often it is asked for:
    // it finds what changed after that listing began.
    if (galleryReading_ || isChecking()) {
        galleryRefreshAsked_ = true;
        return;
    }
    readGallery();
}

void AppModel::refreshIfAsked() {
    if (!saveFolder_.isEmpty() && !galleryStands()) galleryRefreshAsked_ = true;
    if (galleryRefreshAsked_ && !galleryReading_ && !isChecking()) readGallery();
}

void AppModel::readGallery() {
    galleryRefreshAsked_ = false;
    if (saveFolder_.isEmpty()) {
        setGallery(std::make_shared<const Gallery>());
        setPicturesKnown(true);
        return;
    }
    galleryReading_ = true;
    auto reading = GalleryReading::of(saveFolder_, expectedPictures_, newPaths_, gallery_, !watchingSaveFolder(),
                                      services_.watchInstances);
    auto readings = galleryReadings_;
    auto queue = mainQueue_.queue();
    services_.executor->run([this, reading, readings, queue] {
        reading->read(*readings);
        queue->post([this, reading] {
            galleryReading_ = false;
            takeReading(*reading);
            refreshIfAsked();
        });
    });
}

void AppModel::takeReading(GalleryReading& reading) {
    if (reading.folder != saveFolder_) return;  // another script's, or another save folder's: its watch goes with it
    if (reading.watch) {
        watcher().watch(std::move(*reading.watch));
        noteUnwatched();
    }
    // A reading that began later is in already; one made for pictures the model no longer expects is read again.
    if (reading.number < galleryRead_ || reading.expected != expectedPictures_ || reading.newPaths != newPaths_) return;
    galleryRead_ = reading.number;
    galleryReadFor_ = {reading.folder, reading.expected, reading.newPaths};
    // A catalogue the reading found to differ from the one the model still holds needs no comparing again.
    const bool differs = reading.found != reading.from && reading.from == gallery_;
    setGallery(std::move(reading.found), differs);
    ++imageRevision_;
    emit imageRevisionChanged();
    setPicturesKnown(true);
}

bool AppModel::galleryStands() const {
    return galleryReadFor_.folder == saveFolder_ && galleryReadFor_.expected == expectedPictures_ &&
           galleryReadFor_.newPaths == newPaths_;
}

void AppModel::noteUnwatched() {
    if (!watcher_ || !watcher_->watchesUsedUp() || unwatchedNoted_.contains(saveFolder_)) return;
    unwatchedNoted_.insert(saveFolder_);
    appendRunLog(stampedLogLine(AppCopy::Model::saveFolderUnwatched(saveFolder_.toLocalFile())));
}

void AppModel::setPicturesKnown(bool known) { assign(picturesKnown_, known, &AppModel::picturesKnownChanged); }

std::vector<GalleryPicture> AppModel::previewPictures() const {
    std::vector<GalleryPicture> pictures;
    if (selection_.isSetup()) return pictures;
    for (int position : picturePositions(*selection_.shotName))
        pictures.push_back(gallery_->pictures[static_cast<std::size_t>(position)]);
    return pictures;
}

void AppModel::stepPreviewPicture(int by) {
    const auto pictures = previewPictures();
    if (pictures.empty()) return;
    const auto count = static_cast<long long>(pictures.size());
    long long current = 0;
    for (long long index = 0; index < count; ++index) {
        if (pictures[static_cast<size_t>(index)].variant == previewVariant_) {
            current = index;
            break;
        }
    }
    const long long next = (current + (static_cast<long long>(by) % count) + count) % count;
    setPreviewVariant(pictures[static_cast<size_t>(next)].variant);
}

namespace {

const QString thumbnailHeightKey = QStringLiteral("thumbnailHeight");

double keptHeight(std::optional<double> height) {
    if (!height || !std::isfinite(*height)) return 220;
    return std::clamp(*height, 120.0, 600.0);
}

}  // namespace

double AppModel::thumbnailHeight() const {
    return keptHeight(services_.defaults ? services_.defaults->numberValue(thumbnailHeightKey) : std::nullopt);
}

void AppModel::setThumbnailHeight(double height) {
    if (!std::isfinite(height) || !services_.defaults) return;
    const double before = thumbnailHeight();
    const double kept = keptHeight(height);
    services_.defaults->setNumber(thumbnailHeightKey, kept);
    if (kept != before) emit thumbnailHeightChanged();
}

}  // namespace fremo::app
