// The processes as /proc shows them: who a process is (number and start time), its group, its user, and the data
// folder it was started with.
#include "platform/system/process_table.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {
namespace {

using namespace std::chrono_literals;

int startChild(const std::vector<std::string>& environment, bool newSession) {
    SpawnOptions options;
    options.newSession = newSession;
    options.inputFromNull = true;
    options.outputToNull = true;
    int pid = 0;
    EXPECT_EQ(spawnProgram("/bin/sleep", {"30"}, environment, options, pid), 0);
    // Running the program once its name is the program's and its environment is in place (the last things the
    // start of a program sets up).
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto info = processInfo(pid);
        if (info && info->name == "sleep" && (environment.empty() || stateHomeFolderOf(pid))) break;
        std::this_thread::sleep_for(5ms);
    }
    return pid;
}

void endChild(int pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessTable, ThisProcessIsKnownByItsNumberStartTimeAndBoot) {
    const auto self = processInfo(static_cast<int>(::getpid()));
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->uid, ::getuid());
    EXPECT_EQ(self->group, ::getpgrp());
    EXPECT_EQ(self->parent, ::getppid());
    EXPECT_GT(self->started, 0u);
    EXPECT_FALSE(self->ended());

    const ProcessIdentity me = thisProcess();
    EXPECT_EQ(me.pid, ::getpid());
    EXPECT_EQ(me.started, self->started);
    EXPECT_FALSE(me.boot.empty());
    EXPECT_TRUE(stillRunning(me));
    EXPECT_FALSE(stillRunning({me.pid, me.started + 1, me.boot})) << "another start time is another process";
    EXPECT_FALSE(stillRunning({me.pid, me.started, "another boot"}));
    EXPECT_FALSE(processInfo(0).has_value());
}

TEST(ProcessTable, AChildOfItsOwnGroupIsItsGroupsOnlyMemberUntilItEnds) {
    const int child = startChild({}, true);
    const auto info = processInfo(child);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->group, child);
    EXPECT_EQ(info->session, child);
    EXPECT_EQ(info->parent, ::getpid());
    EXPECT_EQ(info->name, "sleep");
    const ProcessIdentity identity{child, info->started, bootIdentifier()};
    ASSERT_EQ(runningMembersOf(child).size(), 1u);
    EXPECT_TRUE(stillRunning(identity));

    ::kill(child, SIGKILL);
    // Ended but not reaped: no longer running, though /proc still lists it.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!runningMembersOf(child).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(runningMembersOf(child).empty());
    EXPECT_FALSE(stillRunning(identity));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(processInfo(child).has_value());
    EXPECT_TRUE(runningMembersOf(1).empty()) << "the system's first process leads no launch";
}

TEST(ProcessTable, TheStateFolderAProcessStartedWith) {
    struct Case {
        std::vector<std::string> environment;
        std::string folder;
    };
    const Case cases[] = {
        {{"HOME=/home/ada", "XDG_STATE_HOME=/state/ada", "XDG_DATA_HOME=/data/ada"}, "/state/ada"},
        {{"HOME=/home/ada", "XDG_DATA_HOME=/data/ada"}, "/home/ada/.local/state"},
        {{"HOME=/home/ada", "XDG_STATE_HOME=relative/ignored"}, "/home/ada/.local/state"},
    };
    for (const auto& c : cases) {
        const int child = startChild(c.environment, false);
        EXPECT_EQ(stateHomeFolderOf(child), c.folder);
        endChild(child);
    }
    EXPECT_EQ(stateHomeFolderOf(static_cast<int>(::getpid())), stateHomeFolder());
}

}  // namespace
}  // namespace fremo::plat
