// The folder hold on a real folder on disk: a listing of the held folder, whichever way a program makes it and
// whichever path leads there, does not come back until the test lets it go, and then finds every file (held at its
// end, every file there before); each listing is held in turn and says whether it is on the main thread; a listing of
// another folder, or in a program started without the hold's variables, comes back at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/syscall.h>

#include "tests/journeys/fremo_desk.hpp"
#include "tests/journeys/folder_hold.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous limits that only keep a broken hold from hanging the test; nothing here waits for time to pass.
constexpr auto limit = 60s;

// Whether the main thread of a process is blocked in poll(), as a held call waiting for the test's answer is: the
// kernel names the system call a blocked thread is in, first, in /proc/<pid>/syscall.
bool waitingInPoll(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(call >> number)) return false;
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

class FolderHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = FolderHold::problem()) GTEST_SKIP() << *problem;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fremo-folder-hold.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(folder());
        fs::create_directories(other());
        for (const auto* name : {"a.png", "b.png", "notes.txt"}) std::ofstream(folder() + "/" + name) << name;
        std::ofstream(other() + "/c.png") << "c";
        fs::create_directory_symlink(folder(), root_ + "/link");
    }
    void TearDown() override {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }

    std::string folder() const { return root_ + "/pictures"; }
    std::string other() const { return root_ + "/other"; }
    // Starts the lister, listing `path` one `way`.
    std::unique_ptr<FremoProcess> list(const std::string& way, const std::string& path,
                                       const std::map<std::string, std::string>& environment,
                                       const std::vector<std::string>& pictures = {}) {
        std::vector<std::string> arguments{way, path};
        arguments.insert(arguments.end(), pictures.begin(), pictures.end());
        return FremoProcess::program(FREMO_FOLDER_LISTER, arguments, environment,
                                     root_ + "/lister-" + std::to_string(++listers_) + ".log");
    }

    std::string root_;
    int listers_ = 0;
};

struct Listing {
    const char* way;
    const char* path;  // under the test's folder: "pictures", or another way there
    std::vector<std::string> pictures;
    const char* found;
};

void PrintTo(const Listing& listing, std::ostream* out) { *out << listing.way << " of " << listing.path; }

class HeldListing : public FolderHoldTest, public ::testing::WithParamInterface<Listing> {};

TEST_P(HeldListing, DoesNotComeBackUntilLetGo) {
    const Listing& listing = GetParam();
    FolderHold hold(folder());
    auto lister = list(listing.way, root_ + "/" + listing.path, hold.environment(), listing.pictures);
    const auto held = hold.waitUntilHeld(limit);
    ASSERT_TRUE(held) << "the listing was not held; the lister said:\n" << lister->output();
    EXPECT_EQ(held->pid, lister->pid());
    // Having told the test, a held call waits for the answer: the lister blocks there, and a listing that came back
    // at once ends the lister instead. Either comes, whatever the load.
    const pid_t pid = lister->pid();
    ASSERT_TRUE(pollUntil([&] { return waitingInPoll(pid) || !lister->running(); }, limit));
    ASSERT_TRUE(lister->running()) << "the listing came back before it was let go; the lister said:\n"
                                   << lister->output();
    EXPECT_EQ(lister->output(), "") << "the lister went on past the held listing";
    EXPECT_TRUE(hold.release()) << "the listing stopped waiting by itself";
    EXPECT_EQ(lister->waitForExit(limit), 0);
    EXPECT_EQ(lister->output(), listing.found);
}

// A test's name after the way it lists.
std::string wayName(const ::testing::TestParamInfo<Listing>& info) {
    std::string name = info.param.way;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HeldListing,
    ::testing::Values(Listing{"opendir", "pictures", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"open-fdopendir", "pictures/", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"openat-fdopendir", "link", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"scandir", "pictures/.", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"filesystem", "link/", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"qdir", "pictures", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"gallery", "pictures", {"a.png", "missing.png"}, "a.png\n"}),
    wayName);

// Held at its end, a listing has read every name of the folder: a file added while it is held is not among them.
class ListingHeldAtItsEnd : public FolderHoldTest, public ::testing::WithParamInterface<Listing> {};

TEST_P(ListingHeldAtItsEnd, HasReadTheFolderAlready) {
    const Listing& listing = GetParam();
    FolderHold hold(folder(), FolderHold::At::end);
    auto lister = list(listing.way, root_ + "/" + listing.path, hold.environment(), listing.pictures);
    const auto held = hold.waitUntilHeld(limit);
    ASSERT_TRUE(held) << "the listing was not held; the lister said:\n" << lister->output();
    EXPECT_EQ(held->what.rfind("closedir ", 0), 0u) << held->what;
    std::ofstream(folder() + "/late.png") << "late";
    EXPECT_TRUE(hold.release()) << "the listing stopped waiting by itself";
    EXPECT_EQ(lister->waitForExit(limit), 0);
    EXPECT_EQ(lister->output(), listing.found);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ListingHeldAtItsEnd,
    ::testing::Values(Listing{"opendir", "pictures", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"open-fdopendir", "link", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"filesystem", "pictures", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"qdir", "pictures", {}, "a.png\nb.png\nnotes.txt\n"},
                      Listing{"gallery", "pictures", {"a.png", "late.png"}, "a.png\n"}),
    wayName);

// Every listing is held while the test listens, each saying whether the program makes it on its main thread: the
// first, on a thread of its own, is let go while the hold goes on, and the second, on the main thread, is held too.
TEST_F(FolderHoldTest, EachListingIsHeldInTurnAndSaysWhetherItIsOnTheMainThread) {
    FolderHold hold(folder());
    auto lister = list("thread-then-main", folder(), hold.environment());
    const auto first = hold.waitUntilHeld(limit);
    ASSERT_TRUE(first) << "the listing was not held; the lister said:\n" << lister->output();
    EXPECT_FALSE(FolderHold::onMainThread(*first)) << first->what;
    EXPECT_TRUE(hold.letGo()) << "the listing stopped waiting by itself";
    const auto second = hold.waitUntilHeld(limit);
    ASSERT_TRUE(second) << "the listing after it was not held; the lister said:\n" << lister->output();
    EXPECT_TRUE(FolderHold::onMainThread(*second)) << second->what;
    EXPECT_TRUE(hold.release()) << "the listing stopped waiting by itself";
    EXPECT_EQ(lister->waitForExit(limit), 0);
    EXPECT_EQ(lister->output(), "a.png\na.png\nb.png\nb.png\nnotes.txt\nnotes.txt\n");
}

TEST_F(FolderHoldTest, AnotherFolderIsListedAtOnce) {
    FolderHold hold(folder());
    auto lister = list("opendir", other(), hold.environment());
    EXPECT_EQ(lister->waitForExit(limit), 0);
    EXPECT_EQ(lister->output(), "c.png\n");
    EXPECT_FALSE(hold.waitUntilHeld(0ms)) << "a listing of another folder was held";
}

TEST_F(FolderHoldTest, WithoutItsVariablesTheLibraryHoldsNothing) {
    FolderHold hold(folder());
    auto environment = hold.environment();
    environment.erase("FREMO_HOLD_FOLDER");
    auto lister = list("open-fdopendir", folder(), environment);
    EXPECT_EQ(lister->waitForExit(limit), 0);
    EXPECT_EQ(lister->output(), "a.png\nb.png\nnotes.txt\n");
    EXPECT_FALSE(hold.waitUntilHeld(0ms));
}

}  // namespace
}  // namespace fremo::journeys
