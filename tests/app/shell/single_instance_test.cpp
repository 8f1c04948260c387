// One instance per user: the launch lock, the hand-over of files, an instance that does not answer, what a
// Fremo that ended leaves behind, and programs of other users at either end of the socket.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "tests/app/model/fakes.hpp"
#include "tests/app/model/model_test_access.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace std::chrono_literals;
using Start = SingleInstance::Start;

namespace {

constexpr uid_t strangerUser = 65534;  // nobody

// Runs `body` in a child process as another user; its exit status is what `body` returns. The child makes only
// system calls: whatever it needs is made before.
pid_t runAsAnotherUser(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(strangerUser) != 0 || ::setuid(strangerUser) != 0) ::_exit(90);
        ::_exit(body());
    }
    return pid;
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
    return address;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("fremo.socket");

    // Another launch, on a thread of its own, while this thread serves events as the instance's event loop does.
    Start laterLaunch(const QList<QUrl>& files, std::chrono::milliseconds limit = 3s) {
        auto later = std::async(std::launch::async, [&] { return SingleInstance(path).start(files, limit); });
        while (later.wait_for(5ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return later.get();
    }
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheInstance) {
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::instance);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath("fremo.lock")));
    const auto others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());

    // Files that come before the instance serves them are kept until it does: the launch is answered once the
    // instance has them, and serving passes them on at once.
    EXPECT_EQ(laterLaunch({QUrl::fromLocalFile("/tmp/a.fremo"), QUrl("https://x.example/b")}), Start::handedOver);
    QList<QList<QUrl>> received;
    running.serve([&](const QList<QUrl>& files) { received << files; });
    EXPECT_EQ(received, QList<QList<QUrl>>{{QUrl::fromLocalFile("/tmp/a.fremo")}});

    EXPECT_EQ(laterLaunch({}), Start::handedOver);
    ASSERT_TRUE(app::drainUntil([&] { return received.size() == 2; })) << "the files of the second launch never came";
    EXPECT_TRUE(received.last().isEmpty());
}

TEST_F(SingleInstanceTest, ALaunchIsAnsweredOnlyOnceTheInstanceHasItsFiles) {
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::instance);
    QList<QList<QUrl>> received;
    running.serve([&](const QList<QUrl>& files) { received << files; });

    // A launch as the instance meets it at the socket. An answered launch quits, so an instance that ended before
    // the next turn of its loop would lose files it had answered for: the loop turns once at a time here, and the
    // answer is looked for after each turn.
    const int launch = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    ASSERT_EQ(::connect(launch, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    static const char message[] = "[\"/tmp/a.fremo\"]\n";
    ASSERT_EQ(::write(launch, message, sizeof message - 1), ssize_t(sizeof message - 1));
    pollfd answer {launch, POLLIN, 0};
    const QDeadlineTimer limit(5s);
    while (::poll(&answer, 1, 0) == 0 && !limit.hasExpired()) QCoreApplication::processEvents();
    ::close(launch);
    ASSERT_TRUE(answer.revents & POLLIN) << "the instance never answered";
    EXPECT_EQ(received, QList<QList<QUrl>>{{QUrl::fromLocalFile("/tmp/a.fremo")}})
        << "the instance answered before it had the files";
}

TEST_F(SingleInstanceTest, AnInstanceThatDoesNotAnswerIsSaidAndTheLaunchStopsWaiting) {
    SingleInstance frozen(path);
    ASSERT_EQ(frozen.start({}), Start::instance);
    // Its event loop does not run: it holds the lock and listens but never answers.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(SingleInstance(path).start({QUrl::fromLocalFile("/tmp/a.fremo")}, 300ms), Start::noAnswer);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 3s);

    // The same with nobody listening at all (an instance frozen before it listened).
    QLocalServer::removeServer(path);
    frozen.serve([](const QList<QUrl>&) {});
    EXPECT_EQ(SingleInstance(path).start({}, 200ms), Start::noAnswer);

    app::AppCopy::useKeysAsTexts(true);
    app::FakeAlerts alerts;
    SingleInstance::reportNotAnswering(alerts);
    ASSERT_EQ(alerts.errors.size(), 1u);
    EXPECT_EQ(alerts.errors[0],
              std::make_pair(QString("shell.instance.notAnswering"), QString("shell.instance.notAnsweringDetail")));
}

TEST_F(SingleInstanceTest, WhatAnInstanceThatEndedLeftNeverStopsAStart) {
    {
        // A socket file without anyone behind it, as a Fremo that was killed leaves it.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    auto instance = std::make_unique<SingleInstance>(path);
    ASSERT_EQ(instance->start({}), Start::instance);
    instance->serve([](const QList<QUrl>&) {});
    EXPECT_EQ(laterLaunch({}), Start::handedOver);

    // A program the instance launched outlives it; the lock goes with the instance all the same.
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    instance.reset();
    EXPECT_EQ(SingleInstance(path).start({}, 1s), Start::instance);
    child.kill();
    child.waitForFinished();
}

TEST_F(SingleInstanceTest, ALaunchWhileTheInstanceEndsWaitsForItAndBecomesTheInstance) {
    auto running = std::make_unique<SingleInstance>(path);
    ASSERT_EQ(running->start({}), Start::instance);
    auto later = std::async(std::launch::async, [&] {
        SingleInstance next(path);
        return next.start({}, 3s);
    });
    // The instance goes without answering (it was quitting).
    EXPECT_EQ(later.wait_for(200ms), std::future_status::timeout);
    running.reset();
    EXPECT_EQ(later.get(), Start::instance);
}

TEST_F(SingleInstanceTest, ALaunchNeverHandsItsFilesToAProgramOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
    // An instance holds the lock, and what answers at the socket is another user's program, which says it took
    // the files at once and counts what it was sent.
    const int lock = ::open(QFile::encodeName(QDir(folder.path()).filePath("fremo.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const sockaddr_un address = addressOf(path);
    int ready[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t stranger = runAsAnotherUser([&] {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0)
            return 91;
        if (::write(ready[1], "r", 1) != 1) return 92;
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) return 93;
        // The launch may have hung up already, having seen whose program this is.
        (void)::send(connection, "ok\n", 3, MSG_NOSIGNAL);
        long sent = 0;
        char buffer[4096];
        for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;) sent += got;
        return ::write(report[1], &sent, sizeof sent) == sizeof sent ? 0 : 95;
    });
    ::close(ready[1]);
    ::close(report[1]);
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1) << "the other user's program did not listen";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);

    app::AppCopy::useKeysAsTexts(false);
    SingleInstance launch(path);
    EXPECT_EQ(launch.start({QUrl::fromLocalFile("/tmp/secret.fremo")}, 2s), Start::unguarded);
    EXPECT_TRUE(launch.problem().contains("of another user (user id 65534) answers at")) << launch.problem().toStdString();
    long sent = -1;
    EXPECT_EQ(::read(report[0], &sent, sizeof sent), ssize_t(sizeof sent));
    EXPECT_EQ(sent, 0) << "the other user's program was sent the files";
    int status = 0;
    ::waitpid(stranger, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(ready[0]);
    ::close(report[0]);
    ::close(lock);
}

TEST_F(SingleInstanceTest, TheInstanceTakesNoFilesFromAProgramOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::instance);
    QList<QList<QUrl>> received;
    running.serve([&](const QList<QUrl>& files) { received << files; });
    // The folder and the socket let the other user in, as a shared temporary folder would.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);

    const sockaddr_un address = addressOf(path);
    static const char message[] = "[\"/tmp/planted.fremo\"]\n";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t stranger = runAsAnotherUser([&] {
        const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 91;
        // The instance may have hung up already, having seen whose program this is.
        (void)::send(connection, message, sizeof message - 1, MSG_NOSIGNAL);
        char answer[16];
        const long got = ::read(connection, answer, sizeof answer);
        return ::write(report[1], &got, sizeof got) == sizeof got ? 0 : 93;
    });
    ::close(report[1]);
    // The other user's program ends once the instance has dealt with it: answered, or hung up on.
    int status = 0;
    ASSERT_TRUE(app::drainUntil([&] { return ::waitpid(stranger, &status, WNOHANG) == stranger; }))
        << "the instance never dealt with the other user's program";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    long answered = -1;
    EXPECT_EQ(::read(report[0], &answered, sizeof answered), ssize_t(sizeof answered));
    EXPECT_LE(answered, 0) << "the instance answered the other user's program";
    EXPECT_TRUE(received.isEmpty());
    ::close(report[0]);

    // A launch of the user is still taken, and its files are the only ones the instance ever had: the other
    // program's, had they been taken, would have come first.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
    EXPECT_EQ(laterLaunch({QUrl::fromLocalFile("/tmp/a.fremo")}), Start::handedOver);
    ASSERT_TRUE(app::drainUntil([&] { return received.contains(QList{QUrl::fromLocalFile("/tmp/a.fremo")}); }))
        << "the launch's files never came";
    EXPECT_EQ(received, QList<QList<QUrl>>{{QUrl::fromLocalFile("/tmp/a.fremo")}});
}

TEST_F(SingleInstanceTest, WithoutAPlaceTheLaunchGoesOnAndSaysWhy) {
    InstancePlace nowhere;
    nowhere.problems = QStringList{"The first reason.", "The second reason."};
    SingleInstance launch(nowhere);
    EXPECT_EQ(launch.start({}), Start::unguarded);
    EXPECT_EQ(launch.problem(), "The first reason. The second reason.");

    app::AppCopy::useKeysAsTexts(true);
    app::FakeAlerts alerts;
    SingleInstance::reportUnguarded(alerts, launch.problem());
    ASSERT_EQ(alerts.errors.size(), 1u);
    EXPECT_EQ(alerts.errors[0], std::make_pair(QString("shell.instance.unguarded"),
                                               QString("shell.instance.unguardedDetail The first reason. The second "
                                                       "reason.")));
}

TEST_F(SingleInstanceTest, WithoutALockFileOfItsOwnTheLaunchSaysSoAndStillTakesLaterLaunches) {
    // Something that is not a file is where the lock file goes.
    ASSERT_TRUE(QDir(folder.path()).mkdir("fremo.lock"));
    app::AppCopy::useKeysAsTexts(false);
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::unguarded);
    EXPECT_TRUE(running.problem().startsWith("The lock file " + QDir(folder.path()).filePath("fremo.lock") +
                                             " cannot be used: "))
        << running.problem().toStdString();
    QList<QList<QUrl>> received;
    running.serve([&](const QList<QUrl>& files) { received << files; });
    EXPECT_EQ(laterLaunch({QUrl::fromLocalFile("/tmp/a.fremo")}), Start::handedOver);
    ASSERT_TRUE(app::drainUntil([&] { return !received.isEmpty(); })) << "the launch's files never came";
    EXPECT_EQ(received, QList<QList<QUrl>>{{QUrl::fromLocalFile("/tmp/a.fremo")}});
}

}  // namespace
