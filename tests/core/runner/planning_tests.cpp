// Run planning without a run: expected pictures, whether a run darkens the Mac or uses a clean desktop; and the
// small values shared with the application.
#include <gtest/gtest.h>

#include <thread>

#include "tests/core/runner/fake_world.hpp"

namespace fremo::testing {
namespace {

using Pictures = std::vector<ExpectedPicture>;
constexpr auto light = Appearance::light;
constexpr auto dark = Appearance::dark;

TEST(ExpectedPictures, NamesFollowTheShotsOwnAppearancesAndTheProjectFormat) {
    const auto file = parseScript(lines({
        "app App.app",
        "appearance dark and light",
        "output format webp",
        "shot a",
        "capture window",
        "shot b",
        "appearance dark",
        "capture window",
        "shot no capture",
        "wait 1 second",
        "shot twice",
        "appearance light",
        "capture window",
        "capture full screen",
    }));
    EXPECT_EQ(Runner::expectedPictures(file), (Pictures{
                                                  {"a", light, "a-light.webp"},
                                                  {"a", dark, "a-dark.webp"},
                                                  {"b", dark, "b.webp"},
                                                  {"twice", light, "twice.webp"},
                                                  {"twice", light, "twice.webp"},
                                              }));
}

TEST(ExpectedPictures, JpegPicturesEndInJpg) {
    const auto file = parseScript(lines({"output format jpeg", "appearance light", "shot a", "capture window"}));
    EXPECT_EQ(Runner::expectedPictures(file), (Pictures{{"a", light, "a.jpg"}}));
}

TEST(DarkensMac, OnlyALightMacWithDarkShotsAndNoSwitching) {
    const auto both = parseScript(lines({"app App.app", "shot a", "capture window"}));
    const auto lightOnly = parseScript(lines({"app App.app", "appearance light", "shot a", "capture window"}));
    const auto switching =
        parseScript(lines({"app App.app", "switch mac appearance", "shot a", "capture window"}));
    const auto darkShot = parseScript(
        lines({"app App.app", "appearance light", "shot a", "capture window", "shot b", "appearance dark"}));
    struct Row {
        const char* name;
        const FremoFile& file;
        RunOptions options;
        Appearance current;
        bool darkens;
    };
    const Row rows[] = {
        {"light Mac, dark shots", both, {}, light, true},
        {"already dark", both, {}, dark, false},
        {"run narrowed to light", both, narrowedTo(light), light, false},
        {"run narrowed to dark", both, narrowedTo(dark), light, true},
        {"the script switches per appearance", switching, {}, light, false},
        {"the options switch per appearance", both, switchingTheMac(), light, false},
        {"no dark shot", lightOnly, {}, light, false},
        {"a dark shot selected", darkShot, onlyShots({"b"}), light, true},
        {"the dark shot not selected", darkShot, onlyShots({"a"}), light, false},
        {"nothing selected", both, onlyShots({"z"}), light, false},
    };
    for (const auto& row : rows) EXPECT_EQ(Runner::darkensMac(row.file, row.options, row.current), row.darkens) << row.name;
}

TEST(UsesCleanDesktop, AnySelectedShotWithACleanDesktop) {
    const auto file = parseScript(lines({"app App.app", "shot a", "capture window", "shot b", "desktop clean",
                                         "capture full screen", "shot c", "appearance light", "capture window"}));
    EXPECT_TRUE(Runner::usesCleanDesktop(file, {}));
    EXPECT_TRUE(Runner::usesCleanDesktop(file, onlyShots({"b"}, light)));
    EXPECT_FALSE(Runner::usesCleanDesktop(file, onlyShots({"a", "c"})));
    const auto project = parseScript(lines({"app App.app", "desktop clean", "shot a", "desktop as is"}));
    EXPECT_FALSE(Runner::usesCleanDesktop(project, {}));
}

// ---- Shared values ---------------------------------------------------------------------------------------------

TEST(RunValues, ReportsAndSessions) {
    EXPECT_TRUE(RunReport{}.succeeded());
    RunReport report;
    report.results.push_back({"a", light, {}, std::nullopt, std::nullopt, std::nullopt, {}});
    EXPECT_TRUE(report.succeeded());
    report.results.push_back({"b", dark, {}, std::string("x"), std::nullopt, std::nullopt, {}});
    EXPECT_FALSE(report.succeeded());

    PickSession session{{{"a"}, std::nullopt}, {}, {}, {}};
    EXPECT_FALSE(session.canRefresh());
    EXPECT_EQ(session.refresh(), std::nullopt);
    EXPECT_EQ(session.windowSize(), std::nullopt);
    session.end();

    EXPECT_EQ((ElementFrame{{10, 20}, {30, 40}}.center()), (Point2{25, 40}));
    EXPECT_EQ(SystemAppearanceSetting::automatic(dark).appearance(), dark);
    EXPECT_NE(SystemAppearanceSetting::automatic(dark), SystemAppearanceSetting::fixed(dark));
    EXPECT_STREQ(FremoRunError("no tray icon").what(), "no tray icon");
}

TEST(RunValues, StopSignalIsSharedAcrossThreadsAndNeverResets) {
    auto signal = std::make_shared<StopSignal>();
    EXPECT_FALSE(signal->isStopped());
    std::thread other([signal] { signal->stop(); });
    while (!signal->isStopped()) std::this_thread::yield();
    other.join();
    signal->stop();
    EXPECT_TRUE(signal->isStopped());
}

}  // namespace
}  // namespace fremo::testing
