// What a Fremo that dies during a run leaves behind, and what a later start ends and removes: real processes in
// groups of their own, real folders, the record on disk. Only what is provably a gone Fremo's is touched.
#include "adapters/run_leftovers.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "adapters/live_files.hpp"
#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string recordText() { return plat::readFileBounded(RunLeftovers::file(), 1 << 20).value_or(""); }

class RunLeftoversTest : public ::testing::Test {
protected:
    testing::TempHome home;
    // A Fremo that has gone: no process started at that moment exists on this boot.
    const plat::ProcessIdentity gone{static_cast<int>(::getpid()), 1'000'000'000'000ull, plat::bootIdentifier()};
    const plat::ProcessIdentity self = plat::thisProcess();
    std::vector<int> children;

    void TearDown() override {
        RunLeftovers::recordAsForTesting(self);
        for (int pid : children) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // A program started as a launch is: leading a session and process group of its own, with a second process
    // in its group. `shell` is the script that the leader runs.
    int launch(const std::string& shell) {
        int pid = 0;
        plat::SpawnOptions options;
        options.newSession = true;
        options.inputFromNull = true;
        options.outputToNull = true;
        EXPECT_EQ(plat::spawnProgram("/bin/sh", {"-c", shell}, plat::currentEnvironment(), options, pid), 0);
        children.push_back(pid);
        // Its second process is there once the group has two.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (plat::runningMembersOf(pid).size() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return pid;
    }

    // Whether the launch ended: its leader has ended (and is reaped here) and nothing of its group runs.
    bool ended(int pid) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            ::waitpid(pid, nullptr, WNOHANG);
            if (plat::runningMembersOf(pid).empty()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::string launchFolder() {
        LiveTempDirectoryProviding temp;
        const std::string folder = temp.makeTemporaryDirectory();
        std::ofstream(folder + "/copied.txt") << "a file the launch used";
        return folder;
    }
};

TEST_F(RunLeftoversTest, WhatAFremoThatIsGoneLeftIsEndedAndRemovedAndForgotten) {
    RunLeftovers::recordAsForTesting(gone);
    const int program = launch("sleep 60 & wait");
    RunLeftovers::recordLaunch(program);
    const std::string folder = launchFolder();
    ASSERT_NE(recordText(), "");

    RunLeftovers::recordAsForTesting(self);
    const auto done = RunLeftovers::cleanUpAfterGoneFremos(2s);
    ASSERT_EQ(done.ended.size(), 1u);
    EXPECT_EQ(done.ended[0].pid, program);
    EXPECT_EQ(done.ended[0].name, "sh");
    EXPECT_TRUE(ended(program)) << "the whole group ends";
    EXPECT_EQ(done.removedFolders, std::vector<std::string>{folder});
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(RunLeftovers::file())) << "nothing is left to remember";
}

TEST_F(RunLeftoversTest, AProgramThatIgnoresTheRequestToEndIsKilledAfterTheGrace) {
    RunLeftovers::recordAsForTesting(gone);
    const int program = launch("trap '' TERM; sleep 60 & while :; do sleep 1; done");
    RunLeftovers::recordLaunch(program);
    RunLeftovers::recordAsForTesting(self);
    const auto done = RunLeftovers::cleanUpAfterGoneFremos(300ms);
    EXPECT_EQ(done.ended.size(), 1u);
    EXPECT_TRUE(ended(program));
}

TEST_F(RunLeftoversTest, WhatARunningFremoHasOutIsLeftToIt) {
    // This process records as itself: it runs, so its launch and folder stay, in the world and in the record.
    const int program = launch("sleep 60 & wait");
    RunLeftovers::recordLaunch(program);
    const std::string folder = launchFolder();
    const auto done = RunLeftovers::cleanUpAfterGoneFremos(300ms);
    EXPECT_TRUE(done.ended.empty());
    EXPECT_TRUE(done.removedFolders.empty());
    EXPECT_EQ(plat::runningMembersOf(program).size(), 2u);
    EXPECT_TRUE(fs::exists(folder));

    // Forgotten once ended and removed by their own Fremo.
    RunLeftovers::forgetLaunch(program);
    LiveTempDirectoryProviding().removeItem(folder);
    EXPECT_FALSE(fs::exists(RunLeftovers::file()));
}

TEST_F(RunLeftoversTest, NothingThatIsNotProvablyTheLaunchIsTouched) {
    const int program = launch("sleep 60 & wait");
    const auto leader = plat::processInfo(program);
    ASSERT_TRUE(leader.has_value());
    const std::string other = home.tmp() + "/fremo-0B4C5D6E-7F80-4192-A3B4-C5D6E7F80912";
    fs::create_directories(other);
    fs::create_symlink(other, home.tmp() + "/fremo-1B4C5D6E-7F80-4192-A3B4-C5D6E7F80912");
    fs::create_directories(home.tmp() + "/fremo-notes");
    const auto entry = [&](const std::string& rest) {
        return "<dict><key>owner</key><integer>" + std::to_string(gone.pid) +
               "</integer><key>ownerStarted</key><integer>" + std::to_string(gone.started) +
               "</integer><key>boot</key><string>" + gone.boot + "</string>" + rest + "</dict>";
    };
    const auto launchEntry = [&](int group, std::uint64_t started) {
        return entry("<key>group</key><integer>" + std::to_string(group) + "</integer><key>started</key><integer>" +
                     std::to_string(started) + "</integer>");
    };
    const auto folderEntry = [&](const std::string& path) {
        return entry("<key>folder</key><string>" + path + "</string>");
    };
    fs::create_directories(fs::path(RunLeftovers::file()).parent_path());
    std::ofstream(RunLeftovers::file())
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>"
        // The group's leader started at another moment: a process that came after the launch under its number.
        << launchEntry(program, leader->started + 1)
        << launchEntry(1, 0)
        // Folders: not named as a launch's, a link, a relative path.
        << folderEntry(home.tmp() + "/fremo-notes")
        << folderEntry(home.tmp() + "/fremo-1B4C5D6E-7F80-4192-A3B4-C5D6E7F80912")
        << folderEntry("fremo-0B4C5D6E-7F80-4192-A3B4-C5D6E7F80912")
        << "<string>not an entry</string></array></plist>";
    const auto done = RunLeftovers::cleanUpAfterGoneFremos(300ms);
    EXPECT_TRUE(done.ended.empty());
    EXPECT_TRUE(done.removedFolders.empty());
    EXPECT_EQ(plat::runningMembersOf(program).size(), 2u);
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(home.tmp() + "/fremo-notes"));
    EXPECT_FALSE(fs::exists(RunLeftovers::file())) << "entries of a gone Fremo are looked at once";
}

TEST_F(RunLeftoversTest, OnlyOwnChildrenThatLeadTheirGroupAreRecordedAsLaunches) {
    RunLeftovers::recordLaunch(static_cast<int>(::getpid()));
    RunLeftovers::recordLaunch(1);
    RunLeftovers::recordLaunch(0);
    EXPECT_FALSE(fs::exists(RunLeftovers::file()));
}

TEST_F(RunLeftoversTest, AnUnreadableRecordReadsAsEmpty) {
    fs::create_directories(fs::path(RunLeftovers::file()).parent_path());
    std::ofstream(RunLeftovers::file()) << "not a property list";
    EXPECT_TRUE(RunLeftovers::cleanUpAfterGoneFremos(300ms).ended.empty());
    const std::string folder = launchFolder();
    EXPECT_NE(recordText().find(folder), std::string::npos) << "the next entry replaces what could not be read";
}

}  // namespace
}  // namespace fremo
