// A window shown drawn, as another X client sees it on the test desktop: its very first frame on screen holds its
// content although the window has not drawn itself yet, and once it has, the server paints that picture no more.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <set>

#include "FremoApp/look/show_drawn.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window of many colours, or of one colour once it is told to.
class Picture final : public QWidget {
public:
    bool plain = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (plain) {
            painter.fillRect(rect(), QColor(200, 30, 30));
            return;
        }
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(20, 20, 120));
        gradient.setColorAt(1, QColor(250, 220, 40));
        painter.fillRect(rect(), gradient);
    }
};

// Another client of the display, looking at a window as the screen shows it.
class Onlooker {
public:
    Onlooker() : display_(XOpenDisplay(nullptr)) {}
    ~Onlooker() {
        if (display_) XCloseDisplay(display_);
    }
    Onlooker(const Onlooker&) = delete;
    Onlooker& operator=(const Onlooker&) = delete;

    // Waits until the window is on screen as a whole: viewable, and inside a frame of the window manager that holds
    // all of it (a manager may map its frame before it gives it its size).
    bool waitUntilShown(Window window) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            if (shown(window)) return true;
            QTest::qSleep(2);  // Qt's loop must not turn: the window would draw itself
        }
        return false;
    }

    // How many distinct colours the window shows, counted up to 100.
    int colours(Window window, int width, int height) {
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return 0;
        std::set<unsigned long> seen;
        for (int y = 0; y < height && seen.size() < 100; ++y)
            for (int x = 0; x < width && seen.size() < 100; ++x) seen.insert(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return static_cast<int>(seen.size());
    }

    // Has the server paint the window's background over all of it, as it does where a window is exposed.
    void clear(Window window) {
        XClearArea(display_, window, 0, 0, 0, 0, False);
        XSync(display_, False);
    }

private:
    bool shown(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) return false;
        // The window's place in its frame, the child of the root that holds it.
        int x = 0, y = 0;
        Window frame = window;
        while (true) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, frame, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            if (parent == root) break;
            XWindowAttributes placed;
            if (!XGetWindowAttributes(display_, frame, &placed)) return false;
            x += placed.x;
            y += placed.y;
            frame = parent;
        }
        XWindowAttributes outer;
        if (!XGetWindowAttributes(display_, frame, &outer)) return false;
        return outer.width >= x + attributes.width && outer.height >= y + attributes.height;
    }

    Display* display_;
};

TEST(ShowDrawn, TheFirstFrameOnScreenHoldsTheContentAndTheWindowDrawsItselfAfterIt) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X11 display";
    Onlooker onlooker;
    Picture window;
    window.resize(320, 200);
    fremo::look::showDrawn(window);
    const auto id = static_cast<Window>(window.winId());
    // Qt's loop has not turned since: the window has not drawn itself, what shows is what the server painted.
    ASSERT_TRUE(onlooker.waitUntilShown(id));
    EXPECT_GE(onlooker.colours(id, 320, 200), 24) << "the first frame is a flat fill";

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    window.plain = true;
    window.repaint();
    QApplication::sync();
    // The window's background is none again: what the window drew stays where the server paints its background.
    onlooker.clear(id);
    EXPECT_EQ(onlooker.colours(id, 320, 200), 1) << "the first picture is painted again";
}

}  // namespace
