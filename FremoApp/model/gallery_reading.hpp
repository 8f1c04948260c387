// A reading of the save folder into the gallery catalogue: asked for on the main thread, made on the executor's
// thread, and taken in on the main thread unless the model has moved on meanwhile. Everything that asks for the
// gallery (becoming active, the folder's watcher, a run's end, a check of the script) reads the folder this way, so
// that no listing of it, however large the folder or slow its disk, holds the window.
#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "FremoApp/model/gallery.hpp"
#include "FremoApp/model/path_watcher.hpp"

namespace fremo::app {

struct GalleryReading {
    // What the folder is read for: the save folder, the pictures expected in it and those the last run saved; and
    // the catalogue the model held when the reading was asked for, whose texts the new one borrows.
    QUrl folder;
    std::shared_ptr<const std::vector<ExpectedPicture>> expected;
    QSet<QString> newPaths;
    std::shared_ptr<const Gallery> from;
    // Nothing watches the folder yet: a watch of it is begun before it is read, so that what changes in it from then
    // on is reported once the model's watcher takes the watch over. Its inotify instance comes from `instances`
    // (none: the system).
    bool watchFirst = false;
    std::shared_ptr<WatchInstances> instances;

    // What the reading found: the catalogue (`from` itself when it is the same), the watch begun, and its place
    // among the model's readings in the order they began to list the folder.
    std::shared_ptr<const Gallery> found;
    std::optional<PathWatcher::Begun> watch;
    quint64 number = 0;

    // A reading to be made of `folder` for those pictures, from the catalogue `from`.
    static std::shared_ptr<GalleryReading> of(QUrl folder, std::shared_ptr<const std::vector<ExpectedPicture>> expected,
                                              QSet<QString> newPaths, std::shared_ptr<const Gallery> from,
                                              bool watchFirst, std::shared_ptr<WatchInstances> instances);

    // Reads the folder, on the executor's thread; `readings` counts the model's readings as they begin.
    void read(std::atomic<quint64>& readings);
};

}  // namespace fremo::app
