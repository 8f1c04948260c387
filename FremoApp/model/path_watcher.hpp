// Watches one file or folder and calls back on the main thread when it is written, deleted or moved, or when a
// folder on the way to it is deleted, renamed or moved. A delete or move ends the watch until the owner watches
// again. The watcher reports events only; it never opens or
// reads what it watches, so a FIFO or a device is as safe to watch as a file.
#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace fremo::app {

// Where a watch's inotify instance comes from: the system, or in tests a stand-in for a system whose instances are
// used up. Asked on any thread.
class WatchInstances {
public:
    virtual ~WatchInstances() = default;
    // A new inotify instance, non-blocking and closed on exec; -1 with errno set when none can be made.
    virtual int make() = 0;
};

class PathWatcher final : public QObject {
    Q_OBJECT
public:
    // A watch of a path begun on any thread, before the path is read, for a watcher to take over later on the main
    // thread: what changed since it began is reported once the watcher has it. One never taken over ends when it
    // goes.
    class Begun {
    public:
        // The instance comes from `instances`, or from the system when there are none.
        explicit Begun(const QUrl& url, WatchInstances* instances = nullptr);
        ~Begun();
        Begun(Begun&& other) noexcept;
        Begun& operator=(Begun&&) = delete;

    private:
        friend class PathWatcher;
        QUrl url_;
        int descriptor_ = -1;  // the inotify instance, -1 when the path could not be watched
        unsigned long long device_ = 0;
        unsigned long long inode_ = 0;
        bool usedUp_ = false;  // the path could not be watched because the system's watches are used up
    };

    explicit PathWatcher(std::function<void()> onChange, QObject* parent = nullptr);
    ~PathWatcher() override;

    // Watches the path from now on; an empty URL watches nothing. Watching the path already watched does
    // nothing while the same item is there (another one put in its place is watched instead). A path that cannot be watched (missing, unreadable) is kept as the one asked for, and the next
    // call with it tries again. Symbolic links are followed to what they point at.
    void watch(const QUrl& url);
    // Watches the path of a watch begun earlier, as watch(url) does, and takes that watch over unless the same item
    // is watched already.
    void watch(Begun begun);
    const QUrl& watched() const { return watched_; }
    // True while events of the watched path arrive (false when idle, and when waiting to be asked again).
    bool isWatching() const { return descriptor_ >= 0; }
    // The path asked for last is not watched because the system's watches are used up (its inotify instances, or
    // the watches they may hold): the owner hears of no change until it watches again once some are free.
    bool watchesUsedUp() const { return usedUp_; }
    // For a file: true when its latest change has not yet been followed by a writer closing it, so another
    // program may still be in the middle of writing it.
    bool writing() const { return writing_; }
    // Reads the events that have arrived and not been delivered yet, without telling the owner: writing() and
    // isWatching() are then up to date.
    void catchUp();

private:
    // Whether the path is watched already, and the item the watch began on is still there.
    bool stillWatching(const QUrl& url) const;
    void cancel();
    // Reads the pending events; returns whether the owner should hear of them.
    bool readEvents();
    void deliver();

    std::function<void()> onChange_;
    QUrl watched_;
    int descriptor_ = -1;  // the inotify instance, -1 when nothing is watched
    QSocketNotifier* notifier_ = nullptr;
    // What the path was when the watch began, so that a replaced or removed item ends the watch.
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    bool writing_ = false;
    bool usedUp_ = false;
};

}  // namespace fremo::app
