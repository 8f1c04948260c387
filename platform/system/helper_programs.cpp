#include "platform/system/helper_programs.hpp"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace fremo::plat {

namespace {

namespace fs = std::filesystem;

bool isProgram(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string helperProgramFor(const std::string& runningProgram, const std::string& name) {
    if (runningProgram.empty() || name.empty() || name.find('/') != std::string::npos) return {};
    const fs::path folder = fs::path(runningProgram).parent_path();
    if (isProgram(folder / name)) return (folder / name).string();
    std::error_code ec;
    for (fs::path above = folder; !above.empty(); above = above.parent_path()) {
        if (fs::is_regular_file(above / "CMakeCache.txt", ec)) {
            for (const fs::path& built : {above / "platform/system" / name, above / "Fremo.app/Contents/MacOS" / name})
                if (isProgram(built)) return built.string();
            break;
        }
        if (above == above.root_path()) break;
    }
    return {};
}

std::string helperProgram(const std::string& name) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return helperProgramFor(std::string(buffer, static_cast<std::size_t>(n)), name);
}

}  // namespace fremo::plat
