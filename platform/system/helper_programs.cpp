#include "platform/system/helper_programs.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

namespace fremo::plat {

namespace {

namespace fs = std::filesystem;

bool isProgram(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The places a helper is looked for, in order.
std::vector<fs::path> placesFor(const std::string& runningProgram, const std::string& name) {
    std::vector<fs::path> places;
    if (runningProgram.empty() || name.empty() || name.find('/') != std::string::npos) return places;
    const fs::path folder = fs::path(runningProgram).parent_path();
    places.push_back(folder / name);
    std::error_code ec;
    for (fs::path above = folder; !above.empty(); above = above.parent_path()) {
        if (fs::is_regular_file(above / "CMakeCache.txt", ec)) {
            for (const fs::path& built : {above / "platform/system" / name, above / "Fremo.app/Contents/MacOS" / name})
                if (std::find(places.begin(), places.end(), built) == places.end()) places.push_back(built);
            break;
        }
        if (above == above.root_path()) break;
    }
    return places;
}

std::string runningProgram() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string helperProgramFor(const std::string& runningProgram, const std::string& name) {
    for (const fs::path& place : placesFor(runningProgram, name))
        if (isProgram(place)) return place.string();
    return {};
}

std::string helperProgram(const std::string& name) { return helperProgramFor(runningProgram(), name); }

std::string helperNotFoundFor(const std::string& runningProgram, const std::string& name) {
    const std::vector<fs::path> places = placesFor(runningProgram, name);
    if (places.empty()) return name + " was not found (where this program runs from is unknown)";
    std::string at;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0) at += i + 1 == places.size() ? " or " : ", ";
        at += places[i].string();
    }
    return name + " was not found at " + at;
}

std::string helperNotFound(const std::string& name, const std::string& path) {
    if (!path.empty()) return name + " was not found at " + path;
    return helperNotFoundFor(runningProgram(), name);
}

}  // namespace fremo::plat
