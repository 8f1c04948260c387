// A display that goes away never ends the process: the services answer none, false or an error from then on.
// The parent test starts an X server of its own and a child process (this program, one test) that uses it;
// it kills the server and expects the child to finish its test normally.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adapters/live_capturer.hpp"
#include "adapters/live_ui_driver.hpp"
#include "adapters/live_window_locator.hpp"

extern char** environ;

namespace fremo {
namespace {

using namespace std::chrono_literals;

// Reads one line from the descriptor, waiting at most `timeout`.
std::string readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            posix_spawn_file_actions_t* actions) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    std::vector<std::string> argsCopy = args, envCopy = env;
    for (auto& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return 0;
    return pid;
}

TEST(LostDisplay, TheProcessSurvivesItsDisplayGoingAway) {
    if (std::getenv("FREMO_LOST_DISPLAY_CHILD")) GTEST_SKIP();
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    posix_spawn_file_actions_t serverActions;
    posix_spawn_file_actions_init(&serverActions);
    posix_spawn_file_actions_adddup2(&serverActions, displayPipe[1], 3);
    posix_spawn_file_actions_addopen(&serverActions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&serverActions, 2, "/dev/null", O_WRONLY, 0);
    pid_t server = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {},
                         &serverActions);
    posix_spawn_file_actions_destroy(&serverActions);
    close(displayPipe[1]);
    if (server <= 0) {
        close(displayPipe[0]);
        GTEST_SKIP() << "Xvfb is not available";
    }
    std::string display = readLine(displayPipe[0], 5000ms);
    close(displayPipe[0]);
    ASSERT_FALSE(display.empty());

    int childPipe[2];
    ASSERT_EQ(pipe(childPipe), 0);
    posix_spawn_file_actions_t childActions;
    posix_spawn_file_actions_init(&childActions);
    posix_spawn_file_actions_adddup2(&childActions, childPipe[1], 1);
    pid_t child = spawn({"/proc/self/exe", "--gtest_filter=LostDisplay.Child", "--gtest_brief=1"},
                        {"DISPLAY=:" + display, "FREMO_LOST_DISPLAY_CHILD=1"}, &childActions);
    posix_spawn_file_actions_destroy(&childActions);
    close(childPipe[1]);
    ASSERT_GT(child, 0);
    std::string line;
    for (int i = 0; i < 50 && line != "ready"; ++i) line = readLine(childPipe[0], 200ms);
    EXPECT_EQ(line, "ready");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    int status = 0;
    waitpid(child, &status, 0);
    close(childPipe[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LostDisplay, Child) {
    if (!std::getenv("FREMO_LOST_DISPLAY_CHILD")) GTEST_SKIP();
    const plat::DesktopServices& services = plat::DesktopServices::live();
    ASSERT_TRUE(services.windowList->copyWindowInfo(plat::windowListOnScreenOnly));
    LiveWindowLocator locator;
    LiveUIDriver ui(services, [](int) {});
    LiveCapturer capturer;
    EXPECT_NO_THROW(capturer.captureFullScreen({10, 10}, 1, Desktop::asIs));
    std::printf("ready\n");
    std::fflush(stdout);
    bool lost = false;
    for (int i = 0; i < 200 && !lost; ++i) {
        std::this_thread::sleep_for(25ms);
        ui.click({10, 10});
        ui.typeText("x");
        lost = !services.windowList->copyWindowInfo(plat::windowListOnScreenOnly);
    }
    EXPECT_TRUE(lost);
    EXPECT_FALSE(locator.window(1, std::nullopt));
    EXPECT_FALSE(ui.ownsPoint({10, 10}, 1));
    EXPECT_EQ(ui.pointerPosition(), (Point2{0, 0}));
    EXPECT_THROW(capturer.captureWindow(1), std::exception);
    EXPECT_THROW(capturer.captureFullScreen({10, 10}, 1, Desktop::clean), std::exception);
}

}  // namespace
}  // namespace fremo
