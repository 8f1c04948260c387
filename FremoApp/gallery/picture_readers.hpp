// The threads that read pictures for the gallery and the viewer.
#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace fremo::app {

// Reading pictures stays off the toolkit's shared thread pool: the painter spreads large fills and smooth scaling
// over that pool, and a screen of decodes queued there would make every paint on the main thread wait for them.
//
// Thumbnails come by the dozen as a screen of cards appears: their threads run at a lower priority than the main
// thread, which lays out and paints what they deliver, so on a busy machine the cards show first. They still get
// their share of the processor and are never starved.
QThreadPool& thumbnailReaders();
// Whole pictures the user is about to look at (the viewer's neighbours): a few threads at normal priority.
QThreadPool& pictureReaders();

// Lowers the calling thumbnail thread's priority, once.
void lowerThumbnailThread();

template <class Read>
auto readThumbnail(Read read) {
    return QtConcurrent::run(&thumbnailReaders(), [read = std::move(read)]() mutable {
        lowerThumbnailThread();
        return read();
    });
}

template <class Read>
auto readAheadPicture(Read read) {
    return QtConcurrent::run(&pictureReaders(), std::move(read));
}

}  // namespace fremo::app
