// Factories of the live desktop services (internal to the platform layer).
#pragma once

#include <memory>

#include "platform/desktop/desktop.hpp"

namespace fremo::plat::x11 {

std::shared_ptr<WindowList> makeWindowList();
std::shared_ptr<Screens> makeScreens();
std::shared_ptr<RunningApplications> makeRunningApplications();
std::shared_ptr<Events> makeEvents();
std::shared_ptr<Accessibility> makeAccessibility();
std::shared_ptr<ScreenCapture> makeScreenCapture();
std::shared_ptr<Drawing> makeDrawing();

}  // namespace fremo::plat::x11
