#include "FremoApp/shell/instance_place.hpp"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <limits.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "FremoApp/shell/texts.hpp"

namespace fremo::shell {

QString instanceSocketIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("fremo.socket")); }

FolderCheck claimInstanceFolder(const QString& folder, uid_t user) {
    // Nothing is made where the socket could not be bound anyway.
    if (std::size_t(QFile::encodeName(instanceSocketIn(folder)).size()) >= sizeof(sockaddr_un::sun_path))
        return {FolderCheck::pathTooLong};
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {FolderCheck::cannotMake, 0, errno};
    // Whoever made it, what is there now is what counts: the folder is never followed through a link.
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) return {FolderCheck::cannotMake, 0, errno};
    if (S_ISLNK(status.st_mode)) return {FolderCheck::symbolicLink};
    if (!S_ISDIR(status.st_mode)) return {FolderCheck::notAFolder};
    if (status.st_uid != user) return {FolderCheck::anotherOwner, status.st_uid};
    if (status.st_mode & (S_IRWXG | S_IRWXO)) return {FolderCheck::openToOthers};
    return {FolderCheck::ours};
}

QString describe(const FolderCheck& check, const QString& folder) {
    switch (check.kind) {
    case FolderCheck::ours: return {};
    case FolderCheck::cannotMake:
        return text("shell.instance.folderCannotBeMade", {folder, QString::fromLocal8Bit(std::strerror(check.error))});
    case FolderCheck::symbolicLink: return text("shell.instance.folderIsLink", {folder});
    case FolderCheck::notAFolder: return text("shell.instance.folderIsNoFolder", {folder});
    case FolderCheck::anotherOwner: return text("shell.instance.folderOfAnotherUser", {folder, QString::number(check.owner)});
    case FolderCheck::openToOthers: return text("shell.instance.folderOpenToOthers", {folder});
    case FolderCheck::pathTooLong: return text("shell.instance.folderPathTooLong", {folder});
    }
    return {};
}

InstancePlace::Inputs InstancePlace::Inputs::live() {
    Inputs inputs;
    // Only an absolute folder: a relative one would differ from one launch's current folder to the next.
    const QString chosen = qEnvironmentVariable("FREMO_TMPDIR");
    inputs.sharedTemporary = QDir::isAbsolutePath(chosen) ? chosen : QStringLiteral("/tmp");
    inputs.user = ::geteuid();
    if (const passwd* entry = ::getpwuid(inputs.user); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        inputs.home = QFile::decodeName(entry->pw_dir);
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) inputs.host = QString::fromLocal8Bit(host);
    return inputs;
}

QString InstancePlace::homeFolder(const Inputs& inputs) {
    QString host = inputs.host.isEmpty() ? QStringLiteral("localhost") : inputs.host;
    host.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(inputs.home).filePath(QStringLiteral(".fremo-") + host);
}

InstancePlace InstancePlace::find(const Inputs& inputs) {
    InstancePlace place;
    place.usualFolder = QDir(inputs.sharedTemporary).filePath(QStringLiteral("fremo-%1").arg(inputs.user));
    const FolderCheck usual = claimInstanceFolder(place.usualFolder, inputs.user);
    if (usual.kind == FolderCheck::ours) {
        place.socketPath = instanceSocketIn(place.usualFolder);
        return place;
    }
    place.problems << describe(usual, place.usualFolder);
    if (inputs.home.isEmpty()) {
        place.problems << text("shell.instance.noHome", {QString::number(inputs.user)});
        return place;
    }
    const QString own = homeFolder(inputs);
    const FolderCheck home = claimInstanceFolder(own, inputs.user);
    if (home.kind == FolderCheck::ours)
        place.socketPath = instanceSocketIn(own);
    else
        place.problems << describe(home, own);
    return place;
}

}  // namespace fremo::shell
