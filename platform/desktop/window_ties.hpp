// Which top-level X window each accessible window of an application is: accessibility and the window manager
// describe the same windows apart, and a toolkit may report its windows in units of its own (GTK with GDK_SCALE,
// Qt with a scale factor) or without a name (GTK 3's windows with a header bar).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fremo::plat::x11 {

// An accessible window as its application reports it.
struct AccessibleWindow {
    std::optional<std::array<int, 4>> extents;  // x, y, width, height in the application's own units
    std::string name;
    bool showing = false;
};

// A top-level window of the application's processes, as the window manager shows it.
struct ClientWindow {
    int x = 0, y = 0, width = 0, height = 0;  // its client area in root pixels
    std::optional<std::string> name;
};

struct WindowTies {
    // For each accessible window, the index of its client window, if any.
    std::vector<std::optional<std::size_t>> clientOf;
    // Root pixels per unit of the application's extents, when a tie tells it.
    std::optional<double> pixelsPerUnit;
};

// Root pixels per unit of the extents `r` of a window whose client area is `c`: a whole or quarter ratio of the widths
// that the heights confirm; none when there is none.
std::optional<double> unitRatio(const std::array<int, 4>& r, const ClientWindow& c);

// Ties accessible windows to client windows, each client at most once, in passes over all the windows: the same place
// and size; the same place and size in a whole or quarter ratio (a scaled toolkit), within one unit; the same title
// (a window being moved has changing extents); and last, the one showing accessible window left with the one client
// window left (both are the application's). Place and size need names that agree, unless either is empty (GTK 3 leaves
// a window with a header bar unnamed while the window manager shows a title).
WindowTies tieWindows(const std::vector<AccessibleWindow>& accessible, const std::vector<ClientWindow>& clients);

}  // namespace fremo::plat::x11
