// fremo check [screenshots.fremo]: checks a script file and prints its problems on standard error.
// Exit status 0 for a clean file; 1 for a usage error, a file that cannot be read, or a file with problems.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/language/checker.hpp"
#include "core/language/diagnostic.hpp"
#include "core/language/reader.hpp"

namespace {

// Writes the whole text to standard error in one write where the system allows, going on after a partial write.
// Failures are ignored: a closed standard error changes nothing about the result.
void writeError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The absolute form of a path as typed: a relative path is taken against the current folder; nothing else changes.
std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string folder(4096, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE || folder.size() > (1u << 20)) {
            folder = "/proc/self/cwd";  // the current folder is gone or unreachable by name; the kernel still knows it
            return folder + "/" + path;
        }
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder == "/" ? "/" + path : folder + "/" + path;
}

// The folder that holds the file: the path without its last component.
std::string containingFolder(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    path.resize(slash);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (arguments.empty() || arguments[0] != "check" || arguments.size() > 2) {
        writeError("usage: fremo check [screenshots.fremo]\n");
        return 1;
    }
    const std::string path = arguments.size() == 2 ? arguments[1] : "screenshots.fremo";
    const std::string url = absolutePath(path);

    // The text is checked piece by piece as it is read, so a large script is never held whole.
    const fremo::LiveFileExisting fileExisting;
    fremo::Checker::Incremental checking(containingFolder(url), fileExisting);
    std::string rest;
    try {
        rest = fremo::FremoFileReader::readLines(path, [&](std::string_view lines) { checking.read(lines); });
    } catch (const std::exception& error) {
        writeError("cannot read " + path + ": " + error.what() + "\n");
        return 1;
    }

    std::vector<fremo::Diagnostic> diagnostics = checking.finish(rest);
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const fremo::Diagnostic& a, const fremo::Diagnostic& b) { return a.line < b.line; });

    const std::string fileName = fremo::FremoFileReader::fileName(url);
    for (const fremo::Diagnostic& diagnostic : diagnostics) writeError(diagnostic.described(fileName) + "\n");
    return diagnostics.empty() ? 0 : 1;
}
