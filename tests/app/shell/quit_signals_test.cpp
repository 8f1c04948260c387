// The signals that ask a program to end become a request to quit on the main thread, and go back to their
// default actions with the catcher.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "FremoApp/shell/quit_signals.hpp"

namespace fremo::shell {
namespace {

bool processEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(QuitSignals, EachSignalThatEndsAProgramAsksToQuitOnTheMainThread) {
    int asked = 0;
    bool onMainThread = true;
    {
        QuitSignals catcher([&] {
            ++asked;
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        for (int signal : QuitSignals::caught) {
            const int before = asked;
            // Sent to the process from another thread, as `kill` or a logout sends it.
            std::thread([signal] { ::kill(::getpid(), signal); }).join();
            EXPECT_TRUE(processEventsUntil([&] { return asked > before; })) << "signal " << signal;
        }
        EXPECT_TRUE(onMainThread);
    }
    for (int signal : QuitSignals::caught) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

}  // namespace
}  // namespace fremo::shell
