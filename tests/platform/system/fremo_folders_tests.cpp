// Fremo's settings and run state in one folder each, and what earlier versions left elsewhere moved over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/files.hpp"
#include "platform/system/fremo_folders.hpp"
#include "platform/system/plist.hpp"
#include "platform/system/preferences.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo::plat {
namespace {

namespace fs = std::filesystem;

void writeInFolder(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

std::string textIn(const std::string& path) { return readFileBounded(path, 1 << 20).value_or("<none>"); }

std::string plistText(const PlistValue& value) { return serializePlist(value); }

TEST(FremoFolders, SettingsAndStateFollowTheEnvironment) {
    testing::TempHome home;
    EXPECT_EQ(fremoConfigFolder(), home.config() + "/fremo");
    EXPECT_EQ(fremoStateFolder(), home.state() + "/fremo");
    EXPECT_EQ(preferencesFolder(), home.config() + "/fremo/preferences");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(fremoStateFolder(), home.home() + "/.local/state/fremo");
}

TEST(FremoFolders, TheSettingsOfEarlierVersionsMoveOverAndNothingIsLost) {
    testing::TempHome home;
    const std::string old = home.config() + "/Fremo", now = home.config() + "/fremo";
    writeInFolder(old + "/Shortcuts/Fremo Do Not Disturb On", "on");
    writeInFolder(old + "/Shortcuts/Fremo Do Not Disturb Off", "old off");
    writeInFolder(old + "/other.txt", "other");
    writeInFolder(now + "/Shortcuts/Fremo Do Not Disturb Off", "new off");
    writeInFolder(now + "/preferences/org.fremo.Fremo.plist", "prefs");
    fs::permissions(old + "/Shortcuts/Fremo Do Not Disturb On", fs::perms::owner_all);
    adoptOlderFolders(home.config(), home.data(), home.state());
    EXPECT_EQ(textIn(now + "/Shortcuts/Fremo Do Not Disturb On"), "on");
    EXPECT_EQ(fs::status(now + "/Shortcuts/Fremo Do Not Disturb On").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec)
        << "a shortcut stays executable";
    EXPECT_EQ(textIn(now + "/Shortcuts/Fremo Do Not Disturb Off"), "new off") << "the new folder's own file wins";
    EXPECT_EQ(textIn(old + "/Shortcuts/Fremo Do Not Disturb Off"), "old off") << "and the old one is kept";
    EXPECT_EQ(textIn(now + "/other.txt"), "other");
    EXPECT_EQ(textIn(now + "/preferences/org.fremo.Fremo.plist"), "prefs");
    EXPECT_FALSE(fs::exists(old + "/other.txt"));

    // Once the old folder holds nothing more, it goes.
    fs::remove(now + "/Shortcuts/Fremo Do Not Disturb Off");
    adoptOlderFolders(home.config(), home.data(), home.state());
    EXPECT_EQ(textIn(now + "/Shortcuts/Fremo Do Not Disturb Off"), "old off");
    EXPECT_FALSE(fs::exists(old));
}

TEST(FremoFolders, RunStateLeftInTheDataFolderMovesToTheStateFolder) {
    testing::TempHome home;
    const std::string oldJournal = home.data() + "/Fremo/" + journalFileName;
    const std::string oldRecord = home.data() + "/Fremo/" + runningLaunchesFileName;
    const std::string journal = home.state() + "/fremo/" + journalFileName;
    const std::string record = home.state() + "/fremo/" + runningLaunchesFileName;
    writeInFolder(oldJournal, plistText(PlistDict{{"com.example.Old", PlistValue(true)}, {"com.example.Both", PlistValue("old")}}));
    writeInFolder(home.data() + "/Fremo/Sample/screenshots.fremo", "app Demo.app\n");
    writeInFolder(oldRecord, plistText(PlistArray{PlistValue(PlistDict{{"group", PlistValue(42)}})}));

    // Only the journal is in both places: merged, the new entries first.
    writeInFolder(journal, plistText(PlistDict{{"com.example.Both", PlistValue("new")}}));
    EXPECT_EQ(fremoStateFolder(), home.state() + "/fremo");
    EXPECT_EQ(parsePlist(textIn(journal)),
              PlistValue(PlistDict{{"com.example.Old", PlistValue(true)}, {"com.example.Both", PlistValue("new")}}));
    EXPECT_EQ(parsePlist(textIn(record)), PlistValue(PlistArray{PlistValue(PlistDict{{"group", PlistValue(42)}})}));
    EXPECT_FALSE(fs::exists(oldJournal));
    EXPECT_FALSE(fs::exists(oldRecord));
    EXPECT_EQ(textIn(home.data() + "/Fremo/Sample/screenshots.fremo"), "app Demo.app\n") << "the data stays data";

    // A file that is not a property list is not merged into one that is: both stay.
    writeInFolder(oldJournal, "not a property list");
    adoptOlderFolders(home.config(), home.data(), home.state());
    EXPECT_EQ(textIn(oldJournal), "not a property list");
    EXPECT_TRUE(parsePlist(textIn(journal)));
}

}  // namespace
}  // namespace fremo::plat
