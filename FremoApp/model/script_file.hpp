// Reading and writing the open script file for the model. A write never loses anybody's text: it goes through a
// symlink to the file it names, keeps the file's mode and its byte-order mark, is abandoned when the file changed
// after it was read, and is on the disk before it takes the script's place.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fremo::app {

// What identifies one version of a file on disk: a rename or rewrite by anybody changes it.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

struct ScriptRead {
    enum class Outcome { read, missing, failed };
    Outcome outcome = Outcome::failed;
    std::string bytes;               // for `read`: the text as UTF-8, checked, without a byte-order mark
    bool byteOrderMark = false;      // for `read`: the file began with one
    QString error;                   // the reader's message, for `missing` and `failed`
    std::optional<FileStamp> stamp;  // the file's version when reading began; none when it did not exist

    QString text() const { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }
};

struct ScriptWrite {
    enum class Outcome { written, changedMeanwhile, failed };
    Outcome outcome = Outcome::failed;
    QString error;                   // for `failed`: one sentence naming the file and the cause
    std::optional<FileStamp> stamp;  // for `written`: the version just written
};

// One save of the open script as the model asks for it: the text, and the version of the file it last knew.
struct ScriptSave {
    QString path;
    std::shared_ptr<const std::string> utf8;  // the text as UTF-8
    // The version last read or written (none: not known), and the text it holds as UTF-8 (none: whatever is at the
    // path is somebody else's).
    std::optional<FileStamp> expected;
    std::shared_ptr<const std::string> known;
    bool byteOrderMark = false;  // the form last known: written with a byte-order mark
};

// What a save did. `changedMeanwhile` also when the file was found changed (or unreadable) before anything was
// written.
struct ScriptSaved {
    ScriptWrite::Outcome outcome = ScriptWrite::Outcome::failed;
    QString error;                             // for `failed`
    bool folderGone = false;                   // for `failed`: the folder the file was in is no longer there
    std::optional<FileStamp> stamp;            // for `written`: the version just written
    std::shared_ptr<const std::string> utf8;   // the text as UTF-8, as written (or meant to be)
    bool byteOrderMark = false;                // the form the file has on disk: with a byte-order mark
};

struct ScriptFile {
    ScriptFile() = delete;

    // Saves the text unless somebody else changed the file: the version last known, when still there, is written
    // over without being read; otherwise the file is read, and written over only while it holds the known text (in
    // the form it has now), or when nothing is at the path. Runs on any thread.
    static ScriptSaved save(const ScriptSave& save);

    // The text of the script at `path` (links followed). `missing` only when nothing exists at the path (or a
    // link names nothing); every other failure (a folder, a FIFO, no permission, not UTF-8, too large) is `failed`.
    static ScriptRead read(const QString& path);

    // Writes `text` as UTF-8 (after a byte-order mark when asked for) to a sibling temporary file of the file the
    // path names (through every link), flushes it to the disk and renames it into place, with the old file's mode
    // (a new file gets the usual mode for new files); the folder is flushed after, so the rename lasts too.
    // `expected` is the stamp the read saw: when the file no longer has it (none: it must still not exist),
    // nothing is replaced and the result is `changedMeanwhile`. The temporary file is locked while it is written,
    // so that it is never taken for one a killed write left.
    static ScriptWrite write(const QString& path, const std::string& utf8, const std::optional<FileStamp>& expected,
                             bool byteOrderMark = false);

    // Removes the temporary files that writes of the file at `path` left beside it (through every link) when the
    // program was killed in the middle of one: only regular files of this user named as a write of this file
    // names them, and none that a write still holds. Anything else is left alone.
    static void removeLeftovers(const QString& path);

    // The version of the file at `path` now (links followed); none when there is nothing to look at.
    static std::optional<FileStamp> stamp(const QString& path);

    // The file a path names once every symlink is followed (the path itself when it is no link).
    static QString target(const QString& path);

    // Called between writing the temporary file and the last look before the rename; for tests that change the
    // file at exactly that moment. Empty in the program.
    static std::function<void(const QString& target)>& beforeCommitForTesting();
    // Called when a read has its bytes; for tests that change the file while it is read. Empty in the program.
    static std::function<void()>& afterReadForTesting();
};

}  // namespace fremo::app
