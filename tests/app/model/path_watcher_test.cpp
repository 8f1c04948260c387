#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "FremoApp/model/path_watcher.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class PathWatcherTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    int changes = 0;
    PathWatcher watcher{[this] { ++changes; }};

    QString path(const QString& name) const { return folder.filePath(name); }
    static void write(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    // Lets every event that the kernel has for us arrive; inotify queues them at once.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QThread::msleep(5);
            drain();
        }
    }
    bool waitForChange(int before) { return drainUntil([&] { return changes > before; }, 3000); }
};

TEST_F(PathWatcherTest, AFileReportsWritesAndItsReplacementEndsTheWatchUntilWatchedAgain) {
    const auto script = path("screenshots.fremo");
    write(script, "one");
    const auto url = QUrl::fromLocalFile(script);
    watcher.watch(url);
    ASSERT_TRUE(watcher.isWatching());

    write(script, "two");
    ASSERT_TRUE(waitForChange(0));
    settle();
    EXPECT_TRUE(watcher.isWatching());

    // Another program saves by writing a new file and moving it over the old one.
    const int before = changes;
    write(path("new.tmp"), "three");
    ASSERT_EQ(::rename(QFile::encodeName(path("new.tmp")).constData(), QFile::encodeName(script).constData()), 0);
    ASSERT_TRUE(waitForChange(before));
    settle();
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_EQ(watcher.watched(), url);

    // The owner watches again and sees the new file's writes.
    watcher.watch(url);
    ASSERT_TRUE(watcher.isWatching());
    const int rearmed = changes;
    write(script, "four");
    EXPECT_TRUE(waitForChange(rearmed));
}

TEST_F(PathWatcherTest, AWriterThatStillHoldsTheFileOpenAfterItsLastChangeIsStillWriting) {
    const auto script = path("screenshots.fremo");
    write(script, "one");
    watcher.watch(QUrl::fromLocalFile(script));
    EXPECT_FALSE(watcher.writing());

    // A program writes half, holds the file open, and writes the rest a moment later.
    QFile writer(script);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(writer.write("first half "), 11);
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(waitForChange(0));
    settle();
    EXPECT_TRUE(watcher.writing());
    ASSERT_EQ(writer.write("second half"), 11);
    ASSERT_TRUE(writer.flush());
    settle();
    EXPECT_TRUE(watcher.writing());
    writer.close();
    EXPECT_TRUE(drainUntil([&] { return !watcher.writing(); }, 3000)) << "closing ends the writing";

    // The state is also brought up to date on request, without a call of the owner.
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(writer.write("more"), 4);
    ASSERT_TRUE(writer.flush());
    const int before = changes;
    QThread::msleep(20);
    watcher.catchUp();
    EXPECT_TRUE(watcher.writing());
    EXPECT_EQ(changes, before);
    writer.close();

    // A file put in place by a rename was written to the end before it came. Watched again before the old one's
    // events are read, the watch moves to it: a writer of the new file is seen.
    write(path("new.tmp"), "three");
    ASSERT_EQ(::rename(QFile::encodeName(path("new.tmp")).constData(), QFile::encodeName(script).constData()), 0);
    watcher.watch(QUrl::fromLocalFile(script));
    EXPECT_FALSE(watcher.writing());
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(writer.write("four"), 4);
    ASSERT_TRUE(writer.flush());
    QThread::msleep(20);
    watcher.catchUp();
    EXPECT_TRUE(watcher.writing());
    writer.close();
}

TEST_F(PathWatcherTest, ManyEventsAtOnceAreOneDelivery) {
    const auto script = path("a.fremo");
    write(script, "x");
    watcher.watch(QUrl::fromLocalFile(script));
    // A write and a rename together: one call, and the watch ends.
    write(script, "y");
    ASSERT_TRUE(QFile::rename(script, path("b.fremo")));
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(watcher.isWatching());
}

TEST_F(PathWatcherTest, AFolderReportsEntriesButNotWritesIntoItsFiles) {
    const auto pictures = path("pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    write(pictures + "/kept.png", "a");
    watcher.watch(QUrl::fromLocalFile(pictures));

    struct Case { const char* what; std::function<void()> act; bool reported; };
    const Case cases[] = {
        {"a file added", [&] { write(pictures + "/new.png", "b"); }, true},
        {"a file's contents changed", [&] { write(pictures + "/kept.png", "changed"); }, false},
        {"a file's time touched", [&] { ::utimes(QFile::encodeName(pictures + "/kept.png").constData(), nullptr); }, false},
        {"a file renamed", [&] { QFile::rename(pictures + "/new.png", pictures + "/renamed.png"); }, true},
        {"a file removed", [&] { QFile::remove(pictures + "/renamed.png"); }, true},
    };
    for (const auto& c : cases) {
        settle();
        const int before = changes;
        c.act();
        settle();
        EXPECT_EQ(changes > before, c.reported) << c.what;
        EXPECT_TRUE(watcher.isWatching()) << c.what;
    }
}

TEST_F(PathWatcherTest, AFolderThatDisappearsAndComesBackIsWatchedAgainWhenAsked) {
    const auto pictures = path("pictures");
    const auto url = QUrl::fromLocalFile(pictures);
    // Not there yet: watched as asked, but nothing arrives.
    watcher.watch(url);
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_EQ(watcher.watched(), url);

    ASSERT_TRUE(QDir().mkpath(pictures));
    watcher.watch(url);
    ASSERT_TRUE(watcher.isWatching());

    ASSERT_TRUE(QDir(pictures).removeRecursively());
    ASSERT_TRUE(waitForChange(0));
    settle();
    EXPECT_FALSE(watcher.isWatching());

    ASSERT_TRUE(QDir().mkpath(pictures));
    watcher.watch(url);
    ASSERT_TRUE(watcher.isWatching());
    const int before = changes;
    write(pictures + "/shot.png", "p");
    EXPECT_TRUE(waitForChange(before));
}

// The path stops naming the item when any folder on the way to it is renamed, moved or deleted, not only when the
// item itself is; each ends the watch and is reported. Entries coming and going beside the way are not.
TEST_F(PathWatcherTest, AFolderOnTheWayRenamedMovedOrDeletedEndsTheWatchAsAMoveOfThePathDoes) {
    struct Case {
        const char* what;
        const char* watched;  // below the temporary folder
        std::function<void()> takeAway;
    };
    const Case cases[] = {
        {"the file's folder renamed", "project/screenshots.fremo",
         [&] { QDir().rename(path("project"), path("renamed")); }},
        {"the file's folder moved into another", "project/screenshots.fremo",
         [&] { QDir().mkpath(path("other")); QDir().rename(path("project"), path("other/project")); }},
        {"a folder two levels up renamed", "top/project/screenshots.fremo",
         [&] { QDir().rename(path("top"), path("renamed")); }},
        {"the file's folder deleted", "project/screenshots.fremo",
         [&] { QDir(path("project")).removeRecursively(); }},
        {"a watched folder's own folder renamed", "project/pictures",
         [&] { QDir().rename(path("project"), path("renamed")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString watched = path(c.watched);
        if (QString(c.watched).endsWith(".fremo")) {
            QDir().mkpath(QFileInfo(watched).absolutePath());
            write(watched, "x");
        } else {
            QDir().mkpath(watched);
        }
        watcher.watch(QUrl::fromLocalFile(watched));
        ASSERT_TRUE(watcher.isWatching());
        // A neighbour of a folder on the way changing is nothing to tell.
        write(path("beside.txt"), "y");
        settle();
        EXPECT_EQ(changes, 0) << "a neighbour's change was reported";
        const int before = changes;
        c.takeAway();
        EXPECT_TRUE(waitForChange(before)) << "not reported";
        settle();
        EXPECT_FALSE(watcher.isWatching());
        watcher.watch(QUrl());
        for (const char* name : {"project", "renamed", "other", "top"}) QDir(path(name)).removeRecursively();
        changes = 0;
    }
}

TEST_F(PathWatcherTest, WatchingTheSamePathTwiceKeepsOneWatchAndNothingStopsItAtOnce) {
    const auto script = path("s.fremo");
    write(script, "x");
    const auto url = QUrl::fromLocalFile(script);
    watcher.watch(url);
    watcher.watch(url);
    EXPECT_TRUE(watcher.isWatching());

    write(script, "y");
    watcher.watch(QUrl());  // stops before the pending events are delivered
    settle();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_TRUE(watcher.watched().isEmpty());
}

TEST_F(PathWatcherTest, LinksAndFifosAreWatchedWithoutBeingOpened) {
    const auto target = path("target.fremo");
    write(target, "x");
    const auto link = path("link.fremo");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    watcher.watch(QUrl::fromLocalFile(link));
    ASSERT_TRUE(watcher.isWatching());
    write(target, "y");
    ASSERT_TRUE(waitForChange(0));

    // A FIFO nobody writes to: watching it must not block, and nothing is reported.
    const auto fifo = path("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PathWatcher other([&] { ++changes; });
    other.watch(QUrl::fromLocalFile(fifo));
    EXPECT_TRUE(other.isWatching());

    // A link that points nowhere, or at itself, is simply not watched.
    const auto loop = path("loop");
    ASSERT_EQ(::symlink("loop", QFile::encodeName(loop).constData()), 0);
    other.watch(QUrl::fromLocalFile(loop));
    EXPECT_FALSE(other.isWatching());
}

TEST_F(PathWatcherTest, TheOwnerMayWatchAgainFromInsideItsHandler) {
    const auto script = path("s.fremo");
    write(script, "x");
    const auto url = QUrl::fromLocalFile(script);
    int calls = 0;
    PathWatcher* self = nullptr;
    PathWatcher rewatching([&] {
        ++calls;
        self->watch(url);
    });
    self = &rewatching;
    rewatching.watch(url);
    for (int round = 0; round < 3; ++round) {
        write(path("t"), "new");
        ASSERT_TRUE(QFile::remove(script));
        ASSERT_TRUE(QFile::rename(path("t"), script));
        ASSERT_TRUE(drainUntil([&] { return calls > round; }, 3000));
        settle();
        EXPECT_TRUE(rewatching.isWatching());
    }
}

// On the real system: while this process can make no more inotify instances (its descriptors are limited to those it
// holds, the last ones taken by instances of its own, as when the user's instances are used up), a path is not
// watched and the watcher says the system's watches are used up; once some are free, watching it again works.
TEST_F(PathWatcherTest, WithTheSystemsWatchesUsedUpNothingIsWatchedAndTheWatcherSaysSo) {
    const auto url = QUrl::fromLocalFile(folder.path());
    // A new descriptor takes the lowest number free: a limit just above it leaves no more than two to take.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 2;
    if (lowered.rlim_cur >= before.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        GTEST_SKIP() << "the descriptors of this process cannot be limited: " << std::strerror(errno);
    // The user's instances are shared with every program of theirs: this takes two at most.
    std::vector<int> instances;
    int error = 0;
    for (int instance; error == 0;) {
        if ((instance = ::inotify_init1(IN_CLOEXEC)) >= 0) instances.push_back(instance);
        else error = errno;
    }
    watcher.watch(url);
    const bool watching = watcher.isWatching();
    const bool usedUp = watcher.watchesUsedUp();
    for (const int instance : instances) ::close(instance);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_EQ(error, EMFILE) << std::strerror(error);
    EXPECT_LE(instances.size(), 2u);
    EXPECT_FALSE(watching);
    EXPECT_TRUE(usedUp);

    watcher.watch(url);
    ASSERT_TRUE(watcher.isWatching());
    EXPECT_FALSE(watcher.watchesUsedUp());
    write(path("picture.png"), "png");
    EXPECT_TRUE(waitForChange(0));
}

}  // namespace
}  // namespace fremo::app
