// Windows whose very first frame on screen already shows their content, not a flat fill that the content follows.
#pragma once

class QWidget;

namespace fremo::look {

// Shows a top-level window. A window that is not on screen yet is laid out and drawn before it is mapped, into a
// picture that becomes the window's background on the X server, which paints a window's background as it maps it:
// its first frame shows its content even though the window draws itself only once it has been told it is on
// screen. When that drawing has reached the screen the background goes back to none, so that later exposures are
// never filled with the old picture. A window that the window manager sizes itself (maximised, full screen), a
// window already shown, or a display that is not X11, is simply shown.
void showDrawn(QWidget& window);

}  // namespace fremo::look
