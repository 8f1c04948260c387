// Steps: waits and their limits, clicks that must land, keys and text, the menu bar icon, resizing with its
// notes, captures, and the run-log line of every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "tests/core/runner/fake_world.hpp"

namespace fremo::testing {
namespace {

// A one-shot light script whose steps start at line 4.
std::string shotWith(std::initializer_list<const char*> steps) {
    std::string text = lines({"app App.app", "appearance light", "shot a"});
    for (const char* step : steps) text += std::string(step) + "\n";
    return text;
}

std::vector<std::string> sleeps(const FakeWorld& world) { return world.journalMatching("sleep "); }

// The log of shot "a" around its steps' lines.
std::vector<std::string> shotLog(std::initializer_list<std::string> steps, bool quits = true) {
    std::vector<std::string> out{"a (light)", "launching the app"};
    out.insert(out.end(), steps.begin(), steps.end());
    if (quits) out.push_back("quitting the app");
    return out;
}

TEST(Step, Waits) {
    using Sleeps = std::vector<std::string>;
    const RunCase cases[] = {
        {"wait 1 second sleeps four quarters",
         shotWith({"wait 1 second"}),
         {},
         {},
         shotLog({"line 4: wait 1.0 seconds"}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(sleeps(world), (Sleeps{"sleep 0.25", "sleep 0.25", "sleep 0.25", "sleep 0.25"}));
         }},
        {"wait 0.3 seconds sleeps a quarter and the rest",
         shotWith({"wait 0.3 seconds"}),
         {},
         {},
         shotLog({"line 4: wait 0.3 seconds"}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(sleeps(world), (Sleeps{"sleep 0.25", "sleep 0.04999999999999999"}));
         }},
        {"wait 0 seconds does not sleep",
         shotWith({"wait 0 seconds"}),
         {},
         {},
         shotLog({"line 4: wait 0.0 seconds"}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(sleeps(world).empty()); }},
        {"a negative wait does not sleep",
         shotWith({"wait 0 seconds"}),
         {},
         {},
         shotLog({"line 4: wait -1.5 seconds"}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(sleeps(world).empty()); },
         {},
         [](FremoFile& file) { file.shots[0].steps[0] = Step::Wait{-1.5, 4}; }},
        {"a stop during a long wait ends it within a slice",
         shotWith({"wait 10 seconds", "capture window"}),
         [](FakeWorld& world) { world.stopAt = 2.1; },
         {},
         shotLog({"line 4: wait 10.0 seconds", "failed: stopped"}),
         {"a (light) failed \"stopped\" saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_DOUBLE_EQ(world.seconds(), 2.25); }},
        {"an endless wait is ended by the stop",
         shotWith({"wait 1 second"}),
         [](FakeWorld& world) { world.stopAt = 100.0; },
         {},
         shotLog({"line 4: wait inf seconds"}),
         {"a (light) saved []"},
         {},
         {},
         [](FremoFile& file) { file.shots[0].steps[0] = Step::Wait{std::numeric_limits<double>::infinity(), 4}; }},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Step, Labels) {
    const RunCase cases[] = {
        {"wait for a label that shows up after 2 seconds",
         shotWith({"wait for \"Save\""}),
         [](FakeWorld& world) { world.app.elements = {{"Save", {{10, 20}, {30, 40}}, 2.0}}; },
         {},
         shotLog({"line 4: wait for \"Save\""}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_EQ(sleeps(world).size(), 7u); }},
        {"a label never seen: the limit, then the labels seen (none)",
         shotWith({"wait for \"Save\" up to 1 second"}),
         [](FakeWorld& world) { world.app.elements.clear(); },
         {},
         shotLog({"line 4: wait for \"Save\"",
                  "line 4: failed: nothing says \"Save\". Labels seen:  (what the app showed: a.failure.png)"}),
         {"a (light) failed \"nothing says \"Save\". Labels seen: \" line 4 picture a.failure.png saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_DOUBLE_EQ(world.seconds(), 1.2); }},
        {"a negative limit, which the check lets through: one look, and no wait at all",
         shotWith({"wait for \"Save\" up to -1 seconds"}),
         [](FakeWorld& world) { world.app.elements.clear(); },
         {},
         shotLog({"line 4: wait for \"Save\"",
                  "line 4: failed: nothing says \"Save\". Labels seen:  (what the app showed: a.failure.png)"}),
         {"a (light) failed \"nothing says \"Save\". Labels seen: \" line 4 picture a.failure.png saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(sleeps(world).empty()); }},
    };
    for (const auto& c : cases) runCase(c);

    // Labels are escaped and sorted, and the list stops after 200 of them.
    std::string seen = "\\u{1}a";
    for (int i = 100; i < 299; ++i) seen += " | " + std::to_string(i);
    seen += " | \u2026";
    const std::string failure = "nothing says \"x\\ny\". Labels seen: " + seen;
    runCase({"many labels",
             shotWith({"wait 0 seconds"}),
             [](FakeWorld& world) {
                 world.app.elements.clear();
                 for (int i = 300; i >= 100; --i) world.app.elements.push_back({std::to_string(i)});
                 world.app.elements.push_back({"\x01" "a"});
             },
             {},
             shotLog({"line 4: wait for \"x\\ny\"",
                      "line 4: failed: " + failure + " (what the app showed: a.failure.png)"}),
             {"a (light) failed \"" + failure + "\" line 4 picture a.failure.png saved []"},
             {},
             {},
             [](FremoFile& file) { file.shots[0].steps[0] = Step::WaitFor{"x\ny", 0, 4}; }});
}

TEST(Step, Clicks) {
    const RunCase cases[] = {
        {"click a label: the centre of its element",
         shotWith({"click \"Save\""}),
         [](FakeWorld& world) { world.app.elements = {{"Save", {{10, 20}, {30, 40}}}}; },
         {},
         shotLog({"line 4: click \"Save\""}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journalHas("click 25,40")); }},
        {"double click a label",
         shotWith({"double click \"Save\""}),
         [](FakeWorld& world) { world.app.elements = {{"Save", {{10, 20}, {30, 40}}}}; },
         {},
         shotLog({"line 4: double click \"Save\""}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journalHas("double click 25,40")); }},
        {"click at a point: global, whatever the window",
         shotWith({"click at 100 200", "double click at 1.5 2"}),
         {},
         {},
         shotLog({"line 4: click at 100 200", "line 5: double click at 1.5 2"}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalHas("click 100,200"));
             EXPECT_TRUE(world.journalHas("double click 1.5,2"));
         }},
        {"a click that would land on another app is refused after 5 seconds",
         shotWith({"click at 100.7 -3.9"}),
         [](FakeWorld& world) { world.app.ownsFrom.reset(); },
         {},
         shotLog({"line 4: click at 100.7 -3.9",
                  "line 4: failed: the click at 100,-3 would land on another app, not the one being shot (what the app "
                  "showed: a.failure.png)"}),
         {"a (light) failed \"the click at 100,-3 would land on another app, not the one being shot\" line 4 picture "
          "a.failure.png saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalMatching("click 1").empty()) << "nothing clicked";
             EXPECT_EQ(sleeps(world).size(), 25u);
         }},
        {"a click the app cannot be seen to take fails the shot with the driver's reason, after the click",
         shotWith({"double click \"Save\"", "capture window"}),
         [](FakeWorld& world) {
             world.app.elements = {{"Save", {{10, 20}, {30, 41}}}};
             world.unconfirmedClick = "its window stopped drawing";
         },
         {},
         shotLog({"line 4: double click \"Save\"",
                  "line 4: failed: could not confirm the click at 25,40: its window stopped drawing (what the app "
                  "showed: a.failure.png)"}),
         {"a (light) failed \"could not confirm the click at 25,40: its window stopped drawing\" line 4 picture "
          "a.failure.png saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalHas("double click 25,40.5"));
             EXPECT_TRUE(world.written.count("/s/screenshots/a.failure.png"));
             EXPECT_EQ(world.written.size(), 1u) << "no picture of the state before the click";
         }},
        {"a click point too big for an integer is still written",
         shotWith({"click at 1e20 5"}),
         [](FakeWorld& world) { world.app.ownsFrom.reset(); },
         {},
         shotLog({"line 4: click at 1e+20 5",
                  "line 4: failed: the click at 1e+20,5 would land on another app, not the one being shot (what the "
                  "app showed: a.failure.png)"}),
         {"a (light) failed \"the click at 1e+20,5 would land on another app, not the one being shot\" line 4 "
          "picture a.failure.png saved []"}},
        {"a label present at once is found even with a stop pending",
         shotWith({"click \"Save\"", "capture window"}),
         [](FakeWorld& world) {
             world.app.elements = {{"Save", {{10, 20}, {30, 40}}}};
             world.stopOnCall = "park away";
         },
         {},
         shotLog({"line 4: click \"Save\"", "failed: stopped"}),
         {"a (light) failed \"stopped\" saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journalHas("click 25,40")); }},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Step, KeysAndText) {
    const RunCase cases[] = {
        {"press: held keys, then modifiers in their order, then the key",
         shotWith({"press control+shift+capslock+cmd+k", "press escape without focus"}),
         {},
         {},
         shotLog({"line 4: press capslock+cmd+shift+control+k", "line 5: press escape without focus"}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalHas("press capslock+cmd+shift+control+k"));
         }},
        {"keys for an app not in front are not sent",
         shotWith({"press cmd+s"}),
         [](FakeWorld& world) { world.app.keysFrom.reset(); },
         {},
         shotLog({"line 4: press cmd+s",
                  "line 4: failed: the app is not in front, so the keys would go to another app (what the app showed: "
                  "a.failure.png)"}),
         {"a (light) failed \"the app is not in front, so the keys would go to another app\" line 4 picture "
          "a.failure.png saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_TRUE(world.journalMatching("press").empty()); }},
        {"without focus the keys go at once",
         shotWith({"press escape without focus"}),
         [](FakeWorld& world) { world.app.keysFrom.reset(); },
         {},
         shotLog({"line 4: press escape without focus"}),
         {"a (light) saved []"}},
        {"type waits for the app in front, then, from a fresh start, for a text field",
         shotWith({"type \"hello\""}),
         [](FakeWorld& world) {
             world.app.keysFrom = 1.0;
             world.app.focusFrom = 5.8;
         },
         {},
         shotLog({"line 4: type \"hello\""}),
         {"a (light) saved []"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalHas("type hello"));
             EXPECT_EQ(sleeps(world).size(), 5u + 24u);
         }},
        {"type with nothing focused",
         shotWith({"type \"hello\""}),
         [](FakeWorld& world) { world.app.focusFrom.reset(); },
         {},
         shotLog({"line 4: type \"hello\"",
                  "line 4: failed: nothing in the app has keyboard focus to type into. Click the field first, or wait "
                  "for it (what the app showed: a.failure.png)"}),
         {"a (light) failed \"nothing in the app has keyboard focus to type into. Click the field first, or wait for "
          "it\" line 4 picture a.failure.png saved []"}},
        {"type into an app not in front",
         shotWith({"type \"hello\""}),
         [](FakeWorld& world) { world.app.keysFrom.reset(); },
         {},
         shotLog({"line 4: type \"hello\"",
                  "line 4: failed: the app is not in front, so the text would go to another app (what the app showed: "
                  "a.failure.png)"}),
         {"a (light) failed \"the app is not in front, so the text would go to another app\" line 4 picture "
          "a.failure.png saved []"}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Step, WindowAndMenuBar) {
    const RunCase cases[] = {
        {"the menu bar icon becomes the reference point of a screen capture",
         shotWith({"click menu bar item", "capture screen 560 x 380 at -180 0"}),
         [](FakeWorld& world) { world.app.menuIcon = Point2{1200, 0}; },
         {},
         shotLog({"line 4: click menu bar item", "line 5: capture", "line 5: saved a.png"}),
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"), "rect(1020,0,560x380)");
         }},
        {"a window kept bigger than asked: one note per shot, the minimum-size reason",
         shotWith({"resize window 800 x 600", "capture window", "capture window"}),
         [](FakeWorld& world) { world.app.windows[0].minSize = Size2{1024.9, 768}; },
         {},
         shotLog({"line 4: resize window 800 x 600",
                  "line 5: note: the window is 1024 x 768, not the 800 x 600 asked for: the app is probably preventing "
                  "it, with a minimum window size",
                  "line 5: capture", "line 5: saved a.png", "line 6: capture", "line 6: saved a.png"}),
         {"a (light) saved [a.png, a.png] notes [the window is 1024 x 768, not the 800 x 600 asked for: the app is "
          "probably preventing it, with a minimum window size]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalHas("resize 800 x 600"));
             EXPECT_EQ(world.written.size(), 1u);
         }},
        {"a window kept smaller than asked: the usable-area reason",
         shotWith({"resize window 2000 x 1000", "capture window"}),
         [](FakeWorld& world) { world.app.windows[0].maxSize = Size2{1440, 875}; },
         {},
         shotLog({"line 4: resize window 2000 x 1000",
                  "line 5: note: the window is 1440 x 875, not the 2000 x 1000 asked for: the usable screen area or the "
                  "app's own limits are smaller",
                  "line 5: capture", "line 5: saved a.png"}),
         {"a (light) saved [a.png] notes [the window is 1440 x 875, not the 2000 x 1000 asked for: the usable screen "
          "area or the app's own limits are smaller]"}},
        {"within two points there is no note; maximized asks for no size",
         shotWith({"resize window 1022 x 600", "capture window", "resize window maximized", "capture window"}),
         [](FakeWorld& world) { world.app.windows[0].minSize = Size2{1024, 0}; },
         {},
         shotLog({"line 4: resize window 1022 x 600", "line 5: capture", "line 5: saved a.png",
                  "line 6: resize window maximized", "line 7: capture", "line 7: saved a.png"}),
         {"a (light) saved [a.png, a.png]"}},
        {"no window to resize within 10 seconds",
         shotWith({"resize window full screen"}),
         [](FakeWorld& world) { world.app.windows.clear(); },
         {},
         shotLog({"line 4: resize window full screen", "line 4: failed: no window to resize"}),
         {"a (light) failed \"no window to resize\" line 4 saved []"},
         [](const FakeWorld& world, const RunReport&) { EXPECT_DOUBLE_EQ(world.seconds(), 10.0); }},
        {"the resized window's corner becomes the reference point",
         shotWith({"resize window 400 x 300", "capture full screen"}),
         {},
         {},
         shotLog({"line 4: resize window 400 x 300", "line 5: capture", "line 5: saved a.png"}),
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"), "full@(80,80)");
         }},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Step, Captures) {
    const RunCase cases[] = {
        {"overlay, then area, in that order; the shot's desktop",
         shotWith({"desktop clean", "capture window area 400 x 300 at 10 20 with overlay"}),
         {},
         {},
         shotLog({"line 5: capture", "line 5: saved a.png"}),
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"),
                       "crop(mask(win#7,rect(100,100,800x600 clean)),10,20,400x300)");
         }},
        {"a titled window that is not there",
         shotWith({"capture window \"Settings\""}),
         {},
         {},
         shotLog({"line 4: capture",
                  "line 4: failed: no window titled \"Settings\" to capture (what the app showed: a.failure.png)"}),
         {"a (light) failed \"no window titled \"Settings\" to capture\" line 4 picture a.failure.png saved []"}},
        {"a titled window is captured by its own id",
         shotWith({"capture window \"Settings\""}),
         [](FakeWorld& world) {
             world.app.windows.push_back({9, "Settings", {{300, 200}, {400, 300}}, 0, {}, {}});
         },
         {},
         shotLog({"line 4: capture", "line 4: saved a.png"}),
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"), "win#9");
         }},
        {"a screen capture is measured from the window's corner",
         shotWith({"capture screen 560 x 380 at -180 0"}),
         {},
         {},
         shotLog({"line 4: capture", "line 4: saved a.png"}),
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"), "rect(-80,100,560x380)");
         }},
        {"a screen the capturer sees only in part gives each screen capture of the shot its note, once; a window "
         "capture none",
         shotWith({"capture window", "capture full screen", "capture screen 10 x 10 at 0 0"}),
         [](FakeWorld& world) { world.screenNote = "the picture shows only some windows"; },
         {},
         shotLog({"line 4: capture", "line 4: saved a.png", "line 5: capture",
                  "line 5: note: the picture shows only some windows", "line 5: saved a.png", "line 6: capture",
                  "line 6: saved a.png"}),
         {"a (light) saved [a.png, a.png, a.png] notes [the picture shows only some windows]"}},
        {"a capturer error is the step's message",
         shotWith({"capture full screen"}),
         [](FakeWorld& world) { world.failures["captureFullScreen"] = "no display covers that point"; },
         {},
         shotLog({"line 4: capture",
                  "line 4: failed: no display covers that point (what the app showed: a.failure.png)"}),
         {"a (light) failed \"no display covers that point\" line 4 picture a.failure.png saved []"}},
        {"a write error is the step's message",
         shotWith({"capture window"}),
         [](FakeWorld& world) { world.failures["write"] = "could not write /s/screenshots/a.png"; },
         {},
         shotLog({"line 4: capture", "line 4: failed: could not write /s/screenshots/a.png"}),
         {"a (light) failed \"could not write /s/screenshots/a.png\" line 4 saved []"}},
        {"no settle pause without a window; the full screen around the origin",
         shotWith({"capture full screen"}),
         [](FakeWorld& world) { world.app.windows.clear(); },
         {},
         shotLog({"line 4: capture", "line 4: saved a.png"}),
         {"a (light) saved [a.png]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(sleeps(world).empty());
             EXPECT_EQ(world.written.at("/s/screenshots/a.png"), "full@(0,0)");
         }},
        {"the picture name follows the output format",
         lines({"app App.app", "output format webp", "shot a", "capture window"}),
         [](FakeWorld& world) { world.mac = SystemAppearanceSetting::fixed(Appearance::dark); },
         {},
         {"a (light)", "launching the app", "line 4: capture", "line 4: saved a-light.webp", "quitting the app",
          "a (dark)", "launching the app", "line 4: capture", "line 4: saved a-dark.webp", "quitting the app"},
         {"a (light) saved [a-light.webp]", "a (dark) saved [a-dark.webp]"},
         [](const FakeWorld& world, const RunReport&) {
             EXPECT_TRUE(world.journalHas("write /s/screenshots/a-dark.webp webp win#7"));
         }},
    };
    for (const auto& c : cases) runCase(c);
}

// A target that ends in the middle of a step is reported at once by whatever the step waits for, within one poll
// interval of its end, instead of the step waiting out its limit and blaming the label, the focus or the window.
TEST(Step, ATargetThatQuitsEndsEveryWaitAtOnce) {
    struct Case {
        const char* name;
        const char* step;
        const char* logged;
        std::function<void(FakeApp&)> never;  // what the app never does, so the step would wait out its limit
        double failsAt;                       // virtual seconds: the first test after the quit at 1.0
    };
    const Case cases[] = {
        {"wait", "wait 10 seconds", "wait 10.0 seconds", [](FakeApp&) {}, 1.0},
        {"wait for a label", "wait for \"Save\" up to 10 seconds", "wait for \"Save\"", [](FakeApp&) {}, 1.2},
        {"click a label", "click \"Save\"", "click \"Save\"", [](FakeApp&) {}, 1.2},
        {"double click a label", "double click \"Save\"", "double click \"Save\"", [](FakeApp&) {}, 1.2},
        {"a click that must land on the app", "click at 100 200", "click at 100 200",
         [](FakeApp& app) { app.ownsFrom.reset(); }, 1.0},
        {"keys for an app in front", "press cmd+s", "press cmd+s", [](FakeApp& app) { app.keysFrom.reset(); }, 1.0},
        {"text for an app in front", "type \"hi\"", "type \"hi\"", [](FakeApp& app) { app.keysFrom.reset(); }, 1.0},
        {"a focused text field", "type \"hi\"", "type \"hi\"", [](FakeApp& app) { app.focusFrom.reset(); }, 1.0},
        {"a window to resize", "resize window 800 x 600", "resize window 800 x 600",
         [](FakeApp& app) { app.windows.front().appearsAt = 100; }, 1.0},
    };
    for (const auto& c : cases) {
        const double failsAt = c.failsAt;
        runCase({c.name,
                 shotWith({c.step, "capture window"}),
                 [&c](FakeWorld& world) {
                     world.app.quitsAt = 1.0;
                     c.never(world.app);
                 },
                 {},
                 shotLog({std::string("line 4: ") + c.logged, "line 4: failed: the app has quit"}),
                 {"a (light) failed \"the app has quit\" line 4 saved []"},
                 [failsAt](const FakeWorld& world, const RunReport&) {
                     EXPECT_NEAR(world.seconds(), failsAt, 1e-9);
                     EXPECT_TRUE(world.journalMatching("click ").empty()) << "nothing is clicked";
                     EXPECT_TRUE(world.journalMatching("press ").empty()) << "no key is pressed";
                     EXPECT_TRUE(world.journalMatching("type ").empty()) << "nothing is typed";
                     EXPECT_TRUE(world.journalMatching("resize ").empty()) << "nothing is resized";
                 }});
    }

    // A step that finds what it waits for at once does not ask; the quit is noticed by the next step that waits.
    runCase({"found at once, then a wait",
             shotWith({"wait for \"Save\"", "wait 5 seconds", "capture window"}),
             [](FakeWorld& world) {
                 world.app.elements = {{"Save"}};
                 world.app.quitsAt = 0.6;
             },
             {},
             shotLog({"line 4: wait for \"Save\"", "line 5: wait 5.0 seconds", "line 5: failed: the app has quit"}),
             {"a (light) failed \"the app has quit\" line 5 saved []"},
             [](const FakeWorld& world, const RunReport&) { EXPECT_NEAR(world.seconds(), 0.75, 1e-9); }});

    // A stop that comes with the quit is still reported as the stop.
    runCase({"stopped and quit",
             shotWith({"wait for \"Save\"", "capture window"}),
             [](FakeWorld& world) {
                 world.app.quitsAt = 0.3;
                 world.stopAt = 0.3;
             },
             {},
             shotLog({"line 4: wait for \"Save\"", "failed: stopped"}),
             {"a (light) failed \"stopped\" saved []"}});
}

}  // namespace
}  // namespace fremo::testing
