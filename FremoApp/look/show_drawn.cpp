#include "FremoApp/look/show_drawn.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "FremoApp/look/after_paint.hpp"

namespace fremo::look {

namespace {

// Whether the server takes pictures of this depth as 32-bit pixels in the byte order of a QImage of RGB32.
bool takesRgb32(xcb_connection_t* connection, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth) return format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    return false;
}

std::optional<std::uint8_t> depthOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry) return std::nullopt;
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    return depth;
}

// Whether the server maps memory handed to it as a file descriptor (MIT-SHM 1.2).
bool takesSharedMemory(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present) return false;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    if (!version) return false;
    const bool fds = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    std::free(version);
    return fds;
}

// Memory of a picture that the X server reads as well: the window is drawn into it, and the server copies it from
// there, without the picture going through the connection.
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
    // Hands the memory to the server as a segment (the connection closes the descriptor once it is sent).
    xcb_shm_seg_t attach(xcb_connection_t* connection) {
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        xcb_shm_attach_fd(connection, segment, std::exchange(fd_, -1), 1);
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

// Draws the window as it will first show into a new pixmap of the server: through shared memory where the server
// takes it, else sent over the connection in strips of one request each.
xcb_pixmap_t pictureOf(QWidget& window, xcb_connection_t* connection, xcb_window_t id, std::uint8_t depth) {
    const qreal ratio = window.devicePixelRatioF();
    const QSize size = pictureSize(window, ratio);
    const auto width = static_cast<std::uint16_t>(size.width());
    const auto height = static_cast<std::uint16_t>(size.height());
    const std::size_t line = static_cast<std::size_t>(size.width()) * 4;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, id, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    std::unique_ptr<SharedMemory> shared;
    if (takesSharedMemory(connection)) shared = SharedMemory::make(line * height);
    QImage picture = shared ? QImage(shared->data(), width, height, static_cast<qsizetype>(line), QImage::Format_RGB32)
                            : QImage(size, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    if (const QSize own = window.size(); size != own * ratio) {
        QPainter room(&picture);
        const QColor colour = window.palette().color(QPalette::Window);
        const QSize all = size / ratio;
        room.fillRect(own.width(), 0, all.width() - own.width(), all.height(), colour);
        room.fillRect(0, own.height(), own.width(), all.height() - own.height(), colour);
    }
    // Rendering a hidden window polishes it and lays it out at its size first, as showing it would.
    window.render(&picture);
    if (shared) {
        const xcb_shm_seg_t segment = shared->attach(connection);
        xcb_shm_put_image(connection, pixmap, gc, width, height, 0, 0, width, height, 0, 0, depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
        xcb_shm_detach(connection, segment);
    } else {
        // A request's length is counted in 4-byte units, its header included.
        const std::size_t largest = static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4 - 64;
        const int strip = std::max<int>(1, static_cast<int>(largest / line));
        for (int top = 0; top < height; top += strip) {
            const int rows = std::min(strip, height - top);
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, static_cast<std::uint16_t>(rows),
                          0, static_cast<std::int16_t>(top), 0, depth, static_cast<std::uint32_t>(line * rows),
                          picture.constScanLine(top));
        }
    }
    xcb_free_gc(connection, gc);
    return pixmap;
}

void setBackground(xcb_connection_t* connection, xcb_window_t window, xcb_pixmap_t pixmap) {
    const std::uint32_t value = pixmap;
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &value);
}

}  // namespace

void showDrawn(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The window manager gives a maximised or full-screen window a size of its own: the picture would not fit it.
    const bool sizedByManager = window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
    if (!window.isWindow() || window.isVisible() || sizedByManager || !x11 || !x11->connection()) {
        window.show();
        return;
    }
    xcb_connection_t* connection = x11->connection();
    // The window is made on the server now, not yet mapped; showing it maps it.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::optional<std::uint8_t> depth = depthOf(connection, id);
    if (!depth || !takesRgb32(connection, *depth)) {
        window.show();
        return;
    }
    const xcb_pixmap_t pixmap = pictureOf(window, connection, id, *depth);
    setBackground(connection, id, pixmap);
    xcb_flush(connection);
    window.show();
    // The window's own first drawing is on screen: from now on it draws every exposure itself, as before.
    afterFirstFrame(window, &window, [connection, id, pixmap] {
        setBackground(connection, id, XCB_BACK_PIXMAP_NONE);
        xcb_free_pixmap(connection, pixmap);
        xcb_flush(connection);
    });
}

}  // namespace fremo::look
