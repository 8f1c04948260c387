#include "FremoApp/model/shot_status.hpp"

#include <QAnyStringView>
#include <QFileInfo>

#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

QString ShotStatus::title() const {
    switch (kind) {
    case Kind::failed: return AppCopy::text("model.status.failed");
    case Kind::upToDate: return AppCopy::text("model.status.upToDate");
    case Kind::stale: return AppCopy::text("model.status.stale");
    case Kind::notShot: return AppCopy::text("model.status.notShot");
    }
    return AppCopy::text("model.status.notShot");
}

namespace {

// The same text in the same memory: a text that changed since was copied before it was changed.
bool sameText(const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); }

}  // namespace

void ShotStatusIndex::follow(const ShotStatusInputs& inputs) {
    bool changed = !followed_;
    if (!followed_ || inputs.galleryVersion != galleryVersion_) {
        galleryVersion_ = inputs.galleryVersion;
        pictures_.clear();
        for (std::size_t position = 0; position < inputs.gallery.pictures.size(); ++position) {
            const GalleryPicture& picture = inputs.gallery.pictures[position];
            Pictures& shot = pictures_[picture.shotName];
            ++shot.count;
            shot.positions.push_back(static_cast<int>(position));
            if (!picture.modified) continue;
            ++shot.dated;
            if (!shot.oldest || *picture.modified < *shot.oldest) shot.oldest = picture.modified;
        }
        changed = true;
    }
    if (!followed_ || !fingerprints_.isSharedWith(inputs.fingerprints)) {
        fingerprints_ = inputs.fingerprints;
        storedPrints_.clear();
        storedPrints_.reserve(fingerprints_.size());
        for (auto it = fingerprints_.cbegin(); it != fingerprints_.cend(); ++it)
            storedPrints_.insert(it.key(), it.value().toStdString());
        changed = true;
    }
    if (!followed_ || !failures_.isSharedWith(inputs.failures)) {
        failures_ = inputs.failures;
        changed = true;
    }
    if (!followed_ || !sameText(text_, inputs.text)) {
        text_ = inputs.text;
        printsRead_ = false;
        changed = true;
    }
    if (!textUtf8_) textUtf8_ = inputs.textUtf8;
    if (!textSections_) textSections_ = inputs.textSections;
    // The script's date is read again for every version of the file, and whenever the version is not known.
    if (!followed_ || fileURL_ != inputs.fileURL || !diskStamp_ || diskStamp_ != inputs.diskStamp) {
        fileURL_ = inputs.fileURL;
        diskStamp_ = inputs.diskStamp;
        scriptModified_.reset();
        changed = true;
    }
    if (!followed_ || !shotNames_.isSharedWith(inputs.shotNames)) {
        shotNames_ = inputs.shotNames;
        changed = true;
    }
    followed_ = true;
    if (changed) counts_.reset();
}

const ShotStatusIndex::Pictures* ShotStatusIndex::pictures(const QString& shot) const {
    const auto found = pictures_.constFind(shot);
    return found == pictures_.cend() ? nullptr : &found.value();
}

const ShotFingerprints& ShotStatusIndex::prints() const {
    if (!printsRead_) {
        currentPrints_.read(*textUtf8_(), *textSections_());
        printsRead_ = true;
    }
    return currentPrints_;
}

std::optional<QDateTime> ShotStatusIndex::scriptModified() const {
    if (!scriptModified_) {
        const QFileInfo script(fileURL_.toLocalFile());
        const QDateTime modified = script.exists() ? script.lastModified() : QDateTime();
        scriptModified_ = modified.isValid() ? std::optional<QDateTime>(modified) : std::nullopt;
    }
    return *scriptModified_;
}

ShotStatus::Kind ShotStatusIndex::kind(const QString& shot, const Pictures* pictures, const std::string* stored) const {
    if (!pictures || pictures->dated == 0) return ShotStatus::Kind::notShot;
    if (pictures->dated < pictures->count) return ShotStatus::Kind::stale;
    if (stored) return prints().matches(shot.toStdString(), *stored) ? ShotStatus::Kind::upToDate : ShotStatus::Kind::stale;
    if (fileURL_.isEmpty()) return ShotStatus::Kind::upToDate;
    const std::optional<QDateTime> modified = scriptModified();
    if (!modified) return ShotStatus::Kind::upToDate;
    return *modified > *pictures->oldest ? ShotStatus::Kind::stale : ShotStatus::Kind::upToDate;
}

ShotStatus ShotStatusIndex::status(const QString& shot) const {
    if (auto failure = failures_.constFind(shot); failure != failures_.cend())
        return {ShotStatus::Kind::failed, failure.value()};
    const auto stored = storedPrints_.constFind(shot);
    return {kind(shot, pictures(shot), stored == storedPrints_.cend() ? nullptr : &stored.value()), {}};
}

bool ShotStatusIndex::hasEveryPicture(const QString& shot) const {
    const Pictures* found = pictures(shot);
    return found && found->count > 0 && found->dated == found->count;
}

ShotStatusCounts ShotStatusIndex::counts() const {
    if (counts_) return *counts_;
    ShotStatusCounts counts;
    for (const QString& shot : shotNames_) {
        if (failures_.contains(shot)) {
            ++counts.failed;
            continue;
        }
        const Pictures* found = pictures(shot);
        const auto stored = storedPrints_.constFind(shot);
        switch (kind(shot, found, stored == storedPrints_.cend() ? nullptr : &stored.value())) {
        case ShotStatus::Kind::upToDate: ++counts.upToDate; break;
        case ShotStatus::Kind::notShot: ++counts.notShot; break;
        case ShotStatus::Kind::failed: ++counts.failed; break;
        case ShotStatus::Kind::stale:
            ++counts.stale;
            if (found && found->dated == found->count) ++counts.changed;
            break;
        }
    }
    counts_ = counts;
    return counts;
}

const std::vector<int>& ShotStatusIndex::picturePositions(const QString& shot) const {
    static const std::vector<int> none;
    const Pictures* found = pictures(shot);
    return found ? found->positions : none;
}

std::optional<QString> ShotStatusIndex::currentFingerprint(const QString& shot) const {
    auto print = prints().of(shot.toStdString());
    if (!print) return std::nullopt;
    return QString::fromStdString(*print);
}

}  // namespace fremo::app
