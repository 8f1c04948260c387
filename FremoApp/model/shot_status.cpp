#include "FremoApp/model/shot_status.hpp"

#include <QAnyStringView>
#include <QFileInfo>

#include "FremoApp/model/app_copy.hpp"
#include "core/language/text.hpp"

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
    bool everything = !followed_;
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
        everything = true;
    }
    if (!followed_ || !fingerprints_.isSharedWith(inputs.fingerprints)) {
        fingerprints_ = inputs.fingerprints;
        storedPrints_.clear();
        storedRead_ = false;
        everything = true;
    }
    if (!followed_ || !failures_.isSharedWith(inputs.failures)) {
        failures_ = inputs.failures;
        everything = true;
    }
    bool textChanged = false;
    if (!followed_ || !sameText(text_, inputs.text)) {
        text_ = inputs.text;
        printsRead_ = false;
        textChanged = true;
    }
    if (!textUtf8_) textUtf8_ = inputs.textUtf8;
    if (!textSections_) textSections_ = inputs.textSections;
    // The script's date is read again for every version of the file, and whenever the version is not known.
    bool dateChanged = false;
    if (!followed_ || fileURL_ != inputs.fileURL || !diskStamp_ || diskStamp_ != inputs.diskStamp) {
        everything |= fileURL_ != inputs.fileURL;
        fileURL_ = inputs.fileURL;
        diskStamp_ = inputs.diskStamp;
        scriptModified_.reset();
        dateChanged = true;
    }
    if (!followed_ || !shotNames_.isSharedWith(inputs.shotNames)) {
        shotNames_ = inputs.shotNames;
        everything = true;
    }
    followed_ = true;
    if (everything) {
        forgetCounts();
        return;
    }
    if (!counts_) return;
    if (textChanged) {
        // The text is read now, so that the shots it changed are known; any read tells every change since the
        // last one, so none is missed when a version of the text was never read.
        const ShotFingerprints& current = prints();
        if (current.sharedChanged()) {
            forgetCounts();
            return;
        }
        for (const std::string& composed : current.changedShots()) {
            const auto names = byComposedName_.find(composed);
            if (names == byComposedName_.end()) continue;
            for (const QString& name : names->second) recount_.insert(name);
        }
    }
    if (dateChanged)
        for (const QString& name : std::as_const(datedByScript_)) recount_.insert(name);
}

void ShotStatusIndex::forgetCounts() {
    counts_.reset();
    recount_.clear();
    counted_.clear();
    byComposedName_.clear();
    datedByScript_.clear();
}

const ShotStatusIndex::Pictures* ShotStatusIndex::pictures(const QString& shot) const {
    const auto found = pictures_.constFind(shot);
    return found == pictures_.cend() ? nullptr : &found.value();
}

ShotStatusIndex::StoredPrints ShotStatusIndex::storedPrintsOf(const QMap<QString, QString>& fingerprints) {
    StoredPrints prints;
    prints.reserve(fingerprints.size());
    for (auto it = fingerprints.cbegin(); it != fingerprints.cend(); ++it) prints.insert(it.key(), it.value().toStdString());
    return prints;
}

void ShotStatusIndex::offerStoredPrints(const QMap<QString, QString>& fingerprints, std::shared_ptr<StoredPrints> prints) {
    offeredStoredFrom_ = fingerprints;
    offeredStored_ = std::move(prints);
}

const ShotStatusIndex::StoredPrints& ShotStatusIndex::storedPrints() const {
    if (!storedRead_) {
        if (offeredStored_ && offeredStoredFrom_.isSharedWith(fingerprints_))
            storedPrints_ = std::move(*offeredStored_);
        else
            storedPrints_ = storedPrintsOf(fingerprints_);
        offeredStoredFrom_ = {};
        offeredStored_.reset();
        storedRead_ = true;
    }
    return storedPrints_;
}

void ShotStatusIndex::offerPrints(std::shared_ptr<const std::string> text, std::shared_ptr<ShotFingerprints> prints) {
    offeredText_ = std::move(text);
    offeredPrints_ = std::move(prints);
}

const ShotFingerprints& ShotStatusIndex::prints() const {
    if (!printsRead_) {
        const std::shared_ptr<const std::string> utf8 = textUtf8_();
        // Prints read elsewhere tell no change against the ones read here before: they are taken only when every
        // shot is to be counted anyway.
        if (offeredPrints_ && offeredText_ == utf8 && !counts_)
            currentPrints_ = std::move(*offeredPrints_);
        else
            currentPrints_.read(*utf8, *textSections_());
        offeredText_.reset();
        offeredPrints_.reset();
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
    const StoredPrints& prints = storedPrints();
    const auto stored = prints.constFind(shot);
    return {kind(shot, pictures(shot), stored == prints.cend() ? nullptr : &stored.value()), {}};
}

bool ShotStatusIndex::hasEveryPicture(const QString& shot) const {
    const Pictures* found = pictures(shot);
    return found && found->count > 0 && found->dated == found->count;
}

ShotStatusIndex::Counted ShotStatusIndex::counted(const QString& shot) const {
    if (failures_.contains(shot)) return {ShotStatus::Kind::failed, false, 0};
    const Pictures* found = pictures(shot);
    const StoredPrints& prints = storedPrints();
    const auto stored = prints.constFind(shot);
    return {kind(shot, found, stored == prints.cend() ? nullptr : &stored.value()),
            found && found->dated == found->count, 0};
}

void ShotStatusIndex::add(ShotStatusCounts& counts, const Counted& counted, int sign) {
    const int times = sign * counted.times;
    switch (counted.kind) {
    case ShotStatus::Kind::upToDate: counts.upToDate += times; break;
    case ShotStatus::Kind::notShot: counts.notShot += times; break;
    case ShotStatus::Kind::failed: counts.failed += times; break;
    case ShotStatus::Kind::stale:
        counts.stale += times;
        if (counted.complete) counts.changed += times;
        break;
    }
}

void ShotStatusIndex::recount() const {
    counted_.clear();
    byComposedName_.clear();
    datedByScript_.clear();
    counted_.reserve(shotNames_.size());
    for (const QString& shot : shotNames_) {
        auto found = counted_.find(shot);
        if (found == counted_.end()) {
            found = counted_.insert(shot, counted(shot));
            byComposedName_[text::nfc(shot.toStdString())].append(shot);
            if (!storedPrints().contains(shot)) datedByScript_.append(shot);
        }
        ++found->times;
    }
    ShotStatusCounts counts;
    for (const Counted& each : std::as_const(counted_)) add(counts, each, 1);
    counts_ = counts;
}

ShotStatusCounts ShotStatusIndex::counts() const {
    if (!counts_) {
        recount();
        return *counts_;
    }
    for (const QString& shot : recount_) {
        const auto found = counted_.find(shot);
        if (found == counted_.end()) continue;
        add(*counts_, *found, -1);
        const int times = found->times;
        *found = counted(shot);
        found->times = times;
        add(*counts_, *found, 1);
    }
    recount_.clear();
    return *counts_;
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
