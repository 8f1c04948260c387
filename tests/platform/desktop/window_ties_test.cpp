// Tying accessible windows to the window manager's windows: by place and size, also in a toolkit's own units, by
// title, and by the process alone.
#include <gtest/gtest.h>

#include "platform/desktop/window_ties.hpp"

namespace fremo::plat::x11 {
namespace {

using Ties = std::vector<std::optional<std::size_t>>;

struct TieCase {
    const char* what;
    std::vector<AccessibleWindow> accessible;
    std::vector<ClientWindow> clients;
    Ties expected;
    std::optional<double> pixelsPerUnit;
};

class TieWindows : public ::testing::TestWithParam<TieCase> {};

TEST_P(TieWindows, TiesEachWindowOnce) {
    const WindowTies ties = tieWindows(GetParam().accessible, GetParam().clients);
    EXPECT_EQ(ties.clientOf, GetParam().expected) << GetParam().what;
    EXPECT_EQ(ties.pixelsPerUnit, GetParam().pixelsPerUnit) << GetParam().what;
}

const std::array<int, 4> mainRect{100, 120, 800, 600};
const ClientWindow mainClient{100, 120, 800, 600, std::string("Main")};

INSTANTIATE_TEST_SUITE_P(
    Cases, TieWindows,
    ::testing::Values(
        TieCase{"the same place and size", {{mainRect, "Main", true}}, {mainClient}, {0}, 1.0},
        TieCase{"an unnamed window with a title (a header bar)", {{mainRect, "", true}}, {mainClient}, {0}, 1.0},
        TieCase{"names that differ do not tie by place",
                {{mainRect, "Other", false}}, {mainClient}, {std::nullopt}, std::nullopt},
        TieCase{"twice the size and place, within a unit (GDK_SCALE=2, a header bar)",
                {{std::array<int, 4>{74, 79, 1366, 742}, "", true}},
                {{148, 159, 2732, 1482, std::string("gtk3-widget-factory")}, {0, 0, 300, 200, std::string("Tip")}},
                {0}, 2.0},
        TieCase{"one and a half",
                {{std::array<int, 4>{100, 100, 400, 300}, "Main", true}},
                {{150, 150, 600, 450, std::string("Main")}}, {0}, 1.5},
        TieCase{"a ratio the heights do not confirm is none",
                {{std::array<int, 4>{50, 60, 400, 100}, "", false}},
                {{100, 120, 800, 600, std::string("Main")}}, {std::nullopt}, std::nullopt},
        TieCase{"the title alone (a window being moved)",
                {{std::array<int, 4>{0, 0, 800, 600}, "Main", false}}, {mainClient}, {0}, 1.0},
        TieCase{"the one showing window left with the one client left (positions the toolkit cannot tell)",
                {{std::array<int, 4>{0, 0, 10, 10}, "", true}, {std::nullopt, "Hidden", false}},
                {mainClient}, {0, std::nullopt}, std::nullopt},
        TieCase{"two showing windows left: not by the process",
                {{std::nullopt, "a", true}, {std::nullopt, "b", true}}, {mainClient}, {std::nullopt, std::nullopt},
                std::nullopt},
        TieCase{"each client once: the exact one first, whatever the order",
                {{std::array<int, 4>{50, 60, 400, 300}, "", true}, {mainRect, "", true}},
                {mainClient}, {std::nullopt, 0}, 1.0},
        TieCase{"a dialog by title beside a scaled main window",
                {{std::array<int, 4>{50, 60, 400, 300}, "", true}, {std::nullopt, "Open", true}},
                {{100, 120, 800, 600, std::string("App")}, {300, 300, 200, 100, std::string("Open")}}, {0, 1}, 2.0}),
    [](const ::testing::TestParamInfo<TieCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace fremo::plat::x11
