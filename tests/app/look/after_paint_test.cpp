// A view's follow-up work comes once, after the window has drawn what caused it, and at once when asked to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "FremoApp/look/after_paint.hpp"

using namespace fremo::look;

namespace {

// A widget that writes down when it was drawn, in the order of everything else the test writes down.
class Recorded final : public QWidget {
public:
    explicit Recorded(QStringList& log) : log_(log) { resize(100, 40); }

protected:
    void paintEvent(QPaintEvent*) override { log_ << QStringLiteral("drawn"); }

private:
    QStringList& log_;
};

struct AfterPaintTest : ::testing::Test {
    QStringList log;
    Recorded window{log};

    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents();
        log.clear();
    }
};

TEST_F(AfterPaintTest, ManyRequestsBecomeOneCallAfterTheRepaintTheyCameWith) {
    QObject owner;
    AfterPaint late([&] { log << QStringLiteral("late"); }, &owner);
    AfterPaint early([&] { log << QStringLiteral("early"); }, &owner, AfterPaint::Turn::early);
    late.request();
    late.request();
    window.update();  // the key's change, asked to be drawn after the requests
    early.request();
    EXPECT_TRUE(late.pending());
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log, (QStringList{"drawn", "early", "late"}));
    EXPECT_FALSE(late.pending());
}

TEST_F(AfterPaintTest, FlushCallsNowAndOnlyWhenACallIsDue) {
    QObject owner;
    int calls = 0;
    AfterPaint follow([&] { ++calls; }, &owner);
    follow.flush();
    EXPECT_EQ(calls, 0);
    follow.request();
    follow.flush();
    EXPECT_EQ(calls, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 1) << "the call already made is not made again";
    follow.request();  // a request during or after a call is a new one
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 2);
}

}  // namespace

// Work that a window's first frame does not show waits for that frame: it comes after the window has drawn itself,
// once, and never for an owner that has gone; a window already on screen runs it on the next turn, and one that is
// never put on screen runs it when the wait ends.
TEST(FirstFrame, WorkWaitsForTheWindowsFirstFrame) {
    QStringList log;
    Recorded fresh(log);
    QObject owner;
    fresh.show();
    afterFirstFrame(fresh, &owner, [&] { log << QStringLiteral("after"); });
    {
        QObject gone;
        afterFirstFrame(fresh, &gone, [&] { log << QStringLiteral("gone"); });
    }
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("after")); }));
    EXPECT_EQ(log.first(), "drawn");
    EXPECT_EQ(log.count(QStringLiteral("after")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("gone")));

    log.clear();
    afterFirstFrame(fresh, &owner, [&] { log << QStringLiteral("again"); });
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"again"});

    Recorded hidden(log);
    hidden.winId();  // a window that exists but is never shown
    log.clear();
    afterFirstFrame(hidden, &owner, [&] { log << QStringLiteral("late"); }, std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return log == QStringList{"late"}; }, 2000));
}
