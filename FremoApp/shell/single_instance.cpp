#include "FremoApp/shell/single_instance.hpp"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace fremo::shell {

namespace {
constexpr qint64 kMaxMessage = 1 << 20;  // a list of paths; anything longer is not ours
}

QString SingleInstance::defaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return QDir(runtime).filePath(QStringLiteral("fremo.socket"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("fremo-%1.socket").arg(getuid()));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
}

bool SingleInstance::handOver(const QList<QUrl>& files, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QJsonArray paths;
    for (const QUrl& url : files)
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    socket.write(QJsonDocument(paths).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance answers once it has taken the files.
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readAll().startsWith("ok");
}

bool SingleInstance::listen(std::function<void(const QList<QUrl>&)> onFiles) {
    onFiles_ = std::move(onFiles);
    if (!server_.listen(path_)) {
        // A socket left by an instance that ended without closing it: nobody answers there.
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(500)) return false;
        QLocalServer::removeServer(path_);
        if (!server_.listen(path_)) return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > kMaxMessage) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine()) return;
                const QJsonDocument document = QJsonDocument::fromJson(socket->readLine(kMaxMessage));
                QList<QUrl> files;
                for (const auto& value : document.array())
                    if (value.isString() && QDir::isAbsolutePath(value.toString()))
                        files << QUrl::fromLocalFile(value.toString());
                socket->write("ok\n");
                socket->flush();
                if (onFiles_) onFiles_(files);
            });
        }
    });
    return true;
}

}  // namespace fremo::shell
