// A shot's status, and the index that answers it for every shot of a large script at little cost.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FremoApp/model/gallery.hpp"
#include "FremoApp/model/script_file.hpp"
#include "core/editing/shot_fingerprints.hpp"
#include "core/language/section.hpp"

namespace fremo::app {

struct ShotStatus {
    enum class Kind { failed, upToDate, stale, notShot };
    Kind kind = Kind::notShot;
    QString message;  // the failure message, for failed
    QString title() const;
    bool operator==(const ShotStatus&) const = default;
};

// How many of the script's shots have each status, counting a name as often as the script has it.
struct ShotStatusCounts {
    int upToDate = 0, stale = 0, notShot = 0, failed = 0;
    // The stale shots whose pictures are all there: those that marking everything up to date accepts.
    int changed = 0;
    bool operator==(const ShotStatusCounts&) const = default;
};

// What a shot's status is worked out from, as the model holds it.
struct ShotStatusInputs {
    const QMap<QString, QString>& failures;
    const QMap<QString, QString>& fingerprints;
    const Gallery& gallery;
    quint64 galleryVersion;  // changes whenever the gallery does
    const QString& text;
    // The same text as UTF-8, and its sections.
    std::function<std::shared_ptr<const std::string>()> textUtf8;
    std::function<std::shared_ptr<const std::vector<Section>>()> textSections;
    const QUrl& fileURL;
    const std::optional<FileStamp>& diskStamp;  // the version of the script file last read or written
    const QStringList& shotNames;
};

// Each shot's status (failed, up to date, stale or not shot) from the run's failures, the stored fingerprints, the
// gallery's pictures, the text and the script file's date. The status of one shot is a few look-ups, and the
// counts over all shots are worked out once for each state of what they depend on: the pictures of each shot are
// indexed once per gallery, the fingerprints of the text are read again only for the shots an edit changed, and
// the script's date is read once per version of the file.
class ShotStatusIndex {
public:
    // Brings the index up to what the inputs hold now; a part whose input is unchanged is kept.
    void follow(const ShotStatusInputs& inputs);

    ShotStatus status(const QString& shot) const;
    // At least one picture of the shot is in the gallery, and every one of them exists.
    bool hasEveryPicture(const QString& shot) const;
    ShotStatusCounts counts() const;
    // The shot's fingerprint in the current text, or none when the text has no such shot.
    std::optional<QString> currentFingerprint(const QString& shot) const;
    // Where the shot's pictures are in the gallery, in its order.
    const std::vector<int>& picturePositions(const QString& shot) const;

private:
    struct Pictures {
        int count = 0, dated = 0;
        std::optional<QDateTime> oldest;
        std::vector<int> positions;
    };
    const Pictures* pictures(const QString& shot) const;
    const ShotFingerprints& prints() const;
    std::optional<QDateTime> scriptModified() const;
    // The status without its message; `stored` is the shot's stored fingerprint as UTF-8, when it has one.
    ShotStatus::Kind kind(const QString& shot, const Pictures* pictures, const std::string* stored) const;

    // The inputs last followed. The texts, maps and lists are shared copies: one that changed since is no longer
    // shared with its copy here.
    QMap<QString, QString> failures_, fingerprints_;
    QString text_;
    std::function<std::shared_ptr<const std::string>()> textUtf8_;
    std::function<std::shared_ptr<const std::vector<Section>>()> textSections_;
    QUrl fileURL_;
    std::optional<FileStamp> diskStamp_;
    QStringList shotNames_;
    quint64 galleryVersion_ = 0;
    bool followed_ = false;

    QHash<QString, Pictures> pictures_;
    QHash<QString, std::string> storedPrints_;  // the stored fingerprints as UTF-8
    mutable ShotFingerprints currentPrints_;
    mutable bool printsRead_ = false;
    mutable std::optional<std::optional<QDateTime>> scriptModified_;
    mutable std::optional<ShotStatusCounts> counts_;
};

}  // namespace fremo::app
