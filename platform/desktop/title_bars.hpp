// Title bars in the appearance of their launch. The window manager draws a window's frame, title bar included, and
// is told per window what appearance it wants: mutter reads the client's _GTK_THEME_VARIANT ("light" or "dark"), KWin
// its _KDE_NET_WM_COLOR_SCHEME (the path of a KDE colour-scheme file), and the test desktop, whose openbox draws every
// frame in one theme, switches that theme after the variant a window names last. Before a picture, every window of a
// launch in it is told its launch's appearance (see launch_appearances.hpp) where it does not carry it yet. When that
// changed a window's variant, the picture waits until the manager has drawn the frame again: mutter's drawing is seen
// in the damage of the frame (at most two seconds), the test desktop, which switches every frame at once, says so on
// the root window (at most five). Other windows (this application's own, those of programs it did not start) are left
// as they are.
#pragma once

#include <vector>

#include "platform/desktop/x11_session.hpp"

namespace fremo::plat::x11 {

// The root window property the test desktop sets while its frames follow the windows' _GTK_THEME_VARIANT: the variant
// they are drawn in ("light" or "dark").
constexpr const char* framesFollowVariantProperty = "_FREMO_FRAMES_FOLLOW_VARIANT";

// Tells the windows among `windows` that belong to a launch their launch's appearance, and waits, when needed, until
// their frames show it. Takes the session's lock itself, and lets it go while it waits.
void dressTitleBars(Session& s, const std::vector<TopLevel>& windows);

}  // namespace fremo::plat::x11
