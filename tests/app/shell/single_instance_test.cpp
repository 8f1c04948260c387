// One instance per user: the launch lock, the hand-over of files, an instance that does not answer, and what a
// Fremo that ended leaves behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "tests/app/model/fakes.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace std::chrono_literals;
using Start = SingleInstance::Start;

namespace {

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

    // Files that come before the instance serves them are kept until it does.
    EXPECT_EQ(laterLaunch({QUrl::fromLocalFile("/tmp/a.fremo"), QUrl("https://x.example/b")}), Start::handedOver);
    QList<QList<QUrl>> received;
    running.serve([&](const QList<QUrl>& files) { received << files; });
    EXPECT_EQ(received, QList<QList<QUrl>>{{QUrl::fromLocalFile("/tmp/a.fremo")}});

    EXPECT_EQ(laterLaunch({}), Start::handedOver);
    EXPECT_EQ(received.size(), 2);
    EXPECT_TRUE(received.last().isEmpty());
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

}  // namespace
