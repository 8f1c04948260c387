// Whether the outside benchmarks see a start's first frame: a window that comes on screen empty and is drawn into
// a little later had a first frame without content, however soon the drawing follows; a window whose content is
// there when it is mapped had none. Real windows on the test desktop, of a process of their own.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/outside.hpp"

namespace {

using namespace std::chrono_literals;
namespace bench = fremo::bench;

constexpr int width = 320, height = 200;

// A picture of many colours: bands of a gradient.
XImage* pictureFor(Display* display) {
    auto* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
    XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 24, ZPixmap, 0, data, width,
                                 height, 32, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            XPutPixel(image, x, y, static_cast<unsigned long>((x * 255 / width) << 16 | (y * 255 / height) << 8 | 0x40));
    return image;
}

// A program that shows one window and then waits: drawn into `drawnAfter` after it is first exposed (on screen), or,
// without it, with its picture as the window's background from the start. Never returns.
[[noreturn]] void showWindow(std::optional<std::chrono::milliseconds> drawnAfter) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) ::_exit(1);
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 200, 150, width, height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap, &attributes);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XImage* picture = pictureFor(display);
    GC gc = XCreateGC(display, window, 0, nullptr);
    if (!drawnAfter) {
        const Pixmap background = XCreatePixmap(display, window, width, height, DefaultDepth(display, screen));
        XPutImage(display, background, gc, picture, 0, 0, 0, 0, width, height);
        XSetWindowBackgroundPixmap(display, window, background);
    }
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XSync(display, False);
    if (drawnAfter) {
        XEvent event;
        do XNextEvent(display, &event);
        while (event.type != Expose);
        std::this_thread::sleep_for(*drawnAfter);
        XPutImage(display, window, gc, picture, 0, 0, 0, 0, width, height);
        XSync(display, False);
    }
    while (true) ::pause();
}

TEST(FirstFrame, AWindowDrawnAfterItIsShownHadAFirstFrameWithoutContent) {
    if (const auto problem = bench::Screen::problem()) GTEST_SKIP() << *problem;
    struct Case {
        const char* what;
        std::optional<std::chrono::milliseconds> drawnAfter;
        std::size_t blank;
    };
    for (const Case& c : {Case{"drawn 40 ms after it came on screen", 40ms, 1},
                          Case{"its picture its background when mapped", std::nullopt, 0}}) {
        bench::Screen screen;
        const auto started = bench::Clock::now();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) showWindow(c.drawnAfter);
        bench::Starts starts;
        const bool measured = bench::measureStart(screen, "window", pid, started, bench::IdleWatch{10s, false, 1s}, starts);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(measured) << c.what;
        EXPECT_EQ(starts.blankFirstFrames, c.blank) << c.what;
    }
}

}  // namespace
