// A run's outcome: failures, fingerprints, notices, new files; and each shot's status from them.
#include <QFile>

#include <algorithm>
#include <map>
#include <set>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "core/editing/shot_edits.hpp"

namespace fremo::app {

namespace {

// Byte-for-byte equality of two files, read in chunks; false when either cannot be read.
bool contentsEqual(const QString& a, const QString& b) {
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    if (first.size() != second.size()) return false;
    constexpr qint64 chunk = 64 * 1024;
    while (true) {
        const QByteArray x = first.read(chunk), y = second.read(chunk);
        if (x != y) return false;
        if (x.isEmpty()) return first.atEnd() && second.atEnd();
    }
}

}  // namespace

QString AppModel::fingerprintsKey() const {
    return QStringLiteral("fingerprints:") + (fileURL_.isEmpty() ? QString() : fileURL_.toLocalFile());
}

void AppModel::storeFingerprints() {
    plat::PlistDict dict;
    for (auto it = fingerprints_.cbegin(); it != fingerprints_.cend(); ++it)
        dict.emplace(it.key().toStdString(), plat::PlistValue(it.value().toStdString()));
    services_.defaults->set(fingerprintsKey(), plat::PlistValue(std::move(dict)));
}

bool AppModel::lightAndDarkMatch(const std::vector<ShotResult>& results) {
    for (const auto& light : results) {
        if (light.appearance != Appearance::light) continue;
        auto dark = std::find_if(results.begin(), results.end(), [&](const ShotResult& r) {
            return r.appearance == Appearance::dark && r.shotName == light.shotName;
        });
        if (dark == results.end()) continue;
        if (light.savedFiles.empty() || dark->savedFiles.empty()) continue;
        return contentsEqual(QString::fromStdString(light.savedFiles.front()),
                             QString::fromStdString(dark->savedFiles.front()));
    }
    return false;
}

void AppModel::recordOutcome(const RunReport& report, const QString& text, bool allAppearances) {
    // Each shot's first failure in report order, or none; names in the order first met.
    std::vector<std::string> names;
    std::map<std::string, const std::string*> firstFailure;
    for (const auto& result : report.results) {
        auto [entry, added] = firstFailure.emplace(result.shotName, nullptr);
        if (added) names.push_back(result.shotName);
        if (!entry->second && result.failure) entry->second = &*result.failure;
    }
    auto failures = failures_;
    auto fingerprints = fingerprints_;
    std::vector<std::string> succeeded;
    for (const auto& name : names) {
        const QString key = QString::fromStdString(name);
        if (const std::string* failure = firstFailure[name]) {
            failures.insert(key, QString::fromStdString(*failure));
            continue;
        }
        failures.remove(key);
        if (allAppearances) succeeded.push_back(name);
    }
    if (!succeeded.empty()) {
        const auto prints = ShotEdits::fingerprints(succeeded, text.toStdString());
        for (std::size_t i = 0; i < succeeded.size(); ++i) {
            const QString key = QString::fromStdString(succeeded[i]);
            if (prints[i]) fingerprints.insert(key, QString::fromStdString(*prints[i]));
            else fingerprints.remove(key);
        }
    }
    assign(failures_, failures, &AppModel::failuresChanged);
    assign(fingerprints_, fingerprints, &AppModel::fingerprintsChanged);
    storeFingerprints();
}

void AppModel::recordRunEnd(const RunReport& report, const QString& text, bool allAppearances, bool switchedMac) {
    recordOutcome(report, text, allAppearances);
    assign(appearanceIgnored_, switchedMac ? false : lightAndDarkMatch(report.results),
           &AppModel::appearanceIgnoredChanged);

    QStringList notices;
    QSet<QString> seen;
    for (const auto& result : report.results)
        for (const auto& notice : result.notices) {
            const QString text = QString::fromStdString(notice);
            if (!seen.contains(text)) {
                seen.insert(text);
                notices.append(text);
            }
        }
    assign(runNotices_, notices, &AppModel::runNoticesChanged);

    if (!showRunLog_ && failureCount() > 0) assign(unseenFailures_, true, &AppModel::unseenFailuresChanged);

    QSet<QString> saved;
    for (const auto& result : report.results)
        for (const auto& path : result.savedFiles) saved.insert(QString::fromStdString(path));
    assign(newPaths_, saved, &AppModel::newPathsChanged);

    refreshGallery();
    setRunning(false);
}

const ShotStatusIndex& AppModel::statusIndex() const {
    statusIndex_.follow({failures_, fingerprints_, *gallery_, galleryVersion_, text_, [this] { return textUtf8(); },
                         [this] { return textSections(); }, fileURL_, diskStamp_, shotNames_});
    return statusIndex_;
}

ShotStatus AppModel::status(const QString& shotName) const { return statusIndex().status(shotName); }

bool AppModel::hasEveryPicture(const QString& shotName) const { return statusIndex().hasEveryPicture(shotName); }

ShotStatusCounts AppModel::statusCounts() const { return statusIndex().counts(); }

// Until the save folder has been read, no shot is known to have changed: the pictures held are another script's.
bool AppModel::hasChangedShots() const { return picturesKnown_ && statusCounts().changed > 0; }

const std::vector<int>& AppModel::picturePositions(const QString& shotName) const {
    return statusIndex().picturePositions(shotName);
}

void AppModel::markAllUpToDate() {
    if (!picturesKnown_) return;
    auto fingerprints = fingerprints_;
    const ShotStatusIndex& index = statusIndex();
    for (const auto& name : shotNames_) {
        if (index.status(name).kind != ShotStatus::Kind::stale || !index.hasEveryPicture(name)) continue;
        if (auto print = index.currentFingerprint(name)) fingerprints.insert(name, *print);
        else fingerprints.remove(name);
    }
    assign(fingerprints_, fingerprints, &AppModel::fingerprintsChanged);
    storeFingerprints();
}

}  // namespace fremo::app
