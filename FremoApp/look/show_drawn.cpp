#include "FremoApp/look/show_drawn.hpp"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "FremoApp/look/after_paint.hpp"

namespace fremo::look {

namespace {

// Whether the server takes the window's pixels as those of a QImage of RGB32: 32 bits each, least significant
// byte first, red, green and blue in the bytes a QImage has them in.
bool takesRgb32(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes) return false;
    const xcb_visualid_t visual = attributes->visual;
    std::free(attributes);
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth)) {
            for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type)) {
                if (type.data->visual_id != visual) continue;
                if (depth.data->depth != 24 || type.data->red_mask != 0xFF0000 || type.data->green_mask != 0xFF00 ||
                    type.data->blue_mask != 0xFF)
                    return false;
                for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
                    if (format.data->depth == 24) return format.data->bits_per_pixel == 32;
                return false;
            }
        }
    }
    return false;
}

// How the server takes memory of the program's: none, memory handed over as a file descriptor (MIT-SHM 1.2), or
// that too as the memory of a pixmap.
enum class Sharing { none, images, pixmaps };

Sharing sharingOf(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present) return Sharing::none;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    if (!version) return Sharing::none;
    Sharing sharing = Sharing::none;
    if (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2))
        sharing = version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP ? Sharing::pixmaps
                                                                                                 : Sharing::images;
    std::free(version);
    return sharing;
}

// Memory that the X server maps as well.
class SharedMemory {
public:
    static std::unique_ptr<SharedMemory> make(std::size_t size) {
        const int fd = ::memfd_create("fremo-window-picture", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ::close(fd);
            return nullptr;
        }
        // Its pages are made at once, not one fault at a time as the drawing first touches them.
        void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (data == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<SharedMemory>(new SharedMemory(fd, static_cast<uchar*>(data), size));
    }
    ~SharedMemory() {
        ::munmap(data_, size_);
        if (fd_ >= 0) ::close(fd_);
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    uchar* data() const { return data_; }
    // Hands the memory to the server as a segment (the connection closes the descriptor once it is sent); the memory
    // of a pixmap is one the server may write.
    xcb_shm_seg_t attach(xcb_connection_t* connection, bool writable) {
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        xcb_shm_attach_fd(connection, segment, std::exchange(fd_, -1), writable ? 0 : 1);
        return segment;
    }

private:
    SharedMemory(int fd, uchar* data, std::size_t size) : fd_(fd), data_(data), size_(size) {}
    int fd_;
    uchar* data_;
    std::size_t size_;
};

// The size of the picture: the window's, with room for a window manager that makes the window larger as it maps it
// (mutter maximises a window that takes most of the screen): a quarter more each way, within the screen. A background
// repeats: the room keeps the window's content from showing twice in a larger window, it only shows its colour there.
QSize pictureSize(const QWidget& window, qreal ratio) {
    const QSize size = window.size() * ratio;
    const QScreen* screen = window.screen();
    if (!screen) return size;
    const QSize available = screen->availableGeometry().size() * ratio;
    return size.expandedTo(available.boundedTo(size * 1.25));
}

// The window drawn as it will first show, in a pixmap of the server: the memory of the picture itself where the
// server takes it as a pixmap's, else copied into a pixmap from shared memory, or sent over the connection in strips
// of one request each. It holds what the server uses until it is released.
class Picture {
public:
    Picture(QWidget& window, xcb_connection_t* connection, xcb_window_t id) : connection_(connection) {
        const qreal ratio = window.devicePixelRatioF();
        const QSize size = pictureSize(window, ratio);
        const auto width = static_cast<std::uint16_t>(size.width());
        const auto height = static_cast<std::uint16_t>(size.height());
        const std::size_t line = static_cast<std::size_t>(size.width()) * 4;
        const Sharing sharing = sharingOf(connection);
        if (sharing != Sharing::none) memory_ = SharedMemory::make(line * height);
        QImage image = memory_
                           ? QImage(memory_->data(), width, height, static_cast<qsizetype>(line), QImage::Format_RGB32)
                           : QImage(size, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        if (const QSize own = window.size(); size != own * ratio) {
            QPainter room(&image);
            const QColor colour = window.palette().color(QPalette::Window);
            const QSize all = size / ratio;
            room.fillRect(own.width(), 0, all.width() - own.width(), all.height(), colour);
            room.fillRect(0, own.height(), own.width(), all.height() - own.height(), colour);
        }
        // Rendering a hidden window polishes it and lays it out at its size first, as showing it would.
        window.render(&image);

        pixmap_ = xcb_generate_id(connection);
        if (memory_) {
            segment_ = memory_->attach(connection, sharing == Sharing::pixmaps);
            if (sharing == Sharing::pixmaps) {
                xcb_shm_create_pixmap(connection, pixmap_, id, width, height, 24, segment_, 0);
                return;
            }
        }
        xcb_create_pixmap(connection, 24, pixmap_, id, width, height);
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, pixmap_, 0, nullptr);
        if (memory_) {
            xcb_shm_put_image(connection, pixmap_, gc, width, height, 0, 0, width, height, 0, 0, 24,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
            xcb_shm_detach(connection, std::exchange(segment_, 0));
            memory_.reset();
        } else {
            // A request's length is counted in 4-byte units, its header included.
            const std::size_t largest = static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4 - 64;
            const int strip = std::max<int>(1, static_cast<int>(largest / line));
            for (int top = 0; top < height; top += strip) {
                const int rows = std::min(strip, height - top);
                xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, width,
                              static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, 24,
                              static_cast<std::uint32_t>(line * rows), image.constScanLine(top));
            }
        }
        xcb_free_gc(connection, gc);
    }
    ~Picture() {
        xcb_free_pixmap(connection_, pixmap_);
        if (segment_) xcb_shm_detach(connection_, segment_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    xcb_pixmap_t pixmap() const { return pixmap_; }

private:
    xcb_connection_t* connection_;
    std::unique_ptr<SharedMemory> memory_;
    xcb_shm_seg_t segment_ = 0;
    xcb_pixmap_t pixmap_ = 0;
};

void setBackground(xcb_connection_t* connection, xcb_window_t window, xcb_pixmap_t pixmap) {
    const std::uint32_t value = pixmap;
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &value);
}

// Makes the window's backing store, into which it draws itself, and touches its memory once, while the window
// manager takes the window on and the window waits to be told it is on screen: its first drawing then goes into
// memory that is ready, as every later one does.
void prepareBackingStore(QWidget& window) {
    QBackingStore* store = window.backingStore();
    if (!store) return;
    const QRect all(QPoint(0, 0), window.size());
    store->resize(all.size());
    store->beginPaint(all);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(all, window.palette().color(QPalette::Window));
    }
    store->endPaint();
}

// The events that settle a window: calls queued to the main thread, a future's word that its work is done (the
// watchers of work on other threads hear of it so), and the layouts asked for.
constexpr QEvent::Type settling[] = {QEvent::MetaCall, QEvent::FutureCallOut, QEvent::LayoutRequest};

bool settles(QEvent::Type type) { return std::find(std::begin(settling), std::end(settling), type) != std::end(settling); }

// Counts the events of the kinds that settle a window as the application delivers them, whatever their receiver.
class SettlingCount final : public QObject {
public:
    SettlingCount() { qApp->installEventFilter(this); }
    ~SettlingCount() override { qApp->removeEventFilter(this); }
    SettlingCount(const SettlingCount&) = delete;
    SettlingCount& operator=(const SettlingCount&) = delete;

    int take() { return std::exchange(count_, 0); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (settles(event->type())) ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// Delivers the queued work of the window's own (the window, every object under it, and the objects that feed it),
// of the kinds that settle it, one kind after the other. Each receiver is looked up again before its turn: a call may
// delete or make the window's parts. What the rest of the application has queued waits for the loop.
void deliverOwnWork(QWidget& window, const std::vector<QPointer<QObject>>& feeders) {
    std::vector<QPointer<QObject>> receivers;
    const QList<QObject*> parts = window.findChildren<QObject*>();
    receivers.reserve(static_cast<std::size_t>(parts.size()) + feeders.size() + 1);
    receivers.emplace_back(&window);
    for (QObject* part : parts) receivers.emplace_back(part);
    for (const QPointer<QObject>& feeder : feeders)
        if (feeder) receivers.push_back(feeder);
    for (const QEvent::Type type : settling)
        for (const QPointer<QObject>& receiver : receivers)
            if (receiver) QCoreApplication::sendPostedEvents(receiver, type);
}

// Lets the window settle as it would in its first turns of the loop, before it is drawn: the calls its parts queued
// as they were made and shown (a document to take, what a check found, the ranges of their scroll bars), then the
// layouts they asked for, again until they ask for nothing more, and, while `coming` says that work on other threads
// is still to arrive, what that work delivers through the window or its feeders, until `limit` has passed. Qt's own
// delivery runs them, which copes with a call that deletes or makes objects. False when the window kept asking for
// more within the rounds it is given or the time it is given, or its work had not arrived by then, or it went.
bool settle(QWidget& window, const std::vector<QPointer<QObject>>& feeders, const std::function<bool()>& coming,
            std::chrono::milliseconds limit) {
    constexpr int rounds = 64;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const QPointer<QWidget> shown(&window);
    SettlingCount count;
    for (int round = 0; round < rounds;) {
        deliverOwnWork(window, feeders);
        if (!shown) return false;
        const bool delivered = count.take() > 0;
        if (!delivered && (!coming || !coming())) return true;
        // A slow call, or work that keeps the window waiting, is given no more than the limit.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (delivered) {
            ++round;
            continue;
        }
        // What the work delivers is posted to this thread: a look every millisecond takes it in soon after.
        QThread::msleep(1);
    }
    return false;
}

}  // namespace

void showDrawn(QWidget& window, const std::function<bool()>& coming, const std::vector<QPointer<QObject>>& feeders,
               std::chrono::milliseconds limit) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The window manager gives a maximised or full-screen window a size of its own: the picture would not fit it.
    const bool sizedByManager =
        window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
    if (!window.isWindow() || window.isVisible() || sizedByManager || !x11 || !x11->connection()) {
        window.show();
        return;
    }
    xcb_connection_t* connection = x11->connection();
    // The window is made on the server now, not yet mapped: only showing it on screen maps it.
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (!takesRgb32(connection, id)) {
        window.show();
        return;
    }
    // Shown first as a widget but not on screen: laid out and with its parts shown as they will be on screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // The picture shows the window as it settles. A window that does not settle in time, or that went meanwhile, is
    // not drawn ahead: a first frame that jumps would be worse than one the window draws itself.
    QPointer<QWidget> shown(&window);
    const bool settled = settle(window, feeders, coming, limit);
    if (!shown) return;
    std::shared_ptr<Picture> picture;
    if (settled) picture = std::make_shared<Picture>(window, connection, id);
    window.hide();
    window.setAttribute(Qt::WA_DontShowOnScreen, false);
    if (!picture) {
        window.show();
        return;
    }
    setBackground(connection, id, picture->pixmap());
    xcb_flush(connection);
    window.show();
    prepareBackingStore(window);
    // The window's own first drawing is on screen: from now on it draws every exposure itself, as before.
    afterFirstFrame(window, &window, [connection, id, picture]() mutable {
        setBackground(connection, id, XCB_BACK_PIXMAP_NONE);
        picture.reset();
        xcb_flush(connection);
    });
}

}  // namespace fremo::look
