#include <gmock/gmock.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "adapters/live_ui_driver.hpp"
#include "desktop_fakes.hpp"

namespace fremo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

class LiveUIDriverTest : public ::testing::Test {
public:  // the table tests below build trees through these
    LiveUIDriverTest()
        : windowList(std::make_shared<fakes::FakeWindowList>()),
          screens(std::make_shared<fakes::FakeScreens>()),
          apps(std::make_shared<fakes::FakeApplications>(recorder)),
          events(std::make_shared<fakes::FakeEvents>(recorder)),
          ax(std::make_shared<fakes::FakeAccessibility>(recorder)),
          driver(plat::DesktopServices{windowList, screens, apps, events, ax, nullptr, nullptr},
                 [this](int ms) { recorder.add("sleep " + std::to_string(ms)); }) {
        screens->bounds = plat::Rect{0, 0, 1440, 900};
    }

    std::map<std::string, plat::AXValue>& node(int id) { return ax->attributes[id]; }
    std::map<std::string, plat::AXValue>& app() { return ax->attributes[fakes::FakeAccessibility::appId(pid)]; }
    void place(int id, double x, double y, double w, double h) {
        node(id)["AXPosition"] = plat::Point{x, y};
        node(id)["AXSize"] = plat::Size{w, h};
    }
    const std::vector<std::string>& lines() const { return recorder.lines; }

    const std::int32_t pid = 42;
    fakes::Recorder recorder;
    std::shared_ptr<fakes::FakeWindowList> windowList;
    std::shared_ptr<fakes::FakeScreens> screens;
    std::shared_ptr<fakes::FakeApplications> apps;
    std::shared_ptr<fakes::FakeEvents> events;
    std::shared_ptr<fakes::FakeAccessibility> ax;
    LiveUIDriver driver;
};

// ---- Finding elements --------------------------------------------------------------------------------------

TEST_F(LiveUIDriverTest, FindsTheShallowestThenEarlierWindowThenEarlierChild) {
    // window 1: child 10 -> grandchild 100 "Same";  window 2: child 20 "Same", child 21 "Twin";  window 1 child 11 "Twin"
    app()["AXWindows"] = ax->list({1, 2});
    node(1)["AXChildren"] = ax->list({10, 11});
    node(10)["AXChildren"] = ax->list({100});
    node(100)["AXTitle"] = std::string("Same");
    node(11)["AXDescription"] = std::string("Twin");
    node(2)["AXChildren"] = ax->list({20, 21});
    node(20)["AXTitle"] = std::string("Same");
    node(21)["AXTitle"] = std::string("Twin");
    for (int id : {100, 11, 20, 21}) place(id, id, id * 2, 30, 10);

    EXPECT_EQ(driver.locateElement(pid, "Same"), (ElementFrame{{20, 40}, {30, 10}}));
    EXPECT_EQ(driver.locateElement(pid, "Twin"), (ElementFrame{{11, 22}, {30, 10}}));
    EXPECT_FALSE(driver.locateElement(pid, "same"));
    EXPECT_FALSE(driver.locateElement(pid, "Sam"));
}

TEST_F(LiveUIDriverTest, WalksBreadthFirstAndNeverExaminesTheApplication) {
    app()["AXWindows"] = ax->list({1, 2});
    app()["AXTitle"] = std::string("App");
    node(1)["AXChildren"] = ax->list({10});
    node(10)["AXChildren"] = ax->list({100});
    node(2)["AXChildren"] = ax->list({20});
    EXPECT_FALSE(driver.locateElement(pid, "App"));
    std::vector<int> examined;
    for (const std::string& read : ax->reads) {
        if (read.size() > 8 && read.substr(read.find(':')) == ":AXTitle") examined.push_back(std::stoi(read));
    }
    EXPECT_THAT(examined, ElementsAre(1, 2, 10, 20, 100));
}

TEST_F(LiveUIDriverTest, LabelsComeFromTheSixAttributesAsNonEmptyText) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXChildren"] = ax->list({2, 3});
    node(1)["AXTitle"] = std::string("Window");
    node(2)["AXTitle"] = std::string("");
    node(2)["AXValue"] = 0.5;  // a number gives no label
    node(2)["AXDescription"] = std::string("Slider");
    node(2)["AXHelp"] = std::string("Drag it");
    node(3)["AXValue"] = std::string("typed");
    node(3)["AXPlaceholderValue"] = std::string("Your name");
    node(3)["AXIdentifier"] = std::string("name-field");
    node(3)["AXRole"] = std::string("text");  // not a label
    place(1, 0, 0, 800, 600);
    place(2, 10, 10, 100, 20);
    place(3, 10, 40, 100, 20);
    EXPECT_THAT(driver.allLabels(pid),
                UnorderedElementsAre("Window", "Slider", "Drag it", "typed", "Your name", "name-field"));
    place(3, 5, 6, 7, 8);
    EXPECT_EQ(driver.locateElement(pid, "name-field"), (ElementFrame{{5, 6}, {7, 8}}));
    EXPECT_FALSE(driver.locateElement(pid, "0.5"));
}

// An application too busy to answer every question in time: a walk it left short is made again, so a label on
// screen is found and listed; a label is "not there" only when a whole walk says so, and where no walk is whole, the
// labels listed are what the walks saw.
TEST_F(LiveUIDriverTest, AWalkLeftShortByAnUnansweredQuestionIsMadeAgain) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXChildren"] = ax->list({2, 3});
    node(2)["AXTitle"] = std::string("Ready");
    node(3)["AXTitle"] = std::string("Cancel");
    place(1, 0, 0, 800, 600);
    place(2, 10, 10, 100, 20);
    place(3, 10, 40, 100, 20);
    const auto walksOfWindow = [&] { return std::count(ax->reads.begin(), ax->reads.end(), "1:AXChildren"); };

    ax->unanswered["1:AXChildren"] = 1;
    EXPECT_EQ(driver.locateElement(pid, "Ready"), (ElementFrame{{10, 10}, {100, 20}}));
    ax->unanswered["1:AXChildren"] = 2;
    EXPECT_THAT(driver.allLabels(pid), UnorderedElementsAre("Ready", "Cancel"));

    ax->reads.clear();
    EXPECT_FALSE(driver.locateElement(pid, "Missing"));
    EXPECT_EQ(walksOfWindow(), 1) << "a whole walk is believed at once";

    ax->reads.clear();
    ax->unanswered["1:AXChildren"] = 100;
    ax->unanswered["3:AXTitle"] = 1;
    EXPECT_FALSE(driver.locateElement(pid, "Ready"));
    EXPECT_EQ(walksOfWindow(), LiveUIDriver::wholeWalkAttempts);
    ax->unanswered["1:AXChildren"] = 0;
    ax->unanswered["2:AXPosition"] = 1;
    ax->unanswered["3:AXTitle"] = 100;
    ax->reads.clear();
    EXPECT_THAT(driver.allLabels(pid), ElementsAre("Ready")) << "no walk whole: what the walks saw";
    EXPECT_EQ(walksOfWindow(), LiveUIDriver::wholeWalkAttempts);
}

TEST_F(LiveUIDriverTest, AMatchWithoutPositionOrSizeIsNotFound) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXTitle"] = std::string("Main");
    node(1)["AXPosition"] = plat::Point{1, 2};
    EXPECT_FALSE(driver.locateElement(pid, "Main"));
}

// Only what is on screen is walked, for locating a label and for listing labels alike: a label is listed only when
// it can be found. The window (1) is at 0,0 800x600; the element the table names as "Save" should be the one found,
// or none.
struct OnScreenCase {
    const char* name;
    std::function<void(LiveUIDriverTest&)> tree;
    std::optional<int> found;  // the x of the frame locateElement returns
    bool listed;               // whether "Save" is among all labels
};

class OnScreenWalk : public LiveUIDriverTest, public ::testing::WithParamInterface<OnScreenCase> {};

TEST_P(OnScreenWalk, VisitsOnlyWhatIsOnScreen) {
    app()["AXWindows"] = ax->list({1});
    place(1, 0, 0, 800, 600);
    GetParam().tree(*this);
    const auto frame = driver.locateElement(pid, "Save");
    if (GetParam().found) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->origin.x, *GetParam().found);
    } else {
        EXPECT_FALSE(frame);
    }
    const auto labels = driver.allLabels(pid);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Save"), GetParam().listed ? 1 : 0);
}

void saveAt(LiveUIDriverTest& t, int id) {
    t.node(id)["AXTitle"] = std::string("Save");
    t.place(id, id % 700, 10, 30, 20);  // inside the window
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnScreenWalk,
    ::testing::Values(
        OnScreenCase{"hidden element before a visible one with the same label",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10, 11});
                         saveAt(t, 10);
                         t.node(10)["AXShowing"] = false;
                         saveAt(t, 11);
                     },
                     11, true},
        OnScreenCase{"hidden subtree: nothing under it is seen",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         t.node(10)["AXShowing"] = false;
                         t.node(10)["AXChildren"] = t.ax->list({100});
                         t.node(100)["AXShowing"] = true;
                         saveAt(t, 100);
                     },
                     std::nullopt, false},
        OnScreenCase{"showing but without extents: the walk goes on",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10, 11, 12});
                         t.node(10)["AXTitle"] = std::string("Save");
                         t.node(10)["AXSize"] = plat::Size{30, 20};
                         t.node(11)["AXTitle"] = std::string("Save");
                         t.place(11, 11, 10, 0, 0);
                         saveAt(t, 12);
                     },
                     12, true},
        OnScreenCase{"showing but wholly outside its window: the walk goes on",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10, 11});
                         saveAt(t, 10);
                         t.place(10, -500, -580, 13, 15);
                         saveAt(t, 11);
                     },
                     11, true},
        OnScreenCase{"only an element of no size says it (a page behind another): neither found nor listed",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         t.node(10)["AXTitle"] = std::string("Save");
                         t.place(10, 10, 80, 0, 0);
                     },
                     std::nullopt, false},
        OnScreenCase{"only an element wholly outside its window says it: neither found nor listed",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         saveAt(t, 10);
                         t.place(10, 900, 10, 30, 20);
                     },
                     std::nullopt, false},
        OnScreenCase{"only an element without a position says it: neither found nor listed",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         t.node(10)["AXTitle"] = std::string("Save");
                         t.node(10)["AXSize"] = plat::Size{30, 20};
                     },
                     std::nullopt, false},
        OnScreenCase{"partly inside its window counts",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         saveAt(t, 10);
                         t.place(10, 790, -5, 30, 20);
                     },
                     790, true},
        OnScreenCase{"a sheet managing 2,147,483,647 cells matches itself but is not entered",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10, 11});
                         t.node(10)["AXManagesDescendants"] = true;
                         t.node(10)["AXTitle"] = std::string("Sheet");
                         t.node(10)["AXChildren"] = t.ax->list({100});
                         saveAt(t, 100);
                         t.node(11)["AXChildren"] = t.ax->list({110});
                         t.node(110)["AXDescription"] = std::string("Bold");
                     },
                     std::nullopt, false},
        OnScreenCase{"a list's rows on screen are walked, also below a row without the label",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         t.node(10)["AXManagesDescendants"] = true;
                         t.node(10)["AXVisibleChildren"] = t.ax->list({100, 101});
                         t.node(100)["AXTitle"] = std::string("Open");
                         t.place(100, 100, 10, 30, 20);
                         t.node(101)["AXChildren"] = t.ax->list({110});
                         saveAt(t, 110);
                     },
                     110, true},
        OnScreenCase{"no more than 1,000 rows of a list are walked",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         t.node(10)["AXManagesDescendants"] = true;
                         std::vector<plat::AXElement> rows;
                         for (int i = 0; i < 1001; ++i) rows.push_back(t.ax->element(200000 + i));
                         t.node(10)["AXVisibleChildren"] = rows;
                         saveAt(t, 200000 + 1000);
                     },
                     std::nullopt, false},
        OnScreenCase{"the 1,000th row is still walked",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         t.node(10)["AXManagesDescendants"] = true;
                         std::vector<plat::AXElement> rows;
                         for (int i = 0; i < 1001; ++i) rows.push_back(t.ax->element(200000 + i));
                         t.node(10)["AXVisibleChildren"] = rows;
                         saveAt(t, 200000 + 999);
                     },
                     200999 % 700, true},
        OnScreenCase{"the sheet itself can be the match",
                     [](LiveUIDriverTest& t) {
                         t.node(1)["AXChildren"] = t.ax->list({10});
                         saveAt(t, 10);
                         t.node(10)["AXManagesDescendants"] = true;
                     },
                     10, true},
        OnScreenCase{"no children read past the first 10,000",
                     [](LiveUIDriverTest& t) {
                         std::vector<plat::AXElement> many;
                         for (int i = 0; i < 50000; ++i) many.push_back(t.ax->element(100000 + i));
                         t.node(1)["AXChildren"] = many;
                         saveAt(t, 100000 + 10000);
                     },
                     std::nullopt, false},
        OnScreenCase{"the 10,000th child is still read",
                     [](LiveUIDriverTest& t) {
                         std::vector<plat::AXElement> many;
                         for (int i = 0; i < 50000; ++i) many.push_back(t.ax->element(100000 + i));
                         t.node(1)["AXChildren"] = many;
                         saveAt(t, 100000 + 9999);
                     },
                     109999 % 700, true}),
    [](const ::testing::TestParamInfo<OnScreenCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(LiveUIDriverTest, NeverListsTheChildrenOfAnElementThatManagesItsDescendants) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXChildren"] = ax->list({10});
    node(10)["AXManagesDescendants"] = true;
    node(10)["AXChildren"] = ax->list({100});
    driver.allLabels(pid);
    EXPECT_EQ(std::count(ax->reads.begin(), ax->reads.end(), "10:AXChildren"), 0);
    EXPECT_EQ(std::count(ax->reads.begin(), ax->reads.end(), "1:AXChildren"), 1);
}

// A window's own title matches only when nothing inside that window does. Windows 1 and 2 (front first), each
// 600 x 400; the table gives the window trees and the x of the frame that should be found.
struct TitleCase {
    const char* name;
    std::function<void(LiveUIDriverTest&)> tree;
    std::optional<double> found;
};

class WindowTitleMatch : public LiveUIDriverTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitleMatch, MatchesOnlyWhenNothingInsideTheWindowDoes) {
    app()["AXWindows"] = ax->list({1, 2});
    place(1, 0, 0, 600, 400);
    place(2, 700, 0, 600, 400);
    GetParam().tree(*this);
    const auto frame = driver.locateElement(pid, "Terminal");
    if (GetParam().found) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->origin.x, *GetParam().found);
    } else {
        EXPECT_FALSE(frame);
    }
}

void labelAt(LiveUIDriverTest& t, int id, double x, const char* label = "Terminal") {
    t.node(id)["AXTitle"] = std::string(label);
    t.place(id, x, 10, 30, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTitleMatch,
    ::testing::Values(
        TitleCase{"the menu inside the window titled so",
                  [](LiveUIDriverTest& t) {
                      t.node(1)["AXTitle"] = std::string("Terminal");
                      t.node(1)["AXChildren"] = t.ax->list({10});
                      t.node(10)["AXChildren"] = t.ax->list({100});
                      labelAt(t, 100, 50);
                  },
                  50},
        TitleCase{"the window's title when nothing inside says it",
                  [](LiveUIDriverTest& t) {
                      t.node(1)["AXTitle"] = std::string("Terminal");
                      t.node(1)["AXChildren"] = t.ax->list({10});
                      labelAt(t, 10, 50, "Files");
                  },
                  0},
        TitleCase{"a match inside that is not on screen does not count",
                  [](LiveUIDriverTest& t) {
                      t.node(1)["AXTitle"] = std::string("Terminal");
                      t.node(1)["AXChildren"] = t.ax->list({10, 11});
                      labelAt(t, 10, 50);
                      t.place(10, 50, 10, 0, 0);
                      labelAt(t, 11, 900);
                  },
                  0},
        TitleCase{"the front window's title before a label in a window behind",
                  [](LiveUIDriverTest& t) {
                      t.node(1)["AXTitle"] = std::string("Terminal");
                      t.node(2)["AXChildren"] = t.ax->list({20});
                      labelAt(t, 20, 750);
                  },
                  0},
        TitleCase{"a title matched inside: the shallowest label of all windows",
                  [](LiveUIDriverTest& t) {
                      t.node(1)["AXTitle"] = std::string("Terminal");
                      t.node(1)["AXChildren"] = t.ax->list({10});
                      t.node(10)["AXChildren"] = t.ax->list({100});
                      labelAt(t, 100, 50);
                      t.node(2)["AXChildren"] = t.ax->list({20});
                      labelAt(t, 20, 750);
                  },
                  750},
        TitleCase{"the window behind titled so, when the front one's title is matched inside",
                  [](LiveUIDriverTest& t) {
                      t.node(1)["AXTitle"] = std::string("Terminal");
                      t.node(1)["AXChildren"] = t.ax->list({10});
                      labelAt(t, 10, 50);
                      t.node(2)["AXTitle"] = std::string("Terminal");
                  },
                  700}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(LiveUIDriverTest, BringsTheApplicationToFrontBeforeReadingIt) {
    apps->running = {pid};
    driver.allLabels(pid);
    EXPECT_THAT(lines(), ElementsAre("activate 42", "sleep 300"));
    recorder.lines.clear();
    apps->running.clear();
    EXPECT_TRUE(driver.allLabels(pid).empty());
    EXPECT_THAT(lines(), ElementsAre("sleep 300"));  // the pause happens without an application too
}

// ---- Pointer -----------------------------------------------------------------------------------------------

// Each press goes out with its release, never with a pause between them in which the application could find the
// button up before it has read the release; the pause comes after the click.
TEST_F(LiveUIDriverTest, ClickAndDoubleClickPostTheirSequences) {
    driver.click({10.5, 20});
    EXPECT_THAT(lines(), ElementsAre("click 10.5,20", "sleep 50"));
    recorder.lines.clear();
    driver.doubleClick({3, 4});
    EXPECT_THAT(lines(), ElementsAre("click 3,4", "sleep 80", "click 3,4", "sleep 50"));
}

// A window whose manager paces its drawing: it lays out, and takes clicks, only when it draws.
class PacedWindow : public plat::Drawing {
public:
    explicit PacedWindow(fakes::Recorder& recorder) : recorder_(recorder) {}
    std::optional<std::int64_t> pacedWindow(std::optional<plat::Point>) override { return 7; }
    bool drawOnce(std::int64_t window) override {
        recorder_.add("draw " + std::to_string(window));
        if (layout) layout();
        return draws;
    }
    std::function<void()> layout;
    bool draws = true;

private:
    fakes::Recorder& recorder_;
};

class PacedDriverTest : public LiveUIDriverTest {
public:
    PacedDriverTest()
        : drawing(std::make_shared<PacedWindow>(recorder)),
          paced(plat::DesktopServices{nullptr, screens, apps, events, ax, nullptr, drawing}, [](int) {}) {}
    std::shared_ptr<PacedWindow> drawing;
    LiveUIDriver paced;
};

TEST_F(PacedDriverTest, AnElementIsFoundWhereTheWindowLaysItOutWhenItDraws) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXChildren"] = ax->list({10});
    node(10)["AXTitle"] = std::string("Page 2");
    place(10, 100, 20, 40, 20);                             // where it was before the window was resized
    drawing->layout = [this] { place(10, 140, 40, 40, 20); };  // where the resized window puts it
    EXPECT_EQ(paced.locateElement(pid, "Page 2"), (ElementFrame{{140, 40}, {40, 20}}));
}

TEST_F(PacedDriverTest, AClickIsConfirmedOnlyWhenTheWindowDrawsAfterIt) {
    paced.click({5, 6});
    EXPECT_THAT(lines(), ElementsAre("draw 7", "click 5,6", "draw 7"));
    EXPECT_FALSE(paced.unconfirmedClick());
    drawing->draws = false;
    paced.click({5, 6});
    EXPECT_TRUE(paced.unconfirmedClick());
    drawing->draws = true;
    paced.doubleClick({5, 6});
    EXPECT_FALSE(paced.unconfirmedClick());
}

struct CornerCase {
    const char* what;
    Frame frame;
    const char* expected;
};

class PointerCornerTest : public LiveUIDriverTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(PointerCornerTest, ParksThePointerAtTheFirstFreeCorner) {
    driver.movePointer(GetParam().frame);
    EXPECT_THAT(lines(), ElementsAre(GetParam().expected)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Corners, PointerCornerTest,
    ::testing::Values(CornerCase{"a window in the middle", Frame{{400, 300}, {600, 300}}, "move 1400,860"},
                      CornerCase{"covering the bottom right", Frame{{1000, 500}, {440, 400}}, "move 40,860"},
                      CornerCase{"covering the bottom", Frame{{0, 500}, {1440, 400}}, "move 1400,40"},
                      CornerCase{"grown edge just short of the corner", Frame{{0, 0}, {1380, 840}}, "move 1400,860"},
                      CornerCase{"covering everything", Frame{{-10, -10}, {1500, 1000}}, "move 40,40"}));

TEST_F(LiveUIDriverTest, PointerPositionIsOriginWithoutAnEvent) {
    EXPECT_EQ(driver.pointerPosition(), (Point2{0, 0}));
    events->location = plat::Point{12, 34};
    EXPECT_EQ(driver.pointerPosition(), (Point2{12, 34}));
    driver.movePointer(Point2{5, 6});
    EXPECT_THAT(lines(), ElementsAre("move 5,6"));
}

// ---- Keyboard ----------------------------------------------------------------------------------------------

TEST_F(LiveUIDriverTest, KeyTableHasTheSeventySixNames) {
    const auto& codes = LiveUIDriver::keyCodes();
    EXPECT_EQ(codes.size(), 76u);
    EXPECT_EQ(codes.at("a"), 0);
    EXPECT_EQ(codes.at("k"), 40);
    EXPECT_EQ(codes.at("5"), 23);
    EXPECT_EQ(codes.at("'"), 39);
    EXPECT_EQ(codes.at("delete"), 51);
    EXPECT_EQ(codes.at("f20"), 90);
    EXPECT_EQ(codes.count("capslock"), 0u);
}

struct PressCase {
    const char* what;
    KeyCombo combo;
    std::vector<std::string> expected;
};

class PressTest : public LiveUIDriverTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTest, PostsTheSequence) {
    driver.press(GetParam().combo);
    EXPECT_THAT(lines(), ElementsAreArray(GetParam().expected)) << GetParam().what;
}

KeyCombo combo(std::set<KeyCombo::Modifier> modifiers, std::string key, std::vector<std::string> held = {}) {
    return KeyCombo{std::move(modifiers), std::move(key), std::move(held), false};
}

INSTANTIATE_TEST_SUITE_P(
    Combos, PressTest,
    ::testing::Values(
        PressCase{"cmd+shift+k ends with an empty flags-changed event",
                  combo({KeyCombo::Modifier::command, KeyCombo::Modifier::shift}, "k"),
                  {"sleep 50", "key 40 down flags 0x120000", "sleep 50", "key 40 up flags 0x120000", "sleep 50",
                   "sleep 50", "flags-changed 0 0x0"}},
        PressCase{"option+control", combo({KeyCombo::Modifier::option, KeyCombo::Modifier::control}, "f5"),
                  {"sleep 50", "key 96 down flags 0xc0000", "sleep 50", "key 96 up flags 0xc0000", "sleep 50",
                   "sleep 50", "flags-changed 0 0x0"}},
        PressCase{"the key is lowercased; no modifiers, no trailing event", combo({}, "Return"),
                  {"sleep 50", "key 36 down flags 0x0", "sleep 50", "key 36 up flags 0x0", "sleep 50", "sleep 50"}},
        PressCase{"an unknown key posts nothing at all", combo({KeyCombo::Modifier::command}, "enter", {"capslock"}),
                  {}},
        PressCase{"held caps lock frames the key", combo({}, "a", {"capslock"}),
                  {"flags-changed 57 0x10000", "sleep 50", "key 0 down flags 0x0", "sleep 50", "key 0 up flags 0x0",
                   "sleep 50", "flags-changed 57 0x0", "sleep 50"}},
        PressCase{"held keys are looked up as written and released in reverse",
                  combo({KeyCombo::Modifier::shift}, "x", {"F13", "f13", "space"}),
                  {"key 105 down as created", "key 49 down as created", "sleep 50", "key 7 down flags 0x20000",
                   "sleep 50", "key 7 up flags 0x20000", "sleep 50", "key 49 up as created", "key 105 up as created",
                   "sleep 50", "flags-changed 0 0x0"}}));

TEST_F(LiveUIDriverTest, TypesEachScalarAsOneKeyPairWithItsUtf16Units) {
    driver.typeText("a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_THAT(lines(), ElementsAre("source", "unicode down 0x61", "unicode up 0x61", "sleep 15", "unicode down 0xe9",
                                     "unicode up 0xe9", "sleep 15", "unicode down 0xd83d 0xde00",
                                     "unicode up 0xd83d 0xde00", "sleep 15", "source end"));
    recorder.lines.clear();
    driver.typeText("");
    EXPECT_TRUE(lines().empty());
}

// ---- Questions ---------------------------------------------------------------------------------------------

TEST_F(LiveUIDriverTest, OwnsPointAsksTheElementAtThePoint) {
    EXPECT_FALSE(driver.ownsPoint({1, 2}, pid));
    ax->atPosition = 7;
    ax->pids[7] = pid;
    EXPECT_TRUE(driver.ownsPoint({1, 2}, pid));
    EXPECT_FALSE(driver.ownsPoint({1, 2}, 43));
    ax->pids.erase(7);
    EXPECT_FALSE(driver.ownsPoint({1, 2}, pid));  // the pid cannot be read
}

TEST_F(LiveUIDriverTest, ReceivesKeysReadsTheFocusedApplicationWithoutBringingToFront) {
    apps->running = {pid};
    EXPECT_FALSE(driver.receivesKeys(pid));
    ax->attributes[fakes::FakeAccessibility::systemId]["AXFocusedApplication"] =
        ax->application(pid);
    EXPECT_TRUE(driver.receivesKeys(pid));
    EXPECT_FALSE(driver.receivesKeys(7));
    EXPECT_TRUE(lines().empty());
}

TEST_F(LiveUIDriverTest, FocusedElementAcceptsTextWhenItsValueIsSettable) {
    EXPECT_FALSE(driver.focusedElementAcceptsText(pid));
    app()["AXFocusedUIElement"] = ax->element(9);
    EXPECT_FALSE(driver.focusedElementAcceptsText(pid));  // the question fails
    ax->settableValue[9] = false;
    EXPECT_FALSE(driver.focusedElementAcceptsText(pid));
    ax->settableValue[9] = true;
    EXPECT_TRUE(driver.focusedElementAcceptsText(pid));
}

// A terminal's focused element is not editable to accessibility, and a program without accessibility has none:
// their window having the keyboard focus is enough; another program's window having it is not.
TEST_F(LiveUIDriverTest, FocusedElementAcceptsTextWhenTheApplicationHasTheKeyboardFocus) {
    auto& system = ax->attributes[fakes::FakeAccessibility::systemId];
    system["AXFocusedApplication"] = ax->application(pid);
    EXPECT_TRUE(driver.focusedElementAcceptsText(pid));  // nothing known to accessibility
    app()["AXFocusedUIElement"] = ax->element(9);
    ax->settableValue[9] = false;
    EXPECT_TRUE(driver.focusedElementAcceptsText(pid));  // a terminal
    system["AXFocusedApplication"] = ax->application(7);
    EXPECT_FALSE(driver.focusedElementAcceptsText(pid));
    system.erase("AXFocusedApplication");
    EXPECT_FALSE(driver.focusedElementAcceptsText(pid));
    ax->settableValue[9] = true;
    EXPECT_TRUE(driver.focusedElementAcceptsText(pid));  // an editable element says so itself
}

TEST_F(LiveUIDriverTest, ClicksTheFirstMenuBarItemAndReturnsItsTopLeftCorner) {
    EXPECT_FALSE(driver.clickMenuBarItem(pid));
    app()["AXExtrasMenuBar"] = ax->element(50);
    EXPECT_FALSE(driver.clickMenuBarItem(pid));  // no children
    node(50)["AXChildren"] = ax->list({51, 52});
    EXPECT_FALSE(driver.clickMenuBarItem(pid));  // no position
    place(51, 1380, 0, 24, 24);
    recorder.lines.clear();
    EXPECT_EQ(driver.clickMenuBarItem(pid), (Point2{1380, 0}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "action 51 AXPress"));
}

// ---- Windows -----------------------------------------------------------------------------------------------

TEST_F(LiveUIDriverTest, ResizesTheFirstWindowAt80By80) {
    driver.resizeWindow(pid, WindowSize::points({800, 600}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300"));  // no windows: nothing more
    recorder.lines.clear();
    app()["AXWindows"] = ax->list({1, 2});
    driver.resizeWindow(pid, WindowSize::points({800, 600}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 1 AXPosition 80,80", "set 1 AXSize 800x600"));
}

// A manager keeps a window on the screen: one too tall to stand at 80,80 at its old size is put higher, and once it
// has its new size it is asked for 80,80 again. A window that is where it was asked to be is not asked twice.
TEST_F(LiveUIDriverTest, AWindowKeptFromItsPlaceIsPlacedAgainOnceItHasItsSize) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXPosition"] = plat::Point{120, 25};
    node(1)["AXSize"] = plat::Size{1200, 850};
    ax->onSet = [this](int id, const std::string& name, const plat::AXValue& value) {
        if (name == "AXSize") node(id)[name] = value;
        const auto* position = std::get_if<plat::Point>(&node(id)["AXPosition"]);
        const auto* size = std::get_if<plat::Size>(&node(id)["AXSize"]);
        if (position->y + size->height > 900) node(id)["AXPosition"] = plat::Point{position->x, 900 - size->height};
    };
    driver.resizeWindow(pid, WindowSize::points({1000, 700}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 1 AXPosition 80,80", "set 1 AXSize 1000x700",
                                     "set 1 AXPosition 80,80"));
    EXPECT_EQ(std::get<plat::Point>(node(1)["AXPosition"]), (plat::Point{80, 80}));

    recorder.lines.clear();
    driver.resizeWindow(pid, WindowSize::points({800, 600}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 1 AXPosition 80,80", "set 1 AXSize 800x600"));
}

// A program that shows nothing to accessibility (an X toolkit program, a terminal) is sized through the window a
// capture finds: the largest of its windows at the normal layer.
TEST_F(LiveUIDriverTest, SizesTheWindowACaptureFindsWhenAccessibilityShowsNone) {
    windowList->entries = std::vector<plat::WindowEntry>{
        {101, pid, 0, std::string("small"), plat::Rect{0, 0, 100, 100}},
        {102, 7, 0, std::string("other"), plat::Rect{0, 0, 900, 900}},
        {103, pid, 101, std::string("menu"), plat::Rect{0, 0, 800, 800}},
        {104, pid, 0, std::string("main"), plat::Rect{10, 10, 300, 200}},
    };
    ax->windowElements = {{101, 5}, {102, 6}, {103, 7}, {104, 8}};
    driver.resizeWindow(pid, WindowSize::points({640, 480}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 8 AXPosition 80,80", "set 8 AXSize 640x480"));

    recorder.lines.clear();
    node(8)["AXPosition"] = plat::Point{10, 10};
    screens->all = {plat::ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 876}, 1}};
    driver.resizeWindow(pid, WindowSize::maximized());
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 8 AXPosition 0,24", "set 8 AXSize 1440x876"));

    recorder.lines.clear();
    app()["AXWindows"] = ax->list({1});  // accessibility's own window comes first
    driver.resizeWindow(pid, WindowSize::points({640, 480}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 1 AXPosition 80,80", "set 1 AXSize 640x480"));

    recorder.lines.clear();
    app().erase("AXWindows");
    ax->windowElements.clear();  // the window is gone
    driver.resizeWindow(pid, WindowSize::points({640, 480}));
    EXPECT_THAT(lines(), ElementsAre("sleep 300"));
}

TEST_F(LiveUIDriverTest, MaximizesToTheUsableAreaOfTheWindowsScreen) {
    // Primary 1440x900 with a 24-point menu bar; a second screen to its right, 1920x1080, top edge level with the
    // primary's, with a 40-point dock at its bottom (frames are bottom-left based).
    screens->all = {
        plat::ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 876}, 1},
        plat::ScreenInfo{{1440, -180, 1920, 1080}, {1440, -140, 1920, 1040}, 2},
    };
    app()["AXWindows"] = ax->list({1});
    node(1)["AXPosition"] = plat::Point{1500, 100};
    driver.resizeWindow(pid, WindowSize::maximized());
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 1 AXPosition 1440,0", "set 1 AXSize 1920x1040"));

    recorder.lines.clear();
    node(1)["AXPosition"] = plat::Point{100, 100};
    driver.resizeWindow(pid, WindowSize::maximized());
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 1 AXPosition 0,24", "set 1 AXSize 1440x876"));
}

TEST_F(LiveUIDriverTest, UsableAreaFallsBackToTheMainScreenThenADefault) {
    app()["AXWindows"] = ax->list({1});
    EXPECT_EQ(driver.usableArea(ax->element(1)), (Frame{{0, 0}, {1280, 800}}));
    screens->all = {plat::ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 876}, 1}};
    node(1)["AXPosition"] = plat::Point{5000, 5000};  // on no screen
    screens->main = plat::ScreenInfo{{0, 0, 1440, 900}, {0, 100, 1400, 700}, 1};
    EXPECT_EQ(driver.usableArea(ax->element(1)), (Frame{{0, 100}, {1400, 700}}));
}

TEST_F(LiveUIDriverTest, EntersFullScreenPollingUntilItShows) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXFullScreen"] = false;
    std::vector<std::optional<bool>> reads = {false, false, std::nullopt, true};
    for (int i = 0; i < 47; ++i) reads.push_back(true);
    ax->fullScreenReads = reads;
    driver.resizeWindow(pid, WindowSize::fullScreen());
    std::vector<std::string> expected = {"sleep 300", "read full screen false", "set 1 AXFullScreen true"};
    expected.insert(expected.end(), {"read full screen false", "sleep 100", "read full screen failed", "sleep 100"});
    for (int i = 0; i < 48; ++i) expected.push_back("read full screen true");
    expected.push_back("sleep 1000");
    EXPECT_THAT(lines(), ElementsAreArray(expected));
    EXPECT_TRUE(ax->fullScreenReads.empty());
}

TEST_F(LiveUIDriverTest, LeavesFullScreenBeforeSizingAndDoesNotWaitOnFailedReads) {
    app()["AXWindows"] = ax->list({1});
    node(1)["AXFullScreen"] = true;
    std::vector<std::optional<bool>> reads = {true, std::nullopt, true};
    for (int i = 0; i < 48; ++i) reads.push_back(false);
    ax->fullScreenReads = reads;
    driver.resizeWindow(pid, WindowSize::points({640, 480}));
    std::vector<std::string> expected = {"sleep 300", "read full screen true", "set 1 AXFullScreen false",
                                         "read full screen failed", "read full screen true", "sleep 100"};
    for (int i = 0; i < 48; ++i) expected.push_back("read full screen false");
    expected.insert(expected.end(), {"sleep 1000", "set 1 AXPosition 80,80", "set 1 AXSize 640x480"});
    EXPECT_THAT(lines(), ElementsAreArray(expected));
}

TEST_F(LiveUIDriverTest, AWindowAlreadyInTheStateIsLeftAlone) {
    app()["AXWindows"] = ax->list({1});
    driver.resizeWindow(pid, WindowSize::points({640, 480}));  // no full-screen attribute: not full screen
    EXPECT_THAT(lines(), ElementsAre("sleep 300", "set 1 AXPosition 80,80", "set 1 AXSize 640x480"));
}

}  // namespace
}  // namespace fremo
