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

class PathWatcher final : public QObject {
    Q_OBJECT
public:
    explicit PathWatcher(std::function<void()> onChange, QObject* parent = nullptr);
    ~PathWatcher() override;

    // Watches the path from now on; an empty URL watches nothing. Watching the path already watched does
    // nothing while the same item is there (another one put in its place is watched instead). A path that cannot be watched (missing, unreadable) is kept as the one asked for, and the next
    // call with it tries again. Symbolic links are followed to what they point at.
    void watch(const QUrl& url);
    const QUrl& watched() const { return watched_; }
    // True while events of the watched path arrive (false when idle, and when waiting to be asked again).
    bool isWatching() const { return descriptor_ >= 0; }
    // For a file: true when its latest change has not yet been followed by a writer closing it, so another
    // program may still be in the middle of writing it.
    bool writing() const { return writing_; }
    // Reads the events that have arrived and not been delivered yet, without telling the owner: writing() and
    // isWatching() are then up to date.
    void catchUp();

private:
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
};

}  // namespace fremo::app
