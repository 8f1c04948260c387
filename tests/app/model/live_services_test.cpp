#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/stat.h>

#include "FremoApp/model/services/live_services.hpp"
#include "platform/system/preferences.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

QString writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    return path;
}

QByteArray plist(const QByteArray& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

TEST(LiveBundleInfo, ReadsFremosOwnInfoPlistOrKeepsTheDefaults) {
    QTemporaryDir root;
    const auto programFolder = root.filePath("Fremo.app/Contents/MacOS");
    const auto infoPlist = root.filePath("Fremo.app/Contents/Info.plist");
    struct Case { const char* what; QByteArray contents; QString id, version, build; std::optional<QString> data; };
    const BundleInfo defaults;
    const Case cases[] = {
        {"all keys", plist("<key>CFBundleIdentifier</key><string>org.example.Fremo</string>"
                           "<key>CFBundleShortVersionString</key><string>2.1</string>"
                           "<key>CFBundleVersion</key><string>77</string>"
                           "<key>FremoDataFolder</key><string>Fremo Dev</string>"),
         "org.example.Fremo", "2.1", "77", QString("Fremo Dev")},
        {"wrong types", plist("<key>CFBundleIdentifier</key><integer>4</integer>"
                              "<key>FremoDataFolder</key><true/><key>CFBundleVersion</key><array/>"),
         defaults.bundleIdentifier, defaults.version, defaults.build, std::nullopt},
        {"an identifier that is no file name", plist("<key>CFBundleIdentifier</key><string>../evil</string>"),
         defaults.bundleIdentifier, defaults.version, defaults.build, std::nullopt},
        {"not a property list", QByteArray("\x00\x01garbage", 9), defaults.bundleIdentifier, defaults.version,
         defaults.build, std::nullopt},
        {"binary property list", QByteArray("bplist00\xd1\x01\x02", 11), defaults.bundleIdentifier,
         defaults.version, defaults.build, std::nullopt},
    };
    for (const auto& c : cases) {
        writeFile(infoPlist, c.contents);
        const auto info = readBundleInfo(programFolder);
        EXPECT_EQ(info.bundleIdentifier, c.id) << c.what;
        EXPECT_EQ(info.version, c.version) << c.what;
        EXPECT_EQ(info.build, c.build) << c.what;
        EXPECT_EQ(info.dataFolderName, c.data) << c.what;
        EXPECT_FALSE(info.updateFeed.has_value()) << c.what;
    }
    writeFile(infoPlist, plist(""));
    EXPECT_EQ(readBundleInfo(programFolder).resourcesPath, root.filePath("Fremo.app/Contents/Resources"));
    // Not in a bundle: the defaults, no bundle folder.
    const auto loose = readBundleInfo(root.filePath("bin"));
    EXPECT_EQ(loose.bundleIdentifier, defaults.bundleIdentifier);
    EXPECT_TRUE(loose.bundlePath.isEmpty());
}

TEST(LiveUserDefaults, WrongTypesAndCorruptFilesReadAsMissingAndReadingChangesNothing) {
    QTemporaryDir root;
    const auto file = root.filePath("org.fremo.Fremo.plist");
    const QByteArray corrupt("<?xml version=\"1.0\"?><plist><dict><key>showRunLog</key><stri");
    const QByteArray typed = plist("<key>showRunLog</key><string>no</string><key>editorMode</key><true/>"
                                   "<key>recentFiles</key><array><string>/a</string><integer>3</integer></array>");
    for (const auto& bytes : {corrupt, typed, QByteArray("bplist00\x00\x00", 10)}) {
        writeFile(file, bytes);
        UserDefaults defaults(std::make_shared<plat::FilePreferences>(root.path().toStdString()), "org.fremo.Fremo");
        EXPECT_FALSE(defaults.boolValue("showRunLog").has_value());
        EXPECT_FALSE(defaults.stringValue("editorMode").has_value());
        EXPECT_FALSE(defaults.stringListValue("recentFiles").has_value());
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), bytes);
    }
}

// The program's own store: the domain's file is written on a thread of its own, stores made while a write is
// underway go in one write after it, and nothing stored is lost once flushed or when the store goes.
class GatedPreferences final : public plat::Preferences {
public:
    explicit GatedPreferences(const std::string& folder) : files(folder) {}
    std::optional<plat::PlistValue> copyAppValue(const std::string& key, const std::string& appID) override {
        return files.copyAppValue(key, appID);
    }
    void setAppValue(const std::string& key, const std::optional<plat::PlistValue>& value,
                     const std::string& appID) override {
        files.setAppValue(key, value, appID);
    }
    bool appSynchronize(const std::string& appID) override {
        {
            std::unique_lock<std::mutex> lock(mutex);
            writers.push_back(std::this_thread::get_id());
            entered.notify_all();
            opened.wait(lock, [this] { return open; });
        }
        return files.appSynchronize(appID);
    }
    std::optional<plat::PlistValue> copyGlobalValue(const std::string&) override { return std::nullopt; }
    void setGlobalValue(const std::string&, const std::optional<plat::PlistValue>&) override {}
    bool globalSynchronize() override { return true; }

    void waitForWriters(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        entered.wait(lock, [&] { return writers.size() >= count; });
    }
    void letThrough() {
        std::lock_guard<std::mutex> guard(mutex);
        open = true;
        opened.notify_all();
    }

    plat::FilePreferences files;
    std::mutex mutex;
    std::condition_variable entered, opened;
    std::vector<std::thread::id> writers;
    bool open = false;
};

TEST(LiveUserDefaults, StoresAreWrittenOffTheCallingThreadTogetherAndAreOnDiskAfterAFlush) {
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    const auto onDisk = [&](const char* key) { return plat::FilePreferences(folder).copyAppValue(key, "org.fremo.Fremo"); };
    auto store = std::make_shared<GatedPreferences>(folder);
    UserDefaults defaults(store, "org.fremo.Fremo", UserDefaults::Writing::inBackground);
    defaults.setString("editorMode", "source");
    // The first write waits at the gate; the caller goes on, and reads what it stored.
    store->waitForWriters(1);
    defaults.setBool("showRunLog", true);
    defaults.setString("editorMode", "visual");
    EXPECT_EQ(defaults.stringValue("editorMode"), "visual");
    EXPECT_FALSE(onDisk("showRunLog"));
    store->letThrough();
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(onDisk("showRunLog"), plat::PlistValue(true));
    EXPECT_EQ(onDisk("editorMode"), plat::PlistValue("visual"));
    std::lock_guard<std::mutex> guard(store->mutex);
    EXPECT_EQ(store->writers.size(), 2u);
    for (const auto& writer : store->writers) EXPECT_NE(writer, std::this_thread::get_id());
}

TEST(LiveUserDefaults, WhatWasStoredLastIsOnDiskWhenTheStoreGoes) {
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    for (int round = 0; round < 20; ++round) {
        {
            UserDefaults defaults(std::make_shared<plat::FilePreferences>(folder), "org.fremo.Fremo",
                                  UserDefaults::Writing::inBackground);
            for (int i = 0; i <= round; ++i) defaults.setNumber("count", i);
        }
        EXPECT_EQ(plat::FilePreferences(folder).copyAppValue("count", "org.fremo.Fremo"),
                  plat::PlistValue(static_cast<double>(round)))
            << round;
    }
}

class LiveTrashTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString trash = root.filePath("share/Trash");
    std::vector<QUrl> opened;
    // No file manager to ask: revealing opens the folder.
    LiveWorkspace workspace{trash,
                            [this](const QUrl& url) {
                                opened.push_back(url);
                                return true;
                            },
                            QString()};
};

TEST_F(LiveTrashTest, AMovedFileLandsInTheTrashWithItsOrigin) {
    const auto picture = writeFile(root.filePath("pictures/intro 100%.png"), "one");
    EXPECT_EQ(workspace.moveToTrash(picture), std::nullopt);
    EXPECT_FALSE(QFile::exists(picture));
    EXPECT_TRUE(QFile::exists(trash + "/files/intro 100%.png"));
    QFile info(trash + "/info/intro 100%.png.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const auto text = info.readAll();
    EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=")) << text.toStdString();
    EXPECT_TRUE(text.contains("/pictures/intro%20100%25.png\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nDeletionDate=")) << text.toStdString();

    // The same name again gets a name of its own; the first one stays.
    writeFile(picture, "two");
    EXPECT_EQ(workspace.moveToTrash(picture), std::nullopt);
    QFile second(trash + "/files/intro 100%.png.2");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), QByteArray("two"));
}

TEST_F(LiveTrashTest, AFailedMoveIsReportedAndTheFileStays) {
    EXPECT_TRUE(workspace.moveToTrash(root.filePath("missing.png")).has_value());
    // A Trash that cannot be made (a file in its place): the picture is kept, never deleted.
    writeFile(root.filePath("share/Trash"), "in the way");
    const auto picture = writeFile(root.filePath("p.png"), "p");
    EXPECT_TRUE(workspace.moveToTrash(picture).has_value());
    EXPECT_TRUE(QFile::exists(picture));
}

TEST(FreedesktopTrash, TheMountPointIsTheLongestMountedFolderThatHoldsThePath) {
    const std::string table =
        "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "30 22 0:25 / /media/disk rw shared:2 - tmpfs tmpfs rw\n"
        "31 22 0:26 / /media/disk\\040two rw shared:3 - tmpfs tmpfs rw\n"
        "32 30 0:27 / /media/disk/inner rw shared:4 - tmpfs tmpfs rw\n"
        "garbage\n";
    const struct {
        const char* path;
        const char* mount;
    } cases[] = {
        {"/home/me/shots/a.png", "/"},
        {"/media/disk/shots/a.png", "/media/disk"},
        {"/media/disk", "/media/disk"},
        {"/media/diskette/a.png", "/"},
        {"/media/disk two/a.png", "/media/disk two"},
        {"/media/disk/inner/a.png", "/media/disk/inner"},
    };
    for (const auto& c : cases) EXPECT_EQ(FreedesktopTrash::mountPointOf(c.path, table), c.mount) << c.path;
    EXPECT_EQ(FreedesktopTrash::mountPointOf("/media/disk/a.png", ""), "/");
}

TEST_F(LiveTrashTest, SettingsAddressesOfTheOtherPlatformOpenNothing) {
    EXPECT_FALSE(workspace.open(
        QUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(workspace.open(QUrl("https://example.org")));
    workspace.reveal(root.filePath("pictures/a.png"));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(root.filePath("pictures")));
}

TEST(LiveExecutor, RunsWorkOffTheCallingThread) {
    ThreadPoolExecutor executor;
    std::atomic<bool> elsewhere{false};
    const auto caller = QThread::currentThread();
    executor.run([&] { elsewhere = QThread::currentThread() != caller; });
    executor.waitForDone();
    EXPECT_TRUE(elsewhere);
}

TEST(LivePermissionProbe, AutomationNeedsTheToolAndWritableGlobalPreferences) {
    QTemporaryDir root;
    const auto tool = writeFile(root.filePath("fremo-osascript"), "#!/bin/sh\n");
    ::chmod(QFile::encodeName(tool).constData(), 0755);
    const auto preferences = root.filePath("config/fremo/preferences");
    using Automation = PermissionProbe::Automation;
    EXPECT_EQ(LivePermissionProbe(tool, preferences).automation(false), Automation::granted);
    EXPECT_FALSE(QFileInfo::exists(preferences));  // asking creates nothing
    EXPECT_EQ(LivePermissionProbe(root.filePath("none"), preferences).automation(false), Automation::denied);
    writeFile(root.filePath("config/fremo"), "a file where the folder belongs");
    QDir(root.filePath("config/fremo")).removeRecursively();
    QFile::remove(root.filePath("config/fremo"));
    writeFile(root.filePath("config/fremo"), "x");
    EXPECT_EQ(LivePermissionProbe(tool, preferences).automation(false), Automation::denied);
}

}  // namespace
}  // namespace fremo::app
