#include <gtest/gtest.h>

#include "adapters/live_window_locator.hpp"
#include "desktop_fakes.hpp"

namespace fremo {
namespace {

plat::WindowEntry entry(std::optional<std::int64_t> number, std::optional<std::int32_t> pid, std::optional<int> layer,
                        std::optional<std::string> name, std::optional<plat::Rect> bounds) {
    return plat::WindowEntry{number, pid, layer, std::move(name), bounds};
}

struct LocatorCase {
    const char* what;
    std::vector<plat::WindowEntry> entries;
    std::optional<std::string> title;
    std::optional<std::int64_t> expected;
};

class LiveWindowLocatorTest : public ::testing::TestWithParam<LocatorCase> {};

TEST_P(LiveWindowLocatorTest, PicksTheWindow) {
    const LocatorCase& c = GetParam();
    auto list = std::make_shared<fakes::FakeWindowList>();
    list->entries = c.entries;
    LiveWindowLocator locator(list);
    auto window = locator.window(42, c.title);
    EXPECT_EQ(list->lastOptions, 17u);
    if (!c.expected) {
        EXPECT_FALSE(window) << c.what;
    } else {
        ASSERT_TRUE(window) << c.what;
        EXPECT_EQ(window->id, *c.expected) << c.what;
    }
}

const plat::Rect small{10, 10, 100, 50};
const plat::Rect large{0, 0, 800, 600};

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveWindowLocatorTest,
    ::testing::Values(
        LocatorCase{"palette in front of the main window", {entry(1, 42, 0, "Palette", small), entry(2, 42, 0, "Main", large)},
                    std::nullopt, 2},
        LocatorCase{"equal sizes: the front one", {entry(1, 42, 0, "A", large), entry(2, 42, 0, "B", large)}, std::nullopt, 1},
        LocatorCase{"title of another process", {entry(1, 7, 0, "Main", large)}, std::string("Main"), std::nullopt},
        LocatorCase{"title on another layer", {entry(1, 42, 101, "Main", large)}, std::string("Main"), std::nullopt},
        LocatorCase{"title with another case", {entry(1, 42, 0, "Main", large)}, std::string("main"), std::nullopt},
        LocatorCase{"first exact title, front to back",
                    {entry(1, 42, 0, "Other", large), entry(2, 42, 0, "Main", small), entry(3, 42, 0, "Main", large)},
                    std::string("Main"), 2},
        LocatorCase{"a dialog titled the Qt way, with the application's name after a dash",
                    {entry(1, 42, 0, "New Form \u2014 Qt Designer", small), entry(2, 42, 0, "Qt Designer", large)},
                    std::string("New Form"), 1},
        LocatorCase{"the exact title before one with the application's name",
                    {entry(1, 42, 0, "New Form \u2014 Qt Designer", small), entry(2, 42, 0, "New Form", large)},
                    std::string("New Form"), 2},
        LocatorCase{"the whole decorated title", {entry(1, 42, 0, "New Form \u2014 Qt Designer", small)},
                    std::string("New Form \u2014 Qt Designer"), 1},
        LocatorCase{"a title that only begins the same is no match",
                    {entry(1, 42, 0, "New Formula", small), entry(2, 42, 0, "New Form - Qt Designer", small),
                     entry(3, 42, 0, "New Form \u2014 ", small)},
                    std::string("New Form"), std::nullopt},
        LocatorCase{"unnamed windows never match a title", {entry(1, 42, 0, std::nullopt, large)}, std::string(""),
                    std::nullopt},
        LocatorCase{"entries without a pid or a layer are dropped",
                    {entry(1, std::nullopt, 0, "Main", large), entry(2, 42, std::nullopt, "Main", large),
                     entry(3, 42, 0, "Small", small)},
                    std::nullopt, 3},
        LocatorCase{"missing bounds count as empty", {entry(1, 42, 0, "A", std::nullopt), entry(2, 42, 0, "B", small)},
                    std::nullopt, 2},
        LocatorCase{"only windows without bounds: the first", {entry(5, 42, 0, "A", std::nullopt), entry(6, 42, 0, "B", std::nullopt)},
                    std::nullopt, 5},
        LocatorCase{"chosen entry without a number", {entry(std::nullopt, 42, 0, "A", large), entry(2, 42, 0, "B", small)},
                    std::nullopt, std::nullopt},
        LocatorCase{"no windows", {}, std::nullopt, std::nullopt}));

TEST(LiveWindowLocator, ReturnsTheFrameAndNothingWithoutAList) {
    auto list = std::make_shared<fakes::FakeWindowList>();
    list->entries = std::vector<plat::WindowEntry>{entry(9, 42, 0, "Main", plat::Rect{80, 104, 800, 600})};
    LiveWindowLocator locator(list);
    EXPECT_EQ(locator.window(42, std::nullopt), (WindowInfo{9, Frame{{80, 104}, {800, 600}}}));
    list->entries.reset();
    EXPECT_FALSE(locator.window(42, std::nullopt));
}

}  // namespace
}  // namespace fremo
