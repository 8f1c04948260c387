#include "platform/desktop/menu_bar_extras.hpp"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/desktop/x11_session.hpp"

namespace fremo::plat::x11 {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

std::optional<Window> menuBarStrip() {
    Session& s = Session::shared();
    Lock guard(s.lock());
    return s.clientWithProperty("_FREMO_MENU_BAR");
}

std::optional<std::vector<Window>> trayIcons(std::int32_t pid) {
    Session& s = Session::shared();
    Lock guard(s.lock());
    auto strip = menuBarStrip();
    Display* dpy = s.display();
    if (!strip || !dpy) return std::nullopt;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, *strip, &rootReturn, &parent, &children, &count)) return std::nullopt;
    std::vector<std::pair<int, Window>> icons;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (s.pidOf(children[i]) != pid) continue;
        icons.emplace_back(attributes.x, children[i]);
    }
    if (children) XFree(children);
    std::sort(icons.begin(), icons.end());
    std::vector<Window> windows;
    for (const auto& [x, window] : icons) windows.push_back(window);
    return windows;
}

std::optional<AXValue> trayAttribute(Window icon, const std::string& name) {
    Session& s = Session::shared();
    Lock guard(s.lock());
    Display* dpy = s.display();
    if (!dpy) return std::nullopt;
    XWindowAttributes attributes{};
    s.clearErrors();
    if (!XGetWindowAttributes(dpy, icon, &attributes)) return std::nullopt;
    Window child = 0;
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy, icon, s.root(), 0, 0, &rx, &ry, &child);
    if (!s.synced()) return std::nullopt;
    if (name == "AXPosition") return AXValue(s.toPoints(rx, ry));
    if (name == "AXSize") return AXValue(Size{s.toPoints(attributes.width), s.toPoints(attributes.height)});
    return std::nullopt;
}

bool pressTrayItem(Window icon) {
    Session& s = Session::shared();
    Lock guard(s.lock());
    Display* dpy = s.display();
    if (!dpy) return false;
    XWindowAttributes attributes{};
    s.clearErrors();
    if (!XGetWindowAttributes(dpy, icon, &attributes)) return false;
    Window child = 0;
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy, icon, s.root(), attributes.width / 2, attributes.height / 2, &rx, &ry, &child);
    if (!s.synced()) return false;
    XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    return s.synced();
}

}  // namespace fremo::plat::x11
