#include "FremoApp/model/script_file.hpp"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/language/reader.hpp"

namespace fremo::app {
namespace {

FileStamp fileStampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

QString quotedName(const QString& path) {
    return QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
}

QString failure(const QString& path, int error) {
    return QStringLiteral("%1 could not be saved: %2.").arg(quotedName(path), QString::fromLocal8Bit(std::strerror(error)));
}

// The mode a new file gets: read and write for everybody, less the process's file-creation mask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The start of the names of a file's temporary files, which end in six letters or digits (mkstemp's).
QByteArray temporaryPrefix(const QString& target) {
    return QFile::encodeName(QStringLiteral(".") + QFileInfo(target).fileName() + QStringLiteral(".saving-"));
}

bool isTemporaryOf(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    for (const char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Flushes a folder's entries to the disk; some file systems cannot, and a rename done is not undone by that.
void flushFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

std::function<void(const QString&)>& ScriptFile::beforeCommitForTesting() {
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void()>& ScriptFile::afterReadForTesting() {
    static std::function<void()> hook;
    return hook;
}

QString ScriptFile::target(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    // A loop of links ends somewhere; the write then fails at the last one.
    for (int hops = 0; hops < 40; ++hops) {
        QFileInfo info(current);
        if (!info.isSymLink()) break;
        const QString next = info.symLinkTarget();
        if (next.isEmpty()) break;
        current = QDir::cleanPath(next);
    }
    return current;
}

ScriptRead ScriptFile::read(const QString& path) {
    ScriptRead result;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    const bool found = ::stat(native.constData(), &info) == 0;
    const int lookError = found ? 0 : errno;
    if (found) result.stamp = fileStampOf(info);
    try {
        result.bytes = FremoFileReader::text(native.toStdString(), result.byteOrderMark);
        if (auto& hook = afterReadForTesting()) hook();
        // A file that appeared between the look and the read has no stamp to compare: treat it as unreadable.
        result.outcome = found ? ScriptRead::Outcome::read : ScriptRead::Outcome::failed;
    } catch (const std::exception& error) {
        result.outcome = !found && lookError == ENOENT ? ScriptRead::Outcome::missing : ScriptRead::Outcome::failed;
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

std::optional<FileStamp> ScriptFile::stamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return fileStampOf(info);
}

ScriptWrite ScriptFile::write(const QString& path, const std::string& utf8, const std::optional<FileStamp>& expected,
                              bool byteOrderMark) {
    const QString targetPath = target(path);
    const QByteArray native = QFile::encodeName(targetPath);
    struct stat before {};
    const bool exists = ::stat(native.constData(), &before) == 0;
    const mode_t mode = exists ? (before.st_mode & 07777) : newFileMode();

    const QString folder = QFileInfo(targetPath).absolutePath();
    QByteArray temporary = QFile::encodeName(folder + QLatin1Char('/')) + temporaryPrefix(targetPath) + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return {ScriptWrite::Outcome::failed, failure(path, errno), std::nullopt};
    // Held until the file is renamed or given up: a file being written is never taken for a leftover.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    auto abandon = [&](int error) {
        ::unlink(temporary.constData());
        ::close(fd);
        return ScriptWrite{ScriptWrite::Outcome::failed, failure(path, error), std::nullopt};
    };
    static constexpr char mark[] = "\xEF\xBB\xBF";
    bool ok = (!byteOrderMark || writeAll(fd, mark, 3)) && writeAll(fd, utf8.data(), static_cast<qsizetype>(utf8.size()));
    int error = errno;
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = errno;
    }
    // Keeping the owner works only for the owner's group or as root; a failure changes nothing else.
    if (ok && exists) (void)!::fchown(fd, before.st_uid, before.st_gid);
    // On the disk before it replaces the script: a power cut then leaves the old script or the new, never an
    // empty one.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // The rename keeps the file's identity and time: this is the version the rename puts in place.
    struct stat written {};
    if (ok && ::fstat(fd, &written) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) return abandon(error);

    if (auto& hook = beforeCommitForTesting()) hook(targetPath);

    // The last look: the file must still be the version that was read (or still be absent).
    struct stat now {};
    const bool existsNow = ::stat(native.constData(), &now) == 0;
    const bool unchanged = expected ? existsNow && fileStampOf(now) == *expected : !existsNow;
    if (!unchanged) {
        ::unlink(temporary.constData());
        ::close(fd);
        return {ScriptWrite::Outcome::changedMeanwhile, {}, std::nullopt};
    }
    if (::rename(temporary.constData(), native.constData()) != 0) return abandon(errno);
    ::close(fd);
    flushFolder(folder);
    return {ScriptWrite::Outcome::written, {}, fileStampOf(written)};
}

ScriptSaved ScriptFile::save(const ScriptSave& save) {
    ScriptSaved saved;
    saved.utf8 = save.utf8;
    saved.byteOrderMark = save.byteOrderMark;
    std::optional<FileStamp> expected = save.expected;
    if (!expected || stamp(save.path) != expected) {
        const ScriptRead read = ScriptFile::read(save.path);
        switch (read.outcome) {
        case ScriptRead::Outcome::missing: expected.reset(); break;
        case ScriptRead::Outcome::failed:
            // Somebody left something that cannot be read in its place: never overwritten unasked.
            saved.outcome = ScriptWrite::Outcome::changedMeanwhile;
            return saved;
        case ScriptRead::Outcome::read:
            if (!save.known || read.bytes != *save.known) {
                saved.outcome = ScriptWrite::Outcome::changedMeanwhile;
                return saved;
            }
            saved.byteOrderMark = read.byteOrderMark;
            expected = read.stamp;
            break;
        }
    }
    const ScriptWrite written = write(save.path, *saved.utf8, expected, saved.byteOrderMark);
    saved.outcome = written.outcome;
    saved.error = written.error;
    saved.stamp = written.stamp;
    if (written.outcome == ScriptWrite::Outcome::failed)
        saved.folderGone = !QFileInfo(QFileInfo(target(save.path)).absolutePath()).isDir();
    return saved;
}

void ScriptFile::removeLeftovers(const QString& path) {
    const QString targetPath = target(path);
    const QByteArray prefix = temporaryPrefix(targetPath);
    const int folderFd = ::open(QFile::encodeName(QFileInfo(targetPath).absolutePath()).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = folderFd < 0 ? nullptr : ::fdopendir(folderFd);
    if (!folder) {
        if (folderFd >= 0) ::close(folderFd);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (!isTemporaryOf(name, std::string_view(prefix.constData(), static_cast<size_t>(prefix.size())))) continue;
        const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, named {};
        // Ours, a plain file, no write holding it, and still the file under that name.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == user &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(folderFd, name, 0);
        }
        ::close(fd);
    }
    ::closedir(folder);
}

}  // namespace fremo::app
