// The appearance each running launch was started in, kept by the launch's leader (a launch is its leader's process
// group, see ChildProcesses), with the KDE colour-scheme file of that appearance: what the windows of the launch tell
// the window manager for the frames it draws around them (see platform/desktop/title_bars.hpp). The workspace records
// a launch when it starts it and forgets it when it has ended.
#pragma once

#include <optional>
#include <string>

namespace fremo::plat {

struct LaunchAppearance {
    bool dark = false;
    std::string colourScheme;  // a KDE colour-scheme file of the appearance; empty when there is none
    bool operator==(const LaunchAppearance&) const = default;
};

class LaunchAppearances {
public:
    static void record(int leader, const LaunchAppearance& appearance);
    static void forget(int leader);
    static std::optional<LaunchAppearance> of(int leader);
};

}  // namespace fremo::plat
