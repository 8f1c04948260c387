// Opening and closing the script file, the sample script and the list of recently opened files.
#include "FremoApp/model/app_model.hpp"

#include <QDir>
#include <QFileInfo>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/path_watcher.hpp"
#include "FremoApp/model/script_file.hpp"
#include "core/language/samples.hpp"

namespace fremo::app {

namespace {
const QString openFileKey = QStringLiteral("openFile");
constexpr int recentLimit = 10;

// Two URLs name the same file when their cleaned absolute paths are equal.
bool sameFile(const QUrl& a, const QUrl& b) {
    return QDir::cleanPath(QFileInfo(a.toLocalFile()).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b.toLocalFile()).absoluteFilePath());
}

QMap<QString, QString> storedFingerprints(const UserDefaults& defaults, const QString& key) {
    QMap<QString, QString> map;
    const auto stored = defaults.value(key);
    const auto* dict = stored ? stored->asDict() : nullptr;
    if (!dict) return map;
    for (const auto& [name, value] : *dict) {
        if (!value.asString()) return {};
        map.insert(QString::fromStdString(name), QString::fromStdString(*value.asString()));
    }
    return map;
}
}  // namespace

PathWatcher& AppModel::fileWatcher() {
    if (!fileWatcher_) {
        fileWatcher_ = std::make_unique<PathWatcher>([this] { checkDisk(); }, this);
    }
    return *fileWatcher_;
}

bool AppModel::hasUnsavedChanges() const {
    if (fileURL_.isEmpty()) return false;
    return externalChange_ || isSaving() || !diskText_ || *diskText_ != text_;
}

bool AppModel::mayLeaveFile() {
    if (!hasUnsavedChanges()) return true;
    if (askingToLeave_) return false;
    assign(askingToLeave_, true, &AppModel::askingToLeaveChanged);
    const bool mayLeave = askToLeave();
    assign(askingToLeave_, false, &AppModel::askingToLeaveChanged);
    return mayLeave;
}

bool AppModel::askToLeave() {
    const QUrl file = fileURL_;
    // The save underway, and the text not yet saved, go first: most often nothing is left to ask about then.
    finishSaving();
    if (fileURL_ != file) return false;
    if (!hasUnsavedChanges()) return true;
    const QString name = QFileInfo(file.toLocalFile()).fileName();
    const bool external = externalChange_;
    int answer = 0;
    if (external) {
        // The choice the external-change alert offers, and a way back.
        answer = services_.alerts->choose(
            AppCopy::Browser::externalChangeTitle(name), AppCopy::text("browser.externalChangeMessage"),
            {AppCopy::text("browser.useFileOnDisk"), AppCopy::text("browser.keepFremoVersion"),
             AppCopy::text("model.cancel")});
    } else {
        const QString consequence = AppCopy::text("model.unsaved.message");
        answer = services_.alerts->choose(
            AppCopy::Model::unsavedTitle(name),
            saveProblem_.isEmpty() ? consequence : saveProblem_ + QStringLiteral("\n\n") + consequence,
            {AppCopy::text("model.unsaved.trySaving"), AppCopy::text("model.unsaved.discard"),
             AppCopy::text("model.cancel")});
    }
    // Whatever happened while the question showed (another file opened, the change resolved) is not what was asked.
    if (fileURL_ != file || externalChange_ != external) return false;
    if (external) {
        if (answer == 0) {
            resolveExternalChange(false);
            return true;
        }
        if (answer == 1) {
            resolveExternalChange(true);
            finishSaving();
            return !hasUnsavedChanges();
        }
        return false;
    }
    if (answer == 0) {
        save();
        finishSaving();
        return !hasUnsavedChanges();
    }
    return answer == 1;
}

std::optional<QString> AppModel::open(const QUrl& url) {
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    const ScriptRead read = ScriptFile::read(path);
    if (read.outcome != ScriptRead::Outcome::read) return read.error;
    // What a Fremo killed in the middle of saving this script left beside it.
    ScriptFile::removeLeftovers(path);

    const QUrl fileUrl = QUrl::fromLocalFile(path);
    const QString text = read.text();
    forgetSaves();
    assign(fileURL_, fileUrl, &AppModel::fileURLChanged);
    loadText(text);
    noteDisk(text, std::make_shared<const std::string>(read.bytes), read.stamp);
    diskByteOrderMark_ = read.byteOrderMark;
    setExternalChange(false);
    assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
    noteSize(static_cast<std::int64_t>(read.bytes.size()) + (read.byteOrderMark ? 3 : 0));
    stopLookingAtDisk();
    fileWatcher().watch(fileUrl);
    // A new script's log starts empty, but for what this start put right before it was opened.
    assign(runLog_, std::exchange(leftoverNotes_, {}), &AppModel::runLogChanged);
    assign(newPaths_, QSet<QString>(), &AppModel::newPathsChanged);
    assign(saveFolder_, QUrl(), &AppModel::saveFolderChanged);
    // The new script's pictures are known once its check has read its save folder.
    setPicturesKnown(false);
    unwatchedNoted_.clear();
    assign(appearanceIgnored_, false, &AppModel::appearanceIgnoredChanged);
    assign(runNotices_, QStringList(), &AppModel::runNoticesChanged);
    assign(failures_, QMap<QString, QString>(), &AppModel::failuresChanged);
    assign(fingerprints_, storedFingerprints(*services_.defaults, QStringLiteral("fingerprints:") + path),
           &AppModel::fingerprintsChanged);
    setSelection(Selection::setup());
    if (!launchOptions_.separate) services_.defaults->setString(openFileKey, path);
    rememberRecent(fileUrl);
    checkReadsPrints_ = true;
    recheck();
    return std::nullopt;
}

std::optional<QString> AppModel::lastOpenFile() const {
    const auto stored = services_.defaults->stringValue(openFileKey);
    if (!stored || stored->isEmpty() || !QFileInfo::exists(*stored)) return std::nullopt;
    return *stored;
}

void AppModel::reopenLastFile() {
    if (!fileURL_.isEmpty()) return;
    if (const auto last = lastOpenFile()) (void)open(QUrl::fromLocalFile(*last));
}

std::optional<QString> AppModel::scriptToOpen() const {
    if (launchOptions_.file) return QString::fromStdString(*launchOptions_.file);
    if (launchOptions_.separate) return std::nullopt;
    return lastOpenFile();
}

std::optional<QString> AppModel::openScriptOfLaunch() {
    if (launchOptions_.file) return open(QUrl::fromLocalFile(QString::fromStdString(*launchOptions_.file)));
    if (!launchOptions_.separate) reopenLastFile();
    return std::nullopt;
}

std::optional<QString> AppModel::openSample() {
    const QString folder = QDir(dataFolder_).filePath(QStringLiteral("Sample"));
    const QString file = QDir(folder).filePath(QStringLiteral("screenshots.fremo"));
    if (!QFileInfo::exists(file)) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("The folder \u201C%1\u201D could not be created.").arg(QDir::toNativeSeparators(folder));
        const auto written = ScriptFile::write(file, std::string(Samples::sample()), std::nullopt);
        if (written.outcome == ScriptWrite::Outcome::failed) return written.error;
    }
    return open(QUrl::fromLocalFile(file));
}

void AppModel::closeFile() {
    cancelCheck();
    if (!launchOptions_.separate) services_.defaults->remove(openFileKey);
    forgetSaves();
    assign(fileURL_, QUrl(), &AppModel::fileURLChanged);
    loadText(QString());
    noteDisk(std::nullopt, {}, std::nullopt);
    diskByteOrderMark_ = false;
    assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
    noteSize(std::nullopt);
    stopLookingAtDisk();
    assign(diagnostics_, std::vector<Diagnostic>(), &AppModel::diagnosticsChanged);
    assign(sections_, std::vector<Section>(), &AppModel::sectionsChanged);
    assign(shotNames_, QStringList(), &AppModel::shotNamesChanged);
    setSelection(Selection::setup());
    assign(runLog_, QStringList(), &AppModel::runLogChanged);
    setGallery(std::make_shared<const Gallery>());
    galleryRefreshAsked_ = false;
    unwatchedNoted_.clear();
    setPicturesKnown(true);
    assign(imageRevision_, qint64(0), &AppModel::imageRevisionChanged);
    if (!expectedPictures_->empty()) {
        expectedPictures_ = std::make_shared<const std::vector<ExpectedPicture>>();
        emit expectedPicturesChanged();
    }
    assign(newPaths_, QSet<QString>(), &AppModel::newPathsChanged);
    assign(saveFolder_, QUrl(), &AppModel::saveFolderChanged);
    assign(appearanceIgnored_, false, &AppModel::appearanceIgnoredChanged);
    assign(runNotices_, QStringList(), &AppModel::runNoticesChanged);
    assign(failures_, QMap<QString, QString>(), &AppModel::failuresChanged);
    assign(fingerprints_, QMap<QString, QString>(), &AppModel::fingerprintsChanged);
    setExternalChange(false);
    // Neither the save folder nor the script is watched any more (a watcher never made watches nothing).
    if (watcher_) watcher_->watch(QUrl());
    if (fileWatcher_) fileWatcher_->watch(QUrl());
}

void AppModel::forgetSaves() {
    // A save underway goes on (the writer makes the saves in order), but what it did is no longer this file's.
    ++document_;
    saveAgain_ = false;
    lookAfterSave_ = false;
    readingDisk_.reset();
    lookAfterRead_ = false;
}

void AppModel::rememberRecent(const QUrl& url) {
    QList<QUrl> list = recentFiles_;
    list.removeIf([&](const QUrl& entry) { return sameFile(entry, url); });
    list.prepend(url);
    while (list.size() > recentLimit) list.removeLast();
    setRecentFiles(list);
    saveRecent();
}

void AppModel::forgetRecent(const QUrl& url) {
    QList<QUrl> list = recentFiles_;
    list.removeIf([&](const QUrl& entry) { return sameFile(entry, url); });
    setRecentFiles(list);
    saveRecent();
}

void AppModel::pruneRecent() {
    QList<QUrl> kept;
    for (const auto& url : recentFiles_)
        if (QFileInfo(url.toLocalFile()).isFile()) kept.append(url);
    if (kept.size() == recentFiles_.size()) return;
    setRecentFiles(kept);
    saveRecent();
}

}  // namespace fremo::app
