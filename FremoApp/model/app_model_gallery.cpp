// The gallery catalogue of the save folder and the preview panel's choice among the selected shot's pictures.
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/path_watcher.hpp"

#include <algorithm>
#include <cmath>

namespace fremo::app {

PathWatcher& AppModel::watcher() {
    // The watcher belongs to the model, so its handler never outlives it.
    if (!watcher_) watcher_ = std::make_unique<PathWatcher>([this] { refreshGallery(); });
    return *watcher_;
}

void AppModel::setGallery(Gallery gallery) {
    if (*gallery_ == gallery) return;
    gallery_ = std::make_shared<const Gallery>(std::move(gallery));
    ++galleryVersion_;
    emit galleryChanged();
}

void AppModel::refreshGallery() {
    // A script just opened has its save folder read by its check, off the main thread: reading it here as well
    // would hold the window for as long as the folder takes to list (a network share, a disk waking up). The
    // folder is read again once the check's reading has been taken in, which may have been made before this.
    if (!picturesKnown_ && isChecking()) {
        galleryRefreshAsked_ = true;
        return;
    }
    readGallery();
}

void AppModel::readGallery() {
    galleryRefreshAsked_ = false;
    if (saveFolder_.isEmpty()) {
        setGallery(Gallery{});
        setPicturesKnown(true);
        return;
    }
    applyScan(Gallery::scan(saveFolder_.toLocalFile(), expectedPictures_, newPaths_, gallery_.get()));
}

void AppModel::setPicturesKnown(bool known) { assign(picturesKnown_, known, &AppModel::picturesKnownChanged); }

void AppModel::applyScan(std::optional<Gallery> scanned) {
    // None: the scan found the catalogue the model has.
    if (scanned) setGallery(std::move(*scanned));
    ++imageRevision_;
    emit imageRevisionChanged();
    setPicturesKnown(true);
    watcher().watch(saveFolder_);
}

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
