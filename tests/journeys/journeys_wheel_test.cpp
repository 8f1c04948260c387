// The wheel on the Project page, as a user scrolls through it: the pointer rests where the page's drop-downs pass
// under it, the page goes down and comes back up, and nothing of the script changes on the way.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "tests/journeys/journey_case.hpp"

namespace fremo::journeys {
namespace {

using WheelJourney = JourneyCase;

// At 1,200 pixels wide, 15 notches down and 40 up with the pointer over the page's first drop-down, which the page's
// other fields pass under (the other drop-downs, the seconds of the wait for the window, a startup step's window
// size): Fremo quits with the script on disk as it was, byte for byte.
TEST_F(WheelJourney, ScrollingTheProjectPageOverItsFieldsChangesNothing) {
    user_.writeScript(replacedOnce(replacedOnce(user_.readScript(), "save to screenshots\n",
                                                "save to screenshots\noutput format webp\n"),
                                   "wait for window\n", "wait for window\n\nstartup\nresize window 640 x 420\n"));
    const auto onDisk = [&] {
        std::ifstream in(user_.script(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string original = onDisk();
    ASSERT_NE(original.find("output format webp\n"), std::string::npos);
    ASSERT_NE(original.find("startup\nresize window"), std::string::npos);

    const pid_t pid = openProjectPage();
    ASSERT_NE(pid, 0) << "the project's setup did not show";
    desk_.driver().resizeWindow(pid, WindowSize::points({1200, 800}));

    // The page's drop-downs, top first, once the window has its width and the page has come to rest.
    const auto dropDowns = [&] {
        std::vector<ElementFrame> found;
        std::optional<ElementFrame> window;
        for (const auto& element : desk_.windowElements(pid, "Fremo")) {
            if (!element.frame) continue;
            if (!window) window = element.frame;
            if (element.role == "combo box") found.push_back(*element.frame);
        }
        if (!window || std::abs(window->size.width - 1200) > 4) return std::vector<ElementFrame>{};
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.origin.y < b.origin.y; });
        return found;
    };
    std::vector<ElementFrame> shown, seen;
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto now = dropDowns();
            const bool alike = !now.empty() && now.size() == seen.size() &&
                               std::equal(now.begin(), now.end(), seen.begin(), [](const auto& a, const auto& b) {
                                   return a.origin.x == b.origin.x && a.origin.y == b.origin.y;
                               });
            seen = now;
            return alike;
        },
        10s))
        << "the page's drop-downs did not show at 1,200 pixels:\n" << desk_.describe(pid);
    shown = seen;
    ASSERT_GE(shown.size(), 2u) << "the format and the appearance, at least";
    const Point2 pointer = shown.front().center();
    const auto topAt = [&](double y) {
        const auto now = dropDowns();
        return !now.empty() && std::abs(now.front().origin.y - y) < 1;
    };

    scrollWheel(desk_.driver(), pointer, 15);
    EXPECT_TRUE(pollUntil([&] { return !topAt(shown.front().origin.y); }, 10s)) << "the page did not scroll down";
    scrollWheel(desk_.driver(), pointer, -40);
    EXPECT_TRUE(pollUntil([&] { return topAt(shown.front().origin.y); }, 10s)) << "the page did not scroll back up";

    kill(pid, SIGTERM);
    EXPECT_EQ(fremo_->waitForExit(20s), 0) << "Fremo did not quit cleanly; it said:\n" << fremo_->output();
    EXPECT_EQ(onDisk(), original) << "the wheel changed the script";
}

}  // namespace
}  // namespace fremo::journeys
