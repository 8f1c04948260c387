// Watches one file or folder and calls back on the main thread when it is written, deleted or moved. A delete
// or move ends the watch until the owner watches again. The watcher reports events only; it never opens or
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
    // nothing. A path that cannot be watched (missing, unreadable) is kept as the one asked for, and the next
    // call with it tries again. Symbolic links are followed to what they point at.
    void watch(const QUrl& url);
    const QUrl& watched() const { return watched_; }
    // True while events of the watched path arrive (false when idle, and when waiting to be asked again).
    bool isWatching() const { return descriptor_ >= 0; }

private:
    void cancel();
    void deliver();

    std::function<void()> onChange_;
    QUrl watched_;
    int descriptor_ = -1;  // the inotify instance, -1 when nothing is watched
    QSocketNotifier* notifier_ = nullptr;
    // What the path was when the watch began, so that a replaced or removed item ends the watch.
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
};

}  // namespace fremo::app
