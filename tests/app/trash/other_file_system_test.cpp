// Pictures on another file system than the user's Trash go to the Trash at the top of their own file system, as the
// freedesktop Trash has it, or stay where they are with a reason that says why. A real second file system: a tmpfs
// mounted in the program's own mount namespace.
#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FremoApp/model/services/live_services.hpp"
#include "tests/app/trash/mount_namespace.hpp"

namespace fremo::app {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

class OtherFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        if (!trash::namespaceProblem.empty()) GTEST_SKIP() << "no second file system: " << trash::namespaceProblem;
        std::string pattern = (fs::temp_directory_path() / "fremo-trash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        disk_ = base_ / "disk";
        fs::create_directories(disk_);
        if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "mode=0755") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted: " << std::strerror(errno);
        mounted_ = true;
        homeTrash_ = base_ / "home/.local/share/Trash";
    }
    void TearDown() override {
        if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!base_.empty()) fs::remove_all(base_, ignored);
    }

    // A picture in the save folder on the second file system.
    fs::path picture(const std::string& name, const std::string& contents = "picture") const {
        const fs::path path = disk_ / "project/shots" / name;
        write(path, contents);
        return path;
    }
    std::optional<QString> moveToTrash(const fs::path& path) const {
        LiveWorkspace workspace(q(homeTrash_), [](const QUrl&) { return true; }, QString());
        return workspace.moveToTrash(q(path));
    }
    std::string uid() const { return std::to_string(::geteuid()); }

    fs::path base_, disk_, homeTrash_;
    bool mounted_ = false;
};

TEST_F(OtherFileSystem, APictureGoesToTheTrashAtTheTopOfItsOwnFileSystem) {
    const fs::path shot = picture("intro 100%-light.png", "one");
    EXPECT_EQ(moveToTrash(shot), std::nullopt);
    EXPECT_FALSE(fs::exists(shot));
    const fs::path trash = disk_ / (".Trash-" + uid());
    EXPECT_EQ(modeOf(trash), 0700u) << "the user's own Trash there is the user's alone";
    EXPECT_EQ(read(trash / "files/intro 100%-light.png"), "one");
    // The origin is written relative to the top of the file system, so it holds wherever the disk is mounted.
    const std::string info = read(trash / "info/intro 100%-light.png.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=project/shots/intro%20100%25-light.png\nDeletionDate=", 0), 0u) << info;
    EXPECT_FALSE(fs::exists(homeTrash_ / "files/intro 100%-light.png"));

    // A second picture of the same name gets a name of its own; the first stays.
    const fs::path again = picture("intro 100%-light.png", "two");
    EXPECT_EQ(moveToTrash(again), std::nullopt);
    EXPECT_EQ(read(trash / "files/intro 100%-light.png.2"), "two");
    EXPECT_EQ(read(trash / "files/intro 100%-light.png"), "one");
}

TEST_F(OtherFileSystem, TheAdministratorsTrashIsUsedOnlyWhenItIsARealFolderWithTheStickyBit) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& top)> make;
        std::string trash;  // where the picture lands, relative to the top
    };
    const std::string own = ".Trash-" + uid();
    const Case cases[] = {
        {"a folder with the sticky bit",
         [](const fs::path& top) {
             fs::create_directory(top / ".Trash");
             ::chmod((top / ".Trash").c_str(), 01777);
         },
         ".Trash/" + uid()},
        {"a folder without it",
         [](const fs::path& top) {
             fs::create_directory(top / ".Trash");
             ::chmod((top / ".Trash").c_str(), 0777);
         },
         own},
        {"a link to a folder with the sticky bit",
         [](const fs::path& top) {
             fs::create_directory(top / "elsewhere");
             ::chmod((top / "elsewhere").c_str(), 01777);
             fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
         },
         own},
        {"a file", [](const fs::path& top) { write(top / ".Trash", "not a folder"); }, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(disk_)) fs::remove_all(entry.path(), ignored);
        c.make(disk_);
        const fs::path shot = picture("a-dark.png");
        EXPECT_EQ(moveToTrash(shot), std::nullopt);
        EXPECT_TRUE(fs::exists(disk_ / c.trash / "files/a-dark.png"));
        EXPECT_TRUE(fs::exists(disk_ / c.trash / "info/a-dark.png.trashinfo"));
        EXPECT_FALSE(fs::exists(disk_ / "elsewhere/files"));
    }
}

TEST_F(OtherFileSystem, WhereNoTrashCanBeHadThePictureStaysAndTheReasonSaysWhy) {
    // Someone else's link in the place of the user's own Trash is not followed.
    const fs::path shot = picture("a-light.png");
    fs::create_directory(disk_ / "planted");
    fs::create_directory_symlink(disk_ / "planted", disk_ / (".Trash-" + uid()));
    auto problem = moveToTrash(shot);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains(q(disk_))) << problem->toStdString();
    EXPECT_TRUE(problem->contains("not a folder of yours")) << problem->toStdString();
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::is_empty(disk_ / "planted"));

    // A file system that cannot be written: no Trash can be made there, and the picture stays.
    fs::remove(disk_ / (".Trash-" + uid()));
    ASSERT_EQ(::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    problem = moveToTrash(shot);
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, QString("It is on another file system than your Trash (mounted at %1), and no Trash folder "
                                "can be made there: Read-only file system.")
                            .arg(q(disk_)));
    EXPECT_EQ(read(shot), "picture");
}

TEST_F(OtherFileSystem, OnTheFileSystemOfTheUsersTrashItIsThatTrash) {
    // The user's data folder on the mounted file system too: the picture goes to the user's own Trash, its origin
    // written in full.
    homeTrash_ = disk_ / "home/.local/share/Trash";
    const fs::path shot = picture("a-light.png");
    EXPECT_EQ(moveToTrash(shot), std::nullopt);
    EXPECT_TRUE(fs::exists(homeTrash_ / "files/a-light.png"));
    EXPECT_EQ(read(homeTrash_ / "info/a-light.png.trashinfo").rfind("[Trash Info]\nPath=" + shot.string() + "\n", 0),
              0u);
    EXPECT_FALSE(fs::exists(disk_ / (".Trash-" + uid())));
}

}  // namespace
}  // namespace fremo::app
