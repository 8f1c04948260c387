// A run whose process dies while the demo runs: the demo's appearance preference, forced for the launch, and the
// desktop's appearance, switched for the run, are put back by the journal when the next run builds its ports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adapters/live_app_launcher.hpp"
#include "adapters/live_runner_ports.hpp"
#include "core/language/parser.hpp"
#include "core/runner/runner.hpp"
#include "tests/e2e/e2e_support.hpp"

extern char** environ;

namespace fremo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* childScriptVariable = "FREMO_E2E_CHILD_SCRIPT";

// Prints every line at once, so that the parent sees how far the run got.
class PrintingLog final : public RunnerLog {
public:
    void log(const std::string& message, std::optional<LineNumber>) override {
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
    }
};

// The child: runs the script named by the variable until the parent kills it.
TEST(CrashedRunChild, RunsUntilKilled) {
    const char* path = std::getenv(childScriptVariable);
    if (!path) GTEST_SKIP() << "only as the child of the crash test";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const FremoFile file = FremoParser::parse(text.str(), std::filesystem::path(path).parent_path().string()).file;
    PrintingLog log;
    Runner::run(file, {}, liveRunnerPorts(std::make_shared<StopSignal>()), log);
}

class CrashedRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
        if (std::getenv(childScriptVariable)) GTEST_SKIP() << "the child runs only its own test";
        sandbox_ = std::make_unique<Sandbox>();
    }

    // Runs the project's script in a child process until its log shows `line`, then kills the child. True when
    // the line came; `output` gets the child's log.
    bool runChildUntilKilled(const std::string& line, std::string& output) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string(childScriptVariable) + "=" + sandbox_->project() + "/screenshots.fremo");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=CrashedRunChild.*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (spawned != 0) {
            ::close(pipeEnds[0]);
            return false;
        }

        bool reached = false;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        char buffer[256];
        while (!reached && std::chrono::steady_clock::now() < deadline) {
            ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, static_cast<std::size_t>(n));
            reached = output.find(line + "\n") != std::string::npos;
        }
        ::close(pipeEnds[0]);
        // The run dies without putting anything back.
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return reached;
    }

    // The demo the killed run left running is this test's to end.
    static void endOrphanedDemos() {
        for (int pid : demoProcesses()) ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && !demoProcesses().empty(); ++i) std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(demoProcesses().empty());
    }

    std::unique_ptr<Sandbox> sandbox_;
};

TEST_F(CrashedRun, TheNextRunPutsTheDemosPreferenceBack) {
    const plat::PlistDict before{{"RecentDocuments", plat::PlistValue(3)}};
    sandbox_->setDemoPreferences(before);
    sandbox_->script("app \"" + demoBundle() +
                     "\"\n"
                     "appearance light\n"
                     "wait for window up to 20 seconds\n"
                     "shot long\n"
                     "wait 30 seconds\n"
                     "capture window\n");

    std::string output;
    const bool waiting = runChildUntilKilled("wait 30.0 seconds", output);
    const std::vector<int> demos = demoProcesses();
    ASSERT_TRUE(waiting) << "the child's run did not get to its wait:\n" << output;
    ASSERT_EQ(demos.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(sandbox_->journalFile()));
    auto forced = sandbox_->demoPreferences();
    ASSERT_TRUE(forced.count(LiveAppLauncher::lightKey));
    EXPECT_TRUE(forced.at(LiveAppLauncher::lightKey) == plat::PlistValue(true)) << "a light launch forces light";

    // The next run's ports put it back before anything else.
    const RunnerPorts ports = liveRunnerPorts(std::make_shared<StopSignal>());
    EXPECT_FALSE(std::filesystem::exists(sandbox_->journalFile()));
    EXPECT_TRUE(sandbox_->demoPreferences() == before);
    endOrphanedDemos();
}

// A run that dies while it has turned a light desktop dark for its dark shots: the next run's ports put the
// desktop back to light, its own setting too (the XSETTINGS theme name, or GNOME's colour scheme on the desktop with
// portals), so later runs see the desktop as the user left it.
TEST_F(CrashedRun, TheNextRunPutsTheDesktopsAppearanceBack) {
    const plat::PlistDict before{{"AppleInterfaceStyleSwitchesAutomatically", plat::PlistValue(true)}};
    sandbox_->setGlobalPreferences(before);
    const auto lookBefore = desktopLook();
    ASSERT_FALSE(lookBefore.empty()) << "the test desktop has no setting of its own";
    sandbox_->script("app \"" + demoBundle() +
                     "\"\n"
                     "appearance dark\n"
                     "wait for window up to 20 seconds\n"
                     "shot long\n"
                     "wait 30 seconds\n"
                     "capture window\n");

    std::string output;
    const bool waiting = runChildUntilKilled("wait 30.0 seconds", output);
    ASSERT_TRUE(waiting) << "the child's run did not get to its wait:\n" << output;
    EXPECT_NE(output.find("switching the desktop to dark for this run, so the dark shots can be dark"),
              std::string::npos);
    auto darkened = sandbox_->globalPreferences();
    ASSERT_TRUE(darkened.count("AppleInterfaceStyle"));
    EXPECT_TRUE(darkened.at("AppleInterfaceStyle") == plat::PlistValue("Dark"));
    EXPECT_FALSE(darkened.count("AppleInterfaceStyleSwitchesAutomatically"));
    EXPECT_EQ(PendingAppearanceRestores::read().count(PendingAppearanceRestores::desktopKey), 1u);
    std::map<std::string, std::string> dark;
    for (const auto& [name, value] : lookBefore)
        dark[name] = name.rfind("XSETTINGS", 0) == 0 ? "Adwaita-dark" : "prefer-dark";
    EXPECT_EQ(desktopLook(), dark) << "the killed run left the desktop dark";

    const RunnerPorts ports = liveRunnerPorts(std::make_shared<StopSignal>());
    EXPECT_EQ(ports.systemAppearance->setting(), SystemAppearanceSetting::automatic(Appearance::light));
    EXPECT_TRUE(sandbox_->globalPreferences() == before);
    EXPECT_EQ(desktopLook(), lookBefore);
    EXPECT_FALSE(std::filesystem::exists(sandbox_->journalFile())) << "the demo's entry and the desktop's are gone";
    endOrphanedDemos();
}

}  // namespace
}  // namespace fremo::e2e
