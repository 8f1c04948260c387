// The wait for a window's first frame on the test desktop, when the window goes before the wait's limit has passed.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include "FremoApp/look/after_paint.hpp"

namespace {

using namespace std::chrono_literals;

// The work that waited for the first frame asks a question (a loop of its own) and the window goes meanwhile; the
// question is answered once the wait's limit has passed. The wait is over for good once its work has run: it looks
// at the window no more, whatever runs the loop then.
TEST(FirstFrame, AWindowThatGoesBeforeTheLimitIsNotLookedAtAgain) {
    constexpr auto limit = 1500ms;
    auto* window = new QWidget;
    window->resize(160, 100);
    QObject owner;
    bool answered = false;
    window->show();
    fremo::look::afterFirstFrame(
        *window, &owner,
        [&] {
            delete window;
            QEventLoop question;
            QTimer answer;
            answer.setTimerType(Qt::PreciseTimer);
            answer.setSingleShot(true);
            QObject::connect(&answer, &QTimer::timeout, &question, &QEventLoop::quit);
            answer.start(limit + 500ms);
            question.exec();
            answered = true;
        },
        limit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
}

}  // namespace
