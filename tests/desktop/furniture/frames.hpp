// The window frames of the test desktop. Openbox draws every frame in one theme; the desktop keeps two of its own, a
// light and a dark one with the same sizes (frames/light and frames/dark beside the furniture program), and has
// openbox draw in the one the windows ask for, as mutter draws each frame after its window's _GTK_THEME_VARIANT: the
// variant a window named last ("dark" for dark, any other name for light; an empty one, which GTK 3 names for no
// preference, asks for nothing) is the one of every frame. Openbox reads a configuration file of the desktop's own,
// whose theme is switched, and reads it again on an _OB_CONTROL message. While the frames follow the variants, the
// root window's _FREMO_FRAMES_FOLLOW_VARIANT says which one they are drawn in ("light" or "dark"), once the title bars
// of the windows show it.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace furniture {

// Writes openbox's configuration: the system's own (openbox/rc.xml of the configuration folders) with the light
// theme of `themes`. False, with the reason in `problem`, when it cannot.
bool writeFramesConfig(const std::string& config, const std::string& themes, std::string& problem);

// Follows the windows' variants, rewriting `config`, until `waitForEvents` says to stop; prints "ready" on standard
// output once it follows.
int followVariants(Display* dpy, const std::string& config, const std::string& themes,
                   bool (*waitForEvents)(Display*));

}  // namespace furniture
