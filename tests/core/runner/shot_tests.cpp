// One shot: save folder, background, the launch's first window, the blocks around the shot's steps, failures
// with their pictures, and the after-each-shot block.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/core/runner/fake_world.hpp"

namespace fremo::testing {
namespace {

std::size_t countOf(const FakeWorld& world, const std::string& entry) {
    return static_cast<std::size_t>(std::count(world.journal.begin(), world.journal.end(), entry));
}

TEST(Shot, Background) {
    const RunCase cases[] = {
        {"a missing background fails with its line before any launch",
         lines({"app App.app", "appearance light", "background bg.png", "shot a", "capture window"}),
         {},
         {},
         {"a (light)", "line 3: failed: could not read the background \"bg.png\": could not read /s/bg.png as an image"},
         {"a (light) failed \"could not read the background \"bg.png\": could not read /s/bg.png as an image\" line 3 "
          "saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.launches.empty()); }},
        {"the shot's own background step gives its own line, also for a shot that never captures",
         lines({"app App.app", "appearance light", "background bg.png", "shot a", "wait 0 seconds",
                "background other.png"}),
         [](FakeWorld& world) { world.images["/s/bg.png"] = {4000, 3000}; },
         {},
         {"a (light)",
          "line 6: failed: could not read the background \"other.png\": could not read /s/other.png as an image"},
         {"a (light) failed \"could not read the background \"other.png\": could not read /s/other.png as an "
          "image\" line 6 saved []"}},
        {"background none in a shot turns the project's background off",
         lines({"app App.app", "appearance light", "background bg.png", "shot a", "background none",
                "capture window"}),
         {},
         {},
         {"a (light)", "launching the app", "line 6: capture", "line 6: saved a.png", "quitting the app"},
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journalMatching("load").empty()); }},
        {"a background is loaded before the launch and composed with the shot's placement and shadow",
         lines({"app App.app", "appearance light", "background bg.png", "shadow off", "shot a", "place at 10.5 -2",
                "capture window"}),
         [](FakeWorld& world) { world.images["/s/bg.png"] = {4000, 3000}; },
         {},
         {"a (light)", "launching the app", "line 7: capture", "line 7: saved a.png", "quitting the app"},
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.journal[1], "load /s/bg.png");
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"), "compose(win#7 on bg, place at 10.5 -2)");
         }},
        {"a capture bigger than the background is still composed, with a plain log line",
         lines({"app App.app", "appearance light", "background bg.png", "shot a", "capture window"}),
         [](FakeWorld& world) { world.images["/s/bg.png"] = {1000, 3000}; },
         {},
         {"a (light)", "launching the app", "line 5: capture",
          "line 5: the capture is bigger than the background, so its edges are cut off", "line 5: saved a.png",
          "quitting the app"},
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"), "compose(win#7 on bg, place center, shadow)");
         }},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Shot, FirstWindow) {
    const std::string waits = lines({"app App.app", "appearance light", "wait for window up to 3 seconds", "shot a",
                                     "capture window"});
    const RunCase cases[] = {
        {"no window within the limit",
         waits,
         [](FakeWorld& world) { world.app.windows.clear(); },
         {},
         {"a (light)", "launching the app", "failed: no window appeared within 3.0s", "quitting the app"},
         {"a (light) failed \"no window appeared within 3.0s\" saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalMatching("ended early note").empty());  // the app still runs
             EXPECT_EQ(countOf(world, "sleep 0.2"), 15u);
             EXPECT_DOUBLE_EQ(world.seconds(), 3.0);
         }},
        {"no window within the limit, with the cause the launcher names",
         waits,
         [](FakeWorld& world) {
             world.app.windows.clear();
             world.noWindowCause = "it chose another display";
         },
         {},
         {"a (light)", "launching the app", "failed: no window appeared within 3.0s: it chose another display",
          "quitting the app"},
         {"a (light) failed \"no window appeared within 3.0s: it chose another display\" saved []"}},
        {"the app quits first (a cause of a windowless running app is not its cause)",
         waits,
         [](FakeWorld& world) {
             world.app.windows.clear();
             world.app.quitsAt = 1.0;
             world.noWindowCause = "it chose another display";
         },
         {},
         {"a (light)", "launching the app", "failed: the app quit before it showed a window", "quitting the app"},
         {"a (light) failed \"the app quit before it showed a window\" saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_EQ(countOf(world, "ended early note 100"), 1u); }},
        {"the app quits first and the launcher knows more: a note in the log, its control characters escaped",
         waits,
         [](FakeWorld& world) {
             world.app.windows.clear();
             world.app.quitsAt = 1.0;
             world.app.endedEarlyNote = "handed over to \"Term\ninal\"";
         },
         {},
         {"a (light)", "launching the app", "note: handed over to \"Term\\ninal\"",
          "failed: the app quit before it showed a window", "quitting the app"},
         {"a (light) failed \"the app quit before it showed a window\" saved []"}},
        {"the app quits first and said why on standard error: its words end the failure, escaped, asked before it ends",
         waits,
         [](FakeWorld& world) {
             world.app.windows.clear();
             world.app.quitsAt = 1.0;
             world.app.errorLines = "/bin/sh: 1: exec: /usr/bin/idle3: not found\n\x1b[1mbye\x1b[0m";
         },
         {},
         {"a (light)", "launching the app",
          "failed: the app quit before it showed a window; it said on standard error: \"/bin/sh: 1: exec: "
          "/usr/bin/idle3: not found\\n\\u{1B}[1mbye\\u{1B}[0m\"",
          "quitting the app"},
         {"a (light) failed \"the app quit before it showed a window; it said on standard error: \"/bin/sh: 1: exec: "
          "/usr/bin/idle3: not found\\n\\u{1B}[1mbye\\u{1B}[0m\"\" saved []"},
         [](const FakeWorld& world, const RunReport&) {
             const auto& journal = world.journal;
             const auto asked = std::find(journal.begin(), journal.end(), "last error lines 100");
             ASSERT_NE(asked, journal.end());
             EXPECT_NE(std::find(asked, journal.end(), "terminate 100"), journal.end());
         }},
        {"a stop ends the wait",
         waits,
         [](FakeWorld& world) {
             world.app.windows.clear();
             world.stopAt = 1.0;
         },
         {},
         {"a (light)", "launching the app", "failed: stopped", "quitting the app"},
         {"a (light) failed \"stopped\" saved []"}},
        {"a window that shows up late is waited for, the pointer parked away from it",
         waits,
         [](FakeWorld& world) { world.app.windows[0].appearsAt = 1.0; },
         {},
         {"a (light)", "launching the app", "line 5: capture", "line 5: saved a.png", "quitting the app"},
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_EQ(countOf(world, "sleep 0.2"), 5u); }},
        {"without wait for window a shot goes on at once and a window capture fails",
         lines({"app App.app", "appearance light", "shot a", "capture window"}),
         [](FakeWorld& world) { world.app.windows.clear(); },
         {},
         {"a (light)", "launching the app", "line 4: capture", "line 4: failed: no window to capture",
          "quitting the app"},
         {"a (light) failed \"no window to capture\" line 4 saved []"}},
        {"a limit of 10 seconds reads 10.0s; a whole number of polls reaches it exactly",
         lines({"app App.app", "appearance light", "wait for window", "shot a", "capture window"}),
         [](FakeWorld& world) { world.app.windows.clear(); },
         {},
         {"a (light)", "launching the app", "failed: no window appeared within 10.0s", "quitting the app"},
         {"a (light) failed \"no window appeared within 10.0s\" saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_EQ(countOf(world, "sleep 0.2"), 50u); }},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Shot, Blocks) {
    const RunCase cases[] = {
        {"startup only after a fresh launch; before each shot every time",
         lines({"app App.app", "appearance light", "restart no", "startup", "wait 0.5 seconds", "before each shot",
                "wait 0 seconds", "shot a", "capture window", "shot b", "capture window"}),
         {},
         {},
         {"a (light)", "launching the app", "line 4: startup", "line 5: wait 0.5 seconds", "line 6: before each shot",
          "line 7: wait 0.0 seconds", "line 9: capture", "line 9: saved a.png", "b (light)",
          "carrying on in the running app", "line 6: before each shot", "line 7: wait 0.0 seconds",
          "line 11: capture", "line 11: saved b.png", "quitting the app"},
         {"a (light) saved [a.png]", "b (light) saved [b.png]"}},
        {"a failing after-each-shot step adds a note, quits the app, and the shot succeeds",
         lines({"app App.app", "appearance light", "after each shot", "wait 0 seconds", "click menu bar item",
                "press escape", "shot a", "capture window"}),
         {},
         {},
         {"a (light)", "launching the app", "line 8: capture", "line 8: saved a.png", "line 3: after each shot",
          "line 4: wait 0.0 seconds", "line 5: click menu bar item",
          "line 5: note: after each shot, line 5: no tray icon", "quitting the app"},
         {"a (light) saved [a.png] notes [after each shot, line 5: no tray icon]"},
         [](const FakeWorld& world, const RunReport& report) {
             EXPECT_TRUE(report.succeeded());
             EXPECT_TRUE(world.journalMatching("press").empty()) << "no step after the failing one";
         }},
        {"a stop in the after-each-shot block: no note, the app quit, the run ends",
         lines({"app App.app", "appearance light", "after each shot", "wait 1 second", "click menu bar item",
                "shot a", "capture window", "shot b", "capture window"}),
         [](FakeWorld& world) { world.stopAt = 0.5; },
         {},
         {"a (light)", "launching the app", "line 7: capture", "line 7: saved a.png", "line 3: after each shot",
          "line 4: wait 1.0 seconds", "line 5: click menu bar item", "quitting the app"},
         {"a (light) saved [a.png]"}},
        {"a stop before the after-each-shot block skips it",
         lines({"app App.app", "appearance light", "after each shot", "click menu bar item", "shot a",
                "capture window", "wait 1 second"}),
         [](FakeWorld& world) { world.stopAt = 0.5; },
         {},
         {"a (light)", "launching the app", "line 6: capture", "line 6: saved a.png", "line 7: wait 1.0 seconds",
          "quitting the app"},
         {"a (light) saved [a.png]"}},
        {"a stop between steps keeps the pictures written before",
         lines({"app App.app", "appearance light", "shot a", "capture window", "wait 1 second", "capture window"}),
         [](FakeWorld& world) { world.stopAt = 0.5; },
         {},
         {"a (light)", "launching the app", "line 4: capture", "line 4: saved a.png", "line 5: wait 1.0 seconds",
          "failed: stopped", "quitting the app"},
         {"a (light) failed \"stopped\" saved [a.png]"}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Shot, FailurePicture) {
    const RunCase cases[] = {
        {"a failing step after a capture: the picture stays listed, with the failure picture",
         lines({"app App.app", "appearance light", "shot a", "capture window", "click \"Missing\""}),
         [](FakeWorld& world) { world.app.elements = {{"b"}, {"a"}, {"b"}}; },
         {},
         {"a (light)", "launching the app", "line 4: capture", "line 4: saved a.png", "line 5: click \"Missing\"",
          "line 5: failed: nothing says \"Missing\". Labels seen: a | b | b (what the app showed: a.failure.png)",
          "quitting the app"},
         {"a (light) failed \"nothing says \"Missing\". Labels seen: a | b | b\" line 5 picture a.failure.png saved "
          "[a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(countOf(world, "sleep 0.3"), 1u + 34u) << "settle, then label polls up to 10 s";
             EXPECT_TRUE(world.journalHas("write /s/screenshots/a.failure.png png win#7"));
         }},
        {"the failure picture is always PNG and has no appearance suffix",
         lines({"app App.app", "output format jpeg", "shot a", "click menu bar item"}),
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::fixed(Appearance::dark); },
         {},
         {"a (light)", "launching the app", "line 4: click menu bar item",
          "line 4: failed: no tray icon (what the app showed: a.failure.png)", "quitting the app", "a (dark)",
          "launching the app", "line 4: click menu bar item",
          "line 4: failed: no tray icon (what the app showed: a.failure.png)", "quitting the app"},
         {"a (light) failed \"no tray icon\" line 4 picture a.failure.png saved []",
          "a (dark) failed \"no tray icon\" line 4 picture a.failure.png saved []"}},
        {"no failure picture when the window cannot be captured",
         lines({"app App.app", "appearance light", "shot a", "click menu bar item"}),
         [](FakeWorld& world) { world.failures["captureWindow"] = "gone"; },
         {},
         {"a (light)", "launching the app", "line 4: click menu bar item", "line 4: failed: no tray icon",
          "quitting the app"},
         {"a (light) failed \"no tray icon\" line 4 saved []"}},
        {"notes of a failed shot are not in its result",
         lines({"app App.app", "appearance light", "shot a", "resize window 800 x 600", "capture window",
                "click menu bar item"}),
         [](FakeWorld& world) { world.app.windows[0].minSize = Size2{1024, 768}; },
         {},
         {"a (light)", "launching the app", "line 4: resize window 800 x 600",
          "line 5: note: the window is 1024 x 768, not the 800 x 600 asked for: the app is probably preventing it, "
          "with a minimum window size",
          "line 5: capture", "line 5: saved a.png", "line 6: click menu bar item",
          "line 6: failed: no tray icon (what the app showed: a.failure.png)", "quitting the app"},
         {"a (light) failed \"no tray icon\" line 6 picture a.failure.png saved [a.png]"}},
    };
    for (const auto& c : cases) runCase(c);
}

// Ports that are not supposed to fail still cannot end a run: their error becomes the shot's failure.
TEST(Shot, AThrowingWindowLocatorFailsTheShot) {
    runCase({"window locator throws",
             lines({"app App.app", "appearance light", "shot a", "capture window", "shot b", "capture window"}),
             [](FakeWorld& world) { world.failures["window"] = "window server gone"; },
             {},
             {"a (light)", "launching the app", "line 4: failed: window server gone", "quitting the app", "b (light)",
              "launching the app", "line 6: failed: window server gone", "quitting the app"},
             {"a (light) failed \"window server gone\" line 4 saved []",
              "b (light) failed \"window server gone\" line 6 saved []"}});
}

// Shot names that cannot name a picture file fail before anything runs, and name no expected picture.
TEST(Shot, NamesThatCannotBeFileNames) {
    struct Row {
        std::string name;
        std::string header;
        std::string message;
    };
    const Row rows[] = {
        {"a/b", "a/b (light)", "the shot name \"a/b\" cannot be a file name"},
        {"..", ".. (light)", "the shot name \"..\" cannot be a file name"},
        {".", ". (light)", "the shot name \".\" cannot be a file name"},
        {"", " (light)", "a shot without a name cannot be a file name"},
        {"a\nb", "a\\nb (light)", "the shot name \"a\\nb\" cannot be a file name"},
        {std::string("a\0b", 3), "a\\u{0}b (light)", "the shot name \"a\\u{0}b\" cannot be a file name"},
        {"a\xc2\x85", "a\\u{85} (light)", "the shot name \"a\\u{85}\" cannot be a file name"},
    };
    for (const auto& row : rows) {
        const std::string name = row.name;
        runCase({"name " + row.header,
                 lines({"app App.app", "appearance light", "shot a", "capture window"}),
                 {},
                 {},
                 {row.header, "failed: " + row.message},
                 {name + " (light) failed \"" + row.message + "\" saved []"},
                 [](const FakeWorld& world, const RunReport&) {
                     EXPECT_EQ(world.journal, std::vector<std::string>{"pointer to 500,400"});
                 },
                 {},
                 [name](FremoFile& file) {
                     file.shots[0].name = name;
                     EXPECT_TRUE(Runner::expectedPictures(file).empty());
                 }});
    }
}

}  // namespace
}  // namespace fremo::testing
