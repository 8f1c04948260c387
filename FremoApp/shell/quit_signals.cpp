#include "FremoApp/shell/quit_signals.hpp"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace fremo::shell {

namespace {

// The handler may do almost nothing: it writes the signal's number into a pipe that the main thread reads.
int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!::write(signalPipe[1], &number, 1);
    errno = saved;
}

}  // namespace

const int QuitSignals::caught[3] = {SIGTERM, SIGINT, SIGHUP};

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char numbers[64];
        bool any = false;
        while (::read(signalPipe[0], numbers, sizeof numbers) > 0) any = true;
        if (any && quit_) quit_();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : caught) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : caught) ::sigaction(signal, &action, nullptr);
}

}  // namespace fremo::shell
