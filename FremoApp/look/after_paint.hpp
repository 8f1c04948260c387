// How a view follows work that grows with the project: any number of requests made while the event loop is busy
// become one call, made after everything already waiting in the loop, the windows' repaint included. The key that
// caused a change reaches the screen first; what follows from it is shown in the frame after.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

namespace fremo::look {

class AfterPaint final : public QObject {
public:
    // Work that starts something elsewhere (a check on another thread) goes early, before what only follows.
    enum class Turn { early, late };

    AfterPaint(std::function<void()> run, QObject* parent, Turn turn = Turn::late);

    // Asks for one call; asking again before it is made changes nothing.
    void request();
    bool pending() const { return pending_; }
    // Makes the call now when one is due (for what the user is about to act on).
    void flush();

protected:
    bool event(QEvent* event) override;

private:
    std::function<void()> run_;
    Turn turn_;
    bool pending_ = false;
};

// Runs `run` once the window of `widget` has put its first frame on screen: after the window has handled its first
// expose (its widgets painted and sent to the display), on the next turn of the loop; when the window is already on
// screen, on the next turn as well. Work that the first frame does not show waits for it this way, so that the frame
// comes as early as it can. A window that is not exposed within `limit` (hidden, minimised, or on a platform that
// never says) runs the work then. Nothing runs once `context` is gone.
void afterFirstFrame(QWidget& widget, QObject* context, std::function<void()> run,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

}  // namespace fremo::look
