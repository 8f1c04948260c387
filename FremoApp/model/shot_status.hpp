// A shot's status, and the index that answers it for every shot of a large script at little cost.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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
// gallery's pictures, the text and the script file's date. The status of one shot is a few look-ups. The counts
// over all shots are worked out once, then kept up to date: an edit of the text counts again only the shots whose
// lines it changed, and a new version of the script file only the shots whose status goes by its date. Anything
// else they depend on (the gallery, the stored fingerprints, the failures, the list of shots, the setup's lines)
// has them counted again in full. The pictures of each shot are indexed once per gallery.
class ShotStatusIndex {
public:
    // Brings the index up to what the inputs hold now; a part whose input is unchanged is kept.
    void follow(const ShotStatusInputs& inputs);

    // The fingerprints of a version of the text (as UTF-8) read on another thread, every shot's words read
    // already. They stand in for the index's own reading of that version when it has yet to read it and is to count
    // every shot (as after a file is opened); otherwise they are let go when the text is next read.
    void offerPrints(std::shared_ptr<const std::string> text, std::shared_ptr<ShotFingerprints> prints);
    // The stored fingerprints as the index compares them, by shot name.
    using StoredPrints = QHash<QString, std::string>;
    static StoredPrints storedPrintsOf(const QMap<QString, QString>& fingerprints);
    // The same made on another thread from `fingerprints`: they stand in for the index's own when those are the
    // stored fingerprints it follows (the same shared map), and are let go when it next needs its own.
    void offerStoredPrints(const QMap<QString, QString>& fingerprints, std::shared_ptr<StoredPrints> prints);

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

    // What a name of the list of shots adds to the counts, each time the list has it.
    struct Counted {
        ShotStatus::Kind kind = ShotStatus::Kind::notShot;
        bool complete = false;  // every picture there: stale counts as changed
        int times = 0;
    };
    Counted counted(const QString& shot) const;
    static void add(ShotStatusCounts& counts, const Counted& counted, int sign);
    // Counts every shot again, and remembers what each name added.
    void recount() const;
    // The counts no longer stand: counted again in full when next asked for.
    void forgetCounts();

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
    // The stored fingerprints as UTF-8, made when first needed after they changed.
    const StoredPrints& storedPrints() const;
    mutable StoredPrints storedPrints_;
    mutable bool storedRead_ = false;
    mutable QMap<QString, QString> offeredStoredFrom_;
    mutable std::shared_ptr<StoredPrints> offeredStored_;
    mutable ShotFingerprints currentPrints_;
    mutable bool printsRead_ = false;
    mutable std::shared_ptr<const std::string> offeredText_;
    mutable std::shared_ptr<ShotFingerprints> offeredPrints_;
    mutable std::optional<std::optional<QDateTime>> scriptModified_;
    mutable std::optional<ShotStatusCounts> counts_;
    // While the counts stand: what each name added, the names by their composed form (as the fingerprints tell
    // them), the names whose status goes by the script's date, and the names to count again before answering.
    mutable QHash<QString, Counted> counted_;
    mutable std::unordered_map<std::string, QStringList> byComposedName_;
    mutable QStringList datedByScript_;
    mutable QSet<QString> recount_;
};

}  // namespace fremo::app
