// How a view follows work that grows with the project: any number of requests made while the event loop is busy
// become one call, made after everything already waiting in the loop, the windows' repaint included. The key that
// caused a change reaches the screen first; what follows from it is shown in the frame after.
#pragma once

#include <QObject>

#include <functional>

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

}  // namespace fremo::look
