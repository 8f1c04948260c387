// Watches one file or folder and calls back on the main thread when it is written, deleted or moved. A delete
// or move ends the watch until the owner watches again.
#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace fremo::app {

class PathWatcher final : public QObject {
    Q_OBJECT
public:
    explicit PathWatcher(std::function<void()> onChange, QObject* parent = nullptr);
    ~PathWatcher() override;

    // Watches the path from now on; an empty URL watches nothing. A path that cannot be opened is not watched.
    void watch(const QUrl& url);
    const QUrl& watched() const { return watched_; }

private:
    std::function<void()> onChange_;
    QUrl watched_;
    int descriptor_ = -1;  // the inotify instance, -1 when nothing is watched
    class QSocketNotifier* notifier_ = nullptr;
};

}  // namespace fremo::app
