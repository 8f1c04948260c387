// Builds small application bundles for tests: Contents/Info.plist and a shell script as the program.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fremo::testing {

inline std::string makeBundle(const std::string& path, const std::optional<std::string>& identifier,
                              const std::string& script, const std::string& executable = "run") {
    std::filesystem::create_directories(path + "/Contents/MacOS");
    std::ofstream info(path + "/Contents/Info.plist");
    info << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         << "\t<key>CFBundleExecutable</key>\n\t<string>" << executable << "</string>\n";
    if (identifier) info << "\t<key>CFBundleIdentifier</key>\n\t<string>" << *identifier << "</string>\n";
    info << "</dict>\n</plist>\n";
    info.close();
    std::string program = path + "/Contents/MacOS/" + executable;
    std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
    ::chmod(program.c_str(), 0755);
    return path;
}

}  // namespace fremo::testing
