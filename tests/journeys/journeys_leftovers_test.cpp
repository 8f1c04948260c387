// A Fremo that dies in the middle of a run (killed, or its display gone), and one asked to end: what the next start
// puts right, and how an ended Fremo quits. Each checks the processes, the preferences, the journal and the
// temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <signal.h>

#include "platform/desktop/x11_session.hpp"
#include "tests/journeys/journey_case.hpp"

namespace fremo::journeys {
namespace {

namespace fs = std::filesystem;

class LeftoversJourney : public JourneyCase {
protected:
    void SetUp() override {
        JourneyCase::SetUp();
        if (IsSkipped()) return;
        user_.writeScript(slowExample(user_.readScript()));
        ASSERT_EQ(desktopStyle(), "") << "the desktop starts light";
    }

    std::string journal() const { return user_.root() + "/state/fremo/pending-appearance-restores.plist"; }

    // What a run left forced for the demo: its appearance preference, as the platform keeps it for the user.
    std::optional<plat::PlistValue> demoAppearancePreference() const {
        plat::FilePreferences preferences(user_.root() + "/config/fremo/preferences");
        return preferences.copyAppValue("NSRequiresAquaSystemAppearance", "org.example.DemoApp");
    }

    // Runs All and waits until the run is in the middle of its second shot: the demo launched with its temporary
    // folder, the first picture written, the desktop dark and its settings journaled.
    void runIntoTheSecondShot(pid_t pid) {
        fs::remove_all(user_.picturesFolder());
        ASSERT_TRUE(desk_.click(pid, Seen::runAll, 5s));
        ASSERT_TRUE(agreeUntilRunStarts(true)) << "the run did not start";
        ASSERT_TRUE(pollUntil([&] { return demoRunning() && !runFolders().empty(); }, 30s)) << "the demo did not start";
        ASSERT_TRUE(pollUntil([&] { return fs::exists(user_.picturesFolder() + "/main-window-light.png"); }, 40s))
            << "the run did not get into its second shot";
        // Each shot launches the demo afresh: the second one's launch holds until the run is broken off. The first
        // shot's demo may still be quitting when its picture is on disk, so the one to wait for is a single demo
        // that stays.
        ASSERT_TRUE(pollUntil([] { return oneDemoStays(); }, 30s)) << "the second shot did not launch the demo";
        ASSERT_EQ(desktopStyle(), "Dark");
        ASSERT_TRUE(fs::exists(journal()));
        ASSERT_TRUE(demoAppearancePreference().has_value());
    }

    // One demo process runs, the same one for a second and a half.
    static bool oneDemoStays() {
        const std::vector<pid_t> running = processesRunning(demoProgram);
        if (running.size() != 1) return false;
        std::this_thread::sleep_for(1500ms);
        return processesRunning(demoProgram) == running;
    }

    // What a Fremo that died during a run leaves behind.
    void expectLeftBehind() {
        EXPECT_TRUE(demoRunning());
        EXPECT_EQ(desktopStyle(), "Dark");
        EXPECT_FALSE(runFolders().empty());
    }

    // Everything a run had out is back: the demo ended, the desktop light, the demo's preference unset, the journal
    // empty and the temporary folder gone.
    void expectPutBack() {
        EXPECT_TRUE(demoGone()) << "the demo application was left running";
        EXPECT_NE(desktopStyle(), "Dark") << "the desktop's appearance should be back";
        EXPECT_FALSE(demoAppearancePreference().has_value()) << "the demo's preference should be back (unset)";
        EXPECT_FALSE(fs::exists(journal())) << "the journal should be empty";
        EXPECT_TRUE(pollUntil([&] { return runFolders().empty(); }, 10s)) << "a temporary run folder was left";
    }

    // The next start of Fremo, without any run, puts back what the dead one left and says so in the run log.
    void expectTheNextStartPutsItRight() {
        const pid_t pid = openScript();
        ASSERT_NE(pid, 0) << "Fremo did not start again";
        expectPutBack();
        EXPECT_TRUE(pollUntil(
            [&] { return desk_.showsText(pid, "which a run that Fremo did not finish had left running"); }, 10s))
            << "the run log should say what was put right";
        EXPECT_TRUE(desk_.showsText(pid, "put the desktop's appearance back"));
    }
};

// Killed with SIGKILL in the middle of a run (as a crash ends it), Fremo leaves the demo running with its appearance
// forced, the desktop dark and the launch's temporary folder: the next start puts all of it back. Ended by SIGTERM
// (a logout, `kill`) in the middle of a run, Fremo quits the way Quit does: the run ends and everything is put back.
TEST_F(LeftoversJourney, AFremoKilledDuringARunIsPutRightByTheNextStartAndOneEndedQuitsAsQuitDoes) {
    pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the script did not open";
    runIntoTheSecondShot(pid);
    if (HasFatalFailure()) return;
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(fremo_->waitForExit(10s).has_value());
    expectLeftBehind();
    expectTheNextStartPutsItRight();
    if (HasFatalFailure()) return;

    pid = fremo_->pid();
    runIntoTheSecondShot(pid);
    if (HasFatalFailure()) return;
    ::kill(pid, SIGTERM);
    const auto status = fremo_->waitForExit(20s);
    ASSERT_TRUE(status.has_value()) << "Fremo did not quit on SIGTERM";
    EXPECT_EQ(*status, 0);
    expectPutBack();
}

// Fremo's display gone in the middle of a run (the X server ended, or Fremo's connection to it closed): Fremo ends
// at once, and the next start puts right what its run had out.
TEST_F(LeftoversJourney, AFremoWhoseDisplayWentAwayDuringARunIsPutRightByTheNextStart) {
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the script did not open";
    runIntoTheSecondShot(pid);
    if (HasFatalFailure()) return;
    {
        // The server closes Fremo's connection, as it would close every connection when it ends.
        auto& x = plat::x11::Session::shared();
        std::lock_guard<std::recursive_mutex> guard(x.lock());
        const auto windows = x.clientsOf(pid);
        ASSERT_FALSE(windows.empty()) << "no window of Fremo's on the desktop";
        XKillClient(x.display(), windows.front().client);
        XSync(x.display(), False);
    }
    ASSERT_TRUE(fremo_->waitForExit(20s).has_value()) << "Fremo did not end without its display";
    expectLeftBehind();
    expectTheNextStartPutsItRight();
}

}  // namespace
}  // namespace fremo::journeys
