// The script text: undo and redo, writing every change to the file, and noticing changes made by others.
#include "FremoApp/model/app_model.hpp"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/path_watcher.hpp"
#include "FremoApp/model/script_file.hpp"
#include "core/language/reader.hpp"

namespace fremo::app {

namespace {
constexpr int undoLimit = 200;
}  // namespace

void AppModel::setText(const QString& text) {
    if (text_ == text) return;
    const QString previous = text_;
    text_ = text;
    lastEditAt_ = services_.clock->monotonicNow();
    recordUndo(previous);
    emit textChanged();
    if (externalChange_ && !askingExternalChange_) askWhenTypingPauses();
}

void AppModel::setSourceText(const QString& text) {
    typingInSource_ = true;
    setText(text);
    typingInSource_ = false;
}

void AppModel::recordUndo(const QString& from) {
    if (undoSuspended_) return;
    bool sameStep = false;
    if (typingInSource_) {
        const auto now = services_.clock->monotonicNow();
        sameStep = lastTypedAt_ && now - *lastTypedAt_ < typingPause && !undoStack_.isEmpty();
        lastTypedAt_ = now;
    }
    if (!sameStep) {
        undoStack_.append(from);
        if (undoStack_.size() > undoLimit) undoStack_.removeFirst();
    }
    redoStack_.clear();
}

void AppModel::loadText(const QString& text) {
    undoSuspended_ = true;
    setText(text);
    undoSuspended_ = false;
    undoStack_.clear();
    redoStack_.clear();
}

void AppModel::stepHistory(bool undoing) {
    if (isRunning_) return;
    QStringList& from = undoing ? undoStack_ : redoStack_;
    QStringList& to = undoing ? redoStack_ : undoStack_;
    if (from.isEmpty()) return;
    const QString taken = from.takeLast();
    to.append(text_);
    undoSuspended_ = true;
    setText(taken);
    undoSuspended_ = false;
    lastTypedAt_.reset();
    save();
    recheck();
}

void AppModel::noteDisk(const std::optional<QString>& text, std::shared_ptr<const std::string> utf8,
                        std::optional<FileStamp> stamp) {
    diskBytes_ = text ? std::move(utf8) : nullptr;
    diskStamp_ = text ? stamp : std::nullopt;
    assign(diskText_, text, &AppModel::diskTextChanged);
}

std::shared_ptr<const std::string> AppModel::textUtf8() const {
    // The same buffer holds the same text: a shared QString is copied before it is changed.
    if (!utf8_ || utf8Source_.constData() != text_.constData() || utf8Source_.size() != text_.size()) {
        utf8Source_ = text_;
        utf8_ = std::make_shared<const std::string>(text_.toStdString());
    }
    return utf8_;
}

void AppModel::startSave(const std::optional<FileStamp>& expected, std::shared_ptr<const std::string> known) {
    saveUnderway_ = SaveUnderway{text_, document_};
    ScriptSave job{fileURL_.toLocalFile(), textUtf8(), expected, std::move(known), diskByteOrderMark_};
    if (!services_.scriptWriter) {
        applySave(ScriptFile::save(job));
        return;
    }
    // The report comes back to the main thread; a writer that reports on it (a test's) is heard at once.
    services_.scriptWriter->save(std::move(job), [model = QPointer<AppModel>(this), home = thread(),
                                                  queue = mainQueue_.queue()](ScriptSaved saved) {
        if (QThread::currentThread() == home) {
            if (model) model->applySave(std::move(saved));
            return;
        }
        queue->post([model, saved = std::move(saved)]() mutable {
            if (model) model->applySave(std::move(saved));
        });
    });
}

void AppModel::applySave(ScriptSaved saved) {
    const std::optional<SaveUnderway> underway = std::exchange(saveUnderway_, std::nullopt);
    writerSilent_ = false;
    // A save of a file closed (or opened again) since tells nothing about the file open now.
    if (underway && underway->document == document_) {
        diskByteOrderMark_ = saved.byteOrderMark;
        switch (saved.outcome) {
        case ScriptWrite::Outcome::written: {
            const auto size = static_cast<std::int64_t>(saved.utf8->size()) + (saved.byteOrderMark ? 3 : 0);
            noteDisk(underway->text, std::move(saved.utf8), saved.stamp);
            assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
            noteSize(size);
            break;
        }
        case ScriptWrite::Outcome::changedMeanwhile:
            setExternalChange(true);
            break;
        case ScriptWrite::Outcome::failed:
            // Not saved: the text on disk stays what it was, so the next change tries again. When the folder it
            // was in is gone (renamed, moved or deleted), that is what the user is told, not the system's word.
            if (saved.folderGone)
                noteScriptGone();
            else
                assign(saveProblem_, saved.error, &AppModel::saveProblemChanged);
            break;
        }
    }
    // What waited for the save: a look at the disk, which now knows the version written, then the newest text.
    if (std::exchange(lookAfterSave_, false)) checkDisk();
    if (std::exchange(saveAgain_, false)) save();
    for (QEventLoop* wait : savingWaits_) wait->quit();
}

void AppModel::waitForSaveReport(const QDeadlineTimer& deadline) {
    if (!isSaving() || deadline.hasExpired()) return;
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    limit.start(std::max<qint64>(1, deadline.remainingTime()));
    savingWaits_.push_back(&wait);
    wait.exec();
    std::erase(savingWaits_, &wait);
}

bool AppModel::finishSaving() {
    // A save that did not report within the limit is not waited for again, however often the user is asked.
    if (writerSilent_) return !isSaving();
    const QDeadlineTimer deadline(saveWaitLimit_);
    for (;;) {
        // Keys typed meanwhile whose save was not asked for yet; not again after a failure, which is the user's
        // to answer.
        if (!isSaving() && saveProblem_.isEmpty()) save();
        if (!isSaving()) return true;
        if (deadline.hasExpired()) {
            writerSilent_ = true;
            return false;
        }
        waitForSaveReport(deadline);
    }
}

void AppModel::noteSize(std::optional<std::int64_t> bytes) {
    QString notice;
    if (bytes && *bytes > FremoFileReader::maxSize) {
        notice = AppCopy::Model::tooLargeToOpen(QFileInfo(fileURL_.toLocalFile()).fileName(),
                                                QString::fromStdString(exactByteCountText(*bytes)),
                                                QString::fromStdString(exactByteCountText(*bytes - FremoFileReader::maxSize)),
                                                QString::fromStdString(exactByteCountText(FremoFileReader::maxSize)));
    }
    assign(sizeNotice_, notice, &AppModel::sizeNoticeChanged);
}

void AppModel::save() {
    if (fileURL_.isEmpty() || externalChange_) return;
    if (isSaving()) {
        saveAgain_ = true;
        return;
    }
    if (diskText_ && *diskText_ == text_) return;
    startSave(diskStamp_, diskText_ ? diskBytes_ : nullptr);
}

void AppModel::setTextApart(const QString& text) {
    setText(text);
    lastTypedAt_.reset();
}

bool AppModel::settled(const std::optional<FileStamp>& stamp) {
    const auto now = services_.clock->monotonicNow();
    if (!diskLook_ || diskLook_->stamp != stamp) {
        diskLook_ = DiskLook{stamp, now};
    } else if (now - diskLook_->since >= outsideChangeSettling && !fileWatcher().writing()) {
        diskLook_.reset();
        return true;
    }
    if (!lookAgain_) {
        lookAgain_ = new QTimer(this);
        lookAgain_->setSingleShot(true);
        connect(lookAgain_, &QTimer::timeout, this, &AppModel::checkDisk);
    }
    lookAgain_->start(outsideChangeSettling);
    return false;
}

void AppModel::stopLookingAtDisk() {
    diskLook_.reset();
    if (lookAgain_) lookAgain_->stop();
}

void AppModel::noteScriptGone() {
    noteDisk(std::nullopt, {}, std::nullopt);
    assign(saveProblem_, AppCopy::Model::scriptGone(QFileInfo(fileURL_.toLocalFile()).fileName()),
           &AppModel::saveProblemChanged);
}

void AppModel::setExternalChange(bool pending) {
    assign(externalChange_, pending, &AppModel::externalChangeChanged);
    askWhenTypingPauses();
}

void AppModel::askWhenTypingPauses() {
    if (!externalChange_ || askingExternalChange_) {
        if (typingPauseWait_) typingPauseWait_->stop();
        assign(askingExternalChange_, externalChange_, &AppModel::askingExternalChangeChanged);
        return;
    }
    const auto now = services_.clock->monotonicNow();
    const auto quiet = lastEditAt_ ? now - *lastEditAt_ : std::chrono::steady_clock::duration(typingPause);
    if (quiet >= typingPause) {
        if (typingPauseWait_) typingPauseWait_->stop();
        assign(askingExternalChange_, true, &AppModel::askingExternalChangeChanged);
        return;
    }
    if (!typingPauseWait_) {
        typingPauseWait_ = new QTimer(this);
        typingPauseWait_->setSingleShot(true);
        connect(typingPauseWait_, &QTimer::timeout, this, &AppModel::askWhenTypingPauses);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(typingPause - quiet);
    typingPauseWait_->start(std::max(left, std::chrono::milliseconds(1)));
}

void AppModel::checkDisk() {
    if (fileURL_.isEmpty()) return;
    // While our own save is underway the file may already be its version, which the model does not know yet:
    // looked at once the save has reported, so that it is never taken for another program's.
    if (isSaving()) {
        lookAfterSave_ = true;
        return;
    }
    // A read underway is followed by another look, which the read's own look at the file's version may make moot.
    if (readingDisk_) {
        lookAfterRead_ = true;
        return;
    }
    // What arrived from the watcher first: a writer may still hold the file open.
    fileWatcher().catchUp();
    fileWatcher().watch(fileURL_);
    const QString path = fileURL_.toLocalFile();
    const std::optional<FileStamp> stamp = ScriptFile::stamp(path);
    if (stamp && stamp == diskStamp_) {  // our own write, or nothing new
        diskLook_.reset();
        return;
    }
    if (!settled(stamp)) return;
    readDisk(stamp);
}

// What a read of the file off the main thread brings: the file's bytes and version, their text, and the text's
// sections, for the document it was read for.
struct AppModel::DiskRead {
    quint64 document = 0;
    std::optional<FileStamp> settled;  // the version that had settled when the read was asked for
    ScriptRead read;
    QString text;
    std::shared_ptr<const std::string> utf8;
    std::shared_ptr<const std::vector<Section>> sections;
};

void AppModel::readDisk(const std::optional<FileStamp>& settled) {
    readingDisk_ = document_;
    auto disk = std::make_shared<DiskRead>();
    disk->document = document_;
    disk->settled = settled;
    // The executor's thread reads a megabyte, decodes it and finds its sections while the window goes on; the
    // text is taken in on the main thread, at once when the executor ran the read on it (a test's).
    services_.executor->run([this, disk, path = fileURL_.toLocalFile(), home = thread(),
                             queue = mainQueue_.queue()] {
        disk->read = ScriptFile::read(path);
        if (disk->read.outcome == ScriptRead::Outcome::read) {
            disk->text = disk->read.text();
            disk->utf8 = std::make_shared<const std::string>(std::move(disk->read.bytes));
            disk->sections = std::make_shared<const std::vector<Section>>(Section::of(*disk->utf8).sections);
        }
        if (QThread::currentThread() == home) takeDiskRead(*disk);
        else queue->post([this, disk] { takeDiskRead(*disk); });
    });
}

void AppModel::takeDiskRead(DiskRead& disk) {
    // A read for a file closed (or opened again) since tells nothing about the file open now.
    if (disk.document != document_) return;
    readingDisk_.reset();
    // A look asked for while the file was read is made once the read is taken in.
    const auto lookAgain = qScopeGuard([this, again = std::exchange(lookAfterRead_, false)] {
        if (again) checkDisk();
    });
    // A save begun meanwhile may have written the file already: it is looked at once the save has reported.
    if (isSaving()) {
        lookAfterSave_ = true;
        return;
    }
    ScriptRead& read = disk.read;
    const QString path = fileURL_.toLocalFile();
    if (read.outcome == ScriptRead::Outcome::missing) {
        noteScriptGone();
        return;
    }
    if (read.outcome != ScriptRead::Outcome::read) return;
    // Changed before it was read, while it was, or since: the read may hold a part of it, or a version that has not
    // settled. Looked at again once it has settled.
    if (read.stamp != disk.settled || ScriptFile::stamp(path) != read.stamp) {
        (void)settled(ScriptFile::stamp(path));
        return;
    }
    diskByteOrderMark_ = read.byteOrderMark;
    if (diskHolds(*disk.utf8)) {
        diskStamp_ = read.stamp;
        return;
    }
    if (!diskText_ && *disk.utf8 == *textUtf8()) {
        // The script is back where it was, holding the editor's text.
        noteDisk(text_, textUtf8(), read.stamp);
        assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
        return;
    }
    if (diskText_ && text_ == *diskText_) {
        // The editor holds nothing the disk lacks: take the new text over silently, as one undo step of its own.
        // The text on disk is noted first, so that a view saving on the text's change finds nothing to write; the
        // text's UTF-8 and sections are those read with it, found for this very text.
        noteDisk(disk.text, disk.utf8, read.stamp);
        knowUtf8(disk.text, disk.utf8, disk.sections);
        setTextApart(disk.text);
        recheck();
        return;
    }
    setExternalChange(true);
}

void AppModel::resolveExternalChange(bool keepFremoVersion) {
    setExternalChange(false);
    if (fileURL_.isEmpty()) return;
    // The choice is about the file as our own save underway leaves it.
    const QDeadlineTimer deadline(saveWaitLimit_);
    while (isSaving() && !deadline.hasExpired()) waitForSaveReport(deadline);
    if (keepFremoVersion && isSaving()) {
        // A disk that does not answer: the newest text follows the save underway.
        saveAgain_ = true;
        return;
    }
    const QString path = fileURL_.toLocalFile();
    ScriptRead read = ScriptFile::read(path);
    if (read.outcome == ScriptRead::Outcome::read) diskByteOrderMark_ = read.byteOrderMark;
    if (keepFremoVersion) {
        // Replaces the version just looked at, whatever it is, in its form; a newer one arriving meanwhile asks
        // again.
        if (read.outcome == ScriptRead::Outcome::read && read.text() == text_) {
            noteDisk(text_, std::make_shared<const std::string>(std::move(read.bytes)), read.stamp);
            assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
            return;
        }
        const bool wasRead = read.outcome == ScriptRead::Outcome::read;
        startSave(read.stamp, wasRead ? std::make_shared<const std::string>(std::move(read.bytes)) : nullptr);
        return;
    }
    if (read.outcome != ScriptRead::Outcome::read) return;
    // A file that changed while it was read is not taken in part: the choice stays open.
    if (ScriptFile::stamp(path) != read.stamp) {
        setExternalChange(true);
        return;
    }
    const QString text = read.text();
    noteDisk(text, std::make_shared<const std::string>(std::move(read.bytes)), read.stamp);
    assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
    setTextApart(text);
    recheck();
}

}  // namespace fremo::app
