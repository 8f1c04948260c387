// The process's one connection to the X server, shared by the live desktop services, with what they all need:
// a lock (Xlib is used from one thread at a time), error trapping (an X error or a lost server never ends the
// process), atoms, the point/pixel conversion and the reading of the windows of the window manager.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.hpp"

namespace fremo::plat::x11 {

// A managed (or override-redirect) top-level window as the window manager shows it.
struct TopLevel {
    Window client = 0;  // the application's window (for an override-redirect window: the window itself)
    Window frame = 0;   // its ancestor whose parent is the root
    bool viewable = false;
    bool hidden = false;  // minimized (_NET_WM_STATE_HIDDEN) or on another desktop
    bool overrideRedirect = false;
    bool desktopType = false;
    int layer = 0;
    std::optional<std::int32_t> pid;
    std::optional<std::string> name;
    // Root pixels.
    int clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0;
    // The frame around the client (_NET_FRAME_EXTENTS); negative for the invisible shadow margin of a window that
    // draws its own frame (_GTK_FRAME_EXTENTS).
    int extentLeft = 0, extentRight = 0, extentTop = 0, extentBottom = 0;
    int frameX() const { return clientX - extentLeft; }
    int frameY() const { return clientY - extentTop; }
    int frameWidth() const { return clientWidth + extentLeft + extentRight; }
    int frameHeight() const { return clientHeight + extentTop + extentBottom; }
    int shadowLeft() const { return extentLeft < 0 ? -extentLeft : 0; }
    int shadowTop() const { return extentTop < 0 ? -extentTop : 0; }
};

struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;  // root pixels
    bool primary = false;
};

class Session {
public:
    // The shared session; opens the display on first use and again after it was lost (at most once a second).
    static Session& shared();

    // The lock every caller holds around Xlib calls (recursive: helpers call helpers).
    std::recursive_mutex& lock() { return lock_; }
    // The display, or null without a server (call with the lock held).
    Display* display();
    Window root() const { return root_; }
    double scale() const { return scale_; }

    Atom atom(const char* name);

    // Error trapping: clear, make calls, then `synced()` flushes them and tells whether any failed.
    void clearErrors();
    bool synced();  // true when no error happened since clearErrors()
    bool lost() const;
    // Asks the server, the first time, to keep a pixmap of its own for every top-level (for captures); does not
    // wait for it.
    void keepOwnPixmaps();
    // The same, then waits, when needed, until the pixmaps can be read.
    void awaitOwnPixmaps();

    // Pixel/point conversion around the primary monitor's origin.
    Point toPoints(double px, double py);
    double toPoints(double length) const { return length / scale_; }
    int toPixelX(double x);
    int toPixelY(double y);
    int toPixels(double length) const;

    // Properties (absent on error). Format-32 values come back as long.
    std::optional<std::vector<long>> cardinals(Window w, const char* name, Atom type = 0);
    std::optional<std::string> text(Window w, const char* name);  // UTF8_STRING or STRING
    std::optional<std::string> windowName(Window w);               // _NET_WM_NAME, else WM_NAME

    bool windowManagerRunning();
    // The window manager's name, as its check window gives it; none without a manager.
    std::optional<std::string> windowManagerName();
    // Whether the window manager draws the frames around its windows where X11 cannot see them: KWin, while it
    // composites (as it always does in a Wayland session), draws title bars into its own picture of the screen, and the
    // frame window holds only black there. Such frames are no part of a window: its extents are none. Found out again
    // at most once a second.
    bool framesDrawnOutside();
    // Whether the window manager lists the atom in _NET_SUPPORTED.
    bool managerSupports(const char* name);
    std::vector<Monitor> monitors();  // primary first
    Monitor primaryMonitor();

    // The top-levels, bottom to top.
    std::vector<TopLevel> topLevels(bool includeUnmapped);
    std::optional<TopLevel> topLevelForClient(Window client);
    // The process's managed, viewable windows, bottom to top (cheaper than all top-levels with a manager).
    std::vector<TopLevel> clientsOf(std::int32_t pid);
    // The managed window carrying the property, if any.
    std::optional<Window> clientWithProperty(const char* name);
    // The application the window belongs to: its client's process, or the leader of the launch that started it.
    std::optional<std::int32_t> pidOf(Window w);
    // The processes connected to the server, as far as it knows them (X-Resource); none without X-Resource.
    std::optional<std::vector<std::int32_t>> clientPids();
    // The process of the window's client (X-Resource, else _NET_WM_PID).
    std::optional<std::int32_t> clientPid(Window w);
    // The top-most viewable top-level whose frame holds the root pixel.
    std::optional<TopLevel> topLevelAt(int px, int py);
    // The top-level client that contains (or is) the window.
    std::optional<Window> clientOf(Window w);
    // The client of the window that has the input focus (else the active window).
    std::optional<Window> focusedClient();

    // Asks for the client window's position and size (root pixels of the client itself, not its frame): with
    // _NET_MOVERESIZE_WINDOW where the window manager lists it (static gravity), else with a plain configure request,
    // which a manager gets as a request and which applies at once without one. A maximized window leaves that state
    // first: managers keep such a window where it is.
    void requestClientGeometry(Window client, std::optional<std::pair<int, int>> position,
                               std::optional<std::pair<int, int>> size);

    // Sends an EWMH client message to the root window.
    void sendRootMessage(Window w, const char* type, long d0, long d1, long d2, long d3, long d4);

private:
    Session();
    bool open();
    TopLevel describe(Window frame, Window client, const XWindowAttributes& frameAttributes);

    std::recursive_mutex lock_;
    Display* dpy_ = nullptr;
    Window root_ = 0;
    double scale_ = 1.0;
    bool xres_ = false;
    std::int64_t lastOpenAttempt_ = 0;
    int primaryX_ = 0, primaryY_ = 0;
    bool composite_ = false;
    std::optional<std::chrono::steady_clock::time_point> redirected_;
    std::optional<std::chrono::steady_clock::time_point> framesAsked_;
    bool framesOutside_ = false;
};

// The bundle identifier of the application bundle a process runs from (the enclosing X.app of its executable);
// empty when it runs from none.
std::string bundleIdentifierOfProcess(std::int32_t pid);

}  // namespace fremo::plat::x11
