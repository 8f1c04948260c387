// Wayland sessions. Most Linux desktops run a Wayland compositor with XWayland beside it: WAYLAND_DISPLAY and
// DISPLAY are both set (and XDG_SESSION_TYPE is "wayland"). There GTK, Qt, SDL, Firefox and Electron programs choose
// Wayland by default, where no other program can find their windows, click into them or take their pictures. So the
// application being shot is started on XWayland, as an X11 program, and Fremo itself runs on XWayland too.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fremo::plat {

// Whether the environment is that of a Wayland session: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland".
bool isWaylandSession(const std::vector<std::string>& environment);

// What a launch sets and drops so that the program runs on XWayland.
struct XWaylandEnvironment {
    std::map<std::string, std::string> set;  // GDK_BACKEND=x11, QT_QPA_PLATFORM=xcb, SDL_VIDEODRIVER=x11, ...
    std::set<std::string> dropped;           // WAYLAND_DISPLAY
};

// In a Wayland session (judged by `inherited`), the toolkits' switches to X11 and WAYLAND_DISPLAY dropped, each
// unless the script's environment sets that variable itself; outside one, nothing.
XWaylandEnvironment xwaylandEnvironment(const std::map<std::string, std::string>& scriptEnvironment,
                                        const std::vector<std::string>& inherited);

// Why nothing can be shot in this environment: a Wayland session without XWayland (no DISPLAY). None otherwise.
std::optional<std::string> missingXWaylandProblem(const std::vector<std::string>& environment);

// The run log's word, once per run, about launches in a Wayland session.
std::string xwaylandRunNote();

// The screen as XWayland shows it holds only X11 windows: the note on a picture of the screen.
std::string xwaylandScreenNote();

// Why a launch in a Wayland session shows no window, from whether any of its processes is connected to XWayland
// and the environments of its processes ("NAME=value" entries each). None when it is connected (then the cause is
// not the session).
std::optional<std::string> noWindowInWaylandSession(bool connectedToXWayland,
                                                    const std::vector<std::vector<std::string>>& environments);

// The environments of the processes of the process group (those that can be read).
std::vector<std::vector<std::string>> processGroupEnvironments(int group);

}  // namespace fremo::plat
