#include "FremoApp/shell/single_instance.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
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

// Says it on standard error, where a launch from a terminal shows it.
void say(const QString& sentence) {
    std::fprintf(stderr, "Fremo: %s\n", qPrintable(sentence));
    std::fflush(stderr);
}

// Says it on standard error and in an alert.
void report(app::Alerts& alerts, const QString& message, const QString& detail) {
    say(message + QLatin1Char(' ') + detail);
    alerts.showError(message, detail);
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::clamp<milliseconds::rep>(left.count(), 0, 60'000));
}

// The words of the hand-over after the launch's files, one a line (single_instance.hpp tells the order).
const QByteArray waitWord = "wait";
const QByteArray readyWord = "ready";
const QByteArray goWord = "go";
const QByteArray okWord = "ok";
const QByteArray keptWord = "kept";
const QByteArray failedWord = "failed";

QByteArray waitLine(LaterLaunch::Hold why) {
    switch (why) {
    case LaterLaunch::Hold::question: return waitWord + " question\n";
    case LaterLaunch::Hold::run: return waitWord + " run\n";
    case LaterLaunch::Hold::panel: return waitWord + " panel\n";
    case LaterLaunch::Hold::busy: break;
    }
    return waitWord + '\n';
}

// The files a launch hands over, as its user knows them.
QString namesOf(const QList<QUrl>& files) {
    QStringList names;
    for (const QUrl& url : files) names << QStringLiteral("\u201c%1\u201d").arg(QFileInfo(url.toLocalFile()).fileName());
    return names.isEmpty() ? text("shell.instance.thisStart") : names.join(QStringLiteral(", "));
}

// Why the instance holds this launch's files back, said once for each reason.
void sayWhyHeld(const QByteArray& line, const QList<QUrl>& files, QList<QByteArray>& said) {
    if (said.contains(line)) return;
    said << line;
    if (line == waitLine(LaterLaunch::Hold::question).trimmed())
        say(text("shell.instance.heldForQuestion", {namesOf(files)}));
    else if (line == waitLine(LaterLaunch::Hold::run).trimmed())
        say(text("shell.instance.heldForRun", {namesOf(files)}));
    else if (line == waitLine(LaterLaunch::Hold::panel).trimmed())
        say(text("shell.instance.heldForPanel", {namesOf(files)}));
}

// That the files were not opened, and why, from the instance's word "failed" and the sentences after it.
void sayNotOpened(const QByteArray& line, const QList<QUrl>& files) {
    QStringList sentences{text("shell.instance.notOpened", {namesOf(files)})};
    for (const auto& why : QJsonDocument::fromJson(line.mid(failedWord.size())).array())
        if (why.isString()) sentences << why.toString();
    say(sentences.join(QLatin1Char(' ')));
}

// A later launch at the other end of an accepted connection. Its answer to an offer is heard from the loop, so
// that the instance goes on meanwhile, however long the launch takes to give it.
class SocketLaunch final : public LaterLaunch, public std::enable_shared_from_this<SocketLaunch> {
public:
    SocketLaunch(QLocalSocket* socket, QList<QUrl> files) : socket_(socket), files_(std::move(files)) {}

    QList<QUrl> files() const override { return files_; }

    bool waiting() override {
        if (!socket_ || socket_->state() != QLocalSocket::ConnectedState) return false;
        // A launch that hung up is seen at once, before the loop has noticed: its end reads as the end of the stream.
        pollfd end{int(socket_->socketDescriptor()), POLLIN, 0};
        if (::poll(&end, 1, 0) <= 0) return true;
        char byte = 0;
        return ::recv(end.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    void hold(Hold why) override {
        if (!socket_ || told_.contains(why)) return;
        told_ << why;
        socket_->write(waitLine(why));
        socket_->flush();
    }

    void offer(std::function<void(bool)> answered, std::chrono::milliseconds limit) override {
        if (answered_) return;
        if (!waiting()) {
            answered(false);
            return;
        }
        answered_ = std::move(answered);
        socket_->write(readyWord + '\n');
        socket_->flush();
        // The limit's timer is where the waiting for the answer lives: when it goes, nothing more is heard.
        limit_ = new QTimer(socket_);
        limit_->setSingleShot(true);
        const std::weak_ptr<SocketLaunch> self = weak_from_this();
        auto hear = [self] {
            if (const auto launch = self.lock()) launch->hearAnswer();
        };
        auto gone = [self] {
            if (const auto launch = self.lock()) launch->decide(false);
        };
        QObject::connect(socket_, &QLocalSocket::readyRead, limit_, hear);
        QObject::connect(socket_, &QLocalSocket::disconnected, limit_, gone);
        QObject::connect(limit_, &QTimer::timeout, limit_, gone);
        limit_->start(limit);
        hearAnswer();
    }

    void opened(const QStringList& failures) override {
        if (!socket_) return;
        if (failures.isEmpty())
            socket_->write(okWord + '\n');
        else
            socket_->write(failedWord + ' ' +
                           QJsonDocument(QJsonArray::fromStringList(failures)).toJson(QJsonDocument::Compact) + '\n');
        socket_->flush();
    }

    void keep() override {
        if (!socket_) return;
        socket_->write(keptWord + '\n');
        socket_->flush();
        socket_->disconnectFromServer();
    }

private:
    void hearAnswer() {
        if (answered_ && socket_ && socket_->canReadLine()) decide(socket_->readLine().trimmed() == goWord);
    }

    void decide(bool agreed) {
        if (!answered_) return;
        std::function<void(bool)> answered = std::exchange(answered_, {});
        if (limit_) limit_->deleteLater();
        // One that gave up, went, or does not say is not waiting any more, and hears nothing more.
        if (!agreed && socket_) socket_->abort();
        // The answer is taken in on a turn of the loop of its own, not inside the socket's signal: what it brings
        // about (an alert, a question) turns the loop, where the socket, hung up on by the launch, is deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answered = std::move(answered), agreed] { answered(agreed); },
            Qt::QueuedConnection);
    }

    QPointer<QLocalSocket> socket_;
    QList<QUrl> files_;
    QList<Hold> told_;
    std::function<void(bool)> answered_;  // while an offer waits for the answer
    QPointer<QTimer> limit_;
};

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
    auto deadline = std::chrono::steady_clock::now() + answerLimit;
    problem_.clear();
    if (place_.socketPath.isEmpty()) {
        problem_ = place_.problems.join(QLatin1Char(' '));
        return Start::unguarded;
    }
    if (!place_.problems.isEmpty()) {
        const QString elsewhere = text("shell.instance.elsewhere", {QFileInfo(place_.socketPath).path()});
        say(place_.problems.join(QLatin1Char(' ')) + QLatin1Char(' ') + elsewhere);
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
        if (handed == HandOver::kept) return Start::kept;
        if (handed == HandOver::notOpened) return Start::notOpened;
        if (handed == HandOver::ending) {
            // It was there, holding the files back, and is ending: it is given as long again to go, so that this
            // launch can take its place.
            deadline = std::chrono::steady_clock::now() + answerLimit;
            std::this_thread::sleep_for(retryInterval);
            continue;
        }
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
    // Until the instance's first word this launch waits at most until the deadline; then it hangs up, which the
    // instance takes as the launch having given up. Once the instance has spoken it is waited for without a limit.
    bool heard = false;
    // One that closes without a word is starting or ending; one that closes after it is ending.
    auto silent = [&] {
        if (socket.state() != QLocalSocket::UnconnectedState) return HandOver::noAnswer;
        return heard ? HandOver::ending : HandOver::nobody;
    };
    auto nextLine = [&]() -> std::optional<QByteArray> {
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(heard ? -1 : millisecondsUntil(deadline))) return std::nullopt;
        heard = true;
        return socket.readLine().trimmed();
    };
    if (!socket.waitForBytesWritten(millisecondsUntil(deadline))) return silent();
    QList<QByteArray> said;
    while (true) {
        const std::optional<QByteArray> line = nextLine();
        if (!line) return silent();
        // An instance of an earlier Fremo takes the files with its first word.
        if (*line == okWord) return HandOver::taken;
        if (*line == keptWord) {
            say(text("shell.instance.kept", {namesOf(files)}));
            return HandOver::kept;
        }
        if (line->startsWith(failedWord)) {
            sayNotOpened(*line, files);
            return HandOver::notOpened;
        }
        if (*line == readyWord) {
            // The files are opened once the instance has this word: from here on, this launch waits to hear that
            // they have, or why not yet.
            socket.write(goWord + '\n');
            socket.flush();
            continue;
        }
        if (!line->startsWith(waitWord)) return HandOver::noAnswer;
        sayWhyHeld(*line, files, said);
    }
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
                // The rest of what the launch says it says to the launch's own hand-over (LaterLaunch::offer).
                disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
                const QJsonDocument document = QJsonDocument::fromJson(socket->readLine(kMaxMessage));
                QList<QUrl> files;
                for (const auto& value : document.array())
                    if (value.isString() && QDir::isAbsolutePath(value.toString()))
                        files << QUrl::fromLocalFile(value.toString());
                // Handed on from the loop, not from inside the socket's signal: what the files bring about (an alert,
                // a question) turns the loop, where the socket, hung up on by the launch, is deleted. The launch hears
                // the instance's first word there too: an instance that ends before its loop comes round to it leaves
                // the launch unanswered, to start in its place.
                QMetaObject::invokeMethod(
                    this,
                    [this, socket = QPointer<QLocalSocket>(socket), files] {
                        // One that hung up meanwhile is handed on all the same, as a launch no longer waiting.
                        auto launch = std::make_shared<SocketLaunch>(socket, files);
                        launch->hold(LaterLaunch::Hold::busy);
                        deliver(std::move(launch));
                    },
                    Qt::QueuedConnection);
            });
        }
    });
    return true;
}

void SingleInstance::deliver(std::shared_ptr<LaterLaunch> launch) {
    if (onLaunch_)
        onLaunch_(std::move(launch));
    else
        early_.append(std::move(launch));
}

void SingleInstance::serve(std::function<void(std::shared_ptr<LaterLaunch>)> onLaunch) {
    onLaunch_ = std::move(onLaunch);
    for (std::shared_ptr<LaterLaunch>& launch : std::exchange(early_, {})) onLaunch_(std::move(launch));
}

}  // namespace fremo::shell
