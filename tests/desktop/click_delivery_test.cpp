// How a click reaches an application: its press and its release arrive together. An application that asks the server
// where the pointer is and which buttons are down as soon as it has read the press (GTK 4 does whenever it lays out,
// and acts on the answer before the events it has not handled yet) must find the release already waiting when the
// server says the button is up; otherwise it takes the button as let go without a release and drops the click.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "adapters/live_ui_driver.hpp"

namespace fremo {
namespace {

using namespace std::chrono_literals;

// A window of its own on its own connection, as another application's would be, above everything (no window
// manager places or frames it).
class ProbeWindow {
public:
    ProbeWindow() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                                &attributes);
        XMapRaised(display_, window_);
        XEvent event;
        XWindowEvent(display_, window_, StructureNotifyMask, &event);
        while (event.type != MapNotify) XWindowEvent(display_, window_, StructureNotifyMask, &event);
    }
    ~ProbeWindow() {
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    bool shown() const { return display_ != nullptr; }

    // Waits for the next press, then asks the server about the pointer at once: whether the button is still down,
    // and whether the release is already waiting. None when no press came within `limit`.
    struct AfterPress {
        bool buttonDown = false;
        bool releaseWaiting = false;
    };
    std::optional<AfterPress> readPress(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        XEvent event;
        while (!XCheckTypedWindowEvent(display_, window_, ButtonPress, &event)) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            if (!XPending(display_)) std::this_thread::sleep_for(1ms);
        }
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, window_, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
        AfterPress after;
        after.buttonDown = (mask & Button1Mask) != 0;
        after.releaseWaiting = XCheckTypedWindowEvent(display_, window_, ButtonRelease, &event);
        return after;
    }

    static constexpr int x = 300, y = 300, width = 200, height = 120;

private:
    Display* display_;
    Window window_ = 0;
};

class ClickDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run through tests/desktop/with-desktop";
        ASSERT_TRUE(probe_.shown());
    }
    ProbeWindow probe_;
    LiveUIDriver ui_;
};

// The application asks about the pointer right after the press, as a toolkit laying out would: the release is
// already there, for a click and for both clicks of a double click.
TEST_F(ClickDelivery, TheReleaseArrivesWithThePress) {
    const Point2 centre{ProbeWindow::x + ProbeWindow::width / 2.0, ProbeWindow::y + ProbeWindow::height / 2.0};
    for (const bool twice : {false, true}) {
        auto clicking = std::async(std::launch::async, [&] { twice ? ui_.doubleClick(centre) : ui_.click(centre); });
        for (int press = 0; press < (twice ? 2 : 1); ++press) {
            const auto after = probe_.readPress(10s);
            ASSERT_TRUE(after) << "no press reached the window";
            EXPECT_TRUE(after->releaseWaiting)
                << "the release did not come with the press (the button was " << (after->buttonDown ? "down" : "up")
                << " when the application asked)";
        }
        clicking.get();
    }
}

}  // namespace
}  // namespace fremo
