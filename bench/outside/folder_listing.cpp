// The longest turn of Fremo's main loop, the longest time its window could not answer, while it takes in its first
// listing of a save folder of 50,000 pictures, as the user meets it at start: Fremo starts on a 10 KB script whose
// save folder holds 50,000 pictures; its first listing of the folder is held at its end (the journeys' folder hold)
// while its window comes up and becomes active, which asks for the gallery; then the listing is let go, and the meter
// preloaded into Fremo (the journeys' turn meter) tells the longest turn of its main loop from then until its main
// thread is idle: taking in what the listing found, and whatever the gallery asked for meanwhile makes it do.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_folder_listing [rounds]
//   [pictures]
// FREMO_BENCH_APP=path/to/Fremo.app measures another build. It exits 1 when Fremo did not list the folder or did
// not go idle, or its turns could not be measured.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/support/outside.hpp"
#include "bench/support/projects.hpp"
#include "tests/journeys/folder_hold.hpp"
#include "tests/journeys/fremo_desk.hpp"
#include "tests/journeys/journey_support.hpp"
#include "tests/journeys/turn_meter.hpp"

namespace {

using namespace fremo;
using namespace fremo::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A folder of that many pictures, none of them the script's: links to one small PNG, made once for every round.
std::string folderOf(const journeys::JourneyUser& keeper, int pictures) {
    const std::string folder = keeper.root() + "/pictures-" + std::to_string(pictures);
    fs::create_directories(folder);
    const std::string first = keeper.root() + "/picture.png";
    journeys::writePicture(first);
    for (int picture = 0; picture < pictures; ++picture) {
        char name[32];
        std::snprintf(name, sizeof name, "/picture-%05d.png", picture);
        if (::link(first.c_str(), (folder + name).c_str()) != 0 && errno != EEXIST) return {};
    }
    return folder;
}

// One start: the longest turn of Fremo's main loop once its held listing is let go, in milliseconds; none, saying
// why, when it could not be measured.
std::optional<double> longestTurn(const std::string& pictures) {
    journeys::JourneyUser user;
    ProjectShape shape = smallScript();
    shape.pictures = false;
    prepare(shape, user, "visual");
    fs::create_directory_symlink(pictures, user.picturesFolder());
    journeys::FolderHold hold(user.picturesFolder(), journeys::FolderHold::At::end);
    journeys::TurnMeter turns;
    auto environment = hold.environment();
    environment.merge(turns.environment());
    auto fremo = launchFremo(user, environment);
    const pid_t pid = fremo->pid();
    journeys::Desk desk;
    if (!hold.waitUntilHeld(120s) || !journeys::pastOnboarding(desk, pid) || !waitUntilIdle(pid, 120s)) {
        std::printf("  Fremo did not list its save folder, or did not come up; it said:\n%s\n", fremo->output().c_str());
        return std::nullopt;
    }
    const auto released = bench::Clock::now();
    hold.release();
    if (!waitUntilIdle(pid, 120s) || !turns.measured()) {
        std::printf("  Fremo did not go idle, or its turns were not measured; it said:\n%s\n", fremo->output().c_str());
        return std::nullopt;
    }
    return milliseconds(turns.longest(released, bench::Clock::now()));
}

}  // namespace

int main(int argc, char** argv) {
    if (skippedHere("fremo_bench_folder_listing")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50'000;
    if (auto problem = journeys::FolderHold::problem()) {
        std::printf("  the folder cannot be held: %s\n", problem->c_str());
        return 1;
    }
    journeys::JourneyUser keeper;
    const std::string folder = folderOf(keeper, pictures);
    if (folder.empty()) {
        std::printf("  the folder of %d pictures could not be made\n", pictures);
        return 1;
    }
    std::printf("\nLongest turn of Fremo's main loop as it takes in its first listing of %d pictures (load %.1f)\n",
                pictures, loadAverage());
    Sample longest;
    for (int round = 1; round <= rounds; ++round) {
        const auto turn = longestTurn(folder);
        if (!turn) return 1;
        longest.add(*turn);
        std::printf("  round %d: %.1f ms\n", round, *turn);
        std::fflush(stdout);
    }
    report("longest turn, the listing let go to idle", longest);
    std::printf("  max %.1f ms, load %.1f\n", longest.max(), loadAverage());
    return 0;
}
