#include "platform/system/wayland_session.hpp"

#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {

namespace {

bool beginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// What in a process's environment makes a program choose Wayland, in the words of the run log; none when nothing
// does.
std::optional<std::string> waylandChoice(const std::vector<std::string>& environment) {
    const struct {
        const char* name;
        bool (*choosesWayland)(const std::string&);
    } switches[] = {
        {"GDK_BACKEND", [](const std::string& v) { return beginsWith(v, "wayland") || beginsWith(v, "*"); }},
        {"QT_QPA_PLATFORM", [](const std::string& v) { return beginsWith(v, "wayland"); }},
        {"SDL_VIDEODRIVER", [](const std::string& v) { return beginsWith(v, "wayland"); }},
        {"MOZ_ENABLE_WAYLAND", [](const std::string& v) { return v == "1"; }},
        {"ELECTRON_OZONE_PLATFORM_HINT", [](const std::string& v) { return v == "wayland" || v == "auto"; }},
    };
    for (const auto& s : switches) {
        auto value = environmentValue(environment, s.name);
        if (value && s.choosesWayland(*value)) return std::string(s.name) + " is " + *value + " for it";
    }
    if (nonEmpty(environmentValue(environment, "WAYLAND_DISPLAY"))) return std::string("WAYLAND_DISPLAY is set for it");
    return std::nullopt;
}

}  // namespace

bool isWaylandSession(const std::vector<std::string>& environment) {
    return nonEmpty(environmentValue(environment, "WAYLAND_DISPLAY")) ||
           environmentValue(environment, "XDG_SESSION_TYPE") == "wayland";
}

XWaylandEnvironment xwaylandEnvironment(const std::map<std::string, std::string>& scriptEnvironment,
                                        const std::vector<std::string>& inherited) {
    XWaylandEnvironment out;
    if (!isWaylandSession(inherited)) return out;
    // Each toolkit's own switch to X11: GTK 3 and 4, Qt 5 and 6, SDL, Firefox, Electron programs.
    const std::pair<const char*, const char*> switches[] = {
        {"GDK_BACKEND", "x11"},
        {"QT_QPA_PLATFORM", "xcb"},
        {"SDL_VIDEODRIVER", "x11"},
        {"MOZ_ENABLE_WAYLAND", "0"},
        {"ELECTRON_OZONE_PLATFORM_HINT", "x11"},
    };
    for (const auto& [name, value] : switches)
        if (!scriptEnvironment.count(name)) out.set[name] = value;
    // Without a Wayland display to connect to, whatever still looks for one (a toolkit not listed) falls back to X11.
    if (!scriptEnvironment.count("WAYLAND_DISPLAY")) out.dropped.insert("WAYLAND_DISPLAY");
    return out;
}

std::optional<std::string> missingXWaylandProblem(const std::vector<std::string>& environment) {
    if (!isWaylandSession(environment) || nonEmpty(environmentValue(environment, "DISPLAY"))) return std::nullopt;
    return std::string(
        "this Wayland session has no XWayland (DISPLAY is not set), and Fremo needs XWayland to see and shoot "
        "programs: install XWayland (the package is called xwayland on most systems) and log in again");
}

std::string xwaylandRunNote() {
    return "the app runs on XWayland because this is a Wayland session, so it may look a little different than it "
           "does on Wayland";
}

std::string xwaylandScreenNote() {
    return "the picture shows only the windows on XWayland: in a Wayland session, XWayland sees neither the desktop "
           "nor the windows of programs on Wayland";
}

std::optional<std::string> noWindowInWaylandSession(bool connectedToXWayland,
                                                    const std::vector<std::vector<std::string>>& environments) {
    if (connectedToXWayland) return std::nullopt;
    for (const auto& environment : environments) {
        if (auto choice = waylandChoice(environment))
            return "this is a Wayland session and the app chose Wayland (" + *choice +
                   "), where its windows cannot be found: only programs on XWayland can be shot";
    }
    return std::string(
        "this is a Wayland session and the app has not connected to XWayland: a program without an X11 backend "
        "cannot be shot in a Wayland session");
}

std::vector<std::vector<std::string>> processGroupEnvironments(int group) {
    std::vector<std::vector<std::string>> result;
    if (group <= 1) return result;
    visitProcessGroup(group, [&](int pid) {
        const auto environ = readFileBounded("/proc/" + std::to_string(pid) + "/environ", 1 << 20);
        if (!environ) return true;
        std::vector<std::string> entries;
        for (std::size_t start = 0; start < environ->size();) {
            std::size_t end = environ->find('\0', start);
            if (end == std::string::npos) end = environ->size();
            if (end > start) entries.push_back(environ->substr(start, end - start));
            start = end + 1;
        }
        result.push_back(std::move(entries));
        return true;
    });
    return result;
}

}  // namespace fremo::plat
