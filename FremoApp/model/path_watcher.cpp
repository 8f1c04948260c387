#include "FremoApp/model/path_watcher.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <utility>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fremo::app {

namespace {

// A file reports writes of its contents, a writer closing it, and its own removal or move. A folder reports
// entries added, removed or renamed in it (not writes into the files it holds) and its own removal or move. A
// change of the link count (IN_ATTRIB) is how an unlinked file that is still open somewhere shows its removal.
constexpr uint32_t fileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t endingEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
// The folders on the way to the path report only their own removal or move, after which the path names nothing.
constexpr uint32_t wayEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Whether a failed inotify call ran out of what the system allows: instances (per user, or descriptors of the process
// or of the system) or watches (per user).
bool outOfWatches(int error) { return error == EMFILE || error == ENFILE || error == ENOSPC; }

// Watches every folder on the way to the path (but the root), so that renaming or moving any of them ends the
// watch as a move of the path itself does. A folder that cannot be watched is passed over; one that is also the
// path (through a link) keeps the events it is watched for.
void watchTheWay(int descriptor, const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    while (folder.size() > 1) {
        (void)::inotify_add_watch(descriptor, QFile::encodeName(folder).constData(), wayEvents | IN_MASK_ADD);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) break;
        folder = parent;
    }
}

}  // namespace

PathWatcher::PathWatcher(std::function<void()> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)) {}

PathWatcher::~PathWatcher() { cancel(); }

void PathWatcher::cancel() {
    if (notifier_) {
        // The owner may watch again from inside its change handler, while the notifier is delivering.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    writing_ = false;
}

PathWatcher::Begun::Begun(const QUrl& url, WatchInstances* instances) : url_(url) {
    if (url.isEmpty() || !url.isLocalFile()) return;
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    if (path.isEmpty() || path.contains('\0')) return;
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) return;  // waiting: the next watch of this path tries again
    const int descriptor = instances ? instances->make() : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        usedUp_ = outOfWatches(errno);
        return;
    }
    const uint32_t mask = S_ISDIR(info.st_mode) ? folderEvents : fileEvents;
    if (::inotify_add_watch(descriptor, path.constData(), mask) < 0) {
        usedUp_ = outOfWatches(errno);
        ::close(descriptor);
        return;
    }
    watchTheWay(descriptor, url.toLocalFile());
    descriptor_ = descriptor;
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

PathWatcher::Begun::~Begun() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

PathWatcher::Begun::Begun(Begun&& other) noexcept
    : url_(std::move(other.url_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      device_(other.device_),
      inode_(other.inode_),
      usedUp_(other.usedUp_) {}

bool PathWatcher::stillWatching(const QUrl& url) const {
    if (url != watched_ || descriptor_ < 0) return false;
    // Still the item the watch began on. One put in its place (whose events have not been read yet) is not.
    struct stat info {};
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    return ::stat(path.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

void PathWatcher::watch(const QUrl& url) {
    if (stillWatching(url)) return;
    watch(Begun(url));
}

void PathWatcher::watch(Begun begun) {
    if (stillWatching(begun.url_)) return;
    cancel();
    watched_ = begun.url_;
    usedUp_ = begun.usedUp_;
    if (begun.descriptor_ < 0) return;
    descriptor_ = std::exchange(begun.descriptor_, -1);
    device_ = begun.device_;
    inode_ = begun.inode_;
    // Events that came before the watch was taken over are delivered at the loop's next turn.
    notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { deliver(); });
}

void PathWatcher::catchUp() { (void)readEvents(); }

// One delivery: every event pending now is read at once and the owner is told once.
void PathWatcher::deliver() {
    if (readEvents() && onChange_) onChange_();
}

bool PathWatcher::readEvents() {
    if (descriptor_ < 0) return false;
    alignas(struct inotify_event) char buffer[16 * 1024];
    bool ending = false;
    bool any = false;
    bool reported = false;  // an event of its own, not only a change of attributes
    for (;;) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        any = true;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            if (event->mask & endingEvents) ending = true;
            if (event->mask & ~static_cast<uint32_t>(IN_ATTRIB)) reported = true;
            // In order: a change opens a write, and a writer closing the file ends it.
            if (event->mask & IN_MODIFY) writing_ = true;
            if (event->mask & IN_CLOSE_WRITE) writing_ = false;
            offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
    if (!any) return false;
    if (!ending) {
        // A file unlinked while another program holds it open, or replaced under the same name, is no longer
        // what the path names: the watch of the old one ends like a delete.
        struct stat info {};
        const QByteArray path = QFile::encodeName(watched_.toLocalFile());
        if (::stat(path.constData(), &info) != 0 || info.st_dev != device_ || info.st_ino != inode_) ending = true;
    }
    // Attributes alone (a touch, a change of mode) are not reported unless they showed the file gone.
    if (!reported && !ending) return false;
    if (ending) cancel();
    return true;
}

}  // namespace fremo::app
