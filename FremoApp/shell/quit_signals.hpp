// The signals that ask a program to end (SIGTERM from a logout or `kill`, SIGINT from the terminal's Ctrl+C,
// SIGHUP when the terminal goes) become a request to quit on the main thread, as the Quit command makes it: a run
// in progress stops and puts everything back, and text that quitting would lose is asked about first.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace fremo::shell {

class QuitSignals final : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on; `quit` runs on the main thread for each one that arrives.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    // Gives the signals back their default actions.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signals caught.
    static const int caught[3];

private:
    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace fremo::shell
