// Launches: the plan from the project and the shot, the start with its copies, arguments and environment, the
// failures that leave nothing behind, and the copy destinations that are refused.
#include <gtest/gtest.h>

#include "tests/core/runner/fake_world.hpp"

namespace fremo::testing {
namespace {

const std::vector<std::string> shotA = {"a (light)", "launching the app", "line 8: capture", "line 8: saved a.png",
                                        "quitting the app"};

TEST(Launch, CopiesArgumentsAndEnvironment) {
    const std::string home = resolvePath("~", "/s");
    runCase({"{tmp} in copies, arguments and environment values",
             lines({"app App.app", "appearance light", "copy demo-data to {tmp}/data",
                    "environment MY_APP_DATA_DIR {tmp}/data", "environment LANG de", "environment HOME /tmp",
                    "argument -AppleLanguages (de)", "argument {tmp}/key {tmp}/value", "shot a", "capture window"}),
             {},
             {},
             {"a (light)", "launching the app", "line 10: capture", "line 10: saved a.png", "quitting the app"},
             {"a (light) saved [a.png]"},
             [](const FakeWorld& world, const RunReport&) {
                 EXPECT_TRUE(world.journalHas("copy /s/demo-data -> /tmp/fremo-1/data"));
                 ASSERT_EQ(world.launches.size(), 1u);
                 const auto& launch = world.launches[0];
                 EXPECT_EQ(launch.bundlePath, "/s/App.app");
                 EXPECT_EQ(launch.arguments,
                           (std::vector<std::string>{"-AppleLanguages", "(de)", "{tmp}/key", "/tmp/fremo-1/value"}));
                 EXPECT_EQ(launch.environment, (std::map<std::string, std::string>{
                                                   {"HOME", "/tmp"},
                                                   {"LANG", "/s/de"},
                                                   {"MY_APP_DATA_DIR", "/tmp/fremo-1/data"},
                                               }));
                 // The copy is in place before the app starts.
                 auto copy = std::find(world.journal.begin(), world.journal.end(),
                                       "copy /s/demo-data -> /tmp/fremo-1/data");
                 auto launchCall = std::find_if(world.journal.begin(), world.journal.end(),
                                                [](const std::string& e) { return e.rfind("launch ", 0) == 0; });
                 EXPECT_LT(copy, launchCall);
             }});

    runCase({"the shot's environment wins; empty and ~ values are resolved",
             lines({"app App.app", "appearance light", "environment FOO 1", "environment EMPTY \"\"",
                    "environment CONF ~/conf", "shot a", "environment FOO 2", "capture window"}),
             {},
             {},
             shotA,
             {"a (light) saved [a.png]"},
             [home](const FakeWorld& world, const RunReport&) {
                 ASSERT_EQ(world.launches.size(), 1u);
                 EXPECT_EQ(world.launches[0].environment, (std::map<std::string, std::string>{
                                                              {"CONF", home + "/conf"},
                                                              {"EMPTY", "/s"},
                                                              {"FOO", "/s/2"},
                                                          }));
             }});

    runCase({"copies of the project come before the shot's, and the project's do not force a fresh launch",
             lines({"app App.app", "appearance light", "restart no", "copy demo-data to {tmp}/one", "shot a",
                    "capture window", "shot b", "capture window"}),
             {},
             {},
             {"a (light)", "launching the app", "line 6: capture", "line 6: saved a.png", "b (light)",
              "carrying on in the running app", "line 8: capture", "line 8: saved b.png", "quitting the app"},
             {"a (light) saved [a.png]", "b (light) saved [b.png]"},
             [](const FakeWorld& world, const RunReport&) {
                 EXPECT_EQ(world.journalMatching("copy "),
                           std::vector<std::string>{"copy /s/demo-data -> /tmp/fremo-1/one"});
             }});

    runCase({"the plan without a copy of the shot's own",
             lines({"app App.app", "appearance light", "copy demo-data to {tmp}/one", "shot a",
                    "copy demo-data to {tmp}/two", "capture window"}),
             {},
             {},
             {"a (light)", "launching the app", "line 6: capture", "line 6: saved a.png", "quitting the app"},
             {"a (light) saved [a.png]"},
             [](const FakeWorld& world, const RunReport&) {
                 EXPECT_EQ(world.journalMatching("copy "),
                           (std::vector<std::string>{"copy /s/demo-data -> /tmp/fremo-1/one",
                                                     "copy /s/demo-data -> /tmp/fremo-1/two"}));
             }});
}

TEST(Launch, WhatTheLauncherSaysAboutALaunchFollowsItsLine) {
    const std::string notice = "the app runs on the desktop's session bus";
    runCase({"after a launch that succeeded",
             lines({"app App.app", "appearance light", "shot a", "capture window", "shot b", "restart yes",
                    "capture window"}),
             [notice](FakeWorld& world) { world.launchNotices = {notice}; },
             {},
             {"a (light)", "launching the app", notice, "line 4: capture", "line 4: saved a.png", "quitting the app",
              "b (light)", "launching the app", "line 7: capture", "line 7: saved b.png", "quitting the app"},
             {"a (light) saved [a.png]", "b (light) saved [b.png]"}});
    runCase({"after a launch that failed",
             lines({"app App.app", "appearance light", "shot a", "capture window"}),
             [notice](FakeWorld& world) {
                 world.launchNotices = {notice};
                 world.failures["launch"] = "boom";
             },
             {},
             {"a (light)", "launching the app", notice, "failed: could not launch: boom"},
             {"a (light) failed \"could not launch: boom\" saved []"}});
}

TEST(Launch, FailedStartsLeaveNothingBehind) {
    const RunCase cases[] = {
        {"no app line: every shot and appearance fails, nothing starts",
         lines({"appearance light and dark", "shot a", "capture window"}),
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::fixed(Appearance::dark); },
         {},
         {"a (light)", "failed: no \"app\" line", "a (dark)", "failed: no \"app\" line"},
         {"a (light) failed \"no \"app\" line\" saved []", "a (dark) failed \"no \"app\" line\" saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.journal, (std::vector<std::string>{"mkdir /s/screenshots", "mkdir /s/screenshots",
                                                                "pointer to 500,400"}));
         }},
        {"the temporary folder cannot be made",
         lines({"app App.app", "appearance light", "shot a", "capture window"}),
         [](FakeWorld& world) { world.failures["makeTemporaryDirectory"] = "disk full"; },
         {},
         {"a (light)", "failed: could not make a temporary folder: disk full"},
         {"a (light) failed \"could not make a temporary folder: disk full\" saved []"}},
        {"a missing copy source: no launch, the folder is removed, the message quotes the paths as written",
         lines({"app App.app", "appearance light", "copy missing to {tmp}/x", "shot a", "capture window"}),
         {},
         {},
         {"a (light)", "failed: could not copy \"missing\" to \"{tmp}/x\": no such file /s/missing"},
         {"a (light) failed \"could not copy \"missing\" to \"{tmp}/x\": no such file /s/missing\" saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.launches.empty());
             EXPECT_TRUE(world.journalHas("remove /tmp/fremo-1"));
         }},
        {"the launch fails: the folder is removed",
         lines({"app App.app", "appearance light", "shot a", "capture window"}),
         [](FakeWorld& world) { world.failures["launch"] = "boom"; },
         {},
         {"a (light)", "launching the app", "failed: could not launch: boom"},
         {"a (light) failed \"could not launch: boom\" saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journalHas("remove /tmp/fremo-1")); }},
        {"an error text with a line break stays on one line",
         lines({"app App.app", "appearance light", "shot a", "capture window"}),
         [](FakeWorld& world) { world.failures["launch"] = "first\nsecond\x1b"; },
         {},
         {"a (light)", "launching the app", "failed: could not launch: first\\nsecond\\u{1B}"},
         {"a (light) failed \"could not launch: first\\nsecond\\u{1B}\" saved []"}},
        {"errors of removing the temporary folder are ignored",
         lines({"app App.app", "appearance light", "shot a", "capture window"}),
         [](FakeWorld& world) { world.failures["removeItem"] = "busy"; },
         {},
         {"a (light)", "launching the app", "line 4: capture", "line 4: saved a.png", "quitting the app"},
         {"a (light) saved [a.png]"}},
    };
    for (const auto& c : cases) runCase(c);
}

// Copies that would replace the folders a run depends on are refused before anything is copied.
TEST(Launch, RefusedCopyDestinations) {
    struct Row {
        const char* to;
        const char* reason;
    };
    const Row rows[] = {
        {".", "the destination would replace the script's folder"},
        {"screenshots", "the destination would replace the save folder"},
        {"screenshots/..", "the destination would replace the script's folder"},
        {"..", "the destination would replace the root folder"},
        {"/", "the destination would replace the root folder"},
        {"~", "the destination would replace the home folder"},
    };
    for (const auto& row : rows) {
        const std::string to = row.to;
        runCase({std::string("copy to ") + row.to,
                 lines({"app App.app", "appearance light", "copy demo-data to {tmp}/fine", "shot a",
                        "capture window"}),
                 {},
                 {},
                 {"a (light)", "failed: could not copy \"demo-data\" to \"" + to + "\": " + row.reason},
                 {"a (light) failed \"could not copy \"demo-data\" to \"" + to + "\": " + row.reason +
                  "\" saved []"},
                 [](const FakeWorld& world, const RunReport&) {
                     EXPECT_TRUE(world.journalMatching("copy ").empty()) << "no copy before the check";
                     EXPECT_TRUE(world.launches.empty());
                 },
                 {},
                 [to](FremoFile& file) { file.settings.copies.push_back({"demo-data", to, 3}); }});
    }

    runCase({"a {tmp} destination that leaves the temporary folder",
             lines({"app App.app", "appearance light", "shot a", "capture window"}),
             {},
             {},
             {"a (light)",
              "failed: could not copy \"demo-data\" to \"{tmp}/../x\": the destination must stay inside the launch's "
              "temporary folder"},
             {"a (light) failed \"could not copy \"demo-data\" to \"{tmp}/../x\": the destination must stay "
              "inside the launch's temporary folder\" saved []"},
             {},
             {},
             [](FremoFile& file) { file.settings.copies.push_back({"demo-data", "{tmp}/../x", 2}); }});

    runCase({"the temporary folder itself may be replaced",
             lines({"app App.app", "appearance light", "copy demo-data to {tmp}", "shot a", "capture window"}),
             {},
             {},
             {"a (light)", "launching the app", "line 5: capture", "line 5: saved a.png", "quitting the app"},
             {"a (light) saved [a.png]"},
             [](const FakeWorld& world, const RunReport&) {
                 EXPECT_TRUE(world.journalHas("copy /s/demo-data -> /tmp/fremo-1"));
             }});
}

}  // namespace
}  // namespace fremo::testing
