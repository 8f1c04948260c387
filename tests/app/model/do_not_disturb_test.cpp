// Do Not Disturb through the real shortcuts tool, with shortcut stand-ins written into a private config folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/services/live_do_not_disturb.hpp"
#include "platform/system/helper_programs.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class DoNotDisturbTest : public ::testing::Test {
protected:
    QTemporaryDir config;
    std::optional<QByteArray> saved;

    void SetUp() override {
        AppCopy::useKeysAsTexts(true);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = QByteArray(old);
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override {
        AppCopy::useKeysAsTexts(false);
        if (saved) qputenv("XDG_CONFIG_HOME", *saved);
        else qunsetenv("XDG_CONFIG_HOME");
    }

    void shortcut(const QString& name, const QByteArray& body, const QString& in = QStringLiteral("fremo/Shortcuts")) {
        const QString folder = config.filePath(in);
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    DoNotDisturb tool(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return DoNotDisturb(DoNotDisturb::defaultTool(), limit);
    }
};

TEST_F(DoNotDisturbTest, ASuccessfulShortcutIsNoProblemWhateverItPrints) {
    shortcut(DoNotDisturb::onShortcut, "echo lots of output; echo done >&2; exit 0");
    EXPECT_EQ(tool().set(true), std::nullopt);
}

TEST_F(DoNotDisturbTest, FailuresNameTheShortcutTheToolsWordsAndTheSetUp) {
    struct Case {
        const char* name;
        bool on;
        std::optional<QByteArray> body;  // none: no shortcut file
        std::vector<QString> contains;
        std::vector<QString> lacks;
    };
    const Case cases[] = {
        {"missing", false, std::nullopt, {DoNotDisturb::offShortcut, QStringLiteral("no shortcut named")}, {}},
        {"exit 3", true, QByteArray("echo '  it broke  ' >&2; exit 3"),
         {DoNotDisturb::onShortcut, QStringLiteral(" it broke donotdisturb.setUp")}, {}},
        {"failed: and control characters", true, QByteArray("printf 'failed: bad\\nline\\033[31m' >&2; exit 1"),
         {QStringLiteral("failed - bad\\nline\\x1b[31m")}, {QStringLiteral("failed:"), QStringLiteral("\n"),
                                                               QStringLiteral("\x1b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(config.filePath(QStringLiteral("fremo"))).removeRecursively();
        if (c.body) shortcut(c.on ? DoNotDisturb::onShortcut : DoNotDisturb::offShortcut, *c.body);
        auto problem = tool().set(c.on);
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->startsWith(QStringLiteral("donotdisturb.couldNotRunShortcut ")));
        EXPECT_TRUE(problem->contains(QStringLiteral("donotdisturb.setUp ") + DoNotDisturb::onShortcut + " " +
                                      DoNotDisturb::offShortcut));
        for (const auto& part : c.contains) EXPECT_TRUE(problem->contains(part)) << problem->toStdString();
        for (const auto& part : c.lacks) EXPECT_FALSE(problem->contains(part)) << problem->toStdString();
    }
}

// Earlier versions read the shortcuts from "Fremo" beside "fremo": a shortcut still there runs, and moves over.
TEST_F(DoNotDisturbTest, AShortcutInTheFolderOfEarlierVersionsStillRunsAndMovesOver) {
    const QString ran = config.filePath(QStringLiteral("ran"));
    shortcut(DoNotDisturb::onShortcut, "touch '" + ran.toUtf8() + "'", QStringLiteral("Fremo/Shortcuts"));
    EXPECT_EQ(tool().set(true), std::nullopt);
    EXPECT_TRUE(QFile::exists(ran));
    EXPECT_TRUE(QFile::exists(config.filePath(QStringLiteral("fremo/Shortcuts/")) + DoNotDisturb::onShortcut));
    EXPECT_FALSE(QDir(config.filePath(QStringLiteral("Fremo"))).exists()) << "nothing is left in the old folder";
}

// A tool that is not there is named with where it was looked for.
TEST_F(DoNotDisturbTest, AToolThatCannotStartSaysWhichAndWhere) {
    const QString gone = config.filePath(QStringLiteral("no-such-tool"));
    const std::pair<QString, QString> cases[] = {
        {gone, QStringLiteral("fremo-shortcuts was not found at ") + gone},
        {QString(), QString::fromStdString(plat::helperNotFound("fremo-shortcuts"))},
    };
    for (const auto& [tool, reason] : cases) {
        auto problem = DoNotDisturb(tool, std::chrono::seconds(1)).set(true);
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, QStringLiteral("donotdisturb.couldNotRunShortcuts ") + reason);
    }
}

TEST_F(DoNotDisturbTest, AHangingShortcutIsKilledWithWhatItStartedAfterTheLimit) {
    const QString marker = config.filePath(QStringLiteral("child.pid"));
    shortcut(DoNotDisturb::onShortcut, "sleep 60 & echo $! > '" + marker.toUtf8() + "'; echo waiting >&2; wait");
    // On a busy machine the limit may pass before the shortcut has started its child: the limit is doubled until
    // the shortcut is stopped with its child running.
    const auto childPid = [&] {
        QFile pidFile(marker);
        return pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed() : QByteArray();
    };
    std::optional<QString> problem;
    std::chrono::milliseconds limit(400);
    for (; childPid().isEmpty() && limit <= std::chrono::seconds(60); limit *= 2) {
        QElapsedTimer timer;
        timer.start();
        problem = tool(limit).set(true);
        EXPECT_LT(timer.elapsed(), limit.count() + 30'000) << "the shortcut's 60 seconds are not waited for";
    }
    ASSERT_TRUE(problem);
    const QString seconds = QString::number(static_cast<double>((limit / 2).count()) / 1000.0, 'g', 3);
    EXPECT_TRUE(problem->contains(QStringLiteral("did not finish within ") + seconds + QStringLiteral(" seconds")))
        << problem->toStdString();
    const QByteArray pid = childPid();
    ASSERT_FALSE(pid.isEmpty());
    // The shortcut's own child is gone too (reaped by init).
    EXPECT_TRUE(drainUntil([&] { return !QFile::exists(QStringLiteral("/proc/") + pid); }, 30'000))
        << pid.toStdString();
}

}  // namespace
}  // namespace fremo::app

namespace fremo::app {
namespace {

class HangingShortcutRun : public ModelFixture {};

TEST_F(HangingShortcutRun, ARunWhoseShortcutHangsGoesOnAfterTheLimitAndEnds) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir().mkpath(config.filePath(QStringLiteral("fremo/Shortcuts")));
    QFile on(config.filePath(QStringLiteral("fremo/Shortcuts/Fremo Do Not Disturb On")));
    ASSERT_TRUE(on.open(QIODevice::WriteOnly));
    on.write("#!/bin/sh\nexec sleep 60\n");
    on.close();
    on.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto ports = std::make_shared<FakePortsFactory>();
    auto engine = std::make_shared<FakeRunEngine>();
    engine->lines = {{"shooting", std::nullopt}};
    fakes.ports = ports;
    fakes.engine = engine;
    fakes.executor = std::make_shared<ThreadExecutor>();
    QDir(home.path()).mkpath(QStringLiteral("Demo.app"));
    auto services = fakes.services(preferences, bundleId, home.path(), {});
    services.doNotDisturb = std::make_shared<DoNotDisturb>(DoNotDisturb::defaultTool(), std::chrono::milliseconds(300));
    AppModel model(services);
    ModelTestAccess::openText(model, home.filePath(QStringLiteral("screenshots.fremo")),
                              QStringLiteral("app Demo.app\n\nshot intro\ncapture window\n"));
    model.setDoNotDisturb(true);
    model.run(std::nullopt);
    EXPECT_TRUE(drainUntil([&] { return !model.isRunning(); }, 10000));
    qputenv("XDG_CONFIG_HOME", saved);
    ASSERT_EQ(model.runLog().size(), 2);
    EXPECT_TRUE(model.runLog()[0].contains(QStringLiteral("] model.run.doNotDisturbProblem donotdisturb.couldNotRunShortcut")));
    EXPECT_TRUE(model.runLog()[0].contains(QStringLiteral("did not finish within 0.3 seconds")));
    EXPECT_TRUE(model.runLog()[1].endsWith(QStringLiteral("] shooting")));
    EXPECT_EQ(engine->runs.load(), 1);
    EXPECT_EQ(model.failureCount(), 0);
}

}  // namespace
}  // namespace fremo::app
