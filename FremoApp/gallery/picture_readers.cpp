#include "FremoApp/gallery/picture_readers.hpp"

#include <QCoreApplication>
#include <QThread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fremo::app {

namespace {

QThreadPool* thumbnails = nullptr;
QThreadPool* pictures = nullptr;

// Reads still running when the application ends are waited for, and queued ones dropped, before the caches they
// write to go away.
void finishReads() {
    for (QThreadPool* pool : {thumbnails, pictures}) {
        if (!pool) continue;
        pool->clear();
        pool->waitForDone();
    }
}

QThreadPool* makePool(const char* name, int threads) {
    auto* pool = new QThreadPool;
    pool->setObjectName(QString::fromLatin1(name));
    pool->setMaxThreadCount(threads);
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine(finishReads);
    }
    return pool;
}

}  // namespace

void lowerThumbnailThread() {
    static thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    // On Linux each thread has its own nice value; raising it needs no privilege. Only thumbnail tasks run on
    // these threads, so the change stays with them.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(now + 5, 19));
}

QThreadPool& thumbnailReaders() {
    static QThreadPool* pool = thumbnails = makePool("thumbnailReaders", std::max(2, QThread::idealThreadCount() - 1));
    return *pool;
}

QThreadPool& pictureReaders() {
    static QThreadPool* pool = pictures = makePool("pictureReaders", 2);
    return *pool;
}

}  // namespace fremo::app
