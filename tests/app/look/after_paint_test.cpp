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
