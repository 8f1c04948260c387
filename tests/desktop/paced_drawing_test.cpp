// Drawing paced by the window manager, on a window of our own that names a frame counter and never advances it: a
// window that stopped drawing. Such a window still on the screen did not draw; one that went away (withdrawn, as a
// dialog closed by its own button often is, minimized or destroyed), before the wait or during it, counts as drawn.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/sync.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/desktop/desktop.hpp"

namespace fremo {
namespace {

using namespace std::chrono_literals;

// A managed window on its own connection, as another application's would be, with the two counters of
// _NET_WM_SYNC_REQUEST_COUNTER; it draws nothing, so its frame counter stays where it is.
class StillWindow {
public:
    StillWindow() : display_(XOpenDisplay(nullptr)) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!display_ || !XSyncQueryExtension(display_, &eventBase, &errorBase) ||
            !XSyncInitialize(display_, &major, &minor))
            return;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), 200, 200, 300, 200, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel, &attributes);
        XSyncValue zero;
        XSyncIntToValue(&zero, 0);
        const long counters[2] = {static_cast<long>(XSyncCreateCounter(display_, zero)),
                                  static_cast<long>(XSyncCreateCounter(display_, zero))};
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_SYNC_REQUEST_COUNTER", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(counters), 2);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~StillWindow() {
        if (!display_) return;
        if (window_) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    StillWindow(const StillWindow&) = delete;
    StillWindow& operator=(const StillWindow&) = delete;

    std::int64_t id() const { return static_cast<std::int64_t>(window_); }

    // Whether the window manager shows it (mapped, WM_STATE normal) within five seconds.
    bool managed() {
        for (int i = 0; window_ && i < 500; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable &&
                wmState() == NormalState)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    void withdraw() {
        XWithdrawWindow(display_, window_, DefaultScreen(display_));
        XSync(display_, False);
    }
    // Asks the manager to minimize it, and waits until it has.
    void minimize() {
        XIconifyWindow(display_, window_, DefaultScreen(display_));
        XSync(display_, False);
        for (int i = 0; i < 500 && wmState() != IconicState; ++i) std::this_thread::sleep_for(10ms);
    }
    void destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }

private:
    std::optional<long> wmState() {
        const Atom state = XInternAtom(display_, "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<long> value;
        if (XGetWindowProperty(display_, window_, state, 0, 2, False, state, &type, &format, &count, &after,
                               &data) == Success &&
            format == 32 && count > 0)
            value = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        return value;
    }

    Display* display_ = nullptr;
    Window window_ = 0;
};

struct GoneCase {
    const char* what;
    std::function<void(StillWindow&)> change;  // none: the window stays on the screen
    bool duringTheWait = false;                // the change comes while the window is waited for
    bool drawn = false;
};

void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.what; }

class PacedDrawing : public ::testing::TestWithParam<GoneCase> {};

TEST_P(PacedDrawing, AStillWindowDrewOnlyWhenItWentAway) {
    const GoneCase& c = GetParam();
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run through tests/desktop/with-desktop)";
    auto drawing = plat::DesktopServices::live().drawing;
    ASSERT_TRUE(drawing);
    StillWindow window;
    ASSERT_TRUE(window.managed()) << "the window manager did not show the window";
    std::thread later;
    if (c.change && !c.duringTheWait) c.change(window);
    // Past the first wait, after the manager was shown a change on the screen.
    if (c.change && c.duringTheWait) later = std::thread([&] {
        std::this_thread::sleep_for(800ms);
        c.change(window);
    });
    const bool drawn = drawing->drawOnce(window.id());
    if (later.joinable()) later.join();
    EXPECT_EQ(drawn, c.drawn) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PacedDrawing,
    ::testing::Values(GoneCase{"still on the screen", nullptr, false, false},
                      GoneCase{"withdrawn", [](StillWindow& w) { w.withdraw(); }, false, true},
                      GoneCase{"minimized", [](StillWindow& w) { w.minimize(); }, false, true},
                      GoneCase{"destroyed", [](StillWindow& w) { w.destroy(); }, false, true},
                      GoneCase{"withdrawn while waited for", [](StillWindow& w) { w.withdraw(); }, true, true}),
    [](const ::testing::TestParamInfo<GoneCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

}  // namespace
}  // namespace fremo
