// One editor per script, as a user meets it: Fremo started several times at the same moment, started while the
// running one is frozen, and started after one was killed, each counted from outside.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string notAnswering = "Fremo is already running but does not answer.";

class InstancesJourney : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& fremo : launches_)
                if (fremo) std::cerr << "Output of Fremo " << fremo->pid() << ":\n" << fremo->output() << "\n";
    }

    // A script of its own beside the example's, with the example's text.
    std::string scriptNamed(const std::string& name) const {
        const std::string path = user_.project() + "/" + name;
        fs::copy_file(user_.script(), path, fs::copy_options::overwrite_existing);
        return path;
    }

    // The preferences Fremo stores for this user, as text (the recent files are among them).
    std::string storedPreferences() const {
        std::string all;
        const fs::path folder = user_.root() + "/config/fremo/preferences";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            all += text.str();
        }
        return all;
    }

    FremoProcess& launch(const std::vector<std::string>& arguments) {
        launches_.push_back(user_.launch(arguments));
        return *launches_.back();
    }

    // Ends Fremo as a logout does, and waits for it.
    static bool quit(FremoProcess& fremo) {
        kill(fremo.pid(), SIGTERM);
        return fremo.waitForExit(20s).has_value();
    }

    JourneyUser user_;
    Desk desk_;
    std::vector<std::unique_ptr<FremoProcess>> launches_;
};

TEST_F(InstancesJourney, LaunchesAtTheSameMomentGiveOneFremoThatOpensEveryScript) {
    // The first start of all, past the onboarding, so that each round starts as a user's every day does.
    {
        FremoProcess& first = launch({user_.script()});
        ASSERT_TRUE(pastOnboarding(desk_, first.pid()));
        ASSERT_TRUE(quit(first));
    }
    constexpr int rounds = 20;
    for (int round = 1; round <= rounds; ++round) {
        // Two at once, and every fifth round four at once.
        const int together = round % 5 == 0 ? 4 : 2;
        std::vector<std::string> scripts;
        for (int i = 0; i < together; ++i)
            scripts.push_back(scriptNamed("round" + std::to_string(round) + "-" + std::to_string(i) + ".fremo"));
        const std::size_t from = launches_.size();
        for (const auto& script : scripts) launch({script});

        // All but one hand over and end; the one left shows a script.
        std::vector<FremoProcess*> running;
        pollUntil(
            [&] {
                running.clear();
                for (std::size_t i = from; i < launches_.size(); ++i)
                    if (launches_[i]->running()) running.push_back(launches_[i].get());
                return running.size() <= 1;
            },
            30s);
        ASSERT_EQ(running.size(), 1u) << "round " << round << ": " << running.size() << " of " << together
                                      << " launches stayed, each with its own window";
        for (std::size_t i = from; i < launches_.size(); ++i) {
            if (launches_[i].get() != running[0]) {
                EXPECT_EQ(launches_[i]->waitForExit(1s), std::optional<int>(0)) << "round " << round;
            }
        }
        ASSERT_TRUE(desk_.waitFor(running[0]->pid(), Seen::runAll, 30s)) << "round " << round;
        // No late second window either.
        std::this_thread::sleep_for(300ms);
        int stillRunning = 0;
        for (std::size_t i = from; i < launches_.size(); ++i) stillRunning += launches_[i]->running();
        ASSERT_EQ(stillRunning, 1) << "round " << round;

        ASSERT_TRUE(quit(*running[0])) << "round " << round;
        // Every script asked for was opened: each is among the recent files.
        const std::string stored = storedPreferences();
        for (const auto& script : scripts)
            EXPECT_NE(stored.find(fs::path(script).filename().string()), std::string::npos)
                << "round " << round << ": " << script << " was never opened";
    }
}

TEST_F(InstancesJourney, ALaunchWhileFremoIsFrozenSaysSoAndOpensNoSecondEditor) {
    FremoProcess& first = launch({user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, first.pid()));
    ASSERT_TRUE(desk_.waitFor(first.pid(), Seen::runAll, 20s));

    kill(first.pid(), SIGSTOP);
    FremoProcess& second = launch({user_.script()});
    // It says so within a few seconds, on its standard error and in an alert.
    const bool said = pollUntil([&] { return second.output().find(notAnswering) != std::string::npos; }, 20s);
    kill(first.pid(), SIGCONT);
    ASSERT_TRUE(said) << "the second launch did not say that the running Fremo does not answer";
    ASSERT_TRUE(desk_.waitFor(second.pid(), notAnswering, 20s)) << desk_.describe(second.pid());
    EXPECT_FALSE(desk_.shows(second.pid(), Seen::runAll)) << "the second launch opened the script a second time";
    EXPECT_FALSE(desk_.shows(second.pid(), Seen::openFile)) << "the second launch showed a window of its own";
    ASSERT_TRUE(desk_.click(second.pid(), "OK", 5s));
    EXPECT_EQ(second.waitForExit(10s), std::optional<int>(1));

    // The first goes on as it was, and takes the next launch again.
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(desk_.shows(first.pid(), Seen::runAll));
    FremoProcess& third = launch({user_.script()});
    EXPECT_EQ(third.waitForExit(20s), std::optional<int>(0));
    EXPECT_TRUE(first.running());
}

TEST_F(InstancesJourney, AKilledFremoDoesNotStopTheNextStartAndASeparateOneStaysApart) {
    FremoProcess& killed = launch({user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, killed.pid()));
    kill(killed.pid(), SIGKILL);
    ASSERT_TRUE(killed.waitForExit(10s).has_value());
    ASSERT_TRUE(fs::exists(user_.root() + "/runtime/fremo.socket")) << "the killed Fremo's socket should be left";

    FremoProcess& next = launch({user_.script()});
    ASSERT_TRUE(desk_.waitFor(next.pid(), Seen::runAll, 30s)) << next.output();

    // A separate Fremo neither hands over nor takes later launches.
    FremoProcess& separate = launch({"--separate"});
    ASSERT_TRUE(pastOnboarding(desk_, separate.pid()));
    EXPECT_TRUE(separate.running());
    FremoProcess& later = launch({});
    EXPECT_EQ(later.waitForExit(20s), std::optional<int>(0)) << "the later launch should hand over to the instance";
    EXPECT_TRUE(next.running());
    EXPECT_TRUE(separate.running());
}

}  // namespace
}  // namespace fremo::journeys
