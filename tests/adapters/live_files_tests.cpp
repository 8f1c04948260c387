#include "adapters/live_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/system/files.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo {
namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) { return plat::readFileBounded(path, 1 << 16).value_or("<none>"); }

class FilesTest : public ::testing::Test {
protected:
    testing::TempHome home;
    LiveFileCopying files;
    std::string at(const std::string& name) const { return home.root + "/" + name; }
};

TEST_F(FilesTest, CopyReplacesFilesAndFoldersAndMakesParents) {
    std::ofstream(at("a.txt")) << "A";
    fs::create_directories(at("src/sub"));
    std::ofstream(at("src/sub/x")) << "X";
    fs::create_symlink("sub/x", at("src/link"));

    files.copyItem(at("a.txt"), at("deep/er/a.txt"));
    EXPECT_EQ(contents(at("deep/er/a.txt")), "A");

    const std::string tmp = LiveTempDirectoryProviding().makeTemporaryDirectory();
    fs::create_directories(tmp + "/dst/old");
    std::ofstream(tmp + "/dst/old/y") << "Y";
    files.copyItem(at("src"), tmp + "/dst");  // a folder replaces a folder
    EXPECT_EQ(contents(tmp + "/dst/sub/x"), "X");
    EXPECT_FALSE(fs::exists(tmp + "/dst/old"));
    EXPECT_TRUE(fs::is_symlink(tmp + "/dst/link"));  // links are copied as links
    EXPECT_EQ(fs::read_symlink(tmp + "/dst/link"), "sub/x");

    files.copyItem(at("a.txt"), tmp + "/dst");  // a file replaces a folder
    EXPECT_EQ(contents(tmp + "/dst"), "A");
    files.copyItem(at("src"), at("deep/er/a.txt"));  // and a folder a file
    EXPECT_TRUE(fs::is_directory(at("deep/er/a.txt")));
    files.copyItem(at("src"), tmp);  // the launch's temporary folder itself may be replaced
    EXPECT_EQ(contents(tmp + "/sub/x"), "X");
}

// Outside a launch's temporary folder a folder at the destination is never removed, whatever leads there.
TEST_F(FilesTest, FoldersAreReplacedOnlyInsideALaunchsTemporaryFolder) {
    std::ofstream(at("a.txt")) << "A";
    const std::string tmp = LiveTempDirectoryProviding().makeTemporaryDirectory();
    fs::create_directories(at("keep/inner"));
    std::ofstream(at("keep/inner/k")) << "K";
    fs::create_symlink(at("keep"), tmp + "/link");            // a link copied into the temporary folder
    fs::create_directories(home.tmp() + "/fremo-not-a-launch/dir");
    fs::create_directories(home.tmp() + "/dir");
    const std::string refused[] = {
        at("keep"),                                 // anywhere else
        tmp + "/link/inner",                        // through a link out of the temporary folder
        tmp + "/../dir",                            // beside it
        home.tmp() + "/fremo-not-a-launch/dir",     // in a folder that only looks like one
    };
    for (const std::string& destination : refused) {
        SCOPED_TRACE(destination);
        try {
            files.copyItem(at("a.txt"), destination);
            ADD_FAILURE() << "the folder was replaced";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "will not replace the folder " + destination +
                          ": only folders inside the launch's temporary folder are replaced");
        }
        EXPECT_TRUE(fs::is_directory(destination));
    }
    EXPECT_EQ(contents(at("keep/inner/k")), "K");
    files.copyItem(at("a.txt"), tmp + "/link");  // a link is replaced, its target left alone
    EXPECT_EQ(contents(tmp + "/link"), "A");
    EXPECT_EQ(contents(at("keep/inner/k")), "K");
    files.copyItem(at("a.txt"), at("keep/inner/k"));  // files are replaced anywhere
    EXPECT_EQ(contents(at("keep/inner/k")), "A");
}

TEST_F(FilesTest, CopyFailuresRaiseBeforeTheDestinationIsRemoved) {
    std::ofstream(at("dest")) << "old";
    EXPECT_THROW(files.copyItem(at("missing"), at("dest")), std::system_error);
    EXPECT_EQ(contents(at("dest")), "old");  // the source is checked before anything is removed
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    EXPECT_THROW(files.copyItem(at("fifo"), at("dest")), std::system_error);
    fs::create_directories(at("withfifo"));
    ASSERT_EQ(::mkfifo(at("withfifo/f").c_str(), 0600), 0);
    EXPECT_THROW(files.copyItem(at("withfifo"), at("dest")), std::system_error);
    EXPECT_EQ(contents(at("dest")), "old");
}

TEST_F(FilesTest, ExistsAndCreateDirectory) {
    EXPECT_FALSE(files.fileExists(at("new")));
    files.createDirectory(at("new/a/b"));
    files.createDirectory(at("new/a/b"));  // existing is fine
    EXPECT_TRUE(files.fileExists(at("new/a/b")));
    std::ofstream(at("file")) << "x";
    EXPECT_TRUE(files.fileExists(at("file")));
    EXPECT_THROW(files.createDirectory(at("file")), std::system_error);
    EXPECT_THROW(files.createDirectory(at("file/sub")), std::system_error);
}

TEST_F(FilesTest, TemporaryFoldersAreNewAndRemovable) {
    LiveTempDirectoryProviding temp;
    std::string a = temp.makeTemporaryDirectory(), b = temp.makeTemporaryDirectory();
    EXPECT_NE(a, b);
    for (const auto& path : {a, b}) {
        EXPECT_EQ(fs::path(path).parent_path(), home.tmp());
        std::string name = fs::path(path).filename();
        EXPECT_EQ(name.substr(0, 6), "fremo-");
        EXPECT_EQ(name.size(), 6u + 36u);
        EXPECT_TRUE(fs::is_empty(path));
    }
    std::ofstream(a + "/f") << "x";
    fs::create_symlink(at("keep"), a + "/link");
    std::ofstream(at("keep")) << "k";
    temp.removeItem(a);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(contents(at("keep")), "k");  // links are removed, not followed
    temp.removeItem(a);                   // nothing there: silent
    temp.removeItem(at("no/such/path"));
}

TEST(LiveClock, IsMonotonicAndSleepsItsTime) {
    LiveClock clock;
    Instant t0 = clock.now();
    clock.sleep(0.01);
    clock.sleep(-1);
    clock.sleep(std::nan(""));
    double elapsed = secondsBetween(t0, clock.now());
    EXPECT_GE(elapsed, 0.01);
    EXPECT_LT(elapsed, 1.0);
}

}  // namespace
}  // namespace fremo
