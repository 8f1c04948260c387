#include "tests/journeys/outside_view.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include <poll.h>

namespace fremo::journeys {

using namespace std::chrono_literals;

// ---- Processes -----------------------------------------------------------------------------------------------

std::optional<std::chrono::nanoseconds> mainThreadTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    long long ran = 0;
    if (!(stat >> ran)) return std::nullopt;
    return std::chrono::nanoseconds(ran);
}

IdleWatcher::IdleWatcher(pid_t pid, std::chrono::milliseconds quiet, std::chrono::milliseconds busy)
    : pid_(pid), quiet_(quiet), busy_(busy) {
    const auto first = mainThreadTime(pid);
    gone_ = !first;
    readings_.push_back({Clock::now(), first.value_or(std::chrono::nanoseconds(0))});
    lastWork_ = readings_.front().at;
}

std::optional<Clock::time_point> IdleWatcher::read() {
    // A reading that finds the thread ran for 2 ms or more since the last one counts as work. The running time is
    // counted over the sliding stretch of `quiet`, not since the last work: a thread that did light work in short
    // slices (none of them counted as work) and then stopped does become idle, `quiet` after the slices stopped.
    constexpr auto working = std::chrono::milliseconds(2);
    if (gone_) return std::nullopt;
    const auto now = Clock::now();
    const auto ran = mainThreadTime(pid_);
    if (!ran) {
        gone_ = true;
        return std::nullopt;
    }
    if (*ran - readings_.back().ran >= working) lastWork_ = now;
    readings_.push_back({now, *ran});
    while (readings_.size() > 2 && readings_[1].at <= now - quiet_) readings_.pop_front();
    const Reading& from = readings_.front();
    if (now - lastWork_ >= quiet_ && from.at <= now - quiet_ && *ran - from.ran < busy_) return from.at;
    return std::nullopt;
}

std::optional<Clock::time_point> waitUntilIdle(pid_t pid, std::chrono::milliseconds limit,
                                               std::chrono::milliseconds quiet, std::chrono::milliseconds busy) {
    const auto end = Clock::now() + limit;
    IdleWatcher watcher(pid, quiet, busy);
    while (!watcher.gone() && Clock::now() < end) {
        std::this_thread::sleep_for(5ms);
        if (auto idle = watcher.read()) return idle;
    }
    return std::nullopt;
}

// ---- The screen ------------------------------------------------------------------------------------------------

Difference Pixels::difference(const Pixels& other) const {
    if (other.box.width != box.width || other.box.height != box.height || other.data.size() != data.size())
        return {static_cast<int>(std::max(data.size(), other.data.size())), {0, 0, box.width, box.height}};
    Difference difference;
    int left = box.width, top = box.height, right = -1, bottom = -1;
    for (int y = 0; y < box.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(box.width);
        for (int x = 0; x < box.width; ++x) {
            if ((data[row + x] & 0xFFFFFF) == (other.data[row + x] & 0xFFFFFF)) continue;
            ++difference.pixels;
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    }
    if (difference.pixels > 0) difference.box = {left, top, right - left + 1, bottom - top + 1};
    return difference;
}

int Pixels::colours(int atMost) const {
    std::vector<std::uint32_t> seen;
    for (const std::uint32_t pixel : data) {
        const std::uint32_t colour = pixel & 0xFFFFFF;
        if (std::find(seen.begin(), seen.end(), colour) != seen.end()) continue;
        seen.push_back(colour);
        if (static_cast<int>(seen.size()) >= atMost) break;
    }
    return static_cast<int>(seen.size());
}

namespace {

// Windows go away while they are looked at: their errors are expected and ignored.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct Screen::State {
    Display* display = nullptr;
    Window root = 0;
    int damageEvent = 0, damageError = 0;
    Atom clientList = 0, wmPid = 0, frameExtentsAtom = 0;
    std::map<Window, Damage> damages;
    std::map<Window, Clock::time_point> lastDamage;
    std::map<Window, Shown> shown;

    // Watches a window for its drawing and for the moment it becomes viewable; one already viewable is copied now.
    void watch(Window window, Clock::time_point at) {
        if (damages.count(window)) return;
        damages[window] = XDamageCreate(display, window, XDamageReportNonEmpty);
        XSelectInput(display, window, VisibilityChangeMask);
        noteShown(window, at);
    }
    // Copies a program's window from the screen the first time it is found viewable. The copy is taken before any
    // other event is read: what the server showed when it mapped the window, before the program drew into it.
    void noteShown(Window window, Clock::time_point at) {
        if (shown.count(window) || !pidOf(window)) return;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly) {
            return;
        }
        const auto box = frame(window);
        if (!box) return;
        shown[window] = Shown{window, at, grab(*box)};
    }
    // Where a window is on screen once it is viewable and whole in its frame: its frame, the ancestor that is a
    // child of the root, is as large as the window and the extents the window manager gives it, and holds the window
    // past its left and top extents. A window without a frame (no window manager, or one that does not reparent) is
    // whole once viewable.
    std::optional<Box> whole(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly) {
            return std::nullopt;
        }
        Window framing = window;
        while (true) {
            Window treeRoot = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, framing, &treeRoot, &parent, &children, &count)) return std::nullopt;
            if (children) XFree(children);
            if (parent == root || parent == 0) break;
            framing = parent;
        }
        const auto box = frame(window);
        if (!box || framing == window) return box;
        // A window manager that tells no extents is taken at its word that the window is framed once it shows.
        const auto extents = frameExtents(window);
        if (!extents) return box;
        const auto outer = frame(framing);
        if (!outer) return std::nullopt;
        const auto [left, right, top, bottom] = *extents;
        const bool framed = box->x - outer->x == left && box->y - outer->y == top &&
                            outer->width == box->width + left + right && outer->height == box->height + top + bottom;
        return framed ? box : std::nullopt;
    }
    // The extents of the frame the window manager put around a window: left, right, top, bottom.
    std::optional<std::array<long, 4>> frameExtents(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, frameExtentsAtom, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) != Success || !data) {
            return std::nullopt;
        }
        std::optional<std::array<long, 4>> extents;
        if (count == 4 && format == 32) {
            const auto* values = reinterpret_cast<const long*>(data);
            extents = std::array<long, 4>{values[0], values[1], values[2], values[3]};
        }
        XFree(data);
        return extents;
    }
    std::optional<pid_t> pidOf(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) != Success || !data) {
            return std::nullopt;
        }
        std::optional<pid_t> pid;
        if (count == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
        return pid;
    }
    std::optional<Box> frame(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) return std::nullopt;
        return Box{x, y, attributes.width, attributes.height};
    }
    Pixels grab(const Box& wanted) {
        const int screenWidth = DisplayWidth(display, DefaultScreen(display));
        const int screenHeight = DisplayHeight(display, DefaultScreen(display));
        Box box = wanted;
        box.x = std::clamp(wanted.x, 0, screenWidth);
        box.y = std::clamp(wanted.y, 0, screenHeight);
        box.width = std::max(0, std::min(wanted.x + wanted.width, screenWidth) - box.x);
        box.height = std::max(0, std::min(wanted.y + wanted.height, screenHeight) - box.y);
        Pixels pixels;
        pixels.box = box;
        if (box.width == 0 || box.height == 0) return pixels;
        XImage* image = XGetImage(display, root, box.x, box.y, static_cast<unsigned>(box.width),
                                  static_cast<unsigned>(box.height), AllPlanes, ZPixmap);
        if (!image) return pixels;
        pixels.data.resize(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
        for (int y = 0; y < box.height; ++y) {
            std::uint32_t* row = pixels.data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(box.width);
            if (image->bits_per_pixel == 32) {
                std::memcpy(row, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                            static_cast<std::size_t>(box.width) * 4);
            } else {
                for (int x = 0; x < box.width; ++x) row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
        return pixels;
    }
};

std::optional<std::string> Screen::problem() {
    if (!std::getenv("DISPLAY")) return "no DISPLAY: run it through tests/desktop/with-desktop";
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "the display cannot be opened";
    int event = 0, error = 0, major = 0, minor = 0;
    std::optional<std::string> missing;
    if (!XDamageQueryExtension(display, &event, &error)) missing = "the X server has no DAMAGE extension";
    else if (!XTestQueryExtension(display, &event, &error, &major, &minor)) missing = "the X server has no XTEST extension";
    XCloseDisplay(display);
    return missing;
}

Screen::Screen() : state_(std::make_unique<State>()) {
    XSetErrorHandler(ignoreErrors);
    state_->display = XOpenDisplay(nullptr);
    if (!state_->display) throw std::runtime_error("the display cannot be opened");
    state_->root = DefaultRootWindow(state_->display);
    XDamageQueryExtension(state_->display, &state_->damageEvent, &state_->damageError);
    state_->clientList = XInternAtom(state_->display, "_NET_CLIENT_LIST", False);
    state_->wmPid = XInternAtom(state_->display, "_NET_WM_PID", False);
    state_->frameExtentsAtom = XInternAtom(state_->display, "_NET_FRAME_EXTENTS", False);
    // Every top-level window made from now on is watched from its start, so its first drawing is seen.
    XSelectInput(state_->display, state_->root, SubstructureNotifyMask);
    XFlush(state_->display);
}

Screen::~Screen() {
    for (const auto& [window, damage] : state_->damages) XDamageDestroy(state_->display, damage);
    XCloseDisplay(state_->display);
}

int Screen::descriptor() const { return ConnectionNumber(state_->display); }

void Screen::handleEvents(const std::function<void(unsigned long, Clock::time_point)>& onDamage) {
    Display* display = state_->display;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        const auto at = Clock::now();
        if (event.type == CreateNotify) {
            state_->watch(event.xcreatewindow.window, at);
        } else if (event.type == VisibilityNotify) {
            state_->noteShown(event.xvisibility.window, at);
        } else if (event.type == state_->damageEvent + XDamageNotify) {
            const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
            XDamageSubtract(display, damage->damage, None, None);
            // A window drawn into is on screen even when its becoming viewable was not seen.
            state_->noteShown(damage->drawable, at);
            state_->lastDamage[damage->drawable] = at;
            if (onDamage) onDamage(damage->drawable, at);
        }
    }
}

std::vector<unsigned long> Screen::windowsOf(pid_t pid) {
    handleEvents();
    Display* display = state_->display;
    std::vector<std::pair<long, unsigned long>> found;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, state_->root, state_->clientList, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success && data) {
        const auto* windows = reinterpret_cast<const Window*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (state_->pidOf(windows[i]) != pid) continue;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, windows[i], &attributes) || attributes.map_state != IsViewable) continue;
            found.emplace_back(static_cast<long>(attributes.width) * attributes.height, windows[i]);
            state_->watch(windows[i], Clock::now());
        }
        XFree(data);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<unsigned long> windows;
    for (const auto& entry : found) windows.push_back(entry.second);
    return windows;
}

std::optional<Box> Screen::frame(unsigned long window) { return state_->frame(window); }

std::optional<Shown> Screen::firstShown(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (true) {
        handleEvents();
        const Shown* first = nullptr;
        for (const auto& [window, shown] : state_->shown) {
            if (state_->pidOf(window) != pid) continue;
            if (!first || shown.at < first->at) first = &shown;
        }
        if (first) return *first;
        if (Clock::now() >= end) return std::nullopt;
        pollfd wait{descriptor(), POLLIN, 0};
        ::poll(&wait, 1, 5);
    }
}

std::optional<Pixels> Screen::copyWhole(unsigned long window, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    Display* display = state_->display;
    while (true) {
        handleEvents();
        std::optional<Pixels> pixels;
        XGrabServer(display);
        if (const auto box = state_->whole(window)) pixels = state_->grab(*box);
        XUngrabServer(display);
        // What the server sent up to the copy (the drawing the map itself caused) is handled now, not taken later
        // for drawing done after it.
        XSync(display, False);
        handleEvents();
        if (pixels || Clock::now() >= end) return pixels;
        pollfd wait{descriptor(), POLLIN, 0};
        ::poll(&wait, 1, 5);
    }
}

bool Screen::waitUntilDrawn(unsigned long window, Clock::time_point since, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (true) {
        handleEvents();
        if (const auto drawn = lastDrawn(window); drawn && *drawn > since) return true;
        if (Clock::now() >= end) return false;
        pollfd wait{descriptor(), POLLIN, 0};
        ::poll(&wait, 1, 5);
    }
}

std::optional<Clock::time_point> Screen::lastDrawn(unsigned long window) const {
    const auto found = state_->lastDamage.find(window);
    if (found == state_->lastDamage.end()) return std::nullopt;
    return found->second;
}

Pixels Screen::grab(const Box& box) { return state_->grab(box); }

void Screen::key(const std::string& keysym, const std::vector<std::string>& modifiers) {
    Display* display = state_->display;
    const auto code = [&](const std::string& name) {
        const std::string symbol = name == "ctrl" ? "Control_L" : name == "shift" ? "Shift_L" : name == "alt" ? "Alt_L" : name;
        return XKeysymToKeycode(display, XStringToKeysym(symbol.c_str()));
    };
    for (const auto& modifier : modifiers) XTestFakeKeyEvent(display, code(modifier), True, CurrentTime);
    XTestFakeKeyEvent(display, code(keysym), True, CurrentTime);
    XTestFakeKeyEvent(display, code(keysym), False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) XTestFakeKeyEvent(display, code(*it), False, CurrentTime);
    XFlush(display);
}

void Screen::click(int x, int y) {
    Display* display = state_->display;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void Screen::drag(int fromX, int fromY, int toX, int toY) {
    Display* display = state_->display;
    XTestFakeMotionEvent(display, -1, fromX, fromY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    // The program sees a drag begin once the pointer has gone far enough, and follows it over where it passes.
    constexpr int steps = 12;
    for (int step = 1; step <= steps; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XTestFakeMotionEvent(display, -1, fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps,
                             CurrentTime);
        XFlush(display);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void Screen::close(unsigned long window) {
    Display* display = state_->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

std::optional<unsigned long> Screen::ownerOf(unsigned long window) {
    Window owner = 0;
    if (!XGetTransientForHint(state_->display, window, &owner) || owner == 0) return std::nullopt;
    return owner;
}

void Screen::scroll(int x, int y, int steps) {
    Display* display = state_->display;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    const unsigned button = steps > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(steps); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XFlush(display);
}

}  // namespace fremo::journeys
