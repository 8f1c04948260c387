// A window shown drawn, as another X client sees it on the test desktop: its very first frame on screen holds its
// content although the window has not drawn itself yet, and once it has, the server paints that picture no more.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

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

// A part of one colour.
class Block final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(30, 160, 90)); }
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

    // Whether the window's first frame shows the many colours of its content, or is plain (what was behind it, or a
    // fill): the loop must not have turned since the window was shown.
    bool firstFrameShowsContent(Window window, int width, int height) {
        return waitUntilShown(window) && colours(window, width, height) >= 24;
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

// A window of many colours, seen by another client of the display.
class ShowDrawn : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X11 display";
        window.resize(320, 200);
    }
    Window id() { return static_cast<Window>(window.winId()); }

    Onlooker onlooker;
    Picture window;
};

TEST_F(ShowDrawn, TheFirstFrameOnScreenHoldsTheContentAndTheWindowDrawsItselfAfterIt) {
    fremo::look::showDrawn(window);
    // Qt's loop has not turned since: the window has not drawn itself, what shows is what the server painted.
    EXPECT_TRUE(onlooker.firstFrameShowsContent(id(), 320, 200)) << "the first frame is a flat fill";

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    window.plain = true;
    window.repaint();
    QApplication::sync();
    // The window's background is none again: what the window drew stays where the server paints its background.
    onlooker.clear(id());
    EXPECT_EQ(onlooker.colours(id(), 320, 200), 1) << "the first picture is painted again";
}

// A window with an empty layout that its work fills with a block, seen by another client.
class FilledLater : public ShowDrawn {
protected:
    void SetUp() override {
        ShowDrawn::SetUp();
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    void fill() { layout->addWidget(new Block(&window)); }
    // How many colours the window's first frame on screen has: 1 when it shows the block that fills it.
    int firstFrameColours() {
        EXPECT_TRUE(onlooker.waitUntilShown(id()));
        return onlooker.colours(id(), 320, 200);
    }

    QVBoxLayout* layout = nullptr;
};

// The calls the window's parts queued as they were made, and the layouts those calls ask for, are done before the
// first frame, even where a call deletes the other parts that queued calls (as the source editor's does when it
// takes a document made on a worker): the first frame shows the window as it settles.
TEST_F(FilledLater, TheFirstFrameShowsWhatTheQueuedCallsMadeOfTheWindowLaidOut) {
    std::vector<QPointer<QWidget>> parts;
    for (int i = 0; i < 16; ++i) parts.emplace_back(new QWidget(&window));
    QMetaObject::invokeMethod(
        parts.front(),
        [&] {
            for (std::size_t i = 1; i < parts.size(); ++i) delete parts[i];
            fill();
        },
        Qt::QueuedConnection);
    for (std::size_t i = 1; i < parts.size(); ++i) QMetaObject::invokeMethod(parts[i], [] {}, Qt::QueuedConnection);
    fremo::look::showDrawn(window);
    EXPECT_EQ(firstFrameColours(), 1) << "the first frame is not the block that fills the window";
    EXPECT_TRUE(std::none_of(parts.begin() + 1, parts.end(), [](const QPointer<QWidget>& part) { return part; }));
}

// A window that never settles (a part that queues a call again each time it is called) is shown plainly, at once.
TEST_F(ShowDrawn, AWindowThatNeverSettlesIsShownPlainly) {
    int calls = 0;
    std::function<void()> again = [&] {
        ++calls;
        QMetaObject::invokeMethod(&window, again, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&window, again, Qt::QueuedConnection);
    fremo::look::showDrawn(window);
    const int beforeShown = calls;
    EXPECT_GT(beforeShown, 1) << "the window's calls were not done before it was shown";
    EXPECT_LE(beforeShown, 100) << "showing the window waited for a window that never settles";
    EXPECT_FALSE(onlooker.firstFrameShowsContent(id(), 320, 200))
        << "a window that did not settle was drawn ahead";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    again = [&] { ++calls; };
}

// Work on another thread that the window is about to take in is waited for: what it hands over when it is done
// (through its future's watcher, as the source editor's document is) is in the first frame.
TEST_F(FilledLater, TheFirstFrameWaitsForWorkTheWindowIsAboutToTakeIn) {
    bool taken = false;
    QFutureWatcher<void> work(&window);
    QObject::connect(&work, &QFutureWatcherBase::finished, &window, [&] {
        fill();
        taken = true;
    });
    work.setFuture(QtConcurrent::run([] { QThread::msleep(100); }));
    fremo::look::showDrawn(window, [&] { return !taken; });
    EXPECT_EQ(firstFrameColours(), 1) << "the first frame did not wait for the block";
}

// Work that reaches the window through an object outside it (the model's deliveries of a check) is taken in when the
// window names that object.
TEST_F(FilledLater, TheFirstFrameTakesInWorkThatComesThroughTheWindowsFeeders) {
    QObject feeder;
    bool taken = false;
    QFutureWatcher<void> work(&feeder);
    QObject::connect(&work, &QFutureWatcherBase::finished, &feeder, [&] {
        QMetaObject::invokeMethod(
            &feeder,
            [&] {
                fill();
                taken = true;
            },
            Qt::QueuedConnection);
    });
    work.setFuture(QtConcurrent::run([] { QThread::msleep(50); }));
    fremo::look::showDrawn(window, [&] { return !taken; }, {&feeder, &work});
    EXPECT_EQ(firstFrameColours(), 1) << "the first frame did not take in what came through the feeder";
}

// Showing a window does its own work and nothing else the application has queued: a call queued for an object
// outside the window (another launch's files, an alert) waits for the loop, and runs after the window is shown.
TEST_F(ShowDrawn, ShowingAWindowDoesOnlyItsOwnWork) {
    auto* part = new QObject(&window);
    QObject outside;
    QStringList done;
    QMetaObject::invokeMethod(&outside, [&] { done << "outside"; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(part, [&] { done << "part"; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&window, [&] { done << "window"; }, Qt::QueuedConnection);
    fremo::look::showDrawn(window);
    done.sort();
    EXPECT_EQ(done, (QStringList{"part", "window"})) << "showing the window ran work that is not its own";
    QCoreApplication::sendPostedEvents(&outside, QEvent::MetaCall);
    EXPECT_EQ(done.size(), 3) << "the other work was lost";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// A window whose work does not arrive within the time it is given is shown plainly then.
TEST_F(ShowDrawn, AWindowWhoseWorkDoesNotArriveInTimeIsShownPlainly) {
    QElapsedTimer waited;
    waited.start();
    fremo::look::showDrawn(window, [] { return true; }, {}, std::chrono::milliseconds(50));
    EXPECT_LT(waited.elapsed(), 1000);
    EXPECT_FALSE(onlooker.firstFrameShowsContent(id(), 320, 200))
        << "a window whose work did not arrive was drawn ahead";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// A window whose calls are slow is given no more than its time either, however much each call delivers: each call
// takes 20 ms and queues the next; the window gives up on them after the 100 ms it is given, long before the rounds
// it would otherwise take. (A busy machine only makes the calls slower, so fewer of them run.)
TEST_F(ShowDrawn, SlowCallsAreBoundedByTheTimeTheWindowIsGiven) {
    int calls = 0;
    std::function<void()> slow = [&] {
        ++calls;
        QThread::msleep(20);
        QMetaObject::invokeMethod(&window, slow, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&window, slow, Qt::QueuedConnection);
    fremo::look::showDrawn(window, {}, {}, std::chrono::milliseconds(100));
    EXPECT_LE(calls, 10) << "showing the window went on with slow calls past its time";
    EXPECT_FALSE(onlooker.firstFrameShowsContent(id(), 320, 200));
    slow = [&] { ++calls; };
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

}  // namespace
