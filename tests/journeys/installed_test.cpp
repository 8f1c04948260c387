// Fremo as installed: `cmake --install` of this build into a temporary prefix, then the launcher <prefix>/bin/Fremo
// started with a script, as the desktop entry starts it, on the test desktop. Seen only from outside: its main
// window shows the script, and Quit from the keyboard ends it with status 0. An installed tree holds no path of the
// build and still shoots once moved to another folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A temporary prefix with this build installed into it; removed when it goes.
struct InstalledPrefix {
    std::string path;
    std::string log;
    int status = -1;

    InstalledPrefix() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fremo-prefix.XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        path = pattern;
        const std::string command = std::string("'") + FREMO_CMAKE + "' --install '" + FREMO_BUILD_DIR +
                                    "' --prefix '" + path + "' 2>&1";
        if (std::FILE* pipe = popen(command.c_str(), "r")) {
            std::array<char, 4096> buffer{};
            while (std::fgets(buffer.data(), buffer.size(), pipe)) log += buffer.data();
            const int raw = pclose(pipe);
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
    }
    ~InstalledPrefix() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    // Moves the whole tree to a new folder beside it.
    bool move() {
        const std::string moved = path + "-moved";
        std::error_code error;
        fs::rename(path, moved, error);
        if (error) return false;
        path = moved;
        return true;
    }
};

// The bytes a program keeps for running (debug information left out, which names the source files by the place they
// were compiled in and plays no part in running).
std::string loadedBytes(const std::string& program) {
    const std::string copy = program + ".stripped";
    const std::string command = "objcopy --strip-debug '" + program + "' '" + copy + "' 2>/dev/null";
    const bool stripped = std::system(command.c_str()) == 0;
    std::ifstream in(stripped ? copy : program, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove(copy, ignored);
    return bytes;
}

std::string linkTarget(const std::string& link) {
    std::error_code error;
    const auto target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

// Starts the prefix's launcher on the user's script as the desktop entry does, gets past the onboarding and runs the
// whole script.
void runAll(const InstalledPrefix& prefix, JourneyUser& user, Desk& desk, std::unique_ptr<FremoProcess>& fremo) {
    const std::string launcher = prefix.path + "/bin/Fremo";
    fremo = FremoProcess::program(launcher, {user.script()}, user.environment(), user.nextOutputFile());
    const pid_t pid = fremo->pid();
    ASSERT_GT(pid, 0) << "the launcher could not be started";
    ASSERT_TRUE(pastOnboarding(desk, pid)) << "no window showed; Fremo said:\n" << fremo->output();
    ASSERT_TRUE(desk.waitFor(pid, Seen::runAll, 20s)) << "the script did not open; on screen:\n" << desk.describe(pid);
    std::string problem;
    ASSERT_TRUE(pressRunAll(desk, pid, &problem)) << problem;
    ASSERT_TRUE(waitForRunToEnd(desk, pid, 5min)) << "the run did not end; on screen:\n" << desk.describe(pid);
}

TEST(InstalledFremo, TheLauncherOpensTheScriptInTheMainWindowAndQuitEndsItCleanly) {
    if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    InstalledPrefix prefix;
    ASSERT_EQ(prefix.status, 0) << prefix.log;
    const std::string launcher = prefix.path + "/bin/Fremo";
    ASSERT_TRUE(fs::exists(launcher)) << prefix.log;

    JourneyUser user;
    auto fremo = FremoProcess::program(launcher, {user.script()}, user.environment(), user.nextOutputFile());
    const pid_t pid = fremo->pid();
    ASSERT_GT(pid, 0) << "the launcher could not be started";
    Desk desk;
    ASSERT_TRUE(pastOnboarding(desk, pid)) << "no window showed; Fremo said:\n" << fremo->output();
    ASSERT_TRUE(desk.waitFor(pid, Seen::runAll, 20s)) << "the script did not open; on screen:\n" << desk.describe(pid);
    EXPECT_TRUE(desk.waitFor(pid, user.script(), 5s)) << "the status bar should name the script";
    EXPECT_TRUE(desk.shows(pid, "6 pictures"));
    // The launcher hands over to the program in the installed bundle (it replaces itself, so the pid is Fremo's).
    EXPECT_EQ(fs::canonical(linkTarget("/proc/" + std::to_string(pid) + "/exe")),
              fs::canonical(prefix.path + "/lib/fremo/Fremo.app/Contents/MacOS/Fremo"));

    // Quit as a user would: the window has the keys once clicked.
    const auto frame = desk.frameOfText(pid, "6 pictures");
    ASSERT_TRUE(frame);
    desk.driver().click(frame->center());
    desk.driver().press(KeyCombo{{KeyCombo::Modifier::command}, "q", {}});
    EXPECT_EQ(fremo->waitForExit(20s), std::optional<int>(0)) << "Fremo said:\n" << fremo->output();
    EXPECT_TRUE(processesRunning(prefix.path).empty()) << "nothing started from the prefix may be left running";
}

// The installed programs find their helpers beside themselves, not at the build's paths: moved to another folder as a
// whole, the tree opens a script and shoots it, each launch on a session bus of its own (which needs the helper that
// makes it), without a failure.
TEST(InstalledFremo, AnInstallMovedToAnotherFolderStillShoots) {
    if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    InstalledPrefix prefix;
    ASSERT_EQ(prefix.status, 0) << prefix.log;
    const std::string programs = prefix.path + "/lib/fremo/Fremo.app/Contents/MacOS";
    std::size_t looked = 0;
    for (const auto& entry : fs::directory_iterator(programs)) {
        const std::string bytes = loadedBytes(entry.path().string());
        EXPECT_EQ(bytes.find(FREMO_BUILD_DIR), std::string::npos) << entry.path() << " holds the build's path";
        ++looked;
    }
    EXPECT_GE(looked, 4u) << "Fremo, fremo and the helpers";
    ASSERT_TRUE(prefix.move());

    JourneyUser user;
    std::unique_ptr<FremoProcess> fremo;
    Desk desk;
    ASSERT_NO_FATAL_FAILURE(runAll(prefix, user, desk, fremo));
    const pid_t pid = fremo->pid();
    EXPECT_FALSE(desk.showsText(pid, "failed:")) << desk.describe(pid);
    EXPECT_TRUE(desk.textsContaining(pid, "session bus").empty()) << "every launch has its own bus";
    EXPECT_EQ(filesIn(user.picturesFolder(), ".png").size(), 2 * exampleShots.size());

    // Quit as a user would: the window has the keys once clicked (on the status bar's count of pictures).
    const auto frame = desk.frameOfText(pid, "6 pictures");
    ASSERT_TRUE(frame) << desk.describe(pid);
    desk.driver().click(frame->center());
    desk.driver().press(KeyCombo{{KeyCombo::Modifier::command}, "q", {}});
    EXPECT_EQ(fremo->waitForExit(20s), std::optional<int>(0)) << "Fremo said:\n" << fremo->output();
    EXPECT_TRUE(processesRunning(prefix.path).empty()) << "nothing started from the prefix may be left running";
}

// A helper that is not where the program looks for it is named in the run log, with that place: the launch goes on
// without the bus it would make.
TEST(InstalledFremo, ARunWithoutAHelperNamesItAndWhereItWasLookedFor) {
    if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    InstalledPrefix prefix;
    ASSERT_EQ(prefix.status, 0) << prefix.log;
    const std::string helper = prefix.path + "/lib/fremo/Fremo.app/Contents/MacOS/fremo-launch-bus";
    ASSERT_TRUE(fs::remove(helper)) << helper;

    JourneyUser user;
    user.writeScript("app DemoApp.app\nsave to screenshots\nappearance light\nwait for window\n\n"
                     "shot main-window\ncapture window\n");
    std::unique_ptr<FremoProcess> fremo;
    Desk desk;
    ASSERT_NO_FATAL_FAILURE(runAll(prefix, user, desk, fremo));
    const pid_t pid = fremo->pid();
    EXPECT_FALSE(desk.textsContaining(pid, "fremo-launch-bus was not found at " + helper).empty())
        << desk.describe(pid);
    EXPECT_EQ(filesIn(user.picturesFolder(), ".png").size(), 1u) << "the shot is still taken; on screen:\n"
                                                                 << desk.describe(pid);
}

}  // namespace
}  // namespace fremo::journeys
