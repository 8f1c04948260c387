// The script text: undo and redo, writing every change to the file, and noticing changes made by others.
#include "FremoApp/model/app_model.hpp"

#include <QFileInfo>
#include <QTimer>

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

void AppModel::noteDisk(const std::optional<QString>& text, std::string utf8, std::optional<FileStamp> stamp) {
    diskBytes_ = std::move(utf8);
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

void AppModel::writeText(const std::optional<FileStamp>& expected) {
    std::string utf8 = *textUtf8();
    const ScriptWrite result = ScriptFile::write(fileURL_.toLocalFile(), utf8, expected, diskByteOrderMark_);
    switch (result.outcome) {
    case ScriptWrite::Outcome::written: {
        const auto size = static_cast<std::int64_t>(utf8.size()) + (diskByteOrderMark_ ? 3 : 0);
        noteDisk(text_, std::move(utf8), result.stamp);
        assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
        noteSize(size);
        break;
    }
    case ScriptWrite::Outcome::changedMeanwhile:
        setExternalChange(true);
        break;
    case ScriptWrite::Outcome::failed:
        // Not saved: the text on disk stays what it was, so the next change tries again. When the folder it was
        // in is gone (renamed, moved or deleted), that is what the user is told, not the system's word for it.
        if (!QFileInfo(QFileInfo(ScriptFile::target(fileURL_.toLocalFile())).absolutePath()).isDir())
            noteScriptGone();
        else
            assign(saveProblem_, result.error, &AppModel::saveProblemChanged);
        break;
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
    if (diskText_ && *diskText_ == text_) return;
    const QString path = fileURL_.toLocalFile();
    // The version last read or written is still there: it holds the text on disk, no need to read it.
    if (diskStamp_ && ScriptFile::stamp(path) == diskStamp_) {
        writeText(diskStamp_);
        return;
    }
    const ScriptRead read = ScriptFile::read(path);
    switch (read.outcome) {
    case ScriptRead::Outcome::missing: writeText(std::nullopt); return;
    case ScriptRead::Outcome::failed:
        // Somebody left something we cannot read in its place: never overwrite it unasked.
        setExternalChange(true);
        return;
    case ScriptRead::Outcome::read:
        if (!diskText_ || read.bytes != diskBytes_) {
            setExternalChange(true);
            return;
        }
        diskByteOrderMark_ = read.byteOrderMark;
        writeText(read.stamp);
        return;
    }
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
    ScriptRead read = ScriptFile::read(path);
    if (read.outcome == ScriptRead::Outcome::missing) {
        noteScriptGone();
        return;
    }
    if (read.outcome != ScriptRead::Outcome::read) return;
    // Changed while it was read: the read may hold a part of it. Looked at again once it has settled.
    if (ScriptFile::stamp(path) != read.stamp) {
        (void)settled(ScriptFile::stamp(path));
        return;
    }
    diskByteOrderMark_ = read.byteOrderMark;
    if (diskText_ && diskBytes_ == read.bytes) {
        diskStamp_ = read.stamp;
        return;
    }
    if (!diskText_ && read.bytes == *textUtf8()) {
        // The script is back where it was, holding the editor's text.
        noteDisk(text_, std::move(read.bytes), read.stamp);
        assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
        return;
    }
    if (diskText_ && text_ == *diskText_) {
        // The editor holds nothing the disk lacks: take the new text over silently, as one undo step of its own.
        // The text on disk is noted first, so that a view saving on the text's change finds nothing to write.
        const QString text = read.text();
        noteDisk(text, std::move(read.bytes), read.stamp);
        setTextApart(text);
        recheck();
        return;
    }
    setExternalChange(true);
}

void AppModel::resolveExternalChange(bool keepFremoVersion) {
    setExternalChange(false);
    if (fileURL_.isEmpty()) return;
    const QString path = fileURL_.toLocalFile();
    ScriptRead read = ScriptFile::read(path);
    if (read.outcome == ScriptRead::Outcome::read) diskByteOrderMark_ = read.byteOrderMark;
    if (keepFremoVersion) {
        // Replaces the version just looked at, whatever it is, in its form; a newer one arriving meanwhile asks
        // again.
        if (read.outcome == ScriptRead::Outcome::read && read.text() == text_) {
            noteDisk(text_, std::move(read.bytes), read.stamp);
            assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
            return;
        }
        writeText(read.stamp);
        return;
    }
    if (read.outcome != ScriptRead::Outcome::read) return;
    // A file that changed while it was read is not taken in part: the choice stays open.
    if (ScriptFile::stamp(path) != read.stamp) {
        setExternalChange(true);
        return;
    }
    const QString text = read.text();
    noteDisk(text, std::move(read.bytes), read.stamp);
    assign(saveProblem_, QString(), &AppModel::saveProblemChanged);
    setTextApart(text);
    recheck();
}

}  // namespace fremo::app
