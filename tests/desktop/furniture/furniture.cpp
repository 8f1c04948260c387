// The furniture of the headless test desktop.
//
//   fremo-desktop-furniture --menubar [--height PX]
//       A strip across the top of the primary monitor titled "Menubar" (a dock window that reserves its
//       height), hosting an XEmbed system tray: tray icons dock into the strip from its right end, left to right
//       in docking order. It is also the desktop's settings manager (XSETTINGS) when no other one runs: it
//       publishes the theme name Net/ThemeName "Adwaita" and nothing else.
//   fremo-desktop-furniture --wallpaper [--colour RRGGBB]
//       A desktop-type window titled "Wallpaper-1" covering the whole screen in one flat colour. The test desktop
//       runs this mode from a copy of the program inside a "Dock.app" bundle.
//   fremo-desktop-furniture --frames-config FILE
//       Writes openbox's configuration for the desktop's own window frames (see frames.hpp) and ends; the desktop
//       starts openbox with it.
//   fremo-desktop-furniture --frames FILE
//       Has openbox, started with that configuration, draw the frames in the light or dark theme the windows ask for.
//
// The modes that serve wait for the window manager, map their window (when they have one), print "ready" on
// standard output and then serve until the X connection goes away or they receive SIGTERM.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "tests/desktop/furniture/frames.hpp"
#include "tests/desktop/furniture/x_properties.hpp"

namespace {

volatile std::sig_atomic_t quitRequested = 0;

void onSignal(int) { quitRequested = 1; }

int ignoreXError(Display*, XErrorEvent*) { return 0; }

using furniture::atom;
using furniture::longValues;

void setCardinals(Display* dpy, Window w, const char* name, Atom type, const std::vector<long>& values) {
    XChangeProperty(dpy, w, atom(dpy, name), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

void setTitle(Display* dpy, Window w, const std::string& title) {
    XStoreName(dpy, w, title.c_str());
    XChangeProperty(dpy, w, atom(dpy, "_NET_WM_NAME"), atom(dpy, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void setPid(Display* dpy, Window w) {
    setCardinals(dpy, w, "_NET_WM_PID", XA_CARDINAL, {static_cast<long>(getpid())});
}

bool windowManagerRunning(Display* dpy) {
    const auto check = longValues(dpy, DefaultRootWindow(dpy), atom(dpy, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 1);
    return check && check->size() == 1;
}

void waitForWindowManager(Display* dpy) {
    for (int i = 0; i < 500 && !windowManagerRunning(dpy); ++i) usleep(10000);
}

bool inClientList(Display* dpy, Window w) {
    const auto clients = longValues(dpy, DefaultRootWindow(dpy), atom(dpy, "_NET_CLIENT_LIST"), XA_WINDOW, 4096);
    return clients && std::find(clients->begin(), clients->end(), static_cast<long>(w)) != clients->end();
}

// Maps the window and makes sure the window manager took it on: a window mapped while the manager is still
// starting up can slip past it, so map it once more when it is not listed after a while.
void mapManaged(Display* dpy, Window w) {
    XMapWindow(dpy, w);
    XSync(dpy, False);
    for (int attempt = 0; attempt < 10; ++attempt) {
        for (int i = 0; i < 20; ++i) {
            if (inClientList(dpy, w)) return;
            usleep(10000);
        }
        XUnmapWindow(dpy, w);
        XSync(dpy, False);
        XMapWindow(dpy, w);
        XSync(dpy, False);
    }
}

struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
};

Monitor primaryMonitor(Display* dpy) {
    Monitor m;
    m.width = DisplayWidth(dpy, DefaultScreen(dpy));
    m.height = DisplayHeight(dpy, DefaultScreen(dpy));
    return m;
}

unsigned long parseColour(const char* text) { return std::strtoul(text, nullptr, 16) & 0xffffffUL; }

// Waits for X events or a signal; returns false when the connection is gone or a signal asked us to stop.
bool waitForEvents(Display* dpy) {
    while (!quitRequested) {
        if (XPending(dpy) > 0) return true;
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        int n = poll(&fd, 1, 200);
        if (n > 0 && (fd.revents & (POLLHUP | POLLERR))) return false;
    }
    return false;
}

void announceReady() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

int runWallpaper(Display* dpy, unsigned long colour) {
    Monitor screen = primaryMonitor(dpy);
    Window root = DefaultRootWindow(dpy);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = colour;
    attrs.event_mask = ExposureMask;
    Window w = XCreateWindow(dpy, root, 0, 0, static_cast<unsigned>(screen.width),
                             static_cast<unsigned>(screen.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attrs);
    setTitle(dpy, w, "Wallpaper-1");
    setPid(dpy, w);
    Atom desktopType = atom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP");
    XChangeProperty(dpy, w, atom(dpy, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&desktopType), 1);
    XClassHint hint{const_cast<char*>("wallpaper"), const_cast<char*>("Dock")};
    XSetClassHint(dpy, w, &hint);
    mapManaged(dpy, w);
    announceReady();
    while (waitForEvents(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
    }
    return 0;
}

// The menu bar strip with its XEmbed tray.
class MenuBar {
public:
    MenuBar(Display* dpy, int height, unsigned long colour) : dpy_(dpy), height_(height) {
        Monitor screen = primaryMonitor(dpy);
        width_ = screen.width;
        Window root = DefaultRootWindow(dpy);
        XSetWindowAttributes attrs{};
        attrs.background_pixel = colour;
        attrs.event_mask = ExposureMask | SubstructureNotifyMask | StructureNotifyMask;
        strip_ = XCreateWindow(dpy, root, screen.x, screen.y, static_cast<unsigned>(width_),
                               static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &attrs);
        setTitle(dpy, strip_, "Menubar");
        setPid(dpy, strip_);
        Atom dockType = atom(dpy, "_NET_WM_WINDOW_TYPE_DOCK");
        XChangeProperty(dpy, strip_, atom(dpy, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dockType), 1);
        // Marks the strip as the desktop's menu bar (the platform layer gives it the menu bar's layer).
        setCardinals(dpy, strip_, "_FREMO_MENU_BAR", XA_CARDINAL, {1});
        setCardinals(dpy, strip_, "_NET_WM_STRUT", XA_CARDINAL, {0, 0, height_, 0});
        setCardinals(dpy, strip_, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
                     {0, 0, height_, 0, 0, 0, 0, 0, screen.x, screen.x + width_ - 1, 0, 0});
        setCardinals(dpy, strip_, "_NET_WM_DESKTOP", XA_CARDINAL, {static_cast<long>(0xFFFFFFFF)});
        XClassHint hint{const_cast<char*>("menubar"), const_cast<char*>("Menubar")};
        XSetClassHint(dpy, strip_, &hint);
        mapManaged(dpy, strip_);
        XMoveWindow(dpy, strip_, screen.x, screen.y);
        acquireTraySelection();
        acquireSettingsSelection();
        XSync(dpy, False);
    }

    int run() {
        announceReady();
        while (waitForEvents(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            handle(ev);
        }
        return 0;
    }

private:
    static constexpr long kRequestDock = 0;

    void acquireTraySelection() {
        std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy_));
        traySelection_ = atom(dpy_, name.c_str());
        opcode_ = atom(dpy_, "_NET_SYSTEM_TRAY_OPCODE");
        setCardinals(dpy_, strip_, "_NET_SYSTEM_TRAY_ORIENTATION", XA_CARDINAL, {0});
        VisualID visual = XVisualIDFromVisual(DefaultVisual(dpy_, DefaultScreen(dpy_)));
        setCardinals(dpy_, strip_, "_NET_SYSTEM_TRAY_VISUAL", XA_VISUALID, {static_cast<long>(visual)});
        XSetSelectionOwner(dpy_, traySelection_, strip_, CurrentTime);
        announceManager(traySelection_, strip_);
    }

    // Announces a new owner of a manager selection to the clients that wait for one.
    void announceManager(Atom selection, Window owner) {
        XClientMessageEvent ev{};
        ev.type = ClientMessage;
        ev.window = DefaultRootWindow(dpy_);
        ev.message_type = atom(dpy_, "MANAGER");
        ev.format = 32;
        ev.data.l[0] = CurrentTime;
        ev.data.l[1] = static_cast<long>(selection);
        ev.data.l[2] = static_cast<long>(owner);
        XSendEvent(dpy_, DefaultRootWindow(dpy_), False, StructureNotifyMask, reinterpret_cast<XEvent*>(&ev));
    }

    // The settings manager: a window of its own holds the selection and the settings (little-endian, serial 0,
    // one string setting).
    void acquireSettingsSelection() {
        const std::string name = "_XSETTINGS_S" + std::to_string(DefaultScreen(dpy_));
        const Atom selection = atom(dpy_, name.c_str());
        if (XGetSelectionOwner(dpy_, selection) != None) return;
        settings_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), -1, -1, 1, 1, 0, 0, 0);
        const std::string key = "Net/ThemeName", theme = "Adwaita";
        std::string block(4, '\0');
        const auto number = [&block](unsigned long value, int size) {
            for (int i = 0; i < size; ++i) block.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        };
        const auto pad = [&block](std::size_t n) { block.append((4 - n % 4) % 4, '\0'); };
        number(0, 4);  // serial
        number(1, 4);  // one setting
        block.push_back(1);  // a string
        block.push_back(0);
        number(key.size(), 2);
        block += key;
        pad(key.size());
        number(0, 4);  // last changed at serial 0
        number(theme.size(), 4);
        block += theme;
        pad(theme.size());
        const Atom property = atom(dpy_, "_XSETTINGS_SETTINGS");
        XChangeProperty(dpy_, settings_, property, property, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()));
        XSetSelectionOwner(dpy_, selection, settings_, CurrentTime);
        if (XGetSelectionOwner(dpy_, selection) == settings_) announceManager(selection, settings_);
    }

    void handle(const XEvent& ev) {
        if (ev.type == ClientMessage && ev.xclient.message_type == opcode_ && ev.xclient.data.l[1] == kRequestDock) {
            dock(static_cast<Window>(ev.xclient.data.l[2]));
        } else if (ev.type == DestroyNotify) {
            forget(ev.xdestroywindow.window);
        } else if (ev.type == UnmapNotify && ev.xunmap.event == strip_) {
            // An icon that unmaps itself stays docked; a withdrawn one leaves through DestroyNotify or reparent.
        } else if (ev.type == ReparentNotify && ev.xreparent.parent != strip_) {
            forget(ev.xreparent.window);
        }
    }

    void dock(Window icon) {
        if (std::find(icons_.begin(), icons_.end(), icon) != icons_.end()) return;
        icons_.push_back(icon);
        XSelectInput(dpy_, icon, StructureNotifyMask);
        XReparentWindow(dpy_, icon, strip_, 0, 0);
        XMapRaised(dpy_, icon);
        sendEmbeddedNotify(icon);
        layout();
    }

    void forget(Window icon) {
        auto it = std::find(icons_.begin(), icons_.end(), icon);
        if (it == icons_.end()) return;
        icons_.erase(it);
        layout();
    }

    // Icons sit at the right end of the strip, in docking order from left to right.
    void layout() {
        int size = height_;
        int x = width_ - static_cast<int>(icons_.size()) * size - size / 2;
        for (Window icon : icons_) {
            XMoveResizeWindow(dpy_, icon, x, 0, static_cast<unsigned>(size), static_cast<unsigned>(size));
            x += size;
        }
        XSync(dpy_, False);
    }

    void sendEmbeddedNotify(Window icon) {
        XClientMessageEvent ev{};
        ev.type = ClientMessage;
        ev.window = icon;
        ev.message_type = atom(dpy_, "_XEMBED");
        ev.format = 32;
        ev.data.l[0] = CurrentTime;
        ev.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
        ev.data.l[3] = static_cast<long>(strip_);
        ev.data.l[4] = 0;  // protocol version
        XSendEvent(dpy_, icon, False, NoEventMask, reinterpret_cast<XEvent*>(&ev));
    }

    Display* dpy_;
    int height_;
    int width_ = 0;
    Window strip_ = None;
    Window settings_ = None;
    Atom traySelection_ = None;
    Atom opcode_ = None;
    std::vector<Window> icons_;
};

// The desktop's frame themes: "frames" beside this program.
std::string frameThemes() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "frames";
    const std::string program(path, static_cast<std::size_t>(n));
    return program.substr(0, program.rfind('/')) + "/frames";
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode;
    std::string config;
    int height = 24;
    unsigned long colour = 0x2f6f9f;
    bool colourGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--menubar" || arg == "--wallpaper") {
            mode = arg;
        } else if ((arg == "--frames" || arg == "--frames-config") && i + 1 < argc) {
            mode = arg;
            config = argv[++i];
        } else if (arg == "--height" && i + 1 < argc) {
            height = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--colour" && i + 1 < argc) {
            colour = parseColour(argv[++i]);
            colourGiven = true;
        } else {
            mode.clear();
            break;
        }
    }
    if (mode.empty()) {
        std::fprintf(stderr,
                     "usage: %s --menubar [--height PX] | --wallpaper [--colour RRGGBB] | --frames-config FILE | "
                     "--frames FILE\n",
                     argv[0]);
        return 2;
    }
    if (mode == "--frames-config") {
        std::string problem;
        if (furniture::writeFramesConfig(config, frameThemes(), problem)) return 0;
        std::fprintf(stderr, "furniture: %s\n", problem.c_str());
        return 1;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "furniture: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    waitForWindowManager(dpy);
    int status = 0;
    if (mode == "--wallpaper") {
        status = runWallpaper(dpy, colour);
    } else if (mode == "--frames") {
        status = furniture::followVariants(dpy, config, frameThemes(), waitForEvents);
    } else {
        MenuBar bar(dpy, height, colourGiven ? colour : 0xe8e8e8);
        status = bar.run();
    }
    XCloseDisplay(dpy);
    return status;
}
