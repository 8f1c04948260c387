// Runs through the model: warnings, options, the second check, the log, Do Not Disturb, stop, re-entrancy.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class Running : public ModelFixture {
protected:
    std::shared_ptr<FakePortsFactory> ports = std::make_shared<FakePortsFactory>();
    std::shared_ptr<FakeRunEngine> engine = std::make_shared<FakeRunEngine>();

    void SetUp() override {
        fakes.ports = ports;
        fakes.engine = engine;
        QDir(home.path()).mkpath(QStringLiteral("project"));
        // An app line whose file exists, so the second check finds nothing.
        QDir(home.path()).mkpath(QStringLiteral("project/Demo.app"));
    }

    QString scriptPath() const { return home.filePath(QStringLiteral("project/screenshots.fremo")); }
    static QString script(const QString& rest = {}) {
        return QStringLiteral("app Demo.app\n\nshot intro\ncapture window\n") + rest;
    }

    std::unique_ptr<AppModel> openModel(const QString& text = script()) {
        auto model = makeModel();
        ModelTestAccess::openText(*model, scriptPath(), text);
        return model;
    }

    void silenceWarnings() {
        for (const char* key : {"suppressHandsOffWarning", "suppressCleanDesktopWarning", "suppressDarkMacWarning"})
            preferences->domains[bundleId][key] = plat::PlistValue(true);
    }

    void runToEnd(AppModel& model, const std::optional<QString>& only = std::nullopt) {
        model.run(only);
        ASSERT_TRUE(drainUntil([&] { return !model.isRunning(); }));
        drain();
    }
};

TEST_F(Running, WarningsComeInOrderAndOnlyWhenTheScriptNeedsThem) {
    struct Case {
        const char* name;
        QString extra;        // setup lines added after the app line
        bool darkDesktop;     // the desktop is dark already
        bool disableOutside;  // the outside-access warning is switched off
        std::vector<QString> titles;
    };
    // The scripts shoot light and dark (the default), so a light desktop is darkened for the dark pictures.
    const Case cases[] = {
        {"plain", {}, true, false, {"model.handsOff.title"}},
        {"clean desktop", "desktop clean\n", true, false, {"model.handsOff.title", "model.cleanDesktop.title"}},
        {"dark on a light desktop", {}, false, false, {"model.handsOff.title", "model.darkMac.title"}},
        {"light only on a light desktop", "appearance light\n", false, false, {"model.handsOff.title"}},
        {"outside", "save to ../elsewhere\n", true, false, {"model.handsOff.title", "model.outsideAccess.title"}},
        {"outside, switched off", "save to ../elsewhere\n", true, true, {"model.handsOff.title"}},
        {"all four", "desktop clean\nsave to ../elsewhere\n", false, false,
         {"model.handsOff.title", "model.cleanDesktop.title", "model.darkMac.title", "model.outsideAccess.title"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->domains.clear();
        fakes.alerts->shown.clear();
        ports->systemAppearance = c.darkDesktop ? Appearance::dark : Appearance::light;
        auto model = openModel(QStringLiteral("app Demo.app\n") + c.extra + QStringLiteral("\nshot intro\ncapture window\n"));
        model->setDisableEscapingPathWarnings(c.disableOutside);
        runToEnd(*model);
        std::vector<QString> titles;
        for (const auto& shown : fakes.alerts->shown) titles.push_back(shown.title);
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(Running, WarningsNameTheEmergencyBreakAndTheOutsidePaths) {
    ports->systemAppearance = Appearance::dark;
    auto model = openModel(QStringLiteral("app Demo.app\ndesktop clean\nsave to ../elsewhere\n\nshot intro\ncapture window\n"));
    runToEnd(*model);
    ASSERT_EQ(fakes.alerts->shown.size(), 3u);
    // The combination in this desktop's names, never the Mac's symbols.
    EXPECT_TRUE(fakes.alerts->shown[0].message.contains(QStringLiteral("Ctrl+Alt+Shift+.")))
        << fakes.alerts->shown[0].message.toStdString();
    EXPECT_FALSE(fakes.alerts->shown[0].message.contains(QStringLiteral("⌘")));
    EXPECT_EQ(fakes.alerts->shown[0].continueTitle, QStringLiteral("model.start"));
    EXPECT_EQ(fakes.alerts->shown[0].suppressTitle, QStringLiteral("model.dontWarnAboutThisAgain"));
    EXPECT_TRUE(fakes.alerts->shown[1].message.contains(QStringLiteral("Ctrl+Alt+Shift+.")));
    EXPECT_TRUE(fakes.alerts->shown[2].message.contains(QStringLiteral("\u2022 ../elsewhere")));
    EXPECT_EQ(fakes.alerts->shown[2].continueTitle, QStringLiteral("model.continue"));
    EXPECT_EQ(fakes.alerts->shown[2].suppressTitle, QStringLiteral("model.dontWarnAgain"));
}

TEST_F(Running, ARefusedWarningChangesNothingButKeepsTheBoxesTickedOnAgreedOnes) {
    auto model = openModel(QStringLiteral("app Demo.app\ndesktop clean\n\nshot intro\ncapture window\n"));
    ModelTestAccess::setRunLog(*model, {QStringLiteral("old line")});
    fakes.alerts->answers = {{true, true}, {true, false}, {false, true}};
    QSignalSpy running(model.get(), &AppModel::isRunningChanged);
    model->run(std::nullopt);
    drain();
    EXPECT_EQ(running.count(), 0);
    EXPECT_EQ(model->runLog(), QStringList{QStringLiteral("old line")});
    EXPECT_EQ(model->stopSignal(), nullptr);
    EXPECT_FALSE(model->hidesMenuBarIcon());
    EXPECT_EQ(engine->runs.load(), 0);
    EXPECT_EQ(ports->made.load(), 0);
    auto& stored = preferences->domains[bundleId];
    EXPECT_TRUE(stored.count("suppressHandsOffWarning"));
    EXPECT_FALSE(stored.count("suppressCleanDesktopWarning"));
    EXPECT_FALSE(stored.count("suppressDarkMacWarning")) << "a ticked box with Cancel stores nothing";

    fakes.alerts->shown.clear();
    runToEnd(*model);
    ASSERT_EQ(fakes.alerts->shown.size(), 2u) << "hands off is silenced for good, the others show again";
    EXPECT_EQ(fakes.alerts->shown[0].title, QStringLiteral("model.cleanDesktop.title"));
}

TEST_F(Running, AgreeingWithTheBoxTickedOnOutsideAccessSwitchesThatWarningOff) {
    silenceWarnings();
    auto model = openModel(QStringLiteral("app Demo.app\nsave to ../elsewhere\n\nshot intro\ncapture window\n"));
    fakes.alerts->answers = {{true, true}};
    runToEnd(*model);
    EXPECT_TRUE(model->disableEscapingPathWarnings());
    EXPECT_EQ(preferences->domains[bundleId]["disableEscapingPathWarnings"], plat::PlistValue(true));
}

TEST_F(Running, OptionsFollowTheShotAndTheRunSettings) {
    silenceWarnings();
    auto model = openModel();
    model->setRunAppearance(Appearance::dark);
    model->setSwitchMacAppearance(true);
    runToEnd(*model, QStringLiteral("intro"));
    ASSERT_TRUE(engine->lastOptions);
    EXPECT_EQ(engine->lastOptions->only, (std::vector<std::string>{"intro"}));
    EXPECT_EQ(engine->lastOptions->appearance, Appearance::dark);
    EXPECT_TRUE(engine->lastOptions->switchSystemAppearance);
    EXPECT_TRUE(fakes.alerts->shown.empty()) << "all silenced, nothing outside: no alert";

    model->setRunAppearance(std::nullopt);
    runToEnd(*model);
    EXPECT_FALSE(engine->lastOptions->only.has_value());
    EXPECT_FALSE(engine->lastOptions->appearance.has_value());
}

TEST_F(Running, TheLogStampsEveryLineAndPrefixesScriptLines) {
    silenceWarnings();
    engine->lines = {{"launching", std::nullopt}, {"saved intro-light.png", 3}, {"failed: no window", 4}};
    auto model = openModel();
    runToEnd(*model);
    ASSERT_EQ(model->runLog().size(), 3);
    const QRegularExpression stamp(QStringLiteral("^\\[[^\\]]*09[^\\]]*30[^\\]]*00[^\\]]*\\] "));
    for (const auto& line : model->runLog()) EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(model->runLog()[0].endsWith(QStringLiteral("] launching")));
    EXPECT_TRUE(model->runLog()[1].endsWith(QStringLiteral("]     line 3: saved intro-light.png")));
    EXPECT_EQ(model->failureCount(), 1);
}

TEST_F(Running, FailureCountCountsLinesNotOccurrences) {
    auto model = makeModel();
    ModelTestAccess::setRunLog(*model, {QStringLiteral("failed: a failed: b"), QStringLiteral("ok"),
                                        QStringLiteral("x failed:y")});
    EXPECT_EQ(model->failureCount(), 2);
}

TEST_F(Running, EveryLineIsInTheLogBeforeTheOutcomeIsRecorded) {
    silenceWarnings();
    fakes.executor = std::make_shared<ThreadExecutor>();
    for (int i = 0; i < 200; ++i) engine->lines.push_back({"failed: line " + std::to_string(i), std::nullopt});
    auto model = makeModel();
    ModelTestAccess::openText(*model, scriptPath(), script());
    model->setShowRunLog(false);
    int linesAtEnd = -1;
    QObject::connect(model.get(), &AppModel::unseenFailuresChanged, [&] { linesAtEnd = int(model->runLog().size()); });
    model->run(std::nullopt);
    ASSERT_TRUE(drainUntil([&] { return !model->isRunning(); }));
    EXPECT_EQ(linesAtEnd, 200);
    EXPECT_TRUE(model->unseenFailures());
}

TEST_F(Running, ProblemsAtTheSecondCheckEndTheRunBeforeAnyPortIsBuilt) {
    silenceWarnings();
    auto model = openModel();
    model->run(std::nullopt);
    EXPECT_TRUE(model->isRunning());
    // The app goes away between the warnings and the check.
    QDir(home.filePath(QStringLiteral("project/Demo.app"))).removeRecursively();
    ASSERT_TRUE(drainUntil([&] { return !model->isRunning(); }));
    EXPECT_FALSE(model->diagnostics().empty());
    EXPECT_TRUE(model->runLog().isEmpty());
    EXPECT_EQ(ports->made.load(), 0);
    EXPECT_EQ(engine->runs.load(), 0);
}

TEST_F(Running, CleanDesktopHidesTheMenuBarIconUntilTheRunEnds) {
    silenceWarnings();
    auto latch = std::make_shared<Latch>();
    engine->latch = latch;
    fakes.executor = std::make_shared<ThreadExecutor>();
    auto model = makeModel();
    ModelTestAccess::openText(*model, scriptPath(),
                              QStringLiteral("app Demo.app\ndesktop clean\n\nshot intro\ncapture window\n"));
    model->run(std::nullopt);
    EXPECT_TRUE(model->isRunning());
    EXPECT_TRUE(model->hidesMenuBarIcon());
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
    EXPECT_TRUE(model->hidesMenuBarIcon());
    latch->open();
    ASSERT_TRUE(drainUntil([&] { return !model->isRunning(); }));
    EXPECT_FALSE(model->hidesMenuBarIcon());
}

TEST_F(Running, DoNotDisturbIsSwitchedAroundTheRunWhenAsked) {
    struct Case {
        const char* name;
        bool asked;
        std::optional<QString> onAnswer, offAnswer;
        std::vector<bool> calls;
        std::vector<QString> lines;  // the log's lines without their stamps
    };
    const Case cases[] = {
        {"not asked", false, {}, {}, {}, {"run"}},
        {"both work", true, {}, {}, {true, false}, {"model.run.doNotDisturbOn", "run", "model.run.doNotDisturbOff"}},
        {"on fails", true, QStringLiteral("no tool"), {}, {true},
         {"model.run.doNotDisturbProblem no tool", "run"}},
        {"off fails", true, {}, QStringLiteral("stuck"), {true, false},
         {"model.run.doNotDisturbOn", "run", "model.run.doNotDisturbOff"}},
    };
    silenceWarnings();
    engine->lines = {{"run", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.doNotDisturb->calls.clear();
        fakes.doNotDisturb->onAnswer = c.onAnswer;
        fakes.doNotDisturb->offAnswer = c.offAnswer;
        auto model = openModel();
        model->setDoNotDisturb(c.asked);
        runToEnd(*model);
        EXPECT_EQ(fakes.doNotDisturb->calls, c.calls);
        std::vector<QString> lines;
        for (const auto& line : model->runLog()) lines.push_back(line.section(QStringLiteral("] "), 1));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(Running, StopSetsTheSignalAndNotesItUnstamped) {
    silenceWarnings();
    auto latch = std::make_shared<Latch>();
    engine->latch = latch;
    fakes.executor = std::make_shared<ThreadExecutor>();
    auto model = makeModel();
    ModelTestAccess::openText(*model, scriptPath(), script());
    model->run(std::nullopt);
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
    model->stop();
    model->stop();
    ASSERT_TRUE(model->stopSignal()->isStopped());
    ASSERT_TRUE(drainUntil([&] { return !model->isRunning(); }));
    EXPECT_EQ(model->runLog().count(QStringLiteral("model.run.stopping")), 2);
    EXPECT_TRUE(model->runLog().last().endsWith(QStringLiteral("] failed: stopped")));
    EXPECT_EQ(model->failures().size(), 0) << "the fake returned no result";
    auto last = model->stopSignal();
    EXPECT_TRUE(last) << "the last run's signal stays";
}

TEST_F(Running, AStopBeforeTheRunnerStartsStopsItAtItsFirstCheck) {
    silenceWarnings();
    auto latch = std::make_shared<Latch>();
    engine->latch = latch;
    fakes.executor = std::make_shared<ThreadExecutor>();
    auto model = makeModel();
    ModelTestAccess::openText(*model, scriptPath(), script());
    model->run(std::nullopt);
    model->stop();  // the second check has not even run yet
    ASSERT_TRUE(drainUntil([&] { return !model->isRunning(); }));
    EXPECT_EQ(engine->runs.load(), 1);
    EXPECT_TRUE(model->runLog().last().endsWith(QStringLiteral("failed: stopped")));
}

TEST_F(Running, NoSecondRunWhileOneRunsOrWhileWarningsShow) {
    auto latch = std::make_shared<Latch>();
    engine->latch = latch;
    fakes.executor = std::make_shared<ThreadExecutor>();
    auto model = makeModel();
    ModelTestAccess::openText(*model, scriptPath(), script());
    // Another run and a pick asked for while the hands-off warning shows (a nested event loop would allow it).
    int nested = 0;
    bool pickCompleted = false;
    auto alerts = fakes.alerts;
    struct Reentering final : Alerts {
        std::function<void()> during;
        Answer warn(const QString&, const QString&, const QString&, const QString&) override {
            if (during) during();
            return {true, false};
        }
        void showError(const QString&, const QString&) override {}
        bool confirm(const QString&, const QString&, const QString&) override { return true; }
        int choose(const QString&, const QString&, const QStringList& answers) override { return int(answers.size()) - 1; }
        void beep() override {}
    };
    ports->systemAppearance = Appearance::dark;
    auto reentering = std::make_shared<Reentering>();
    fakes.alerts.reset();
    auto services = fakes.services(preferences, bundleId, home.path(), {});
    services.alerts = reentering;
    AppModel second(services);
    ModelTestAccess::openText(second, scriptPath(), script());
    reentering->during = [&] {
        ++nested;
        second.run(std::nullopt);
        second.pickElement(false, [&](PickedLabels) { pickCompleted = true; });
    };
    second.run(std::nullopt);
    EXPECT_EQ(nested, 1) << "the nested calls showed no warning of their own";
    EXPECT_TRUE(second.isRunning());
    EXPECT_FALSE(second.isPickingElement());
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
    second.run(std::nullopt);  // while running: ignored
    latch->open();
    ASSERT_TRUE(drainUntil([&] { return !second.isRunning(); }));
    EXPECT_EQ(engine->runs.load(), 1);
    EXPECT_FALSE(pickCompleted);
    fakes.alerts = alerts;
}

TEST_F(Running, NothingHappensWithoutAFile) {
    auto model = makeModel();
    model->run(std::nullopt);
    drain();
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(fakes.alerts->shown.empty());
}

TEST_F(Running, TheEmergencyStopStopsARunAndStopAndWaitWaitsForItsEnd) {
    silenceWarnings();
    auto latch = std::make_shared<Latch>();
    engine->latch = latch;
    fakes.executor = std::make_shared<ThreadExecutor>();
    auto model = makeModel();
    ModelTestAccess::openText(*model, scriptPath(), script());
    model->run(std::nullopt);
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
    EXPECT_TRUE(model->stopAndWait(std::chrono::seconds(5)));
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(model->stopSignal()->isStopped());
    model->emergencyStop();  // nothing running: nothing logged
    EXPECT_EQ(model->runLog().count(QStringLiteral("model.run.stopping")), 1);
}

// A script opened while another one's run goes on must not take on that run's outcome when it ends: the shots
// are named alike, but the failures, fingerprints and new pictures belong to the script that was shot.
TEST_F(Running, ARunsOutcomeStaysWithItsScriptWhenAnotherOneWasOpenedMeanwhile) {
    silenceWarnings();
    auto latch = std::make_shared<Latch>();
    engine->latch = latch;
    ShotResult failed;
    failed.shotName = "intro";
    failed.appearance = Appearance::light;
    failed.failure = "failed: no window";
    ShotResult shot;
    shot.shotName = "intro";
    shot.appearance = Appearance::dark;
    shot.savedFiles = {home.filePath(QStringLiteral("project/screenshots/intro-dark.png")).toStdString()};
    engine->report = RunReport{{failed, shot}};
    fakes.executor = std::make_shared<ThreadExecutor>();
    auto model = makeModel();
    ModelTestAccess::openText(*model, scriptPath(), script());
    model->run(std::nullopt);
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));

    QDir(home.path()).mkpath(QStringLiteral("other/Demo.app"));
    const QString other = home.filePath(QStringLiteral("other/screenshots.fremo"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script().toUtf8());
    }
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(other)).has_value());
    latch->open();
    ASSERT_TRUE(drainUntil([&] { return !model->isRunning(); }));
    drain();

    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(other));
    EXPECT_TRUE(model->failures().isEmpty());
    EXPECT_EQ(model->status(QStringLiteral("intro")).kind, ShotStatus::Kind::notShot);
    EXPECT_TRUE(model->newPaths().isEmpty());
    for (const auto& [key, value] : preferences->domains[bundleId])
        EXPECT_EQ(key.rfind("fingerprints:", 0), std::string::npos) << key;
}

TEST_F(Running, SettingShowRunLogClearsUnseenFailuresOnlyWhenShown) {
    silenceWarnings();
    engine->lines = {{"failed: x", std::nullopt}};
    auto model = openModel();
    model->setShowRunLog(false);
    runToEnd(*model);
    EXPECT_TRUE(model->unseenFailures());
    model->setShowRunLog(false);
    EXPECT_TRUE(model->unseenFailures());
    model->setShowRunLog(true);
    EXPECT_FALSE(model->unseenFailures());
    // With the log shown, failures are seen.
    runToEnd(*model);
    EXPECT_FALSE(model->unseenFailures());
}

}  // namespace
}  // namespace fremo::app
