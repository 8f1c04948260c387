#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FremoApp/model/services/live_services.hpp"
#include "platform/system/files.hpp"

namespace fremo::app {

namespace {

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString reason(int error) { return QString::fromStdString(plat::errnoText(error)); }

// How long the file manager may take to answer (it may first have to start).
constexpr int fileManagerLimit = 10000;

// The bus the file manager is asked on: the session bus, the bus at a given address, or none.
QDBusConnection fileManagerBus(const std::optional<QString>& address) {
    if (!address) return QDBusConnection::sessionBus();
    if (address->isEmpty()) return QDBusConnection(QString());
    const QString name = QStringLiteral("fremo-file-manager ") + *address;
    const QDBusConnection known(name);
    return known.isConnected() ? known : QDBusConnection::connectToBus(*address, name);
}

// The Path line of a trash information file: the absolute path, bytes outside the unreserved set escaped.
QByteArray trashInfoPath(const QString& path) {
    return QFile::encodeName(path).toPercentEncoding(QByteArrayLiteral("/"));
}

}  // namespace

LiveWorkspace::LiveWorkspace(QString trashFolder, std::function<bool(const QUrl&)> opener,
                             std::optional<QString> fileManagerBus)
    : trashFolder_(std::move(trashFolder)), opener_(std::move(opener)), fileManagerBus_(std::move(fileManagerBus)) {
    if (trashFolder_.isEmpty())
        trashFolder_ = QDir(QString::fromStdString(plat::dataHomeFolder())).filePath(QStringLiteral("Trash"));
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool LiveWorkspace::open(const QUrl& url) {
    // The privacy-settings pages of the other platform have nothing to stand for here.
    if (url.scheme().startsWith(QStringLiteral("x-apple"))) return false;
    return opener_(url);
}

void LiveWorkspace::reveal(const QString& path) {
    const QFileInfo info(path);
    // Without a file manager, the folder that holds the item (or the folder itself) is opened.
    const QUrl folder = QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    auto openFolder = [opener = opener_, folder] { opener(folder); };
    const QDBusConnection bus = fileManagerBus(fileManagerBus_);
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded())} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, fileManagerLimit));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* answered) {
                         if (answered->isError()) openFolder();
                         answered->deleteLater();
                     });
}

std::optional<QString> LiveWorkspace::moveToTrash(const QString& given) {
    const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    if (!exists(path)) return reason(ENOENT);
    const QString files = QDir(trashFolder_).filePath(QStringLiteral("files"));
    const QString infos = QDir(trashFolder_).filePath(QStringLiteral("info"));
    QDir().mkpath(QFileInfo(trashFolder_).absolutePath());
    for (const auto& folder : {trashFolder_, files, infos}) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) return reason(errno);
    }
    if (path == trashFolder_ || path.startsWith(trashFolder_ + QLatin1Char('/')))
        return QStringLiteral("The item is already in the Trash.");

    // Claim a free name by creating its information file exclusively, then move the item under that name.
    const QString base = QFileInfo(path).fileName();
    QString name;
    QString infoPath;
    int descriptor = -1;
    for (int attempt = 1; attempt < 10000 && descriptor < 0; ++attempt) {
        name = attempt == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(attempt);
        infoPath = QDir(infos).filePath(name + QStringLiteral(".trashinfo"));
        if (exists(QDir(files).filePath(name))) continue;
        descriptor = ::open(QFile::encodeName(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) return reason(errno);
    }
    if (descriptor < 0) return reason(EEXIST);
    const QByteArray contents = QByteArrayLiteral("[Trash Info]\nPath=") + trashInfoPath(path) +
                                QByteArrayLiteral("\nDeletionDate=") +
                                QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() +
                                QByteArrayLiteral("\n");
    const bool written = ::write(descriptor, contents.constData(), static_cast<size_t>(contents.size())) ==
                         static_cast<ssize_t>(contents.size());
    const int writeError = errno;
    ::close(descriptor);
    const QByteArray infoFile = QFile::encodeName(infoPath);
    if (!written) {
        ::unlink(infoFile.constData());
        return reason(writeError);
    }
    const QString target = QDir(files).filePath(name);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(infoFile.constData());
        // Another file system: the item stays where it is rather than being copied and deleted.
        return reason(error);
    }
    // Counted as moved only when the item is really in the Trash and gone from its place.
    if (!exists(target) || exists(path)) return QStringLiteral("The item could not be moved to the Trash.");
    return std::nullopt;
}

}  // namespace fremo::app
