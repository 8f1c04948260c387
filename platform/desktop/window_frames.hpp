// Moving, sizing and full screen of a top-level window through the window manager, and what it says of the
// window's frame (title bar included): accessibility toolkits know nothing of where their windows are placed.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "platform/desktop/desktop.hpp"
#include "platform/desktop/x11_session.hpp"

namespace fremo::plat::x11 {

// A top-level window's frame (title bar included) and full-screen state, from the window manager.
std::optional<AXValue> windowAttribute(Window client, const std::string& name);

// Moves the window's frame to the origin, and waits until it is there (or settled elsewhere).
bool moveWindow(Session& s, Window client, Point origin);
// Gives the window's frame the size, and waits until it has it (or settled elsewhere).
bool sizeWindow(Session& s, Window client, Size size);
bool setFullScreen(Session& s, Window client, bool on);

}  // namespace fremo::plat::x11
