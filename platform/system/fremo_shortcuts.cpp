// fremo-shortcuts: the stand-in for the desktop's shortcuts tool. "fremo-shortcuts run NAME" runs the user's own
// executable Shortcuts/NAME in Fremo's settings folder, $XDG_CONFIG_HOME/fremo (~/.config when XDG_CONFIG_HOME is
// unset or not absolute; shortcuts still in the folder of earlier versions are moved there first), with no arguments,
// in place of this process, so its output, error output and exit status are the shortcut's own. A name that is not one
// plain file name, a shortcut that does not exist or cannot be run, and a wrong command line each print one clear line
// to standard error and end with status 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/fremo_folders.hpp"

namespace {

std::string shortcutsFolder() { return fremo::plat::fremoConfigFolder() + "/Shortcuts"; }

// One path component without control characters: the name can never reach outside the shortcuts folder.
bool plainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "run") != 0) {
        std::fprintf(stderr, "usage: fremo-shortcuts run NAME\n");
        return 1;
    }
    const std::string name = argv[2];
    if (!plainName(name)) {
        std::fprintf(stderr, "Error: \"%s\" is not a shortcut name\n", name.c_str());
        return 1;
    }
    const std::string path = shortcutsFolder() + "/" + name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "Error: there is no shortcut named \"%s\" (create an executable file at %s)\n",
                     name.c_str(), path.c_str());
        return 1;
    }
    if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "Error: the shortcut \"%s\" at %s is not an executable file\n", name.c_str(),
                     path.c_str());
        return 1;
    }
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    execv(path.c_str(), arguments);
    std::fprintf(stderr, "Error: the shortcut \"%s\" could not be started: %s\n", name.c_str(), std::strerror(errno));
    return 1;
}
