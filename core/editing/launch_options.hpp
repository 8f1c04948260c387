#pragma once
// What the desktop application takes from its own command line.

#include <optional>
#include <string>
#include <vector>

namespace fremo {

struct LaunchOptions {
    std::optional<std::string> file;  // the script to open: an absolute, standardised path
    bool separate = false;            // "--separate": remember, reopen and store nothing

    // Reads the arguments (without the program's own path); relative paths are taken against `directory`.
    // Lenient: never fails, skips what it does not know.
    static LaunchOptions parse(const std::vector<std::string>& arguments, const std::string& directory);

    bool operator==(const LaunchOptions&) const = default;
};

}  // namespace fremo
