// The accessibility bus named on the X root window. An X11 desktop's accessibility launcher names its bus in the root
// window's AT_SPI_BUS property, and Qt 5 programs find the bus there: their other way, asking org.a11y.Bus on the
// session bus, connects them to the bus but leaves them out of the registry's list of applications, so they show no
// labels. In a Wayland session the launcher names the bus nowhere on XWayland; Fremo names it there before each
// launch, as an X11 desktop has it.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop/x11_session.hpp"

namespace fremo::plat::x11 {

// The desktop's accessibility bus: AT_SPI_BUS_ADDRESS when set, else what org.a11y.Bus answers on the session bus;
// none when neither says. `timeoutMs` bounds the wait for that answer.
std::optional<std::string> desktopAccessibilityBus(int timeoutMs = 5000);

// Makes the root window's AT_SPI_BUS name the address (a property of type STRING, as the launcher writes it), when it
// names another bus or none; false when the display cannot be reached or refuses.
bool nameAccessibilityBusOnRoot(Session& session, const std::string& address);

}  // namespace fremo::plat::x11
