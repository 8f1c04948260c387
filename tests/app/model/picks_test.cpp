// Pick sessions: starting, the check, ending early, refreshing, replacing, and the emergency break.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class Picks : public ModelFixture {
protected:
    std::shared_ptr<FakePortsFactory> ports = std::make_shared<FakePortsFactory>();
    std::shared_ptr<FakeRunEngine> engine = std::make_shared<FakeRunEngine>();
    std::shared_ptr<Latch> latch = std::make_shared<Latch>();

    void SetUp() override {
        fakes.ports = ports;
        fakes.engine = engine;
        fakes.executor = std::make_shared<ThreadExecutor>();
        QDir(home.path()).mkpath(QStringLiteral("Demo.app"));
        engine->session.result.labels = {"Hello", "World"};
        engine->session.onRefresh = [] { return PickedLabels{{"Again"}, std::nullopt}; };
        engine->area.referenceOrigin = {3, 4};
    }

    std::unique_ptr<AppModel> openModel(const QString& text = QStringLiteral("app Demo.app\n\nshot intro\ncapture window\n")) {
        auto model = makeModel();
        ModelTestAccess::openText(*model, home.filePath(QStringLiteral("screenshots.fremo")), text);
        return model;
    }
};

TEST_F(Picks, FailuresBeforeTheLaunchComeThroughTheCompletion) {
    struct Case {
        const char* name;
        std::optional<QString> text;  // none: no file open
        bool cancel;
        QString failure;
    };
    const Case cases[] = {
        {"no file", std::nullopt, false, "model.pick.saveFirst"},
        {"cancelled", QStringLiteral("app Demo.app\n"), true, "model.pick.cancelled"},
        // The check itself reports the missing app line: its message is the failure.
        {"no app line", QStringLiteral("shot intro\ncapture window\n"), false, "?"},
        {"no app line, other problems", QStringLiteral("frobnicate\n"), false, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = c.text ? openModel(*c.text) : makeModel();
        if (c.cancel) fakes.alerts->answers = {{false, false}};
        std::vector<QString> labels, areas;
        model->pickElement(false, [&](PickedLabels p) { labels.push_back(QString::fromStdString(p.failure.value_or(""))); });
        ASSERT_TRUE(drainUntil([&] { return !model->isPickingElement(); }));
        if (c.cancel) fakes.alerts->answers = {{false, false}};
        model->pickArea("intro", [&](AreaPick p) { areas.push_back(QString::fromStdString(p.failure.value_or(""))); });
        ASSERT_TRUE(drainUntil([&] { return !model->isPickingElement(); }));
        drain();
        ASSERT_EQ(labels.size(), 1u);
        ASSERT_EQ(areas.size(), 1u);
        if (c.failure == "?") {
            EXPECT_FALSE(labels[0].isEmpty());
            EXPECT_NE(labels[0], QStringLiteral("model.pick.noAppLine")) << "the first problem's message";
        } else {
            EXPECT_EQ(labels[0], c.failure);
        }
        EXPECT_EQ(areas[0], labels[0]);
        EXPECT_EQ(engine->picks.load(), 0);
        EXPECT_EQ(ports->made.load(), 0);
    }
}

TEST_F(Picks, AScriptWithProblemsButAnAppLineStillPicks) {
    auto model = openModel(QStringLiteral("app Demo.app\nfrobnicate\n\nshot intro\ncapture window\n"));
    std::optional<PickedLabels> got;
    model->pickElement(false, [&](PickedLabels p) { got = p; });
    ASSERT_TRUE(drainUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->labels, (std::vector<std::string>{"Hello", "World"}));
    ASSERT_TRUE(model->pickSession());
    EXPECT_FALSE(model->isPickingElement());
    EXPECT_EQ(ports->stops.back(), model->pickStop()) << "the pick's own stop signal reaches the ports";
}

TEST_F(Picks, EndingWhileStartingEndsTheSessionThatArrivesAndStillCompletes) {
    engine->latch = latch;
    auto model = openModel();
    std::optional<PickedLabels> got;
    int secondCalls = 0;
    model->pickElement(false, [&](PickedLabels p) { got = p; });
    EXPECT_TRUE(model->isPickingElement());
    model->pickElement(true, [&](PickedLabels) { ++secondCalls; });  // ignored while starting
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
    model->endPickElement();
    EXPECT_TRUE(model->pickElementDismissedEarly());
    ASSERT_TRUE(drainUntil([&] { return !model->isPickingElement(); }));
    drain();
    EXPECT_TRUE(got.has_value());
    EXPECT_FALSE(model->pickSession().has_value());
    EXPECT_EQ(engine->ended.load(), 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(engine->picks.load(), 1);
}

TEST_F(Picks, EndingAnAreaPickWhileItRunsNeverCompletes) {
    engine->latch = latch;
    auto model = openModel();
    int calls = 0;
    model->pickArea("intro", [&](AreaPick) { ++calls; });
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
    model->endPickElement();
    ASSERT_TRUE(drainUntil([&] { return !model->isPickingElement(); }));
    drain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine->lastShot, "intro");
}

TEST_F(Picks, AnAreaPickCompletesWithTheRunnersPick) {
    auto model = openModel();
    std::optional<AreaPick> got;
    model->pickArea("intro", [&](AreaPick p) { got = p; });
    ASSERT_TRUE(drainUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->referenceOrigin, (Point2{3, 4}));
    EXPECT_FALSE(model->pickSession().has_value());
}

TEST_F(Picks, ANewSessionEndsTheOneItReplaces) {
    auto model = openModel();
    int done = 0;
    model->pickElement(false, [&](PickedLabels) { ++done; });
    ASSERT_TRUE(drainUntil([&] { return done == 1; }));
    model->pickElement(true, [&](PickedLabels) { ++done; });
    ASSERT_TRUE(drainUntil([&] { return done == 2; }));
    EXPECT_EQ(engine->ended.load(), 1);
    EXPECT_TRUE(model->pickSession().has_value());
    model->endPickElement();
    EXPECT_EQ(engine->ended.load(), 2);
    EXPECT_FALSE(model->pickSession().has_value());
}

TEST_F(Picks, RefreshingGivesNewLabelsWithoutTouchingTheSessionAndOnlyOnceAtATime) {
    auto gate = std::make_shared<Latch>();
    engine->refreshLatch = gate;
    auto model = openModel();
    int done = 0;
    model->pickElement(false, [&](PickedLabels) { ++done; });
    ASSERT_TRUE(drainUntil([&] { return done == 1; }));
    std::vector<PickedLabels> refreshed;
    model->refreshPickElement([&](PickedLabels p) { refreshed.push_back(p); });
    model->refreshPickElement([&](PickedLabels p) { refreshed.push_back(p); });  // one runs: ignored
    EXPECT_TRUE(model->isRefreshingLabels());
    ASSERT_TRUE(drainUntil([&] { return gate->waitReached(std::chrono::milliseconds(1)); }));
    model->endPickElement();  // the sheet closes while the refresh runs
    EXPECT_FALSE(model->pickSession().has_value());
    gate->open();
    ASSERT_TRUE(drainUntil([&] { return !model->isRefreshingLabels(); }));
    drain();
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].labels, (std::vector<std::string>{"Again"}));
}

TEST_F(Picks, ASizingSessionCannotRefreshAndItsSizeIsAskedInTheBackground) {
    engine->session.onRefresh = nullptr;
    engine->session.onWindowSize = [] { return std::optional<Size2>(Size2{640, 480}); };
    auto model = openModel();
    int done = 0;
    model->pickElement(true, [&](PickedLabels) { ++done; });
    ASSERT_TRUE(drainUntil([&] { return done == 1; }));
    int refreshed = 0;
    model->refreshPickElement([&](PickedLabels) { ++refreshed; });
    EXPECT_FALSE(model->isRefreshingLabels());
    std::optional<std::optional<Size2>> size;
    model->pickedWindowSize([&](std::optional<Size2> s) { size = s; });
    ASSERT_TRUE(drainUntil([&] { return size.has_value(); }));
    EXPECT_EQ(*size, (Size2{640, 480}));
    model->endPickElement();
    size.reset();
    model->pickedWindowSize([&](std::optional<Size2> s) { size = s; });
    ASSERT_TRUE(size.has_value());
    EXPECT_FALSE(size->has_value());
    EXPECT_EQ(refreshed, 0);
}

TEST_F(Picks, TheEmergencyStopEndsAStartingPickAndAnOpenSession) {
    engine->latch = latch;
    auto model = openModel();
    int done = 0;
    model->pickElement(false, [&](PickedLabels) { ++done; });
    ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
    model->emergencyStop();
    EXPECT_TRUE(model->pickStop()->isStopped());
    ASSERT_TRUE(drainUntil([&] { return done == 1; }));
    EXPECT_FALSE(model->pickSession().has_value());
    EXPECT_EQ(engine->ended.load(), 1);
    EXPECT_TRUE(model->runLog().isEmpty()) << "no run was stopped";
}

TEST_F(Picks, EndingWithNothingOpenOnlySetsTheLatestSignal) {
    auto model = makeModel();
    auto signal = model->pickStop();
    model->endPickElement();
    EXPECT_TRUE(signal->isStopped());
    EXPECT_FALSE(model->pickElementDismissedEarly());
}

}  // namespace
}  // namespace fremo::app
