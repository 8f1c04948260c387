#include "platform/system/preferences.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/system/files.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo::plat {
namespace {

std::string readAll(const std::string& path) { return readFileBounded(path, 1 << 20).value_or("<missing>"); }

TEST(FilePreferences, TypedValuesRoundTripThroughTheDomainFile) {
    testing::TempHome home;
    FilePreferences writer;
    writer.setAppValue("NSRequiresAquaSystemAppearance", PlistValue(true), "com.example.App");
    writer.setAppValue("fingerprints:/a/b c/screenshots.fremo", PlistValue("x"), "com.example.App");
    writer.setAppValue("count", PlistValue(3), "com.example.App");
    std::string file = home.config() + "/fremo/preferences/com.example.App.plist";
    EXPECT_FALSE(std::filesystem::exists(file));  // nothing written before synchronizing
    // Pending values are visible to the same store at once.
    EXPECT_EQ(writer.copyAppValue("count", "com.example.App"), PlistValue(3));
    ASSERT_TRUE(writer.appSynchronize("com.example.App"));
    ASSERT_TRUE(std::filesystem::exists(file));

    FilePreferences reader;  // another process, as it were
    EXPECT_EQ(reader.copyAppValue("NSRequiresAquaSystemAppearance", "com.example.App"), PlistValue(true));
    EXPECT_EQ(reader.copyAppValue("fingerprints:/a/b c/screenshots.fremo", "com.example.App"), PlistValue("x"));
    EXPECT_EQ(reader.copyAppValue("count", "com.example.App"), PlistValue(3));
    EXPECT_FALSE(reader.copyAppValue("missing", "com.example.App"));
    EXPECT_FALSE(reader.copyAppValue("count", "com.example.Other"));
}

TEST(FilePreferences, SynchronizeKeepsKeysOthersChangedAndDeletesAnEmptyDomain) {
    testing::TempHome home;
    FilePreferences a, b;
    a.setAppValue("one", PlistValue(1), "com.example.App");
    a.appSynchronize("com.example.App");
    b.setAppValue("two", PlistValue(2), "com.example.App");
    a.setAppValue("one", std::nullopt, "com.example.App");
    b.appSynchronize("com.example.App");
    a.appSynchronize("com.example.App");
    FilePreferences c;
    EXPECT_FALSE(c.copyAppValue("one", "com.example.App"));
    EXPECT_EQ(c.copyAppValue("two", "com.example.App"), PlistValue(2));
    c.setAppValue("two", std::nullopt, "com.example.App");
    c.appSynchronize("com.example.App");
    EXPECT_FALSE(std::filesystem::exists(home.config() + "/fremo/preferences/com.example.App.plist"));
}

// Writing the domain file anew is what costs with a large file (every shot's fingerprint is in it): values set again
// as they are stored, and keys removed that are not there, leave the file alone; any real change writes it.
TEST(FilePreferences, ValuesSetAsTheyAreStoredLeaveTheFileAlone) {
    testing::TempHome home;
    const std::string file = home.config() + "/fremo/preferences/com.example.App.plist";
    FilePreferences store;
    store.setAppValue("mode", PlistValue("source"), "com.example.App");
    store.setAppValue("recent", PlistValue(PlistArray{PlistValue("/a.fremo")}), "com.example.App");
    ASSERT_TRUE(store.appSynchronize("com.example.App"));
    // The file is replaced whole when it is written: another file in its place is a write.
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    const auto written = [&] {
        struct stat now {};
        return ::stat(file.c_str(), &now) != 0 || now.st_ino != first.st_ino;
    };
    store.setAppValue("mode", PlistValue("source"), "com.example.App");
    store.setAppValue("recent", PlistValue(PlistArray{PlistValue("/a.fremo")}), "com.example.App");
    store.setAppValue("missing", std::nullopt, "com.example.App");
    ASSERT_TRUE(store.appSynchronize("com.example.App"));
    EXPECT_FALSE(written());
    store.setAppValue("mode", PlistValue("visual"), "com.example.App");
    ASSERT_TRUE(store.appSynchronize("com.example.App"));
    EXPECT_TRUE(written());
    EXPECT_EQ(FilePreferences().copyAppValue("mode", "com.example.App"), PlistValue("visual"));
}

// A store keeps what it read, but sees every change another process makes to the file: a value rewritten to one of
// the same length (the file's size unchanged), the file written in place or replaced, and the file removed.
TEST(FilePreferences, ReadsFollowTheFileWhateverChangedIt) {
    testing::TempHome home;
    const std::string file = home.config() + "/fremo/preferences/com.example.App.plist";
    FilePreferences reader, other;
    EXPECT_FALSE(reader.copyAppValue("mode", "com.example.App"));
    struct Change {
        const char* mode;
        bool inPlace;
    };
    for (const Change change : {Change{"aaaa", false}, Change{"bbbb", false}, Change{"cccc", true}, Change{"dddd", true}}) {
        if (change.inPlace) {
            std::ofstream(file, std::ios::trunc) << serializePlist(PlistValue(PlistDict{{"mode", PlistValue(change.mode)}}));
        } else {
            other.setAppValue("mode", PlistValue(change.mode), "com.example.App");
            ASSERT_TRUE(other.appSynchronize("com.example.App"));
        }
        EXPECT_EQ(reader.copyAppValue("mode", "com.example.App"), PlistValue(change.mode)) << change.mode;
        EXPECT_EQ(reader.copyAppValue("mode", "com.example.App"), PlistValue(change.mode)) << "read again";
    }
    std::filesystem::remove(file);
    EXPECT_FALSE(reader.copyAppValue("mode", "com.example.App"));
}

// A domain that could not be written keeps its changes: they read back, and the next synchronize writes them.
TEST(FilePreferences, ChangesThatCouldNotBeWrittenStayPending) {
    testing::TempHome home;
    const std::string folder = home.config() + "/fremo/preferences";
    std::filesystem::create_directories(home.config() + "/fremo");
    std::ofstream(folder) << "a file where the folder should be";
    FilePreferences store;
    store.setAppValue("mode", PlistValue("visual"), "com.example.App");
    EXPECT_FALSE(store.appSynchronize("com.example.App"));
    EXPECT_EQ(store.copyAppValue("mode", "com.example.App"), PlistValue("visual"));
    std::filesystem::remove(folder);
    EXPECT_TRUE(store.appSynchronize("com.example.App"));
    EXPECT_EQ(FilePreferences().copyAppValue("mode", "com.example.App"), PlistValue("visual"));
}

TEST(FilePreferences, GlobalDomainAndContainerPaths) {
    testing::TempHome home;
    FilePreferences p;
    p.setGlobalValue("AppleInterfaceStyle", PlistValue("Dark"));
    p.globalSynchronize();
    EXPECT_NE(readAll(home.config() + "/fremo/preferences/.GlobalPreferences.plist").find("<string>Dark</string>"),
              std::string::npos);
    EXPECT_EQ(FilePreferences().copyGlobalValue("AppleInterfaceStyle"), PlistValue("Dark"));

    std::string container = home.home() + "/Library/Containers/com.example.App/Data/Library/Preferences/com.example.App";
    p.setAppValue("k", PlistValue(false), container);
    p.appSynchronize(container);
    EXPECT_TRUE(std::filesystem::exists(container + ".plist"));
}

TEST(FilePreferences, UnsafeDomainsNameNoFile) {
    testing::TempHome home;
    FilePreferences p;
    for (const char* id : {"../evil", "a/b", "a..b", "", "x y", "/a/../b", "/a/./b", "/a/"}) {
        EXPECT_FALSE(p.fileOf(id)) << id;
        p.setAppValue("k", PlistValue(1), id);
        EXPECT_FALSE(p.appSynchronize(id) && p.copyAppValue("k", id)) << id;
    }
    EXPECT_TRUE(isValidBundleIdentifier("com.example.My-App2"));
    EXPECT_FALSE(isValidBundleIdentifier("com.example.My_App"));
}

TEST(FilePreferences, CorruptOrForeignFilesReadAsEmptyAndAreReplaced) {
    testing::TempHome home;
    std::string folder = home.config() + "/fremo/preferences";
    std::filesystem::create_directories(folder);
    for (const char* content : {"garbage", "bplist00....", "<plist><array/></plist>"}) {
        std::ofstream(folder + "/com.example.App.plist") << content;
        FilePreferences p;
        EXPECT_FALSE(p.copyAppValue("k", "com.example.App")) << content;
        p.setAppValue("k", PlistValue(true), "com.example.App");
        EXPECT_TRUE(p.appSynchronize("com.example.App"));
        EXPECT_EQ(FilePreferences().copyAppValue("k", "com.example.App"), PlistValue(true));
    }
}

}  // namespace
}  // namespace fremo::plat
