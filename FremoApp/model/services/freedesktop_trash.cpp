#include "FremoApp/model/services/freedesktop_trash.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/files.hpp"

namespace fremo::app {

namespace {

using Bytes = std::string;

constexpr std::size_t mountTableLimit = 8u << 20;

QString textOf(const Bytes& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
QString reason(int error) { return QString::fromStdString(plat::errnoText(error)); }

bool exists(const Bytes& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Bytes folderOf(const Bytes& path) {
    const auto slash = path.rfind('/');
    return slash == 0 || slash == Bytes::npos ? Bytes("/") : path.substr(0, slash);
}

Bytes join(const Bytes& folder, const Bytes& name) { return (folder == "/" ? Bytes() : folder) + "/" + name; }

bool within(const Bytes& path, const Bytes& folder) {
    return path == folder || folder == "/" || path.rfind(folder + "/", 0) == 0;
}

std::optional<Bytes> realPath(const Bytes& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return Bytes(buffer);
}

// The deepest folder on the way to `path` that exists, without links (the Trash may not have been made yet).
Bytes realExistingAncestor(Bytes path) {
    for (;;) {
        if (auto real = realPath(path)) return *real;
        if (path == "/" || path.empty()) return "/";
        path = folderOf(path);
    }
}

// A mount table field with its octal escapes ("\040" for a space) read back.
Bytes unescaped(const Bytes& field) {
    Bytes out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const Bytes digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == Bytes::npos) {
                out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Makes the folder, mode 0700, unless it is there; none when it is (now) a real folder of this user, else why not.
std::optional<QString> ownFolder(const Bytes& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return std::nullopt;
    if (errno != EEXIST) return reason(errno);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return reason(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return QStringLiteral("%1 is not a folder of yours").arg(textOf(path));
    return std::nullopt;
}

// The Trash's two folders, made where missing.
std::optional<QString> trashFolders(const Bytes& trash) {
    for (const char* part : {"files", "info"}) {
        const Bytes folder = join(trash, part);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return reason(errno);
    }
    return std::nullopt;
}

// The Trash at the top of another file system, made where needed: the administrator's `.Trash/<uid>` when `.Trash`
// is a real folder with the sticky bit (anything else there must not be used), else the user's own `.Trash-<uid>`.
std::optional<Bytes> topTrash(const Bytes& top, QString& problem) {
    const Bytes uid = std::to_string(::geteuid());
    const Bytes shared = join(top, ".Trash");
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        const Bytes own = join(shared, uid);
        if (!ownFolder(own) && !trashFolders(own)) return own;
    }
    const Bytes own = join(top, ".Trash-" + uid);
    if (auto failed = ownFolder(own)) {
        problem = *failed;
        return std::nullopt;
    }
    if (auto failed = trashFolders(own)) {
        problem = *failed;
        return std::nullopt;
    }
    return own;
}

// Claims a free name in the Trash with its information file, then renames the item into the Trash under it.
// `origin` is the Path line's value (before escaping).
std::optional<QString> moveInto(const Bytes& trash, const Bytes& item, const Bytes& origin) {
    if (within(item, trash)) return QStringLiteral("The item is already in the Trash.");
    const Bytes files = join(trash, "files");
    const Bytes infos = join(trash, "info");
    const Bytes base = item.substr(item.rfind('/') + 1);
    Bytes name;
    Bytes info;
    int descriptor = -1;
    for (int attempt = 1; attempt < 10000 && descriptor < 0; ++attempt) {
        name = attempt == 1 ? base : base + "." + std::to_string(attempt);
        info = join(infos, name + ".trashinfo");
        if (exists(join(files, name))) continue;
        descriptor = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) return reason(errno);
    }
    if (descriptor < 0) return reason(EEXIST);
    const QByteArray contents = QByteArrayLiteral("[Trash Info]\nPath=") +
                                QByteArray::fromStdString(origin).toPercentEncoding(QByteArrayLiteral("/")) +
                                QByteArrayLiteral("\nDeletionDate=") +
                                QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() +
                                QByteArrayLiteral("\n");
    const bool written = ::write(descriptor, contents.constData(), static_cast<size_t>(contents.size())) ==
                         static_cast<ssize_t>(contents.size());
    const int writeError = errno;
    ::close(descriptor);
    if (!written) {
        ::unlink(info.c_str());
        return reason(writeError);
    }
    const Bytes target = join(files, name);
    // A rename never copies: the item either is in the Trash or stays where it was.
    if (::rename(item.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(info.c_str());
        return reason(error);
    }
    // Counted as moved only when the item is really in the Trash and gone from its place.
    if (!exists(target) || exists(item)) return QStringLiteral("The item could not be moved to the Trash.");
    return std::nullopt;
}

}  // namespace

FreedesktopTrash::FreedesktopTrash(QString homeTrash, std::string mountTable)
    : homeTrash_(std::move(homeTrash)), mountTable_(std::move(mountTable)) {}

std::string FreedesktopTrash::mountPointOf(const std::string& path, const std::string& mountTable) {
    Bytes best = "/";
    std::size_t start = 0;
    while (start < mountTable.size()) {
        std::size_t end = mountTable.find('\n', start);
        if (end == Bytes::npos) end = mountTable.size();
        const Bytes line = mountTable.substr(start, end - start);
        start = end + 1;
        // mount id, parent id, device, root, mount point, ...
        std::size_t field = 0;
        std::size_t at = 0;
        for (; field < 4 && at != Bytes::npos; ++field) {
            at = line.find(' ', at);
            if (at != Bytes::npos) ++at;
        }
        if (at == Bytes::npos) continue;
        const Bytes point = unescaped(line.substr(at, line.find(' ', at) - at));
        if (point.empty() || point.front() != '/') continue;
        if (within(path, point) && point.size() > best.size()) best = point;
    }
    return best;
}

std::optional<QString> FreedesktopTrash::moveToTrash(const QString& given) const {
    const Bytes absolute = QFile::encodeName(QDir::cleanPath(QFileInfo(given).absoluteFilePath())).toStdString();
    if (!exists(absolute)) return reason(ENOENT);
    // The item's own name is kept: a link goes to the Trash as the link. Its folder is taken without links, so the
    // item's file system and its place on it are known.
    const auto folder = realPath(folderOf(absolute));
    if (!folder) return reason(errno);
    const Bytes item = join(*folder, absolute.substr(absolute.rfind('/') + 1));

    const Bytes home = QFile::encodeName(QDir::cleanPath(QFileInfo(homeTrash_).absoluteFilePath())).toStdString();
    const auto table = plat::readFileBounded(mountTable_, mountTableLimit);
    const Bytes itemMount = table ? mountPointOf(item, *table) : "/";
    const Bytes homeMount = table ? mountPointOf(realExistingAncestor(home), *table) : "/";

    if (itemMount == homeMount) {
        QDir().mkpath(textOf(folderOf(home)));
        if (::mkdir(home.c_str(), 0700) != 0 && errno != EEXIST) return reason(errno);
        if (auto failed = trashFolders(home)) return failed;
        const Bytes trash = realPath(home).value_or(home);
        return moveInto(trash, item, item);
    }

    // Another file system: its own Trash at its top, with the item's path relative to that top.
    QString problem;
    const auto trash = topTrash(itemMount, problem);
    if (!trash)
        return QStringLiteral("It is on another file system than your Trash (mounted at %1), and no Trash folder "
                              "can be made there: %2.")
            .arg(textOf(itemMount), problem);
    return moveInto(*trash, item, itemMount == "/" ? item.substr(1) : item.substr(itemMount.size() + 1));
}

}  // namespace fremo::app
