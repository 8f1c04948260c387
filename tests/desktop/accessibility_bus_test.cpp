// The accessibility bus named on the root window, where Qt 5 programs look for it: put there when the root names none
// (as XWayland's never does) or another bus, and left alone when it names the desktop's.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/accessibility_bus.hpp"
#include "platform/desktop/desktop.hpp"

namespace fremo::plat {
namespace {

// The root window's AT_SPI_BUS, read and written on a connection of the test's own.
class RootProperty {
public:
    RootProperty() : dpy_(XOpenDisplay(nullptr), XCloseDisplay) {}
    bool open() const { return dpy_ != nullptr; }
    std::optional<std::string> read() const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_.get(), DefaultRootWindow(dpy_.get()), atom(), 0, 4096, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) != Success || type == None) {
            if (data) XFree(data);
            return std::nullopt;
        }
        std::string text(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return text;
    }
    void write(const std::string& text) const {
        XChangeProperty(dpy_.get(), DefaultRootWindow(dpy_.get()), atom(), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XSync(dpy_.get(), False);
    }
    void remove() const {
        XDeleteProperty(dpy_.get(), DefaultRootWindow(dpy_.get()), atom());
        XSync(dpy_.get(), False);
    }

private:
    Atom atom() const { return XInternAtom(dpy_.get(), "AT_SPI_BUS", False); }
    std::unique_ptr<Display, int (*)(Display*)> dpy_;
};

TEST(AccessibilityBus, TheRootWindowNamesTheDesktopsBus) {
    RootProperty root;
    ASSERT_TRUE(root.open());
    const auto bus = x11::desktopAccessibilityBus();
    if (!bus) GTEST_SKIP() << "the desktop has no accessibility bus (at-spi2-core is not installed)";
    const auto kept = root.read();
    const auto& applications = DesktopServices::live().applications;

    root.remove();
    EXPECT_TRUE(applications->announceAccessibilityBus());
    EXPECT_EQ(root.read(), bus);

    root.write("unix:path=/gone/bus_0");
    EXPECT_TRUE(applications->announceAccessibilityBus());
    EXPECT_EQ(root.read(), bus);

    EXPECT_TRUE(applications->announceAccessibilityBus());
    EXPECT_EQ(root.read(), bus);

    if (kept) root.write(*kept);
}

}  // namespace
}  // namespace fremo::plat
