// Pick sessions: the label pick, the sizing launch and the area pick, each ending every launch it starts.
#include <gtest/gtest.h>

#include "tests/core/runner/fake_world.hpp"

namespace fremo::testing {
namespace {

using Labels = std::vector<std::string>;

int terminations(const FakeWorld& world) {
    int count = 0;
    for (const auto& [pid, n] : world.terminations) count += n;
    return count;
}

// Nothing left running, no temporary folder left, nothing logged.
void expectAllEnded(const FakeWorld& world) {
    for (const auto& [pid, app] : world.apps) EXPECT_EQ(world.terminations.count(pid), 1u) << pid;
    EXPECT_EQ(world.tempsMade, world.tempsRemoved);
    EXPECT_TRUE(world.logLines.empty());
}

TEST(PickLabels, ReturnsSortedUniqueLabelsAndKeepsTheAppUntilEnd) {
    FakeWorld world;
    world.app.elements = {{"b"}, {"a"}, {"b"}};
    const auto file = parseScript(lines({"app App.app", "appearance dark", "startup", "wait 0 seconds", "shot a",
                                         "capture window"}));
    PickSession session = Runner::pickLabels(file, world.ports);

    EXPECT_EQ(session.result, (PickedLabels{{"a", "b"}, std::nullopt}));
    ASSERT_EQ(world.launches.size(), 1u);
    EXPECT_EQ(world.launches[0].appearance, Appearance::dark);
    EXPECT_TRUE(world.journalMatching("park away").empty()) << "the pointer is not moved";
    EXPECT_EQ(world.journal.back(), "sleep 0.3");
    EXPECT_TRUE(world.logLines.empty());
    EXPECT_EQ(terminations(world), 0);

    EXPECT_TRUE(session.canRefresh());
    EXPECT_EQ(session.windowSize(), (Size2{800, 600}));
    world.app.elements.clear();
    world.apps.begin()->second.elements = {{"c"}};
    EXPECT_EQ(session.refresh(), (PickedLabels{{"c"}, std::nullopt}));
    world.apps.begin()->second.elements.clear();
    EXPECT_EQ(session.refresh(), (PickedLabels{{}, std::string("no labels found")}));

    session.end();
    session.end();
    expectAllEnded(world);
    EXPECT_EQ(terminations(world), 1);
    EXPECT_EQ(session.refresh(), (PickedLabels{{}, std::string("the app has quit")}));
    EXPECT_EQ(session.windowSize(), std::nullopt);
}

TEST(PickLabels, UsesLightWhenTheProjectShootsBoth) {
    FakeWorld world;
    auto session = Runner::pickLabels(parseScript(lines({"app App.app"})), world.ports);
    ASSERT_EQ(world.launches.size(), 1u);
    EXPECT_EQ(world.launches[0].appearance, Appearance::light);
    EXPECT_EQ(session.result.failure, std::optional<std::string>("no labels found"));
    session.end();
    expectAllEnded(world);
}

TEST(PickLabels, ReportsAnAppThatQuitAfterwards) {
    FakeWorld world;
    world.app.quitsAt = 10;
    world.app.elements = {{"a"}};
    auto session = Runner::pickLabels(parseScript(lines({"app App.app"})), world.ports);
    EXPECT_EQ(session.result.labels, Labels{"a"});
    world.now += 20'000'000'000;
    EXPECT_EQ(session.refresh(), (PickedLabels{{}, std::string("the app has quit")}));
    EXPECT_EQ(session.windowSize(), std::nullopt);
    session.end();
    expectAllEnded(world);
}

TEST(PickLabels, WaitsForTheFirstWindowWithoutLimit) {
    struct Row {
        const char* name;
        std::function<void(FakeWorld&)> world;
        std::string failure;
        double atLeastSeconds;
    };
    const Row rows[] = {
        {"the app quits", [](FakeWorld& w) { w.app.quitsAt = 50; }, "the app quit before it showed a window", 50},
        {"the app quits saying why",
         [](FakeWorld& w) {
             w.app.quitsAt = 50;
             w.app.errorLines = "Unknown option --x";
         },
         "the app quit before it showed a window; it said on standard error: \"Unknown option --x\"", 50},
        {"the pick is stopped", [](FakeWorld& w) { w.stopAt = 100; }, "stopped", 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWorld world;
        world.app.windows.clear();
        row.world(world);
        auto session = Runner::pickLabels(
            parseScript(lines({"app App.app", "wait for window up to 3 seconds"})), world.ports);
        EXPECT_EQ(session.result, (PickedLabels{{}, row.failure}));
        EXPECT_GE(world.seconds(), row.atLeastSeconds);
        EXPECT_FALSE(session.canRefresh());
        EXPECT_EQ(terminations(world), 1) << "ended before returning";
        session.end();
        expectAllEnded(world);
        EXPECT_EQ(terminations(world), 1);
    }
}

TEST(PickLabels, BlockFailures) {
    struct Row {
        std::string script;
        std::string failure;
    };
    const Row rows[] = {
        {lines({"app App.app", "startup", "wait 0 seconds", "click menu bar item", "shot a", "capture window"}),
         "startup, line 4: no tray icon"},
        {lines({"app App.app", "before each shot", "click at 1 2", "shot a", "capture window"}),
         "before each shot, line 3: the click at 1,2 would land on another app, not the one being shot"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.failure);
        FakeWorld world;
        world.app.ownsFrom.reset();
        auto session = Runner::pickLabels(parseScript(row.script), world.ports);
        EXPECT_EQ(session.result, (PickedLabels{{}, row.failure}));
        EXPECT_FALSE(session.canRefresh());
        session.end();
        expectAllEnded(world);
    }
}

TEST(PickLabels, AStartFailureOwnsNothing) {
    FakeWorld world;
    auto session = Runner::pickLabels(parseScript(lines({"appearance light"})), world.ports);
    EXPECT_EQ(session.result, (PickedLabels{{}, std::string("no \"app\" line")}));
    EXPECT_FALSE(session.canRefresh());
    EXPECT_EQ(session.windowSize(), std::nullopt);
    session.end();
    EXPECT_TRUE(world.journal.empty());
}

TEST(LaunchForSizing, ReportsTheLiveWindowSize) {
    FakeWorld world;
    world.app.windows[0].appearsAt = 1.0;
    world.app.quitsAt = 5.0;
    auto session = Runner::launchForSizing(parseScript(lines({"app App.app", "startup", "click menu bar item"})),
                                           world.ports);
    EXPECT_EQ(session.result, PickedLabels{});
    EXPECT_FALSE(session.canRefresh());
    EXPECT_TRUE(world.journalMatching("sleep").empty());
    EXPECT_TRUE(world.journalMatching("click").empty()) << "no block runs";
    EXPECT_EQ(session.windowSize(), std::nullopt);
    world.now = 2'000'000'000;
    EXPECT_EQ(session.windowSize(), (Size2{800, 600}));
    world.now = 6'000'000'000;
    EXPECT_EQ(session.windowSize(), std::nullopt);
    session.end();
    expectAllEnded(world);
}

// ---- Area pick -------------------------------------------------------------------------------------------------

const std::string areaScript = lines({
    "app App.app",                       // 1
    "shot menu",                         // 2
    "click menu bar item",               // 3
    "wait 0.5 seconds",                  // 4
    "capture window",                    // 5
    "press escape",                      // 6
    "appearance dark",                   // 7
    "desktop clean",                     // 8
    "shot menu 2",                       // 9
    "capture window \"Settings\"",       // 10
    "shot screen",                       // 11
    "capture screen 10 x 10 at 0 0",     // 12
});

TEST(PickArea, CapturesTheDisplayAroundTheReferencePoint) {
    FakeWorld world;
    world.app.menuIcon = Point2{1200, 0};
    AreaPick pick = Runner::pickArea(parseScript(areaScript), "menu", world.ports);

    EXPECT_EQ(pick.failure, std::nullopt);
    ASSERT_TRUE(pick.screen);
    EXPECT_EQ(world.tagOf(*pick.screen), "full@(1200,0 clean)");
    EXPECT_EQ(pick.referenceOrigin, (Point2{1200, 0}));
    EXPECT_EQ(pick.windowFrame, (Frame{{100, 100}, {800, 600}}));
    ASSERT_EQ(world.launches.size(), 1u);
    EXPECT_EQ(world.launches[0].appearance, Appearance::dark) << "setting steps after the capture still count";
    EXPECT_TRUE(world.journalMatching("press").empty()) << "steps after the window capture are left out";
    EXPECT_TRUE(world.journalMatching("capture window").empty());
    auto capture = std::find(world.journal.begin(), world.journal.end(), "capture full@(1200,0 clean)");
    ASSERT_NE(capture, world.journal.end());
    EXPECT_EQ(*(capture - 1), "sleep 0.3");
    EXPECT_EQ((capture - 2)->rfind("park away from", 0), 0u);
    expectAllEnded(world);
}

TEST(PickArea, Failures) {
    struct Row {
        const char* name;
        std::string shot;
        std::function<void(FakeWorld&)> world;
        std::string failure;
    };
    const Row rows[] = {
        {"the name must match exactly", "men", {}, "no shot named \"men\""},
        {"a failing step before the capture", "menu", {}, "line 3: no tray icon"},
        {"the titled window is missing", "menu 2", {}, "no window to pick an area of"},
        {"the capture fails", "menu 2",
         [](FakeWorld& w) {
             w.app.windows.push_back({9, "Settings", {{300, 200}, {400, 300}}, 0, {}, {}});
             w.failures["captureFullScreen"] = "boom";
         },
         "could not capture the screen: boom"},
        {"the start fails", "menu", [](FakeWorld& w) { w.failures["launch"] = "gone"; }, "could not launch: gone"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWorld world;
        if (row.world) row.world(world);
        AreaPick pick = Runner::pickArea(parseScript(areaScript), row.shot, world.ports);
        EXPECT_EQ(pick.failure, row.failure);
        EXPECT_FALSE(pick.screen);
        EXPECT_EQ(pick.referenceOrigin, (Point2{0, 0}));
        EXPECT_FALSE(pick.windowFrame);
        expectAllEnded(world);
    }
}

TEST(PickArea, AShotWithoutWindowCaptureRunsWholeAndWritesItsPictures) {
    FakeWorld world;
    AreaPick pick = Runner::pickArea(parseScript(areaScript), "screen", world.ports);
    EXPECT_EQ(pick.failure, std::nullopt);
    EXPECT_EQ(pick.referenceOrigin, (Point2{100, 100}));
    EXPECT_EQ(world.written.count("/s/screenshots/screen-light.png"), 1u);
    expectAllEnded(world);
}

}  // namespace
}  // namespace fremo::testing
