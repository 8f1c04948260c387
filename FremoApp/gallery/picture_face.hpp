// One picture of a shot card, as the gallery shows it.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "FremoApp/model/gallery.hpp"

class QMenu;

namespace fremo::app {

// One picture of a card: its thumbnail (read off the main thread and kept in the shared cache), a dashed
// placeholder when it is not shot yet, or a placeholder saying "deleted" when its file is gone or "unreadable" when
// it is there but no picture can be read from it. The thumbnail is read at the size the face shows it, in the
// screen's pixels.
class PictureFace final : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const GalleryPicture&)> open;
        std::function<void(const GalleryPicture&)> trash;
        std::function<void(const QString&)> reveal;
    };
    PictureFace(GalleryPicture picture, qint64 revision, Hooks hooks, QWidget* parent);

    const GalleryPicture& picture() const { return picture_; }
    enum class State { notShot, loading, image, deleted, unreadable };
    State state() const { return state_; }
    void setRing(bool shown);
    bool ringShown() const { return ring_; }
    // The thumbnail's context menu (show in folder, move to Trash), none for a placeholder. The caller owns it.
    QMenu* makeContextMenu(QWidget* parent);
    // Starts reading the thumbnail when it is not known yet, or not at the face's present size (painting does the
    // same); until a new size arrives the face draws the one it has.
    void load();
    // Lets go of the thumbnail and the image drawn from it, and of a reading not delivered yet, to be read again
    // (from the cache, mostly) when the face is painted next: faces scrolled far away hold no pictures, so the
    // gallery's memory is bounded by the cache.
    void release();
    // The largest side of the thumbnail the face reads, in device pixels: its own larger side, rounded up to a
    // step so that a window resized a little keeps its thumbnails.
    int thumbnailSide() const;
    // The thumbnail the face holds now (none while loading or released).
    const QImage& thumbnail() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setState(State state);
    const QImage& shownImage();
    GalleryPicture picture_;
    qint64 revision_;
    Hooks hooks_;
    State state_;
    QImage image_;
    QImage shown_;
    qint64 shownFrom_ = 0;
    bool ring_ = false;
    // The side asked for last (that of `image_`, or of the reading on its way), 0 when none.
    int side_ = 0;
    // Whether the reading on its way is still wanted; cleared when the face lets go, none while none is on its way.
    std::shared_ptr<std::atomic<bool>> wanted_;
};

}  // namespace fremo::app
