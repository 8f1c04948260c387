#include "platform/system/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/platform/system/temp_home.hpp"

namespace fremo::plat {
namespace {

namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesALinkInsteadOfFollowingIt) {
    testing::TempHome home;
    std::string target = home.root + "/target";
    std::string link = home.root + "/out";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, link);
    writeFileAtomically(link, "new");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFileBounded(link, 100), "new");
    EXPECT_EQ(readFileBounded(target, 100), "keep");
    // No temporary files are left behind: the home's five folders, the target and the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.root), fs::directory_iterator()), 7);
}

TEST(Files, AtomicWriteFailsCleanly) {
    testing::TempHome home;
    EXPECT_THROW(writeFileAtomically(home.root + "/missing/file", "x"), std::system_error);
    fs::create_directory(home.root + "/folder");
    EXPECT_THROW(writeFileAtomically(home.root + "/folder", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(home.root + "/folder"));
}

TEST(Files, BoundedReadsRefuseLargeFilesFifosAndFolders) {
    testing::TempHome home;
    std::string file = home.root + "/f";
    std::ofstream(file) << "12345";
    EXPECT_EQ(readFileBounded(file, 5), "12345");
    EXPECT_FALSE(readFileBounded(file, 4));
    EXPECT_FALSE(readFileBounded(home.root, 100));
    EXPECT_FALSE(readFileBounded(home.root + "/none", 100));
    ASSERT_EQ(::mkfifo((home.root + "/fifo").c_str(), 0600), 0);
    EXPECT_FALSE(readFileBounded(home.root + "/fifo", 100));  // returns at once, no writer needed
}

TEST(Files, AFileHoldsExactlyItsBytes) {
    testing::TempHome home;
    const std::string file = home.root + "/f";
    // Larger than one piece of the reading, so that a difference in a later piece counts.
    std::string large(200'000, 'a');
    large[150'000] = 'b';
    std::ofstream(file, std::ios::binary) << large;
    struct Case {
        std::string bytes;
        bool held;
    };
    std::string later = large;
    later[150'000] = 'c';
    const Case cases[] = {
        {large, true},
        {later, false},                    // the same size, one byte apart after the first piece
        {large.substr(0, 199'999), false},  // the file is longer
        {large + "a", false},              // the file is shorter
        {"", false},
    };
    for (const Case& each : cases) EXPECT_EQ(fileHolds(file, each.bytes), each.held) << each.bytes.size();
    std::ofstream(home.root + "/empty");
    EXPECT_TRUE(fileHolds(home.root + "/empty", ""));
    EXPECT_FALSE(fileHolds(home.root + "/none", ""));
    EXPECT_FALSE(fileHolds(home.root, ""));
    ASSERT_EQ(::mkfifo((home.root + "/fifo").c_str(), 0600), 0);
    EXPECT_FALSE(fileHolds(home.root + "/fifo", ""));  // returns at once, no writer needed
}

TEST(Files, UserFoldersFollowTheEnvironment) {
    testing::TempHome home;
    EXPECT_EQ(homeFolder(), home.home());
    EXPECT_EQ(dataHomeFolder(), home.data());
    EXPECT_EQ(configHomeFolder(), home.config());
    EXPECT_EQ(stateHomeFolder(), home.state());
    EXPECT_EQ(userTemporaryFolder(), home.tmp());
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_STATE_HOME", "relative/path", 1);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(dataHomeFolder(), home.home() + "/.local/share");
    EXPECT_EQ(configHomeFolder(), home.home() + "/.config");
    EXPECT_EQ(stateHomeFolder(), home.home() + "/.local/state");
    EXPECT_EQ(userTemporaryFolder(), "/tmp");
}

TEST(Files, UuidsAreVersion4UpperCaseAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string u = newUUID();
        ASSERT_EQ(u.size(), 36u);
        for (int j = 0; j < 36; ++j) {
            if (j == 8 || j == 13 || j == 18 || j == 23) EXPECT_EQ(u[j], '-');
            else EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(u[j])) || (u[j] >= 'A' && u[j] <= 'F')) << u;
        }
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace fremo::plat
