// fremo-osascript: the stand-in for "osascript -e <script>" that switches the whole desktop's dark mode. It accepts
// exactly the System Events scripts that set dark mode to true or false, and writes (true) or removes (false) the
// global preference AppleInterfaceStyle = "Dark". When FREMO_OSASCRIPT_FAIL is set, it prints that text to standard
// error and exits with status 1 without changing anything, so callers can exercise their failure path.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/preferences.hpp"

int main(int argc, char** argv) {
    if (const char* failure = std::getenv("FREMO_OSASCRIPT_FAIL")) {
        std::fprintf(stderr, "%s\n", failure);
        return 1;
    }
    const std::string prefix =
        "tell application \"System Events\" to tell appearance preferences to set dark mode to ";
    if (argc != 3 || std::string(argv[1]) != "-e") {
        std::fprintf(stderr, "usage: fremo-osascript -e \"%s<true|false>\"\n", prefix.c_str());
        return 1;
    }
    std::string script = argv[2];
    bool dark;
    if (script == prefix + "true") {
        dark = true;
    } else if (script == prefix + "false") {
        dark = false;
    } else {
        std::fprintf(stderr, "0:%zu: execution error: this script is not supported here. (-1708)\n", script.size());
        return 1;
    }
    fremo::plat::FilePreferences preferences;
    preferences.setGlobalValue("AppleInterfaceStyle",
                               dark ? std::optional<fremo::plat::PlistValue>(fremo::plat::PlistValue("Dark"))
                                    : std::nullopt);
    if (!preferences.globalSynchronize()) {
        std::fprintf(stderr, "could not write the global preferences\n");
        return 1;
    }
    return 0;
}
