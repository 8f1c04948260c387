#include "FremoApp/model/path_watcher.hpp"

namespace fremo::app {

PathWatcher::PathWatcher(std::function<void()> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)) {}

PathWatcher::~PathWatcher() { watch(QUrl()); }

void PathWatcher::watch(const QUrl& url) { watched_ = url; }

}  // namespace fremo::app
