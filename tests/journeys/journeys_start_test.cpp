// Starting Fremo, as a user meets it: a start never crashes, whatever the script it opens and whatever the last
// session left; and its first frame on screen is the window as it settles. Fremo is held just after it maps its window
// (the map hold, preloaded into it), so that frame is copied from the screen as the server showed it at the map,
// before Fremo could draw into it, however busy the machine; it is compared with the window once Fremo, let go, has
// gone idle: no more than a caret or a focus ring may differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/xsettings.hpp"
#include "platform/system/desktop_look.hpp"
#include "tests/e2e/e2e_support.hpp"
#include "tests/journeys/folder_hold.hpp"
#include "tests/journeys/journey_support.hpp"
#include "tests/journeys/map_hold.hpp"
#include "tests/journeys/outside_view.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;

// A caret and a focus ring, which come with the window taking the keyboard after its first frame, change fewer
// pixels than this part of the window; a layout done late, or a window turning dark, changes far more.
constexpr double changedAtMost = 0.01;

// What a difference is, for a reader.
std::string describe(const Difference& difference) {
    std::ostringstream text;
    text << difference.pixels << " pixels in " << difference.box.width << " x " << difference.box.height << " at ("
         << difference.box.x << ", " << difference.box.y << ")";
    return text.str();
}

// Mean luminance of a copy of the screen (0 black, 255 white).
double luminance(const Pixels& pixels) {
    if (pixels.data.empty()) return 0;
    double sum = 0;
    for (const std::uint32_t pixel : pixels.data)
        sum += 0.299 * ((pixel >> 16) & 0xFF) + 0.587 * ((pixel >> 8) & 0xFF) + 0.114 * (pixel & 0xFF);
    return sum / static_cast<double>(pixels.data.size());
}

class StartJourney : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
        if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    }

    // Starts Fremo, held just after it maps its window, and compares its first frame with the window once it has
    // settled. A Fremo whose window came on screen without the hold cannot tell: the case is skipped, saying why.
    // With a held folder, Fremo settles while its listing of the folder is still held. A window shown plainly, whose
    // time to settle ran out before its work was done (a machine busy with other things may take that second from
    // it), is started again, up to three times in all; a window drawn ahead whose first frame differs fails at once.
    // The Fremo started last stays in `fremo_`.
    void firstFrameIsTheSettledWindow(const std::string& what, const std::vector<std::string>& arguments = {},
                                      const std::map<std::string, std::string>& extra = {},
                                      FolderHold* held = nullptr) {
        if (auto problem = MapHold::problem()) GTEST_SKIP() << *problem;
        constexpr int starts = 3;
        for (int start = 1;; ++start) {
            bool ranOutOfTime = false;
            startOnce(what, arguments, extra, held, ranOutOfTime);
            if (HasFatalFailure() || IsSkipped() || !ranOutOfTime) return;
            if (start == starts) {
                ADD_FAILURE() << what << ": in each of " << starts << " starts Fremo showed its window plainly, its "
                              << "time to settle ran out; it said:\n" << fremo_->output();
                return;
            }
            if (held) held->release();
            kill(fremo_->pid(), SIGTERM);
            ASSERT_TRUE(fremo_->waitForExit(30s)) << what << ": Fremo did not quit; it said:\n" << fremo_->output();
        }
    }

    // One start of firstFrameIsTheSettledWindow(): `ranOutOfTime` says that Fremo showed its window plainly and its
    // first frame differs from the window settled, which is then no failure.
    void startOnce(const std::string& what, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& extra, FolderHold* held, bool& ranOutOfTime) {
        // The pointer rests outside the window, where nothing in it shows it hovered.
        desk_.driver().movePointer(Point2{0, 0});
        Screen screen;
        MapHold hold;
        auto environment = hold.environment();
        for (const auto& [name, value] : extra) environment[name] = value;
        if (held) environment.merge(held->environment());
        fremo_ = user_.launch(arguments, environment);
        auto& fremo = fremo_;
        const pid_t pid = fremo->pid();
        const auto first = hold.firstShown(screen, pid, 60s);
        if (!first && hold.wentAround())
            GTEST_SKIP() << what << ": " << hold.why() << "; Fremo said:\n" << fremo->output();
        ASSERT_TRUE(first) << what << ": " << hold.why() << "; Fremo said:\n" << fremo->output();
        // Let go, Fremo draws its window at least once (when told it is on screen), then settles: on a busy machine
        // its main thread may look idle for a while before it has drawn, while it waits for its turn.
        ASSERT_TRUE(screen.waitUntilDrawn(first->window, first->at, 30s))
            << what << ": Fremo never drew its window; it said:\n" << fremo->output();
        if (held) {
            ASSERT_TRUE(held->waitUntilHeld(30s)) << what << ": Fremo did not list the folder; it said:\n"
                                                  << fremo->output();
        }
        ASSERT_TRUE(waitUntilIdle(pid, 30s)) << what << ": Fremo did not go idle; it said:\n" << fremo->output();
        const auto box = screen.frame(first->window);
        ASSERT_TRUE(box) << what << ": the window went";
        const Pixels settled = screen.grab(*box);
        const Difference difference = first->pixels.difference(settled);
        const int allowed = static_cast<int>(changedAtMost * settled.box.width * settled.box.height);
        std::cout << what << ": the first frame (luminance " << luminance(first->pixels) << ", "
                  << (hold.drawnAhead() ? "drawn ahead" : "shown plainly") << ") and the settled window ("
                  << luminance(settled) << ") differ by " << describe(difference) << std::endl;
        if (difference.pixels > allowed && !hold.drawnAhead()) {
            ranOutOfTime = true;
            return;
        }
        EXPECT_LE(difference.pixels, allowed) << what << ": the first frame is not the window as it settles";
        EXPECT_TRUE(fremo->running()) << what << ": Fremo ended; it said:\n" << fremo->output();
    }

    JourneyUser user_;
    Desk desk_;
    std::unique_ptr<FremoProcess> fremo_;
};

// The modes a script opens in, and the welcome screen of a start without one; on a light and on a dark desktop (the
// desktop's own setting: the XSETTINGS theme name its settings manager publishes).
TEST_F(StartJourney, TheFirstFrameIsTheWindowAsItSettles) {
    plat::XSettingsThemeName theme;
    const auto before = theme.read();
    if (!before) GTEST_SKIP() << "no XSETTINGS manager on this desktop";
    for (const bool dark : {false, true}) {
        theme.write(dark);
        const std::string desktop = dark ? " on a dark desktop" : " on a light desktop";
        user_.rememberSession("visual", false);
        firstFrameIsTheSettledWindow("the welcome screen" + desktop);
        for (const std::string mode : {"visual", "source", "gallery"}) {
            user_.rememberSession(mode);
            firstFrameIsTheSettledWindow("the script in the " + mode + " editor" + desktop);
        }
    }
    theme.restore(*before);
}

// A long script in the source editor: its check, and the editor's document, are made on other threads; the first
// frame waits for them.
TEST_F(StartJourney, TheFirstFrameOfALongScriptShowsItChecked) {
    const std::string example = user_.readScript();
    const std::string shot = example.substr(example.find("\nshot ") + 1);
    std::string script = example;
    for (int copy = 1; script.size() < 300'000; ++copy)
        script += "\n" + replacedOnce(shot, "shot ", "shot copy-" + std::to_string(copy) + "-");
    user_.writeScript(script);
    user_.rememberSession("source");
    firstFrameIsTheSettledWindow("a script of " + std::to_string(script.size() / 1000) + " KB in the source editor");
}

// A save folder that takes its time to list (a slow disk, a network share) holds nothing of the window: its first
// frame is the window as it settles while the listing is still held, with the script and its shots, and their
// pictures not known yet; they come once the folder is listed.
TEST_F(StartJourney, TheFirstFrameDoesNotWaitForASaveFolderSlowToList) {
    if (auto problem = FolderHold::problem()) GTEST_SKIP() << *problem;
    // A picture of the last run in the script's save folder.
    std::filesystem::create_directories(user_.picturesFolder());
    writePicture(user_.picturesFolder() + "/hello-light.png");
    user_.rememberSession("visual");
    FolderHold folder(user_.picturesFolder());
    firstFrameIsTheSettledWindow("the script whose save folder is slow to list", {}, {}, &folder);
    if (HasFatalFailure() || IsSkipped()) return;
    const pid_t pid = fremo_->pid();
    const auto rows = desk_.elements(pid, true);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const SeenElement& row) { return row.has("main-window"); }))
        << "the shots did not show; Fremo shows:\n" << desk_.describe(pid);
    // The shots' statuses (the preview counts them) and the pictures (the status bar does) are not known yet.
    EXPECT_FALSE(desk_.shows(pid, "Up to date")) << "the statuses showed before the folder was listed";
    EXPECT_FALSE(desk_.showsText(pid, "1 changed")) << "the pictures showed before the folder was listed";
    ASSERT_TRUE(folder.release()) << "a listing gave up waiting";
    EXPECT_TRUE(pollUntil([&] { return desk_.shows(pid, "Up to date") && desk_.showsText(pid, "1 changed"); }, 30s))
        << "the pictures did not come once the folder was listed; Fremo shows:\n" << desk_.describe(pid);
}

// A picture saved into the script's save folder just after Fremo's first listing of it has read it, before what
// that listing found is shown, shows without the window being made active again. The window became active while that
// listing was held: the gallery it asked for then is one more listing once the first one's results are in, made off
// the main thread as the first one was, so that no listing of the folder, however long it takes, holds the window.
TEST_F(StartJourney, APictureSavedAsTheFirstListingOfTheSaveFolderEndsShows) {
    if (auto problem = FolderHold::problem()) GTEST_SKIP() << *problem;
    std::filesystem::create_directories(user_.picturesFolder());
    user_.rememberSession("visual");
    FolderHold folder(user_.picturesFolder(), FolderHold::At::end);
    fremo_ = user_.launch({}, folder.environment());
    const pid_t pid = fremo_->pid();
    const auto first = folder.waitUntilHeld(30s);
    ASSERT_TRUE(first) << "Fremo did not list the folder; it said:\n" << fremo_->output();
    EXPECT_FALSE(FolderHold::onMainThread(*first)) << "Fremo listed the folder on its main thread: " << first->what;
    ASSERT_TRUE(pastOnboarding(desk_, pid)) << "Fremo said:\n" << fremo_->output();
    // The window is on screen and Fremo has done what it does on becoming active, the listing still held.
    ASSERT_TRUE(waitUntilIdle(pid, 30s)) << "Fremo did not go idle; it said:\n" << fremo_->output();
    ASSERT_FALSE(desk_.showsText(pid, "1 changed")) << "the pictures showed before the folder was listed";
    writePicture(user_.picturesFolder() + "/hello-light.png");
    ASSERT_TRUE(folder.letGo()) << "the listing gave up waiting";
    const auto next = folder.waitUntilHeld(30s);
    ASSERT_TRUE(next) << "Fremo did not list the folder again; it said:\n" << fremo_->output();
    EXPECT_FALSE(FolderHold::onMainThread(*next)) << "Fremo listed the folder again on its main thread: " << next->what;
    ASSERT_TRUE(folder.release()) << "the listing gave up waiting";
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "1 changed"); }, 30s))
        << "the picture saved as the listing ended did not show; Fremo shows:\n" << desk_.describe(pid);
}

// The first start after the desktop's settings portal has started (it takes a good part of a second to answer then)
// is dark from its first frame on a dark desktop.
TEST_F(StartJourney, OnADarkDesktopTheFirstStartAfterThePortalStartsIsDarkFromItsFirstFrame) {
    if (!e2e::desktopOffersPortal()) GTEST_SKIP() << "runs on the desktop with portals (with-desktop --portals)";
    plat::GnomeColourScheme scheme;
    const auto before = scheme.read();
    if (!before) GTEST_SKIP() << "GNOME's settings are not installed";
    scheme.write(true);
    for (const bool scriptOpen : {true, false}) {
        user_.rememberSession("visual", scriptOpen);
        // The portal ends, so that the next question starts it again.
        for (const pid_t portal : processesRunning("xdg-desktop-portal")) kill(portal, SIGTERM);
        ASSERT_TRUE(pollUntil([] { return processesRunning("xdg-desktop-portal").empty(); }, 10s));
        firstFrameIsTheSettledWindow(scriptOpen ? "the script, at the portal's first answer"
                                                : "the welcome screen, at the portal's first answer");
    }
    scheme.restore(*before);
}

// A script with one very long line, opened in the source editor (where the last session left Fremo), a few times,
// then reopened by a start that names no script: each start shows the script and quits cleanly when asked to.
TEST_F(StartJourney, StartsInTheSourceEditorOnAScriptWithAVeryLongLine) {
    const std::string example = user_.readScript();
    user_.rememberSession("source");
    for (const std::size_t length : {100'000, 200'000}) {
        user_.writeScript(example + "# " + std::string(length, 'x') + "\n");
        for (int start = 1; start <= 3; ++start) {
            const std::string what = "a line of " + std::to_string(length) + " characters, start " +
                                     std::to_string(start);
            auto fremo = user_.launch({user_.script()});
            ASSERT_TRUE(pastOnboarding(desk_, fremo->pid())) << what << ": Fremo said:\n" << fremo->output();
            kill(fremo->pid(), SIGTERM);
            EXPECT_EQ(fremo->waitForExit(20s), 0) << what << ": Fremo said:\n" << fremo->output();
        }
    }
    auto fremo = user_.launch();
    ASSERT_TRUE(pastOnboarding(desk_, fremo->pid())) << "a start without a script; Fremo said:\n" << fremo->output();
    EXPECT_TRUE(desk_.shows(fremo->pid(), Seen::runAll)) << "the script was not reopened";
    kill(fremo->pid(), SIGTERM);
    EXPECT_EQ(fremo->waitForExit(20s), 0) << "a start without a script; Fremo said:\n" << fremo->output();
}

// A start that hands the running Fremo a script it cannot open ends at once and says why it was not opened; the running
// Fremo says so in an alert and, once the alert is closed, goes on as before.
TEST_F(StartJourney, AScriptHandedOverThatCannotBeOpenedLeavesTheRunningFremoWhole) {
    user_.rememberSession("visual");
    auto fremo = user_.launch();
    const pid_t pid = fremo->pid();
    ASSERT_TRUE(pastOnboarding(desk_, pid)) << "Fremo said:\n" << fremo->output();
    auto handing = user_.launch({user_.project() + "/missing.fremo"});
    EXPECT_EQ(handing->waitForExit(20s), 1) << "the start said:\n" << handing->output();
    EXPECT_NE(handing->output().find("\u201cmissing.fremo\u201d was not opened."), std::string::npos)
        << handing->output();
    ASSERT_TRUE(desk_.click(pid, "OK", 20s)) << "no alert; Fremo shows:\n" << desk_.describe(pid);
    EXPECT_TRUE(desk_.waitForNo(pid, "OK", 10s));
    EXPECT_TRUE(desk_.click(pid, Seen::sourceMode, 10s)) << "Fremo does not answer; it said:\n" << fremo->output();
    kill(pid, SIGTERM);
    EXPECT_EQ(fremo->waitForExit(20s), 0) << "Fremo said:\n" << fremo->output();
}

}  // namespace
}  // namespace fremo::journeys
