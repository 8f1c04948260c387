#include "core/language/diagnostic.hpp"

#include <sys/stat.h>

namespace fremo {

std::string Diagnostic::described(std::string_view fileName) const {
    std::string out(fileName);
    if (line < 1) {
        out += ": ";
        out += message;
        return out;
    }
    out += ':';
    out += std::to_string(line);
    out += ": ";
    out += message;
    out += "\n    ";
    out += lineText;
    return out;
}

bool LiveFileExisting::exists(const std::string& path) const {
    if (path.find('\0') != std::string::npos) return false;  // no file's path holds a NUL; the system would cut it there
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool LiveFileExisting::isFile(const std::string& path) const {
    if (path.find('\0') != std::string::npos) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace fremo
