// The menu bar extras: the tray icons docked in the desktop's menu bar strip, found, measured and pressed through
// X11 (accessibility does not show them).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.hpp"

namespace fremo::plat::x11 {

// The desktop's menu bar strip, none when the desktop shows none.
std::optional<Window> menuBarStrip();
// The process's tray icons in the strip, from left to right; none without a strip.
std::optional<std::vector<Window>> trayIcons(std::int32_t pid);
// A tray icon's position and size.
std::optional<AXValue> trayAttribute(Window icon, const std::string& name);
// Clicks the icon in its middle.
bool pressTrayItem(Window icon);

}  // namespace fremo::plat::x11
