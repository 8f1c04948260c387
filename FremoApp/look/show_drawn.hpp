// Windows whose very first frame on screen already shows their content, not a flat fill that the content follows.
#pragma once

#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace fremo::look {

// Shows a top-level window. A window that is not on screen yet settles first (what its parts queued is done, its
// layouts too: the window's own work, and nothing else the application has queued) and is then drawn before it is
// mapped, into a picture that becomes the window's background on the X
// server, which paints a window's background as it maps it: its first frame is the window as it settles, even though
// the window draws itself only once it has been told it is on screen. When that drawing has reached the screen the
// background goes back to none, so that later exposures are never filled with the old picture. `coming` says whether
// work the window is about to take in is still under way on other threads (a check, a document being made): the
// window waits for it, up to `limit`. `feeders` are the objects outside the window through which that work reaches
// it (their queued calls are taken in with the window's own). A window that does not settle in that time, one that
// the window manager sizes itself (maximised, full screen), a window already shown, or a display that is not X11, is
// simply shown.
void showDrawn(QWidget& window, const std::function<bool()>& coming = {},
               const std::vector<QPointer<QObject>>& feeders = {},
               std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace fremo::look
