#include "platform/desktop/x11_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <cstring>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "platform/system/processes.hpp"

namespace fremo::plat::x11 {

namespace {

std::atomic<int> errorCount{0};
std::atomic<bool> connectionLost{false};

int recordError(Display*, XErrorEvent*) {
    errorCount.fetch_add(1);
    return 0;
}

int recordIOError(Display*) {
    connectionLost.store(true);
    return 0;
}

void keepRunning(Display*, void*) { connectionLost.store(true); }

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double configuredScale() {
    const char* text = std::getenv("FREMO_BACKING_SCALE");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value) || value < 0.25 || value > 8) return 1.0;
    return value;
}

}  // namespace

Session& Session::shared() {
    static Session* session = new Session;  // lives as long as the process: the redirect is held by it
    return *session;
}

Session::Session() : scale_(configuredScale()) {
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(recordIOError);
}

bool Session::open() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    XSetIOErrorExitHandler(dpy, keepRunning, nullptr);
    dpy_ = dpy;
    connectionLost.store(false);
    root_ = DefaultRootWindow(dpy);
    int eventBase = 0, errorBase = 0;
    xres_ = XResQueryExtension(dpy, &eventBase, &errorBase);
    int major = 0, minor = 0;
    composite_ = XCompositeQueryExtension(dpy, &eventBase, &errorBase) && XCompositeQueryVersion(dpy, &major, &minor);
    redirected_.reset();
    framesAsked_.reset();
    Monitor primary = primaryMonitor();
    primaryX_ = primary.x;
    primaryY_ = primary.y;
    return true;
}

Display* Session::display() {
    if (dpy_ && !connectionLost.load()) return dpy_;
    if (dpy_ && connectionLost.load()) {
        // The old connection is dead; it is left as it is (closing it would only raise more I/O errors).
        dpy_ = nullptr;
    }
    std::int64_t now = nowMilliseconds();
    if (lastOpenAttempt_ != 0 && now - lastOpenAttempt_ < 1000) return nullptr;
    lastOpenAttempt_ = now;
    return open() ? dpy_ : nullptr;
}

bool Session::lost() const { return connectionLost.load(); }

void Session::keepOwnPixmaps() {
    Display* dpy = display();
    if (!dpy || !composite_ || redirected_) return;
    // Every top-level keeps its own pixmap from now on, so a covered window can still be captured. The server
    // makes them while the caller goes on: nothing here waits for its answer.
    XCompositeRedirectSubwindows(dpy, root_, CompositeRedirectAutomatic);
    XFlush(dpy);
    redirected_ = std::chrono::steady_clock::now();
}

void Session::awaitOwnPixmaps() {
    keepOwnPixmaps();
    if (!redirected_) return;
    // The windows are given 30 ms after the redirect to draw what was covered into their pixmaps.
    const auto ready = *redirected_ + std::chrono::milliseconds(30);
    if (std::chrono::steady_clock::now() < ready) std::this_thread::sleep_until(ready);
}

Atom Session::atom(const char* name) {
    Display* dpy = display();
    return dpy ? XInternAtom(dpy, name, False) : None;
}

void Session::clearErrors() { errorCount.store(0); }

bool Session::synced() {
    Display* dpy = display();
    if (!dpy) return false;
    XSync(dpy, False);
    return errorCount.load() == 0 && !connectionLost.load();
}

Point Session::toPoints(double px, double py) { return {(px - primaryX_) / scale_, (py - primaryY_) / scale_}; }

int Session::toPixelX(double x) { return static_cast<int>(std::lround(x * scale_)) + primaryX_; }
int Session::toPixelY(double y) { return static_cast<int>(std::lround(y * scale_)) + primaryY_; }
int Session::toPixels(double length) const { return static_cast<int>(std::lround(length * scale_)); }

namespace {

struct XFreeDeleter {
    void operator()(unsigned char* data) const {
        if (data) XFree(data);
    }
};
using XData = std::unique_ptr<unsigned char, XFreeDeleter>;

// A window property's items with their count, when it exists with items of `bits` bits; none otherwise.
std::optional<std::pair<XData, unsigned long>> readProperty(Display* dpy, Window w, Atom property, Atom type,
                                                            int bits) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    int status =
        XGetWindowProperty(dpy, w, property, 0, 65536, False, type, &actualType, &format, &count, &after, &raw);
    XData data(raw);
    if (status != Success || !data || format != bits) return std::nullopt;
    return std::make_pair(std::move(data), count);
}

}  // namespace

std::optional<std::vector<long>> Session::cardinals(Window w, const char* name, Atom type) {
    Display* dpy = display();
    if (!dpy) return std::nullopt;
    clearErrors();
    auto property = readProperty(dpy, w, atom(name), type ? type : AnyPropertyType, 32);
    if (!property) return std::nullopt;
    const long* values = reinterpret_cast<const long*>(property->first.get());  // format 32 arrives as long[]
    return std::vector<long>(values, values + property->second);
}

std::optional<std::string> Session::text(Window w, const char* name) {
    Display* dpy = display();
    if (!dpy) return std::nullopt;
    auto property = readProperty(dpy, w, atom(name), AnyPropertyType, 8);
    if (!property) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(property->first.get()), property->second);
}

std::optional<std::string> Session::windowName(Window w) {
    if (auto name = text(w, "_NET_WM_NAME")) return name;
    Display* dpy = display();
    if (!dpy) return std::nullopt;
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        std::string result(name);
        XFree(name);
        return result;
    }
    return std::nullopt;
}

bool Session::windowManagerRunning() {
    auto check = cardinals(root_, "_NET_SUPPORTING_WM_CHECK");
    return check && !check->empty() && (*check)[0] != 0;
}

std::optional<std::string> Session::windowManagerName() {
    auto check = cardinals(root_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (!check || check->empty() || (*check)[0] == 0) return std::nullopt;
    return text(static_cast<Window>((*check)[0]), "_NET_WM_NAME");
}

bool Session::framesDrawnOutside() {
    Display* dpy = display();
    if (!dpy) return false;
    const auto now = std::chrono::steady_clock::now();
    if (framesAsked_ && now - *framesAsked_ < std::chrono::seconds(1)) return framesOutside_;
    framesAsked_ = now;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
    framesOutside_ = windowManagerName() == "KWin" && XGetSelectionOwner(dpy, atom(selection.c_str())) != None;
    return framesOutside_;
}

bool Session::managerSupports(const char* name) {
    if (!windowManagerRunning()) return false;
    auto supported = cardinals(root_, "_NET_SUPPORTED", XA_ATOM);
    if (!supported) return false;
    const Atom wanted = atom(name);
    return std::find(supported->begin(), supported->end(), static_cast<long>(wanted)) != supported->end();
}

std::vector<Monitor> Session::monitors() {
    std::vector<Monitor> result;
    Display* dpy = display();
    if (!dpy) return result;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(dpy, &eventBase, &errorBase)) {
        int count = 0;
        XRRMonitorInfo* infos = XRRGetMonitors(dpy, root_, True, &count);
        if (infos) {
            for (int i = 0; i < count; ++i) {
                Monitor m{infos[i].x, infos[i].y, infos[i].width, infos[i].height, infos[i].primary != 0};
                if (m.width > 0 && m.height > 0) result.push_back(m);
            }
            XRRFreeMonitors(infos);
        }
    }
    if (result.empty()) {
        int screen = DefaultScreen(dpy);
        result.push_back({0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen), true});
    }
    // Primary first; else the monitor at (0, 0) first.
    std::size_t first = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (result[i].primary) {
            first = i;
            break;
        }
        if (result[i].x == 0 && result[i].y == 0 && !result[first].primary) first = i;
    }
    if (first != 0) std::swap(result[0], result[first]);
    return result;
}

Monitor Session::primaryMonitor() {
    auto all = monitors();
    return all.empty() ? Monitor{} : all.front();
}

std::optional<std::int32_t> Session::pidOf(Window w) {
    // A window of a process that a launch started belongs to the launch's application: the launch's leader
    // stands for its whole process group (a launcher script and the program it runs).
    auto pid = clientPid(w);
    if (pid) pid = ChildProcesses::applicationOf(*pid);
    return pid;
}

std::optional<std::vector<std::int32_t>> Session::clientPids() {
    Display* dpy = display();
    if (!dpy || !xres_) return std::nullopt;
    XResClientIdSpec spec{0, XRES_CLIENT_ID_PID_MASK};  // every client
    long count = 0;
    XResClientIdValue* values = nullptr;
    clearErrors();
    if (XResQueryClientIds(dpy, 1, &spec, &count, &values) != Success || !values) return std::nullopt;
    std::vector<std::int32_t> pids;
    for (long i = 0; i < count; ++i) {
        pid_t pid = XResGetClientPid(&values[i]);
        if (pid > 0) pids.push_back(static_cast<std::int32_t>(pid));
    }
    XResClientIdsDestroy(count, values);
    return pids;
}

std::optional<std::int32_t> Session::clientPid(Window w) {
    Display* dpy = display();
    if (!dpy) return std::nullopt;
    if (xres_) {
        XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        clearErrors();
        if (XResQueryClientIds(dpy, 1, &spec, &count, &values) == Success && values) {
            std::optional<std::int32_t> found;
            for (long i = 0; i < count; ++i) {
                pid_t pid = XResGetClientPid(&values[i]);
                if (pid > 0) found = static_cast<std::int32_t>(pid);
            }
            XResClientIdsDestroy(count, values);
            if (found) return found;
        }
    }
    auto declared = cardinals(w, "_NET_WM_PID", XA_CARDINAL);
    if (declared && !declared->empty() && (*declared)[0] > 0) return static_cast<std::int32_t>((*declared)[0]);
    return std::nullopt;
}

namespace {

bool hasWmState(Session& s, Window w) {
    Display* dpy = s.display();
    if (!dpy) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(dpy, w, s.atom("WM_STATE"), 0, 2, False, AnyPropertyType, &type, &format,
                                    &count, &after, &data) == Success &&
                 type != None;
    if (data) XFree(data);
    return found;
}

// The client inside a frame: the frame itself or a descendant (two levels) carrying WM_STATE.
std::optional<Window> findClient(Session& s, Window frame, int depth) {
    if (hasWmState(s, frame)) return frame;
    if (depth == 0) return std::nullopt;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Display* dpy = s.display();
    if (!dpy || !XQueryTree(dpy, frame, &rootReturn, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = count; i-- > 0 && !found;) found = findClient(s, children[i], depth - 1);
    if (children) XFree(children);
    return found;
}

bool contains(const std::vector<long>& atoms, Atom a) {
    for (long value : atoms) {
        if (static_cast<Atom>(value) == a) return true;
    }
    return false;
}

}  // namespace

TopLevel Session::describe(Window frame, Window client, const XWindowAttributes& frameAttributes) {
    TopLevel t;
    t.frame = frame;
    t.client = client;
    t.viewable = frameAttributes.map_state == IsViewable;
    t.overrideRedirect = frameAttributes.override_redirect;
    Display* dpy = display();
    if (!dpy) return t;  // the server went away meanwhile
    XWindowAttributes clientAttributes{};
    if (client != frame) {
        if (!XGetWindowAttributes(dpy, client, &clientAttributes)) clientAttributes = frameAttributes;
    } else {
        clientAttributes = frameAttributes;
    }
    Window child = 0;
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy, client, root_, 0, 0, &rx, &ry, &child);
    t.clientX = rx;
    t.clientY = ry;
    t.clientWidth = clientAttributes.width;
    t.clientHeight = clientAttributes.height;
    // A frame the manager draws outside X11 is left out: a picture of it would be a black band (see
    // framesDrawnOutside), so the window is its client area.
    if (client != frame && !framesDrawnOutside()) {
        if (auto extents = cardinals(client, "_NET_FRAME_EXTENTS"); extents && extents->size() >= 4) {
            t.extentLeft = static_cast<int>((*extents)[0]);
            t.extentRight = static_cast<int>((*extents)[1]);
            t.extentTop = static_cast<int>((*extents)[2]);
            t.extentBottom = static_cast<int>((*extents)[3]);
        }
    }
    if (!t.extentLeft && !t.extentRight && !t.extentTop && !t.extentBottom) {
        // A window that draws its own title bar and shadow (GTK, where the manager takes such windows, as mutter
        // and KWin do) declares the invisible margin its shadow takes: the window as seen is the client less it.
        if (auto margin = cardinals(client, "_GTK_FRAME_EXTENTS"); margin && margin->size() >= 4) {
            t.extentLeft = -static_cast<int>((*margin)[0]);
            t.extentRight = -static_cast<int>((*margin)[1]);
            t.extentTop = -static_cast<int>((*margin)[2]);
            t.extentBottom = -static_cast<int>((*margin)[3]);
        }
    }
    t.name = windowName(client);
    t.pid = pidOf(client);

    std::vector<long> types = cardinals(client, "_NET_WM_WINDOW_TYPE", XA_ATOM).value_or(std::vector<long>{});
    std::vector<long> states = cardinals(client, "_NET_WM_STATE", XA_ATOM).value_or(std::vector<long>{});
    t.hidden = contains(states, atom("_NET_WM_STATE_HIDDEN"));
    if (auto desktop = cardinals(client, "_NET_WM_DESKTOP", XA_CARDINAL); desktop && !desktop->empty()) {
        auto current = cardinals(root_, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
        unsigned long mine = static_cast<unsigned long>((*desktop)[0]) & 0xFFFFFFFFUL;
        if (current && !current->empty() && mine != 0xFFFFFFFFUL &&
            mine != (static_cast<unsigned long>((*current)[0]) & 0xFFFFFFFFUL)) {
            t.hidden = true;
        }
    }
    auto isType = [&](const char* name) { return contains(types, atom(name)); };
    if (cardinals(client, "_FREMO_MENU_BAR")) {
        t.layer = 24;
    } else if (isType("_NET_WM_WINDOW_TYPE_DESKTOP")) {
        t.desktopType = true;
        t.layer = -2147483623;  // the desktop's own level, below everything
    } else if (isType("_NET_WM_WINDOW_TYPE_DOCK")) {
        t.layer = 20;
    } else if (isType("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU") || isType("_NET_WM_WINDOW_TYPE_POPUP_MENU") ||
               isType("_NET_WM_WINDOW_TYPE_MENU") || isType("_NET_WM_WINDOW_TYPE_COMBO") ||
               isType("_NET_WM_WINDOW_TYPE_TOOLTIP") || isType("_NET_WM_WINDOW_TYPE_NOTIFICATION") ||
               isType("_NET_WM_WINDOW_TYPE_DND")) {
        t.layer = 101;
    } else if (isType("_NET_WM_WINDOW_TYPE_UTILITY") || isType("_NET_WM_WINDOW_TYPE_TOOLBAR") ||
               contains(states, atom("_NET_WM_STATE_ABOVE"))) {
        t.layer = 3;
    } else if (t.overrideRedirect && !isType("_NET_WM_WINDOW_TYPE_NORMAL") &&
               !isType("_NET_WM_WINDOW_TYPE_DIALOG")) {
        t.layer = 101;
    } else {
        t.layer = 0;
    }
    return t;
}

std::vector<TopLevel> Session::topLevels(bool includeUnmapped) {
    std::vector<TopLevel> result;
    Display* dpy = display();
    if (!dpy) return result;
    clearErrors();
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root_, &rootReturn, &parent, &children, &count)) return result;
    std::vector<Window> frames(children, children + count);
    if (children) XFree(children);
    for (Window frame : frames) {  // bottom to top
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy, frame, &attributes)) continue;  // gone meanwhile
        if (attributes.c_class == InputOnly) continue;
        std::optional<Window> client;
        if (attributes.override_redirect) {
            if (attributes.map_state != IsViewable) continue;
            client = frame;
        } else {
            client = findClient(*this, frame, 2);
            if (!client) continue;  // the window manager's own windows
        }
        TopLevel t = describe(frame, *client, attributes);
        if (!t.viewable && !includeUnmapped) continue;
        if (!t.viewable && attributes.override_redirect) continue;
        result.push_back(t);
    }
    return result;
}

std::optional<TopLevel> Session::topLevelAt(int px, int py) {
    std::vector<TopLevel> levels = topLevels(false);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {  // top-most first
        if (px >= it->frameX() && px < it->frameX() + it->frameWidth() && py >= it->frameY() &&
            py < it->frameY() + it->frameHeight())
            return *it;
    }
    return std::nullopt;
}

// The window's parent (0 for the root); none when the window cannot be queried.
static std::optional<Window> parentOf(Display* dpy, Window window) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    return parent;
}

// The client's ancestor whose parent is the root.
static std::optional<Window> frameOf(Display* dpy, Window root, Window client) {
    Window current = client;
    for (int i = 0; i < 64; ++i) {
        auto parent = parentOf(dpy, current);
        if (!parent) return std::nullopt;
        if (*parent == root || *parent == 0) return current;
        current = *parent;
    }
    return std::nullopt;
}

std::optional<TopLevel> Session::topLevelForClient(Window client) {
    Display* dpy = display();
    if (!dpy || client == 0) return std::nullopt;
    clearErrors();
    auto frame = frameOf(dpy, root_, client);
    if (!frame) return std::nullopt;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, *frame, &attributes)) return std::nullopt;
    if (attributes.override_redirect && *frame != client) return std::nullopt;
    if (!attributes.override_redirect && !hasWmState(*this, client)) return std::nullopt;
    return describe(*frame, client, attributes);
}

std::vector<TopLevel> Session::clientsOf(std::int32_t pid) {
    std::vector<TopLevel> result;
    Display* dpy = display();
    if (!dpy) return result;
    if (windowManagerRunning()) {
        if (auto stacking = cardinals(root_, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
            for (long id : *stacking) {
                Window client = static_cast<Window>(id);
                if (pidOf(client) != pid) continue;
                auto t = topLevelForClient(client);
                if (t && t->viewable) result.push_back(*t);
            }
            return result;
        }
    }
    for (const TopLevel& t : topLevels(false)) {
        if (t.pid == pid && !t.overrideRedirect) result.push_back(t);
    }
    return result;
}

std::optional<Window> Session::clientWithProperty(const char* name) {
    if (!display()) return std::nullopt;
    if (windowManagerRunning()) {
        if (auto clients = cardinals(root_, "_NET_CLIENT_LIST", XA_WINDOW)) {
            for (long id : *clients) {
                if (cardinals(static_cast<Window>(id), name)) return static_cast<Window>(id);
            }
            return std::nullopt;
        }
    }
    for (const TopLevel& t : topLevels(false)) {
        if (cardinals(t.client, name)) return t.client;
    }
    return std::nullopt;
}

std::optional<Window> Session::clientOf(Window w) {
    Display* dpy = display();
    if (!dpy || w == 0 || w == root_) return std::nullopt;
    // Climb to the child of the root, then look for the client inside it.
    Window current = w;
    for (int i = 0; i < 64; ++i) {
        auto parent = parentOf(dpy, current);
        if (!parent) return std::nullopt;
        if (hasWmState(*this, current)) return current;
        if (*parent == root_ || *parent == 0) break;
        current = *parent;
    }
    if (auto client = findClient(*this, current, 2)) return client;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy, current, &attributes) && attributes.override_redirect) return current;
    return std::nullopt;
}

std::optional<Window> Session::focusedClient() {
    Display* dpy = display();
    if (!dpy) return std::nullopt;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus != None && focus != PointerRoot) {
        if (auto client = clientOf(focus)) return client;
    }
    auto active = cardinals(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active && !active->empty() && (*active)[0] != 0) return static_cast<Window>((*active)[0]);
    return std::nullopt;
}

void Session::sendRootMessage(Window w, const char* type, long d0, long d1, long d2, long d3, long d4) {
    Display* dpy = display();
    if (!dpy) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = d0;
    event.xclient.data.l[1] = d1;
    event.xclient.data.l[2] = d2;
    event.xclient.data.l[3] = d3;
    event.xclient.data.l[4] = d4;
    XSendEvent(dpy, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
}

void Session::requestClientGeometry(Window client, std::optional<std::pair<int, int>> position,
                                    std::optional<std::pair<int, int>> size) {
    Display* dpy = display();
    if (!dpy || (!position && !size)) return;
    if (windowManagerRunning()) {
        const Atom vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT"), horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        auto maximized = [&] {
            auto states = cardinals(client, "_NET_WM_STATE", XA_ATOM).value_or(std::vector<long>{});
            return contains(states, vertical) || contains(states, horizontal);
        };
        if (maximized()) {
            sendRootMessage(client, "_NET_WM_STATE", 0, static_cast<long>(vertical), static_cast<long>(horizontal), 2, 0);
            for (int i = 0; i < 100 && maximized(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (windowManagerRunning() && managerSupports("_NET_MOVERESIZE_WINDOW")) {
        long flags = 10 | (2 << 12);  // static gravity, from a tool
        if (position) flags |= (1 << 8) | (1 << 9);
        if (size) flags |= (1 << 10) | (1 << 11);
        sendRootMessage(client, "_NET_MOVERESIZE_WINDOW", flags, position ? position->first : 0,
                        position ? position->second : 0, size ? size->first : 0, size ? size->second : 0);
        return;
    }
    XWindowChanges changes{};
    unsigned mask = 0;
    if (position) {
        changes.x = position->first;
        changes.y = position->second;
        mask |= CWX | CWY;
    }
    if (size) {
        changes.width = std::max(1, size->first);
        changes.height = std::max(1, size->second);
        mask |= CWWidth | CWHeight;
    }
    XConfigureWindow(dpy, client, mask, &changes);
    XFlush(dpy);
}

std::string bundleIdentifierOfProcess(std::int32_t pid) {
    if (pid <= 0) return {};
    char buffer[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string exe(buffer, static_cast<std::size_t>(n));
    const std::string marker = ".app/Contents/MacOS/";
    std::size_t at = exe.rfind(marker);
    if (at == std::string::npos) return {};
    std::string plist = exe.substr(0, at + 4) + "/Contents/Info.plist";
    std::ifstream in(plist, std::ios::binary);
    if (!in) return {};
    std::string content(64 * 1024, '\0');  // an Info.plist is small; read a bounded prefix
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t key = content.find("<key>CFBundleIdentifier</key>");
    if (key == std::string::npos) return {};
    std::size_t open = content.find("<string>", key);
    std::size_t close = content.find("</string>", open);
    if (open == std::string::npos || close == std::string::npos) return {};
    std::string between = content.substr(key + 29, open - key - 29);
    if (between.find_first_not_of(" \t\r\n") != std::string::npos) return {};
    return content.substr(open + 8, close - open - 8);
}

}  // namespace fremo::plat::x11
