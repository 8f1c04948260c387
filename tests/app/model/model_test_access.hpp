// Sets the model's state directly, for tests of one concern that need a document without going through opening,
// checking and the gallery scan.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <ostream>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/path_watcher.hpp"

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace fremo::app {

class ModelTestAccess {
public:
    // A script file with that text, written to disk and set as the open document.
    static void openText(AppModel& model, const QString& path, const QString& text) {
        QFile file(path);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
        file.close();
        model.fileURL_ = QUrl::fromLocalFile(path);
        model.text_ = text;
        // The file holds the text, as after opening it: nothing is unsaved.
        if (written) {
            model.diskText_ = text;
            model.diskBytes_ = std::make_shared<const std::string>(text.toStdString());
        }
    }
    static void setText(AppModel& model, const QString& text) { model.text_ = text; }
    static void setGallery(AppModel& model, Gallery gallery) {
        model.gallery_ = std::make_shared<const Gallery>(std::move(gallery));
        ++model.galleryVersion_;
    }
    static void setShotNames(AppModel& model, QStringList names) { model.shotNames_ = std::move(names); }
    static void setFingerprints(AppModel& model, QMap<QString, QString> prints) { model.fingerprints_ = prints; }
    static void setFailures(AppModel& model, QMap<QString, QString> failures) { model.failures_ = failures; }
    static void setRunLog(AppModel& model, QStringList lines) { model.runLog_ = std::move(lines); }
    static void setShowRunLogField(AppModel& model, bool show) { model.showRunLog_ = show; }
    // Records a run's end as if the runner had returned that report for a run started now.
    static void recordRunEnd(AppModel& model, const RunReport& report, const QString& text,
                             bool allAppearances = true, bool switchedMac = false) {
        model.recordRunEnd(report, text, allAppearances, switchedMac);
    }
    static QString fingerprintsKey(const AppModel& model) { return model.fingerprintsKey(); }
    // What a check of the script would have found: its save folder and the pictures it expects.
    static void setSaveFolder(AppModel& model, const QString& folder) {
        model.saveFolder_ = folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
    }
    static void setExpectedPictures(AppModel& model, std::vector<ExpectedPicture> pictures) {
        model.expectedPictures_ = std::make_shared<const std::vector<ExpectedPicture>>(std::move(pictures));
    }
    static void setNewPaths(AppModel& model, QSet<QString> paths) { model.newPaths_ = std::move(paths); }
    static void setSelectionField(AppModel& model, Selection selection) { model.selection_ = std::move(selection); }
    // The last run's findings and the running flag, announced as the model announces them.
    static void setAppearanceIgnored(AppModel& model, bool ignored) {
        model.assign(model.appearanceIgnored_, ignored, &AppModel::appearanceIgnoredChanged);
    }
    static void setRunNotices(AppModel& model, QStringList notices) {
        model.assign(model.runNotices_, std::move(notices), &AppModel::runNoticesChanged);
    }
    static void setRunningFlag(AppModel& model, bool running) {
        model.assign(model.isRunning_, running, &AppModel::isRunningChanged);
    }
    // How long leaving the file waits for a save underway.
    static void setSaveWaitLimit(AppModel& model, std::chrono::milliseconds limit) { model.saveWaitLimit_ = limit; }
    static bool isWatchingSaveFolder(AppModel& model) { return model.watcher_ && model.watcher_->isWatching(); }
    // No reading of the save folder is under way or asked for, and no check.
    static bool galleryRead(const AppModel& model) {
        return !model.galleryReading_ && !model.galleryRefreshAsked_ && !model.isChecking();
    }
};

// Processes posted events until the condition holds or the time is up; the condition's last value.
template <typename Condition>
bool drainUntil(Condition condition, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Asks the model for its gallery, as becoming active does, and lets the loop turn until the save folder has been read
// off the main thread and taken in, and nothing more is asked for; false when that did not come within the time.
inline bool refreshedGallery(AppModel& model, int milliseconds = 5000) {
    const qint64 revision = model.imageRevision();
    model.refreshGallery();
    if (model.saveFolder().isEmpty()) return true;
    return drainUntil([&] { return model.imageRevision() > revision && ModelTestAccess::galleryRead(model); },
                      milliseconds);
}

// Processes every event posted so far (and what they post in turn, a few rounds deep).
inline void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace fremo::app
