// The building of the live run ports, as the application does it for every run and pick session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapters/live_app_launcher.hpp"
#include "adapters/live_capturer.hpp"
#include "adapters/live_files.hpp"
#include "adapters/live_image_writer.hpp"
#include "adapters/live_runner_ports.hpp"
#include "adapters/live_system_appearance.hpp"
#include "adapters/live_ui_driver.hpp"
#include "adapters/live_window_locator.hpp"
#include "tests/e2e/e2e_support.hpp"

namespace fremo::e2e {
namespace {

class LiveRunnerPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
        sandbox_ = std::make_unique<Sandbox>();
    }
    std::unique_ptr<Sandbox> sandbox_;
};

TEST_F(LiveRunnerPortsTest, EveryPortIsTheLiveOneAndTheStopSignalIsShared) {
    auto stop = std::make_shared<StopSignal>();
    const RunnerPorts ports = liveRunnerPorts(stop);
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveAppLauncher>(ports.launcher));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveWindowLocator>(ports.windows));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveUIDriver>(ports.ui));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveCapturer>(ports.capturer));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveImageWriter>(ports.images));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveFileCopying>(ports.files));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveTempDirectoryProviding>(ports.temp));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveClock>(ports.clock));
    EXPECT_TRUE(std::dynamic_pointer_cast<LiveSystemAppearance>(ports.systemAppearance));
    EXPECT_EQ(ports.stop, stop);
    stop->stop();
    EXPECT_TRUE(ports.stop->isStopped());

    // Each set is new: two runs never share a launcher.
    const RunnerPorts other = liveRunnerPorts(std::make_shared<StopSignal>());
    EXPECT_NE(other.launcher, ports.launcher);
    EXPECT_FALSE(other.stop->isStopped());
}

TEST_F(LiveRunnerPortsTest, BuildingThePortsPutsBackWhatAnEarlierRunLeftInTheJournal) {
    // A run that ended before it could put the demo's preference back: forced to light, journalled as not set
    // before; and another domain that had a value of its own.
    sandbox_->setDemoPreferences({{"NSRequiresAquaSystemAppearance", plat::PlistValue(true)},
                                  {"Other", plat::PlistValue("kept")}});
    {
        std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
        PendingAppearanceRestores::add(demoBundleIdentifier, std::nullopt);
        PendingAppearanceRestores::add("org.example.Other", plat::PlistValue(false));
    }
    ASSERT_TRUE(std::filesystem::exists(sandbox_->journalFile()));

    const RunnerPorts ports = liveRunnerPorts(std::make_shared<StopSignal>());

    EXPECT_FALSE(std::filesystem::exists(sandbox_->journalFile()));
    EXPECT_TRUE(sandbox_->demoPreferences() == (plat::PlistDict{{"Other", plat::PlistValue("kept")}}));
    plat::FilePreferences preferences;
    auto other = preferences.copyAppValue("NSRequiresAquaSystemAppearance", "org.example.Other");
    ASSERT_TRUE(other);
    EXPECT_TRUE(*other == plat::PlistValue(false));
}

}  // namespace
}  // namespace fremo::e2e
