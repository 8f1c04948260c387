// A Fremo that dies in the middle of a run, and one asked to end: what the next start puts right, and how an
// ended Fremo quits. Each checks the processes, the preferences, the journal and the temporary folder.
#include <gtest/gtest.h>

#include <filesystem>

#include <signal.h>

#include "tests/journeys/journey_case.hpp"

namespace fremo::journeys {
namespace {

namespace fs = std::filesystem;

class LeftoversJourney : public JourneyCase {};

// What a run left forced for the demo: its appearance preference, as the platform keeps it for the user.
std::optional<plat::PlistValue> demoAppearancePreference(const JourneyUser& user) {
    plat::FilePreferences preferences(user.root() + "/config/fremo/preferences");
    return preferences.copyAppValue("NSRequiresAquaSystemAppearance", "org.example.DemoApp");
}

// Fremo killed in the middle of a run (kill -9, as a crash or a lost display ends it) leaves the demo running with
// its appearance forced, the desktop dark and the launch's temporary folder: the next start of Fremo, without any
// run, puts all of it back and says so in the run log. Ended by SIGTERM (a logout, `kill`) in the middle of a run,
// Fremo quits the way Quit does: the run ends and everything is put back.
TEST_F(LeftoversJourney, AFremoKilledDuringARunIsPutRightByTheNextStartAndOneEndedQuitsAsQuitDoes) {
    user_.writeScript(slowExample(user_.readScript()));
    ASSERT_EQ(desktopStyle(), "") << "the desktop starts light";
    const std::string journal = user_.root() + "/data/Fremo/pending-appearance-restores.plist";
    const auto intoTheSecondShot = [&](pid_t pid) {
        if (!desk_.click(pid, Seen::runAll, 5s) || !agreeUntilRunStarts(true)) return false;
        return pollUntil([&] { return demoRunning() && !runFolders().empty(); }, 30s) &&
               pollUntil([&] { return fs::exists(user_.picturesFolder() + "/main-window-light.png"); }, 40s);
    };

    pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the script did not open";
    ASSERT_TRUE(intoTheSecondShot(pid)) << "the run did not get into its second shot";
    ASSERT_EQ(desktopStyle(), "Dark");
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_TRUE(demoAppearancePreference(user_).has_value());
    ASSERT_TRUE(demoRunning()) << "the run should be in the middle of its second shot";
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(fremo_->waitForExit(10s).has_value());
    // What the killed Fremo left behind.
    EXPECT_TRUE(demoRunning());
    EXPECT_EQ(desktopStyle(), "Dark");
    EXPECT_FALSE(runFolders().empty());

    pid = openScript();
    ASSERT_NE(pid, 0) << "Fremo did not start again";
    EXPECT_TRUE(demoGone()) << "the demo the killed run launched is still running";
    EXPECT_NE(desktopStyle(), "Dark") << "the desktop's appearance should be back";
    EXPECT_FALSE(demoAppearancePreference(user_).has_value()) << "the demo's preference should be back (unset)";
    EXPECT_FALSE(fs::exists(journal)) << "the journal should be empty";
    EXPECT_TRUE(pollUntil([&] { return runFolders().empty(); }, 10s)) << "the run's temporary folder is left";
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "which a run that Fremo did not finish had left running"); },
                          10s))
        << "the run log should say what was put right";
    EXPECT_TRUE(desk_.showsText(pid, "put the desktop's appearance back"));

    // SIGTERM in the middle of the next run: the run ends and everything is put back, then Fremo quits.
    fs::remove_all(user_.picturesFolder());
    ASSERT_TRUE(intoTheSecondShot(pid)) << "the second run did not get into its second shot";
    ::kill(pid, SIGTERM);
    const auto status = fremo_->waitForExit(20s);
    ASSERT_TRUE(status.has_value()) << "Fremo did not quit on SIGTERM";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(demoGone()) << "the demo application was left running";
    EXPECT_EQ(runFolders(), std::vector<std::string>{}) << "a temporary run folder was left";
    EXPECT_NE(desktopStyle(), "Dark") << "the desktop's appearance should be back";
    EXPECT_FALSE(demoAppearancePreference(user_).has_value());
    EXPECT_FALSE(fs::exists(journal));
}

}  // namespace
}  // namespace fremo::journeys
