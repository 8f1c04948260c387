#include "FremoApp/shell/single_instance.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FremoApp/shell/texts.hpp"

namespace fremo::shell {

namespace {

constexpr qint64 kMaxMessage = 1 << 20;  // a list of paths; anything longer is not ours
// How often a launch asks again while the instance is starting (lock taken, not yet listening) or ending
// (no longer listening, lock not yet gone).
constexpr std::chrono::milliseconds retryInterval(20);

QString lockPathFor(const QString& socketPath) {
    QString path = socketPath;
    if (path.endsWith(QStringLiteral(".socket"))) path.chop(int(qstrlen(".socket")));
    return path + QStringLiteral(".lock");
}

// The user the process at the other end of a connected local socket runs as, as the system saw it connect.
std::optional<uid_t> peerUser(qintptr descriptor) {
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

QString userText(std::optional<uid_t> user) { return user ? QString::number(*user) : QStringLiteral("?"); }

// Says it on standard error, where a launch from a terminal shows it, and in an alert.
void report(app::Alerts& alerts, const QString& message, const QString& detail) {
    std::fprintf(stderr, "Fremo: %s %s\n", qPrintable(message), qPrintable(detail));
    std::fflush(stderr);
    alerts.showError(message, detail);
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::clamp<milliseconds::rep>(left.count(), 0, 60'000));
}

}  // namespace

SingleInstance::SingleInstance(InstancePlace place, QObject* parent)
    : QObject(parent), place_(std::move(place)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : SingleInstance(InstancePlace{std::move(socketPath), {}, {}}, parent) {}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: a launch that finds the lock free never finds a socket that still answers.
    server_.close();
    if (lock_ >= 0) ::close(lock_);
}

void SingleInstance::reportNotAnswering(app::Alerts& alerts) {
    report(alerts, text("shell.instance.notAnswering"), text("shell.instance.notAnsweringDetail"));
}

void SingleInstance::reportUnguarded(app::Alerts& alerts, const QString& problem) {
    report(alerts, text("shell.instance.unguarded"), text("shell.instance.unguardedDetail", {problem}));
}

SingleInstance::Lock SingleInstance::takeLock() {
    const QByteArray path = QFile::encodeName(lockPathFor(place_.socketPath));
    // Close-on-exec: a program Fremo launches must not keep the lock once Fremo has gone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    auto unusable = [&](const QString& why) {
        problem_ = text("shell.instance.lockUnusable", {lockPathFor(place_.socketPath), why});
        return Lock::unavailable;
    };
    if (fd < 0) return unusable(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    // Anyone else's file could be locked against us for ever.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        return unusable(text("shell.instance.lockNotOwn"));
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Lock::held;
        return unusable(QString::fromLocal8Bit(std::strerror(error)));
    }
    lock_ = fd;
    return Lock::taken;
}

SingleInstance::Start SingleInstance::start(const QList<QUrl>& files, std::chrono::milliseconds answerLimit) {
    const auto deadline = std::chrono::steady_clock::now() + answerLimit;
    problem_.clear();
    if (place_.socketPath.isEmpty()) {
        problem_ = place_.problems.join(QLatin1Char(' '));
        return Start::unguarded;
    }
    if (!place_.problems.isEmpty()) {
        const QString elsewhere = text("shell.instance.elsewhere", {QFileInfo(place_.socketPath).path()});
        std::fprintf(stderr, "Fremo: %s %s\n", qPrintable(place_.problems.join(QLatin1Char(' '))),
                     qPrintable(elsewhere));
        std::fflush(stderr);
    }
    while (true) {
        const Lock lock = takeLock();
        if (lock == Lock::taken) {
            if (!listen())
                std::fprintf(stderr, "Fremo: cannot listen at %s; later launches will not reach this one\n",
                             qPrintable(place_.socketPath));
            return Start::instance;
        }
        // Another user's instance is never handed the files, nor waited for.
        const HandOver handed = handOver(files, deadline);
        if (handed == HandOver::taken) return Start::handedOver;
        if (lock == Lock::unavailable) {
            // Without a lock file of its own this launch cannot be serialised with others; a running Fremo is
            // still found.
            if (handed != HandOver::anotherUser) listen();
            return Start::unguarded;
        }
        if (handed == HandOver::anotherUser) return Start::unguarded;
        if (handed == HandOver::noAnswer || std::chrono::steady_clock::now() >= deadline) return Start::noAnswer;
        std::this_thread::sleep_for(retryInterval);
    }
}

SingleInstance::HandOver SingleInstance::handOver(const QList<QUrl>& files,
                                                   std::chrono::steady_clock::time_point deadline) {
    QLocalSocket socket;
    socket.connectToServer(place_.socketPath);
    // Nobody listens: the instance is starting or ending, or there is none.
    if (!socket.waitForConnected(millisecondsUntil(deadline))) return HandOver::nobody;
    if (const auto peer = peerUser(socket.socketDescriptor()); peer != ::geteuid()) {
        socket.abort();
        const QString problem = text("shell.instance.socketOfAnotherUser", {place_.socketPath, userText(peer)});
        problem_ = problem_.isEmpty() ? problem : problem_ + QLatin1Char(' ') + problem;
        return HandOver::anotherUser;
    }
    QJsonArray paths;
    for (const QUrl& url : files)
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    socket.write(QJsonDocument(paths).toJson(QJsonDocument::Compact) + '\n');
    // The instance answers once it has taken the files; one that closes without answering is ending.
    auto silent = [&] {
        return socket.state() == QLocalSocket::UnconnectedState ? HandOver::nobody : HandOver::noAnswer;
    };
    if (!socket.waitForBytesWritten(millisecondsUntil(deadline))) return silent();
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(millisecondsUntil(deadline))) return silent();
    return socket.readLine().startsWith("ok") ? HandOver::taken : HandOver::noAnswer;
}

bool SingleInstance::listen() {
    // Only the lock's holder binds the socket, so what is there was left by a Fremo that has ended.
    if (lock_ >= 0) QLocalServer::removeServer(place_.socketPath);
    if (!server_.listen(place_.socketPath)) {
        if (lock_ >= 0) return false;
        QLocalSocket probe;
        probe.connectToServer(place_.socketPath);
        if (probe.waitForConnected(500)) return false;
        QLocalServer::removeServer(place_.socketPath);
        if (!server_.listen(place_.socketPath)) return false;
    }
    // A quitting instance takes no more files: a launch meanwhile waits for the lock instead.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { server_.close(); });
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            if (const auto peer = peerUser(socket->socketDescriptor()); peer != ::geteuid()) {
                std::fprintf(stderr, "Fremo: took no files from a program of another user (user id %s) at %s\n",
                             qPrintable(userText(peer)), qPrintable(place_.socketPath));
                socket->abort();
                socket->deleteLater();
                continue;
            }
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
                // Handed on from the loop, not from inside the socket's signal: what the files bring about (an alert,
                // a question) turns the loop, where the socket, hung up on by the launch, is deleted. The launch is
                // answered there too, as the files are handed on: an answered launch quits, so an instance that ends
                // before its loop comes round to them leaves the launch unanswered, to start in its place.
                QMetaObject::invokeMethod(
                    this,
                    [this, socket = QPointer<QLocalSocket>(socket), files] {
                        if (socket) {
                            socket->write("ok\n");
                            socket->flush();
                        }
                        deliver(files);
                    },
                    Qt::QueuedConnection);
            });
        }
    });
    return true;
}

void SingleInstance::deliver(const QList<QUrl>& files) {
    if (onFiles_)
        onFiles_(files);
    else
        early_.append(files);
}

void SingleInstance::serve(std::function<void(const QList<QUrl>&)> onFiles) {
    onFiles_ = std::move(onFiles);
    for (const QList<QUrl>& files : std::exchange(early_, {})) onFiles_(files);
}

}  // namespace fremo::shell
