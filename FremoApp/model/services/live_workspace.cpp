#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "FremoApp/model/services/live_services.hpp"
#include "platform/system/files.hpp"

namespace fremo::app {

namespace {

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

}  // namespace

LiveWorkspace::LiveWorkspace(QString trashFolder, std::function<bool(const QUrl&)> opener,
                             std::optional<QString> fileManagerBus)
    : trash_(trashFolder.isEmpty()
                 ? QDir(QString::fromStdString(plat::dataHomeFolder())).filePath(QStringLiteral("Trash"))
                 : std::move(trashFolder)),
      opener_(std::move(opener)),
      fileManagerBus_(std::move(fileManagerBus)) {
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

std::optional<QString> LiveWorkspace::moveToTrash(const QString& path) { return trash_.moveToTrash(path); }

}  // namespace fremo::app
