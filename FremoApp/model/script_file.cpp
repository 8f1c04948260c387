#include "FremoApp/model/script_file.hpp"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
        result.bytes = FremoFileReader::text(native.toStdString());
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

ScriptWrite ScriptFile::write(const QString& path, const std::string& utf8, const std::optional<FileStamp>& expected) {
    const QString targetPath = target(path);
    const QByteArray native = QFile::encodeName(targetPath);
    struct stat before {};
    const bool exists = ::stat(native.constData(), &before) == 0;
    const mode_t mode = exists ? (before.st_mode & 07777) : newFileMode();

    QByteArray temporary = QFile::encodeName(QFileInfo(targetPath).absolutePath() + QStringLiteral("/.") +
                                             QFileInfo(targetPath).fileName() + QStringLiteral(".saving-XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return {ScriptWrite::Outcome::failed, failure(path, errno), std::nullopt};
    auto abandon = [&](int error) {
        ::unlink(temporary.constData());
        return ScriptWrite{ScriptWrite::Outcome::failed, failure(path, error), std::nullopt};
    };
    bool ok = writeAll(fd, utf8.data(), static_cast<qsizetype>(utf8.size()));
    int error = errno;
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = errno;
    }
    // Keeping the owner works only for the owner's group or as root; a failure changes nothing else.
    if (ok && exists) (void)!::fchown(fd, before.st_uid, before.st_gid);
    // The rename keeps the file's identity and time: this is the version the rename puts in place.
    struct stat written {};
    if (ok && ::fstat(fd, &written) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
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
        return {ScriptWrite::Outcome::changedMeanwhile, {}, std::nullopt};
    }
    if (::rename(temporary.constData(), native.constData()) != 0) return abandon(errno);
    return {ScriptWrite::Outcome::written, {}, fileStampOf(written)};
}

}  // namespace fremo::app
