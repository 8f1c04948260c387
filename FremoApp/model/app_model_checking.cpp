// Continuous checking of the script text, the selection, and the requests that move the source editor.
#include "FremoApp/model/app_model.hpp"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

#include "FremoApp/model/gallery_reading.hpp"
#include "FremoApp/model/path_watcher.hpp"
#include "core/editing/shot_fingerprints.hpp"
#include "core/language/checker.hpp"
#include "core/runner/runner.hpp"

namespace fremo::app {

namespace {
// Shot names are equal when their composed forms are.
bool sameShotName(const QString& a, const std::string& b) {
    const QString other = QString::fromStdString(b);
    return a == other || a.normalized(QString::NormalizationForm_C) == other.normalized(QString::NormalizationForm_C);
}

bool matches(const Section& section, const Selection& selection) {
    if (selection.isSetup()) return section.kind.isSetup();
    const std::string* name = section.kind.shotName();
    return name && sameShotName(*selection.shotName, *name);
}
}  // namespace

void AppModel::cancelCheck() {
    const bool wasChecking = isChecking();
    ++checkGeneration_;
    appliedGeneration_ = checkGeneration_;
    outlinedGeneration_ = checkGeneration_;
    newestCheck_->store(checkGeneration_);
    if (wasChecking) emit checkTaskChanged();
}

std::shared_ptr<const std::vector<Section>> AppModel::textSections() const {
    auto utf8 = textUtf8();
    if (sectionsSource_ != utf8) {
        textSections_ = std::make_shared<const std::vector<Section>>(Section::of(*utf8).sections);
        sectionsSource_ = std::move(utf8);
    }
    return textSections_;
}

void AppModel::knowUtf8(const QString& text, std::shared_ptr<const std::string> utf8,
                        std::shared_ptr<const std::vector<Section>> sections) {
    utf8Source_ = text;
    utf8_ = utf8;
    sectionsSource_ = std::move(utf8);
    textSections_ = std::move(sections);
}

// What the text alone tells, worked out off the main thread before the file system is asked anything: the shots.
struct AppModel::CheckOutline {
    QStringList shotNames;
    std::vector<std::string> shotNamesUtf8;
};

// What a check finds besides the problems, worked out off the main thread: the parsed script's save folder and
// expected pictures, and the catalogue of the save folder against those pictures.
struct AppModel::CheckOutcome {
    QUrl saveFolder;
    std::shared_ptr<const std::vector<ExpectedPicture>> expected;
    // The reading of the save folder, made when the catalogue the check started from does not stand; none when
    // there is no save folder, or the catalogue stands: the same folder, watched since it was read, and the same
    // expected pictures.
    std::shared_ptr<GalleryReading> reading;
    std::shared_ptr<const Gallery> scannedFrom;
    // The text checked, and its shots' fingerprints when the check was asked to read them.
    std::shared_ptr<const std::string> text;
    std::shared_ptr<ShotFingerprints> prints;
    // The stored fingerprints the check started with, and the same as UTF-8 when it was asked to read the prints.
    QMap<QString, QString> stored;
    std::shared_ptr<ShotStatusIndex::StoredPrints> storedUtf8;
};

void AppModel::recheck() {
    const bool wasChecking = isChecking();
    if (wasChecking && !fileURL_.isEmpty() && checkingURL_ == fileURL_ && checkingText_ == textUtf8()) {
        // The check running is of this very text (the source editor asks again for the text a file was opened
        // with): it stands, and is not started over.
        assign(sections_, *textSections(), &AppModel::sectionsChanged);
        return;
    }
    const quint64 generation = ++checkGeneration_;
    newestCheck_->store(generation);
    if (fileURL_.isEmpty()) {
        assign(sections_, *textSections(), &AppModel::sectionsChanged);
        appliedGeneration_ = generation;
        outlinedGeneration_ = generation;
        if (wasChecking) emit checkTaskChanged();
        return;
    }
    startCheck(generation);
    // The sections are found here while the check runs on its thread: the check does not wait for them.
    assign(sections_, *textSections(), &AppModel::sectionsChanged);
    if (!wasChecking) emit checkTaskChanged();
}

void AppModel::startCheck(quint64 generation) {
    const auto utf8 = textUtf8();
    const QUrl url = fileURL_;
    checkingText_ = utf8;
    checkingURL_ = url;
    const std::string folder = scriptFolder().toStdString();
    // The check, the expected pictures and the save folder's catalogue are worked out on the executor's thread;
    // the results come back to the main thread, where a newer check or closing the file drops them. Reading a
    // large save folder no longer holds up the window; a keystroke costs the main thread only what it shows.
    auto outcome = std::make_shared<CheckOutcome>();
    outcome->text = utf8;
    const bool readPrints = std::exchange(checkReadsPrints_, false);
    if (readPrints) outcome->stored = fingerprints_;
    outcome->scannedFrom = gallery_;
    // The folder whose changes of entries the watcher reports, when it is the one the catalogue was read from.
    const QUrl watchedFolder = watchingSaveFolder() ? saveFolder_ : QUrl();
    auto newest = newestCheck_;
    auto fileExisting = services_.fileExisting;
    auto queue = checkQueue_.queue();
    services_.executor->run([this, generation, utf8, folder, url, outcome, newest, fileExisting, queue, watchedFolder,
                             readPrints, newPaths = newPaths_, readings = galleryReadings_,
                             instances = services_.watchInstances] {
        if (newest->load() != generation) return;  // a newer check or closing the file cancelled this one
        // Every shot's fingerprint is read beside the check and the folder's scan, on a thread of its own.
        QFuture<void> printsRead;
        if (readPrints) {
            printsRead = QtConcurrent::run([utf8, outcome] {
                auto prints = std::make_shared<ShotFingerprints>();
                prints->read(*utf8);
                prints->readEveryShot();
                outcome->prints = std::move(prints);
                outcome->storedUtf8 =
                    std::make_shared<ShotStatusIndex::StoredPrints>(ShotStatusIndex::storedPrintsOf(outcome->stored));
            });
        }
        // The text is read first, and its shots go to the window at once: they need nothing of the file system,
        // which may be slow to answer about the script's paths and the save folder (a network share, a disk
        // waking up). A window being shown waits for them, and for nothing that follows.
        Checker::Parsed parsed = Checker::parse(*utf8, folder);
        const FremoFile& file = parsed.file();
        auto outline = std::make_shared<CheckOutline>();
        outline->shotNames.reserve(static_cast<qsizetype>(file.shots.size()));
        for (const auto& shot : file.shots) {
            outline->shotNames.append(QString::fromStdString(shot.name));
            outline->shotNamesUtf8.push_back(shot.name);
        }
        queue->post([this, generation, outline, url] { applyOutline(generation, *outline, url); });
        const std::string saveFolder = resolvePath(file.settings.saveTo, folder);
        outcome->saveFolder = QUrl::fromLocalFile(QString::fromStdString(saveFolder));
        outcome->expected = std::make_shared<const std::vector<ExpectedPicture>>(Runner::expectedPictures(file));
        if (newest->load() != generation) return;
        // Then the problems, which ask the file system about the paths the script names: the problems row of a
        // mistake just typed does not wait for the pictures and the catalogue of the whole script, which follow.
        Checker::Result checked = Checker::verify(std::move(parsed), folder, *fileExisting);
        if (newest->load() != generation) return;
        queue->post([this, generation, diagnostics = std::move(checked.diagnostics), url]() mutable {
            applyProblems(generation, std::move(diagnostics), url);
        });
        // An edit that leaves the save folder and the expected pictures as they were (most keystrokes) leaves the
        // catalogue as it is: the watcher tells of entries added, removed or renamed in the folder since.
        const bool stands =
            outcome->saveFolder == watchedFolder &&
            outcome->scannedFrom->standsFor(outcome->saveFolder.toLocalFile(), *outcome->expected, newPaths);
        if (!outcome->saveFolder.isEmpty() && !stands) {
            auto reading = GalleryReading::of(outcome->saveFolder, outcome->expected, newPaths, outcome->scannedFrom,
                                              outcome->saveFolder != watchedFolder, instances);
            reading->read(*readings);
            outcome->reading = std::move(reading);
        }
        printsRead.waitForFinished();
        queue->post([this, generation, outcome, url] { applyCheck(generation, *outcome, url); });
    });
}

void AppModel::applyOutline(quint64 generation, CheckOutline& outline, const QUrl& url) {
    if (generation != checkGeneration_ || fileURL_ != url) return;  // a newer check, or another file
    assign(shotNames_, std::move(outline.shotNames), &AppModel::shotNamesChanged);
    if (!selection_.isSetup()) {
        const bool present = std::any_of(outline.shotNamesUtf8.begin(), outline.shotNamesUtf8.end(),
                                         [&](const std::string& name) { return sameShotName(*selection_.shotName, name); });
        if (!present) setSelection(Selection::setup());
    }
    if (generation > outlinedGeneration_) {
        outlinedGeneration_ = generation;
        emit checkTaskChanged();
    }
}

void AppModel::applyProblems(quint64 generation, std::vector<Diagnostic> diagnostics, const QUrl& url) {
    if (generation != checkGeneration_ || fileURL_ != url) return;  // a newer check, or another file
    assign(diagnostics_, std::move(diagnostics), &AppModel::diagnosticsChanged);
}

void AppModel::applyCheck(quint64 generation, CheckOutcome& outcome, const QUrl& url) {
    if (generation != checkGeneration_ || fileURL_ != url) return;  // a newer check, or another file
    // Before anything is shown: the views that follow the shots and the gallery count the shots' statuses.
    if (outcome.prints) statusIndex_.offerPrints(std::move(outcome.text), std::move(outcome.prints));
    if (outcome.storedUtf8) statusIndex_.offerStoredPrints(outcome.stored, std::move(outcome.storedUtf8));
    assign(saveFolder_, outcome.saveFolder, &AppModel::saveFolderChanged);
    // The same pictures keep the list the gallery was read for.
    if (*outcome.expected != *expectedPictures_) {
        expectedPictures_ = std::move(outcome.expected);
        emit expectedPicturesChanged();
    }
    if (saveFolder_.isEmpty()) {
        setGallery(std::make_shared<const Gallery>());
        setPicturesKnown(true);
    } else if (outcome.reading) {
        // Read for the pictures the model now expects.
        outcome.reading->expected = expectedPictures_;
        takeReading(*outcome.reading);
    }
    if (generation > appliedGeneration_) {
        const bool wasChecking = isChecking();
        appliedGeneration_ = generation;
        if (wasChecking != isChecking()) emit checkTaskChanged();
    }
    // A catalogue that no longer stands (a reading begun later came in first, a run's pictures arrived meanwhile), and
    // a refresh asked for while the check was under way, are read once this check is in.
    refreshIfAsked();
}

void AppModel::setSelection(const Selection& selection) {
    if (selection_ == selection) return;
    selection_ = selection;
    emit selectionChanged();
    if (auto section = selectedSection()) {
        SourceJump jump{QUuid::createUuid(),
                        {static_cast<int>(section->lines.lowerBound), static_cast<int>(section->lines.upperBound)},
                        std::nullopt};
        assign(sourceJump_, std::optional<SourceJump>(jump), &AppModel::sourceJumpChanged);
    }
}

std::optional<Section> AppModel::selectedSection() const {
    for (const auto& section : sections_)
        if (matches(section, selection_)) return section;
    return std::nullopt;
}

std::vector<Diagnostic> AppModel::problems(const Selection& selection) const {
    std::vector<Diagnostic> found;
    for (const auto& diagnostic : diagnostics_) {
        Selection owner = Selection::setup();
        if (diagnostic.line >= 1) {
            const auto index = static_cast<std::size_t>(diagnostic.line - 1);
            // The last section starting at or before the line (sections are in the order of their lines).
            const auto after = std::upper_bound(sections_.begin(), sections_.end(), index,
                                                [](std::size_t line, const Section& candidate) {
                                                    return line < candidate.lines.lowerBound;
                                                });
            const Section* section = after == sections_.begin() ? nullptr : &*std::prev(after);
            if (section && section->kind.shotName())
                owner = Selection::shot(QString::fromStdString(*section->kind.shotName()));
        }
        const bool belongs = selection.isSetup() ? owner.isSetup()
                                                 : !owner.isSetup() && (owner == selection ||
                                                                        sameShotName(*selection.shotName,
                                                                                     owner.shotName->toStdString()));
        if (belongs) found.push_back(diagnostic);
    }
    return found;
}

void AppModel::showInSource(int line) {
    setMode(EditorMode::source);
    const int index = line < 1 ? 0 : line - 1;
    for (const auto& section : sections_) {
        if (!section.lines.contains(static_cast<std::size_t>(index))) continue;
        if (const std::string* name = section.kind.shotName()) {
            if (selection_.isSetup() || !sameShotName(*selection_.shotName, *name))
                setSelection(Selection::shot(QString::fromStdString(*name)));
        } else if (!selection_.isSetup()) {
            setSelection(Selection::setup());
        }
        break;
    }
    assign(sourceJump_, std::optional<SourceJump>(SourceJump{QUuid::createUuid(), {index, index + 1}, index}),
           &AppModel::sourceJumpChanged);
}

}  // namespace fremo::app
