// Saves that last: a save reaches the disk before it replaces the script, a save killed half-way leaves the script
// whole, and what it left beside the script goes when the script is next opened (and nothing else does).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FremoApp/model/services/live_script_writer.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace lasting {

// What each flush to the disk of this program saw while a test listens: the file or folder flushed, and the
// script's bytes and the temporary save files beside it at that moment.
struct Flush {
    QString flushed;
    bool folder = false;
    QByteArray script;
    QStringList temporaries;
};
struct Listener {
    QString script;
    std::vector<Flush> flushes;
};
Listener* listener = nullptr;

QStringList temporariesBeside(const QString& script) {
    return QDir(QFileInfo(script).absolutePath())
        .entryList({QStringLiteral(".screenshots.fremo.saving-*")}, QDir::Hidden | QDir::AllEntries | QDir::System);
}

}  // namespace lasting
}  // namespace fremo::app

// Every flush of this test program passes here on its way to the system, so a test can see what was flushed when.
extern "C" int fsync(int fd) {
    using namespace fremo::app::lasting;
    if (listener) {
        char target[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        struct stat info {};
        ::fstat(fd, &info);
        listener->flushes.push_back({QString::fromLocal8Bit(target, length > 0 ? length : 0), S_ISDIR(info.st_mode),
                                     fremo::app::readBytes(listener->script), temporariesBeside(listener->script)});
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace fremo::app {
namespace {

using lasting::Listener;
using lasting::temporariesBeside;

class LastingSaveTest : public OpenScriptFixture {
protected:
    void SetUp() override { openScript("shot a\ncapture window\n"); }
    void TearDown() override { lasting::listener = nullptr; }
    QString folder() const { return home.path(); }
    QString beside(const QString& name) const { return QDir(folder()).filePath(name); }
    // Runs `save` in a copy of this program that is killed once its save has written the temporary file and before
    // it renames it over the script.
    static void killedHalfWay(const std::function<void()>& save) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ScriptFile::beforeCommitForTesting() = [](const QString&) { ::raise(SIGKILL); };
            save();
            ::_exit(0);  // not reached when the kill came
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the save should have been killed half-way";
    }
};

TEST_F(LastingSaveTest, ASaveIsOnTheDiskBeforeItReplacesTheScriptAndTheFolderIsFlushedAfter) {
    Listener listener{path, {}};
    lasting::listener = &listener;
    model->setText("shot b\ncapture window\n");
    model->save();
    lasting::listener = nullptr;
    ASSERT_EQ(readBytes(path), "shot b\ncapture window\n");

    ASSERT_EQ(listener.flushes.size(), 2u) << "the new file, then its folder";
    const auto& file = listener.flushes[0];
    EXPECT_FALSE(file.folder);
    EXPECT_TRUE(QFileInfo(file.flushed).fileName().startsWith(".screenshots.fremo.saving-")) << file.flushed.toStdString();
    EXPECT_EQ(file.script, "shot a\ncapture window\n") << "flushed before it took the script's place";
    const auto& folder = listener.flushes[1];
    EXPECT_TRUE(folder.folder);
    EXPECT_EQ(QFileInfo(folder.flushed).canonicalFilePath(), QFileInfo(this->folder()).canonicalFilePath());
    EXPECT_EQ(folder.script, "shot b\ncapture window\n") << "the folder is flushed once the rename is done";
    EXPECT_TRUE(folder.temporaries.isEmpty());
}

// A Fremo killed between writing its temporary file and renaming it over the script: the script is the last whole
// version, and the next open removes the file it left, but nothing that is not such a file of this script.
TEST_F(LastingSaveTest, ASaveKilledHalfWayLeavesTheScriptWholeAndWhatItLeftGoesAtTheNextOpen) {
    const QByteArray original = "shot a\ncapture window\n";
    const QString large = QString::fromUtf8(original) + QString(900'000, QLatin1Char('#'));
    killedHalfWay([&] {
        model->setText(large);
        model->save();
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(readBytes(path), original) << "the script must be the last whole version";
    const QStringList left = temporariesBeside(path);
    ASSERT_EQ(left.size(), 1) << "the killed save should have left its file";
    EXPECT_EQ(readBytes(beside(left[0])).size(), large.size());

    // What is not a leftover of this script's saves stays, whatever its name.
    const QString others[] = {
        ".screenshots.fremo.saving-abc",       // not a name mkstemp makes
        ".screenshots.fremo.saving-abcdef.x",  // nor this
        ".other.fremo.saving-ABCDEF",          // another script's
        "screenshots.fremo.saving-ABCDEF",     // not hidden: not ours
    };
    for (const QString& name : others) writeBytes(beside(name), "keep");
    const QString folderNamedLikeOne = beside(".screenshots.fremo.saving-DIR123");
    ASSERT_TRUE(QDir().mkpath(folderNamedLikeOne));
    const QString linked = beside("linked.txt");
    writeBytes(linked, "keep");
    const QString link = beside(".screenshots.fremo.saving-LINK12");
    ASSERT_TRUE(QFile::link(linked, link));
    // One a save in progress is writing (it holds its lock) is not a leftover.
    const QString busy = beside(".screenshots.fremo.saving-BUSY12");
    writeBytes(busy, "being written");
    const int busyFd = ::open(QFile::encodeName(busy).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busyFd, 0);
    ASSERT_EQ(::flock(busyFd, LOCK_EX), 0);
    // One of another user's is theirs to remove (only root can make one here).
    const QString theirs = beside(".screenshots.fremo.saving-THEIRS");
    const bool otherOwner = ::geteuid() == 0;
    if (otherOwner) {
        writeBytes(theirs, "another user's");
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 4321, 4321), 0);
    }

    auto reopened = makeModel();
    ASSERT_EQ(reopened->open(QUrl::fromLocalFile(path)), std::nullopt);
    EXPECT_EQ(reopened->text(), QString::fromUtf8(original));
    EXPECT_FALSE(QFileInfo::exists(beside(left[0]))) << "the killed save's file should be gone";
    for (const QString& name : others) EXPECT_EQ(readBytes(beside(name)), "keep") << name.toStdString();
    EXPECT_TRUE(QFileInfo(folderNamedLikeOne).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(linked), "keep");
    EXPECT_TRUE(QFileInfo::exists(busy)) << "a file a save holds must stay";
    if (otherOwner) {
        EXPECT_TRUE(QFileInfo::exists(theirs)) << "another user's file must stay";
    }
    ::close(busyFd);

    // Saving goes on as before.
    reopened->setText(reopened->text() + "x");
    reopened->save();
    EXPECT_EQ(readBytes(path), original + "x");
}

// The same on the program's own writer thread, with the main thread waiting for the save as quitting does: the kill
// ends the whole program half-way, the script is the last whole version, and the next open removes what was left.
TEST_F(LastingSaveTest, ASaveKilledOnTheWriterThreadLeavesTheScriptWholeAndWhatItLeftGoesAtTheNextOpen) {
    const QByteArray original = "shot a\ncapture window\n";
    killedHalfWay([&] {
        fakes.scriptWriter = std::make_shared<SerialScriptWriter>();
        auto writing = makeModel();
        if (writing->open(QUrl::fromLocalFile(path))) return;
        writing->setText(QString::fromUtf8(original) + "x");
        writing->save();
        writing->finishSaving();
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(readBytes(path), original) << "the script must be the last whole version";
    const QStringList left = temporariesBeside(path);
    ASSERT_EQ(left.size(), 1) << "the killed save should have left its file";

    auto reopened = makeModel();
    ASSERT_EQ(reopened->open(QUrl::fromLocalFile(path)), std::nullopt);
    EXPECT_EQ(reopened->text(), QString::fromUtf8(original));
    EXPECT_TRUE(temporariesBeside(path).isEmpty()) << "the killed save's file should be gone";
}

}  // namespace
}  // namespace fremo::app
