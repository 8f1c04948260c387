// Application bundles: a folder Name.app holding Contents/Info.plist and the program Contents/MacOS/<executable>.
#pragma once

#include <optional>
#include <string>

namespace fremo::plat {

struct Bundle {
    std::string path;                       // the bundle folder, as given
    std::string executableName;             // CFBundleExecutable: a plain file name
    std::optional<std::string> identifier;  // CFBundleIdentifier when it is a valid identifier
    std::string executablePath() const { return path + "/Contents/MacOS/" + executableName; }
};

// Why a folder is not a usable bundle, or the bundle.
struct BundleReading {
    std::optional<Bundle> bundle;
    std::string problem;  // set when bundle is none
};

// Reads Contents/Info.plist (bounded). The bundle is usable when the file is a property list whose root is a
// dictionary with a CFBundleExecutable that is a plain file name. An identifier that is not a valid bundle
// identifier ([A-Za-z0-9.-]+ without "..") counts as absent. The program itself is not checked here.
BundleReading readBundle(const std::string& path);

// The bundle identifier of a running process: its program's enclosing X.app/Contents/MacOS/ folder, read as a
// bundle; none for processes outside a bundle or that cannot be inspected.
std::optional<std::string> bundleIdentifierOfProcess(int pid);

}  // namespace fremo::plat
