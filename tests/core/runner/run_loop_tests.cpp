// The run loop: appearances, shots, launches held between shots, the desktop's appearance and the pointer.
#include <gtest/gtest.h>

#include "tests/core/runner/fake_world.hpp"

namespace fremo::testing {
namespace {

const std::string oneShot = lines({"app App.app", "appearance light", "shot intro", "capture window"});
const std::string oneShotTwoAppearances =
    lines({"app App.app", "appearance light and dark", "shot intro", "capture window"});
const std::string reuseThree = lines({"app App.app", "appearance light", "restart no", "shot a", "capture window",
                                      "shot b", "capture window", "shot c", "capture window"});

TEST(RunLoop, OneLightShotTouchesThePortsInOrder) {
    runCase({"one light shot",
             oneShot,
             {},
             {},
             {"intro (light)", "launching the app", "line 4: capture", "line 4: saved intro.png", "quitting the app"},
             {"intro (light) saved [intro.png]"},
             [](const FakeWorld& world, const RunReport& report) {
                 EXPECT_TRUE(report.succeeded());
                 EXPECT_EQ(report.results[0].savedFiles, std::vector<std::string>{"/s/screenshots/intro.png"});
                 EXPECT_EQ(world.journal, (std::vector<std::string>{
                                              "mkdir /s/screenshots",
                                              "mktemp /tmp/fremo-1",
                                              "launch /s/App.app [] {} light",
                                              "park away from 100,100,800x600",
                                              "park away from 100,100,800x600",
                                              "sleep 0.3",
                                              "capture window 7",
                                              "write /s/screenshots/intro.png png win#7",
                                              "terminate 100",
                                              "remove /tmp/fremo-1",
                                              "pointer to 500,400",
                                          }));
             }});
}

TEST(RunLoop, Appearances) {
    const RunCase cases[] = {
        {"a light Mac is darkened for the dark pass and put back",
         oneShotTwoAppearances,
         {},
         {},
         {"switching the desktop to dark for this run, so the dark shots can be dark", "intro (light)",
          "launching the app", "line 4: capture", "line 4: saved intro-light.png", "quitting the app", "intro (dark)",
          "launching the app", "line 4: capture", "line 4: saved intro-dark.png", "quitting the app",
          "putting the desktop's appearance back"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.journal[0], "set mac dark");
             EXPECT_EQ(world.journal[1], "sleep 2.0");
             ASSERT_EQ(world.launches.size(), 2u);
             EXPECT_EQ(world.launches[0].appearance, Appearance::light);
             EXPECT_EQ(world.launches[1].appearance, Appearance::dark);
             EXPECT_TRUE(world.journalHas("restore mac light"));
         }},
        {"the launcher's and the capturer's words on the desktop are said once, before anything else, however many "
         "launches and pictures follow",
         oneShotTwoAppearances,
         [](FakeWorld& world) {
             world.runNote = "the app runs somewhere special";
             world.pictureNote = "the pictures here are special";
         },
         {},
         {"the app runs somewhere special", "the pictures here are special",
          "switching the desktop to dark for this run, so the dark shots can be dark",
          "intro (light)", "launching the app", "line 4: capture", "line 4: saved intro-light.png", "quitting the app",
          "intro (dark)", "launching the app", "line 4: capture", "line 4: saved intro-dark.png", "quitting the app",
          "putting the desktop's appearance back"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"}},
        {"a dark Mac is left alone",
         oneShotTwoAppearances,
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::fixed(Appearance::dark); },
         {},
         {"intro (light)", "launching the app", "line 4: capture", "line 4: saved intro-light.png",
          "quitting the app", "intro (dark)", "launching the app", "line 4: capture", "line 4: saved intro-dark.png",
          "quitting the app"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalMatching("set mac").empty());
             EXPECT_TRUE(world.journalMatching("restore mac").empty());
         }},
        {"darkening fails: the run goes on and the setting is still put back",
         oneShotTwoAppearances,
         [](FakeWorld& world) { world.failures["set dark"] = "not authorised"; },
         {},
         {"switching the desktop to dark for this run, so the dark shots can be dark",
          "failed: could not switch the desktop to dark: not authorised; dark shots will look light", "intro (light)",
          "launching the app", "line 4: capture", "line 4: saved intro-light.png", "quitting the app", "intro (dark)",
          "launching the app", "line 4: capture", "line 4: saved intro-dark.png", "quitting the app",
          "putting the desktop's appearance back"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.journal[1], "mkdir /s/screenshots") << "no pause after a failed switch";
             EXPECT_TRUE(world.journalHas("restore mac light"));
         }},
        {"a run narrowed to dark darkens the desktop and runs only the dark pass",
         oneShotTwoAppearances,
         {},
         narrowedTo(Appearance::dark),
         {"switching the desktop to dark for this run, so the dark shots can be dark", "intro (dark)",
          "launching the app", "line 4: capture", "line 4: saved intro-dark.png", "quitting the app",
          "putting the desktop's appearance back"},
         {"intro (dark) saved [intro-dark.png]"}},
        {"switch mac appearance: every pass switches and pauses, then the setting comes back",
         lines({"app App.app", "switch mac appearance", "shot intro", "capture window"}),
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::automatic(Appearance::light); },
         {},
         {"switching the desktop to light", "intro (light)", "launching the app", "line 4: capture",
          "line 4: saved intro-light.png", "quitting the app", "switching the desktop to dark", "intro (dark)",
          "launching the app", "line 4: capture", "line 4: saved intro-dark.png", "quitting the app",
          "putting the desktop's appearance back"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.journal[0], "set mac light");
             EXPECT_EQ(world.journal[1], "sleep 2.0");
             auto setDark = std::find(world.journal.begin(), world.journal.end(), "set mac dark");
             ASSERT_NE(setDark, world.journal.end());
             EXPECT_EQ(*(setDark + 1), "sleep 2.0");
             EXPECT_TRUE(world.journalHas("restore mac automatic light"));
         }},
        {"the switch option works like the script's setting, also on a dark Mac",
         oneShot,
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::fixed(Appearance::dark); },
         switchingTheMac(),
         {"switching the desktop to light", "intro (light)", "launching the app", "line 4: capture",
          "line 4: saved intro.png", "quitting the app", "putting the desktop's appearance back"},
         {"intro (light) saved [intro.png]"}},
        {"a failed switch fails every shot of that pass and the next pass is tried",
         lines({"app App.app", "switch mac appearance", "shot a", "capture window", "shot b", "capture window"}),
         [](FakeWorld& world) { world.failures["set dark"] = "not authorised"; },
         {},
         {"switching the desktop to light", "a (light)", "launching the app", "line 4: capture",
          "line 4: saved a-light.png", "quitting the app", "b (light)", "launching the app", "line 6: capture",
          "line 6: saved b-light.png", "quitting the app", "switching the desktop to dark",
          "failed: could not switch the desktop to dark: not authorised", "putting the desktop's appearance back"},
         {"a (light) saved [a-light.png]", "b (light) saved [b-light.png]",
          "a (dark) failed \"could not switch the desktop to dark: not authorised\" saved []",
          "b (dark) failed \"could not switch the desktop to dark: not authorised\" saved []"}},
        {"a failed restore is ignored",
         oneShotTwoAppearances,
         [](FakeWorld& world) { world.failures["restore"] = "no"; },
         {},
         {"switching the desktop to dark for this run, so the dark shots can be dark", "intro (light)",
          "launching the app", "line 4: capture", "line 4: saved intro-light.png", "quitting the app", "intro (dark)",
          "launching the app", "line 4: capture", "line 4: saved intro-dark.png", "quitting the app",
          "putting the desktop's appearance back"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"},
         {},
         {false}},
        {"what each switch and the restore changed on the desktop follows its line",
         lines({"app App.app", "switch mac appearance", "shot intro", "capture window"}),
         [](FakeWorld& world) { world.desktopSaysWhatChanged = true; },
         {},
         {"switching the desktop to light", "the desktop's theme is now light", "intro (light)", "launching the app",
          "line 4: capture", "line 4: saved intro-light.png", "quitting the app", "switching the desktop to dark",
          "the desktop's theme is now dark", "intro (dark)", "launching the app", "line 4: capture",
          "line 4: saved intro-dark.png", "quitting the app", "putting the desktop's appearance back",
          "the desktop's theme is back to light"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"}},
        {"darkening a light desktop for the run says what changed too",
         oneShotTwoAppearances,
         [](FakeWorld& world) { world.desktopSaysWhatChanged = true; },
         {},
         {"switching the desktop to dark for this run, so the dark shots can be dark",
          "the desktop's theme is now dark", "intro (light)", "launching the app", "line 4: capture",
          "line 4: saved intro-light.png", "quitting the app", "intro (dark)", "launching the app",
          "line 4: capture", "line 4: saved intro-dark.png", "quitting the app",
          "putting the desktop's appearance back", "the desktop's theme is back to light"},
         {"intro (light) saved [intro-light.png]", "intro (dark) saved [intro-dark.png]"}},
        {"a shot of one appearance is only in that pass",
         lines({"app App.app", "shot a", "appearance dark", "capture window", "shot b", "capture window"}),
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::fixed(Appearance::dark); },
         {},
         {"b (light)", "launching the app", "line 6: capture", "line 6: saved b-light.png", "quitting the app",
          "a (dark)", "launching the app", "line 4: capture", "line 4: saved a.png", "quitting the app",
          "b (dark)", "launching the app", "line 6: capture", "line 6: saved b-dark.png", "quitting the app"},
         {"b (light) saved [b-light.png]", "a (dark) saved [a.png]", "b (dark) saved [b-dark.png]"}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(RunLoop, LaunchesBetweenShots) {
    const RunCase cases[] = {
        {"with restart no one launch serves three shots",
         reuseThree,
         {},
         {},
         {"a (light)", "launching the app", "line 5: capture", "line 5: saved a.png", "b (light)",
          "carrying on in the running app", "line 7: capture", "line 7: saved b.png", "c (light)",
          "carrying on in the running app", "line 9: capture", "line 9: saved c.png", "quitting the app"},
         {"a (light) saved [a.png]", "b (light) saved [b.png]", "c (light) saved [c.png]"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_EQ(world.launches.size(), 1u); }},
        {"a failed shot quits the launch after its failed line; the next shot starts afresh",
         lines({"app App.app", "appearance light", "restart no", "shot a", "capture window", "shot b",
                "click menu bar item", "shot c", "capture window"}),
         {},
         {},
         {"a (light)", "launching the app", "line 5: capture", "line 5: saved a.png", "b (light)",
          "carrying on in the running app", "line 7: click menu bar item",
          "line 7: failed: no tray icon (what the app showed: b.failure.png)", "quitting the app", "c (light)",
          "launching the app", "line 9: capture", "line 9: saved c.png", "quitting the app"},
         {"a (light) saved [a.png]", "b (light) failed \"no tray icon\" line 7 picture b.failure.png saved []",
          "c (light) saved [c.png]"},
         [](const FakeWorld& world, const RunReport& report) {
             EXPECT_EQ(*report.results[1].failureImagePath, "/s/screenshots/b.failure.png");
             EXPECT_TRUE(world.journalHas("write /s/screenshots/b.failure.png png win#7"));
         }},
        {"a shot with an argument of its own needs a fresh launch",
         lines({"app App.app", "appearance light", "restart no", "shot a", "capture window", "shot b",
                "argument -x 1", "capture window"}),
         {},
         {},
         {"a (light)", "launching the app", "line 5: capture", "line 5: saved a.png", "quitting the app", "b (light)",
          "launching the app", "line 8: capture", "line 8: saved b.png", "quitting the app"},
         {"a (light) saved [a.png]", "b (light) saved [b.png]"},
         [](const FakeWorld& world, const RunReport&) {
             ASSERT_EQ(world.launches.size(), 2u);
             EXPECT_EQ(world.launches[1].arguments, (std::vector<std::string>{"-x", "1"}));
         }},
        {"an app that quit between shots is not reused",
         lines({"app App.app", "appearance light", "restart no", "shot a", "capture window", "wait 1 second",
                "shot b", "capture window"}),
         // The wait's last slice runs from 1.05 to 1.3 s: the app quits in it, after the wait's last look.
         [](FakeWorld& world) { world.app.quitsAt = 1.2; },
         {},
         {"a (light)", "launching the app", "line 5: capture", "line 5: saved a.png", "line 6: wait 1.0 seconds",
          "quitting the app", "b (light)", "launching the app", "line 8: capture", "line 8: saved b.png",
          "quitting the app"},
         {"a (light) saved [a.png]", "b (light) saved [b.png]"}},
        {"a launch never crosses into the next appearance",
         lines({"app App.app", "restart no", "shot a", "capture window", "shot b", "capture window"}),
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::fixed(Appearance::dark); },
         {},
         {"a (light)", "launching the app", "line 4: capture", "line 4: saved a-light.png", "b (light)",
          "carrying on in the running app", "line 6: capture", "line 6: saved b-light.png", "quitting the app",
          "a (dark)", "launching the app", "line 4: capture", "line 4: saved a-dark.png", "b (dark)",
          "carrying on in the running app", "line 6: capture", "line 6: saved b-dark.png", "quitting the app"},
         {"a (light) saved [a-light.png]", "b (light) saved [b-light.png]", "a (dark) saved [a-dark.png]",
          "b (dark) saved [b-dark.png]"}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(RunLoop, Stops) {
    const RunCase cases[] = {
        {"a stop during the first shot: one result, the launch quit, Mac and pointer put back",
         lines({"app App.app", "switch mac appearance", "shot a", "wait 10 seconds", "capture window", "shot b",
                "capture window"}),
         [](FakeWorld& world) { world.stopAt = 3.0; },
         {},
         {"switching the desktop to light", "a (light)", "launching the app", "line 4: wait 10.0 seconds",
          "failed: stopped", "quitting the app", "putting the desktop's appearance back"},
         {"a (light) failed \"stopped\" saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_LE(world.seconds(), 3.0 + 0.25) << "the wait ends within a slice of the stop";
         }},
        {"a stop during a launch: the shot still runs its steps' stop check and fails",
         reuseThree,
         [](FakeWorld& world) { world.stopOnCall = "launch "; },
         {},
         {"a (light)", "launching the app", "failed: stopped", "quitting the app"},
         {"a (light) failed \"stopped\" saved []"}},
        {"a stop while the last step of a shot waits: the shot succeeds and the run ends after it",
         lines({"app App.app", "appearance light", "shot a", "capture window", "wait 5 seconds", "shot b",
                "capture window"}),
         [](FakeWorld& world) { world.stopAt = 1.0; },
         {},
         {"a (light)", "launching the app", "line 4: capture", "line 4: saved a.png", "line 5: wait 5.0 seconds",
          "quitting the app"},
         {"a (light) saved [a.png]"}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(RunLoop, NothingToRun) {
    const RunCase cases[] = {
        {"the file shoots light only and the run is set to dark",
         oneShot,
         {},
         narrowedTo(Appearance::dark),
         {"nothing to run: the file shoots light only, and the run is set to dark only"},
         {},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journal.empty()); }},
        {"no shot begins with an entry of only; nothing is said of the desktop",
         oneShot,
         [](FakeWorld& world) { world.runNote = "the app runs somewhere special"; },
         onlyShots({"menu", "Intro"}),
         {"nothing to run: no shot is called menu or Intro"},
         {},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journal.empty()); }},
        {"only selects nothing and the run is narrowed: the line names the missing shot",
         oneShot,
         {},
         onlyShots({"menu"}, Appearance::dark),
         {"nothing to run: no shot is called menu"},
         {}},
        {"a narrowed run of a file without shots names no appearance",
         lines({"app App.app"}),
         {},
         narrowedTo(Appearance::light),
         {"nothing to run: the file shoots  only, and the run is set to light only"},
         {}},
        {"a file without shots runs and puts the pointer back",
         lines({"app App.app"}),
         {},
         {},
         {},
         {},
         [](const FakeWorld& world, const RunReport& report) {
             EXPECT_TRUE(report.succeeded());
             EXPECT_EQ(world.journal, std::vector<std::string>{"pointer to 500,400"});
         }},
        {"an empty only list selects every shot",
         oneShot,
         {},
         onlyShots({}),
         {"intro (light)", "launching the app", "line 4: capture", "line 4: saved intro.png", "quitting the app"},
         {"intro (light) saved [intro.png]"}},
        {"only selects by prefix, case-sensitively",
         lines({"app App.app", "appearance light", "shot a", "wait 0 seconds", "shot ab", "wait 0 seconds", "shot b",
                "wait 0 seconds", "shot A", "wait 0 seconds"}),
         {},
         onlyShots({"a"}),
         {"a (light)", "launching the app", "line 4: wait 0.0 seconds", "quitting the app", "ab (light)",
          "launching the app", "line 6: wait 0.0 seconds", "quitting the app"},
         {"a (light) saved []", "ab (light) saved []"}},
    };
    for (const auto& c : cases) runCase(c);
}

}  // namespace
}  // namespace fremo::testing
