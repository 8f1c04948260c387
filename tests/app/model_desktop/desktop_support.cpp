#include "tests/app/model_desktop/desktop_support.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fremo::app {

namespace {
Display* display(void* d) { return static_cast<Display*>(d); }
}  // namespace

OtherClient::OtherClient() : display_(XOpenDisplay(nullptr)) {}

OtherClient::~OtherClient() {
    if (display_) XCloseDisplay(display(display_));
}

void OtherClient::send(const std::string& key, bool down) {
    const KeyCode code = XKeysymToKeycode(display(display_), XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(display(display_), code, down ? True : False, CurrentTime);
}

void OtherClient::press(const std::vector<std::string>& modifiers, const std::string& key) {
    if (!display_) return;
    for (const auto& modifier : modifiers) send(modifier, true);
    send(key, true);
    send(key, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) send(*it, false);
    XSync(display(display_), False);
}

void OtherClient::grabWithControlShiftAlt(const std::string& key) {
    if (!display_) return;
    Display* d = display(display_);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key.c_str()));
    XGrabKey(d, code, ControlMask | ShiftMask | Mod1Mask, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
}

std::optional<std::string> OtherClient::text(unsigned long window, const std::string& property) {
    if (!display_) return std::nullopt;
    Display* d = display(display_);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, property.c_str(), False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success || !data) {
        return std::nullopt;
    }
    std::optional<std::string> value = std::string();
    if (format == 8) value = std::string(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return value;
}

}  // namespace fremo::app
