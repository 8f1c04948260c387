// One instance per user: the launch lock, the hand-over of files, an instance that does not answer, one that holds
// a launch's files back or keeps its own script, what a Fremo that ended leaves behind, and programs of other users at
// either end of the socket.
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
#include <optional>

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
#include "tests/app/shell/socket_launch.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace std::chrono_literals;
using Start = SingleInstance::Start;
using fremo::shell::testing::addressOf;
using fremo::shell::testing::heard;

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

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath("fremo.socket");
    // The launches the instance served, in order.
    QList<std::shared_ptr<LaterLaunch>> received;
    // What the instance does with each launch as it comes: by default it offers the launch its turn at once, and once
    // the launch has agreed, says that its files were opened.
    static void takeAtOnce(LaterLaunch& launch) {
        launch.offer([&launch](bool agreed) {
            EXPECT_TRUE(agreed);
            if (agreed) launch.opened({});
        });
    }
    std::function<void(LaterLaunch&)> onLaunch = takeAtOnce;

    QList<QList<QUrl>> receivedFiles() const {
        QList<QList<QUrl>> files;
        for (const auto& launch : received) files << launch->files();
        return files;
    }

    void serve(SingleInstance& instance) {
        instance.serve([this](std::shared_ptr<LaterLaunch> launch) {
            received << launch;
            if (onLaunch) onLaunch(*launch);
        });
    }

    // Another launch, on a thread of its own, while this thread serves events as the instance's event loop does.
    Start laterLaunch(const QList<QUrl>& files, std::chrono::milliseconds limit = 3s) {
        auto later = std::async(std::launch::async, [&] { return SingleInstance(path).start(files, limit); });
        while (later.wait_for(5ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return later.get();
    }

    // A launch as the instance meets it at the socket, on this thread: it has sent its files, and what it says later
    // (`ahead`) it says now.
    int launchAtTheSocket(const QByteArray& ahead = {}) {
        return fremo::shell::testing::launchAtTheSocket(path, "[\"/tmp/a.fremo\"]", ahead);
    }
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheInstance) {
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::instance);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath("fremo.lock")));
    const auto others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());

    // A launch that comes before the instance serves launches is kept until it does, and hears meanwhile that its
    // files wait; serving passes it on at once.
    onLaunch = nullptr;
    const int early = launchAtTheSocket();
    EXPECT_EQ(heard(early), "wait");
    serve(running);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0]->files(), QList{QUrl::fromLocalFile("/tmp/a.fremo")});
    ::close(early);
    onLaunch = takeAtOnce;

    EXPECT_EQ(laterLaunch({QUrl::fromLocalFile("/tmp/b.fremo"), QUrl("https://x.example/c")}), Start::handedOver);
    EXPECT_EQ(laterLaunch({}), Start::handedOver);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[1]->files(), QList{QUrl::fromLocalFile("/tmp/b.fremo")});
    EXPECT_TRUE(received[2]->files().isEmpty());
}

// The launch's word decides: the instance opens a launch's files only once the launch has agreed to its offer, and
// the launch is told that they open only then. A launch that has hung up (it gave up, saying they were not opened)
// or does not agree in time hears nothing more, and its files are opened by nobody.
TEST_F(SingleInstanceTest, TheInstanceOpensALaunchsFilesOnlyOnTheLaunchsWord) {
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::instance);
    onLaunch = nullptr;
    serve(running);
    std::optional<bool> answer;
    auto offer = [&](LaterLaunch& launch) {
        answer.reset();
        launch.offer([&](bool agreed) { answer = agreed; }, 100ms);
    };

    const int agrees = launchAtTheSocket("go\n");
    EXPECT_EQ(heard(agrees), "wait") << "the instance's loop had the launch, and did not say so";
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0]->waiting());
    offer(*received[0]);
    EXPECT_EQ(heard(agrees), "ready");
    ASSERT_TRUE(app::drainUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    received[0]->opened({});
    EXPECT_EQ(heard(agrees), "ok");
    ::close(agrees);

    const int silent = launchAtTheSocket();
    EXPECT_EQ(heard(silent), "wait");
    ASSERT_EQ(received.size(), 2);
    offer(*received[1]);
    EXPECT_EQ(heard(silent), "ready");
    EXPECT_EQ(heard(silent), "end") << "a launch that did not agree in time was still heard";
    EXPECT_TRUE(app::drainUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    ::close(silent);

    const int gaveUp = launchAtTheSocket();
    EXPECT_EQ(heard(gaveUp), "wait");
    ::close(gaveUp);
    ASSERT_EQ(received.size(), 3);
    EXPECT_FALSE(received[2]->waiting());
    offer(*received[2]);
    EXPECT_EQ(answer, false);
}

// Launches that do not answer are waited for together, and not by the instance's loop: each is offered its turn while
// the others are still waiting for theirs, one that answers meanwhile is heard at once, and one that goes is heard
// to have gone.
TEST_F(SingleInstanceTest, TheInstanceWaitsForTheAnswersOfLaunchesWithoutHoldingItsLoop) {
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::instance);
    QList<std::optional<bool>> answers;
    onLaunch = [&](LaterLaunch& launch) {
        const auto index = answers.size();
        answers.append(std::nullopt);
        launch.offer([&answers, index](bool agreed) { answers[index] = agreed; }, 60s);
    };
    serve(running);
    std::vector<int> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(launchAtTheSocket());
        EXPECT_EQ(heard(silent.back()), "wait");
        EXPECT_EQ(heard(silent.back()), "ready");
    }
    const int agrees = launchAtTheSocket();
    EXPECT_EQ(heard(agrees), "wait");
    EXPECT_EQ(heard(agrees), "ready");
    ASSERT_EQ(::write(agrees, "go\n", 3), 3);
    ASSERT_TRUE(app::drainUntil([&] { return answers.size() == 4 && answers[3].has_value(); }));
    EXPECT_EQ(answers, (QList<std::optional<bool>>{std::nullopt, std::nullopt, std::nullopt, true}))
        << "the silent launches were given up on before the one that answered was heard";
    // Those that go meanwhile are heard to have gone.
    for (const int launch : silent) ::close(launch);
    EXPECT_TRUE(app::drainUntil([&] { return std::all_of(answers.begin(), answers.end(), [](auto a) { return a; }); }));
    EXPECT_EQ(answers, (QList<std::optional<bool>>{false, false, false, true}));
    ::close(agrees);
}

// A launch whose files the instance could not open says so and why, as the alert of a first Fremo does, and ends as
// a launch whose files were kept from it does.
TEST_F(SingleInstanceTest, ALaunchWhoseFilesDidNotOpenSaysWhy) {
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), Start::instance);
    const QString why = QString::fromUtf8("\u201c/tmp/a.fremo\u201d does not exist.");
    onLaunch = [&](LaterLaunch& launch) {
        launch.offer([&launch, why](bool agreed) {
            if (agreed) launch.opened({why});
        });
    };
    serve(running);
    app::AppCopy::useKeysAsTexts(false);
    ::testing::internal::CaptureStderr();
    const Start started = laterLaunch({QUrl::fromLocalFile("/tmp/a.fremo")});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, Start::notOpened);
    EXPECT_EQ(said, "Fremo: \u201ca.fremo\u201d was not opened. \u201c/tmp/a.fremo\u201d does not exist.\n");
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
    // Once its loop turns, the launch that gave up is not waiting, and its files are opened by nobody.
    onLaunch = [](LaterLaunch& launch) {
        EXPECT_FALSE(launch.waiting());
        launch.offer([](bool agreed) { EXPECT_FALSE(agreed) << "the files of a launch that gave up were taken"; });
    };
    serve(frozen);
    EXPECT_TRUE(app::drainUntil([&] { return !received.isEmpty(); }));

    // The same with nobody listening at all (an instance frozen before it listened).
    QLocalServer::removeServer(path);
    EXPECT_EQ(SingleInstance(path).start({}, 200ms), Start::noAnswer);

    app::AppCopy::useKeysAsTexts(true);
    app::FakeAlerts alerts;
    SingleInstance::reportNotAnswering(alerts);
    ASSERT_EQ(alerts.errors.size(), 1u);
    EXPECT_EQ(alerts.errors[0],
              std::make_pair(QString("shell.instance.notAnswering"), QString("shell.instance.notAnsweringDetail")));
}

// An instance that holds a launch's files back (a question, a run) has answered: the launch waits past its limit.
// When the user keeps the instance's script, the launch hears that its files were not opened; when the instance ends
// meanwhile, the launch takes its place.
TEST_F(SingleInstanceTest, ALaunchWaitsAsLongAsTheInstanceHoldsItsFilesBack) {
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a.fremo")};
    auto running = std::make_unique<SingleInstance>(path);
    ASSERT_EQ(running->start({}), Start::instance);
    onLaunch = [](LaterLaunch& launch) { launch.hold(LaterLaunch::Hold::question); };
    serve(*running);
    auto heldPastItsLimit = [&] {
        auto later = std::async(std::launch::async, [&] { return SingleInstance(path).start(files, 300ms); });
        EXPECT_TRUE(app::drainUntil([&] { return !received.isEmpty(); })) << "the instance never had the launch";
        const QDeadlineTimer pastTheLimit(600ms);
        while (!pastTheLimit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(later.wait_for(0s), std::future_status::timeout) << "the launch gave up";
        return later;
    };

    auto kept = heldPastItsLimit();
    received.takeFirst()->keep();
    EXPECT_EQ(kept.get(), Start::kept);

    auto waiting = heldPastItsLimit();
    running.reset();
    EXPECT_EQ(waiting.get(), Start::instance) << "the launch did not take the place of the instance that ended";
}

TEST_F(SingleInstanceTest, WhatAnInstanceThatEndedLeftNeverStopsAStart) {
    {
        // A socket file without anyone behind it, as a Fremo that was killed leaves it.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    auto instance = std::make_unique<SingleInstance>(path);
    ASSERT_EQ(instance->start({}), Start::instance);
    serve(*instance);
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
    serve(running);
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
    EXPECT_EQ(receivedFiles(), QList<QList<QUrl>>{{QUrl::fromLocalFile("/tmp/a.fremo")}});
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
    serve(running);
    EXPECT_EQ(laterLaunch({QUrl::fromLocalFile("/tmp/a.fremo")}), Start::handedOver);
    EXPECT_EQ(receivedFiles(), QList<QList<QUrl>>{{QUrl::fromLocalFile("/tmp/a.fremo")}});
}

}  // namespace
