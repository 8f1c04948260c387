#include "platform/system/application.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/bundle.hpp"
#include "platform/system/desktop_entry.hpp"
#include "platform/system/files.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {

namespace {

constexpr std::size_t desktopEntryLimit = 1u << 20;
const std::string desktopSuffix = ".desktop";

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A program named as the Exec and TryExec keys name one: by its full path, or by a name found in PATH. Empty when it
// is not installed.
std::string installedProgram(const std::string& named) {
    if (named.find('/') == std::string::npos) return findProgram(named);
    return named.front() == '/' && isExecutableFile(named) ? named : std::string();
}

ApplicationReading refused(std::string problem) {
    ApplicationReading reading;
    reading.problem = std::move(problem);
    return reading;
}

ApplicationReading bundleApplication(const std::string& path) {
    BundleReading bundle = readBundle(path);
    if (!bundle.bundle) return refused(bundle.problem);
    Application application;
    application.kind = ApplicationKind::bundle;
    application.path = bundle.bundle->path;
    std::string name = lastComponent(application.path);
    if (endsWith(name, ".app") && name.size() > 4) name.resize(name.size() - 4);
    application.name = name;
    application.identifier = bundle.bundle->identifier;
    application.program = bundle.bundle->executablePath();
    application.programDescription = "the bundle's program Contents/MacOS/" + bundle.bundle->executableName;
    ApplicationReading reading;
    reading.application = std::move(application);
    return reading;
}

ApplicationReading desktopEntryApplication(const std::string& path) {
    const auto text = readFileBounded(path, desktopEntryLimit);
    if (!text) return refused("the desktop entry cannot be read");
    const auto entry = parseDesktopEntry(*text);
    if (!entry) return refused("the file has no [Desktop Entry] group, so it is no desktop entry");
    if (entry->isTrue("Hidden")) return refused("the desktop entry is hidden (Hidden=true), which means deleted");
    const auto exec = entry->string("Exec");
    if (!exec || exec->find_first_not_of(" \t") == std::string::npos)
        return refused("the desktop entry has no Exec line, so it names no program");
    if (const auto tryExec = entry->string("TryExec");
        tryExec && !tryExec->empty() && installedProgram(*tryExec).empty())
        return refused("the desktop entry's TryExec program " + *tryExec + " is not installed");
    std::string problem;
    std::vector<std::string> words = execWords(*exec, problem);
    if (!problem.empty()) return refused("the desktop entry cannot be started: " + problem);
    if (words.empty()) return refused("the desktop entry has no Exec line, so it names no program");

    Application application;
    application.kind = ApplicationKind::desktopEntry;
    application.path = path;
    application.programDescription = "the desktop entry's program " + words.front();
    application.program = installedProgram(words.front());
    if (application.program.empty()) {
        if (words.front().find('/') == std::string::npos)
            return refused(application.programDescription + " is not in any folder of PATH");
        // A full path that is not there (or cannot run) is said when the launch tries it.
        application.program = words.front();
    }
    application.arguments.assign(words.begin() + 1, words.end());
    std::string file = lastComponent(path);
    file.resize(file.size() - desktopSuffix.size());
    const auto name = entry->string("Name");
    application.name = name && !name->empty() ? *name : file;
    application.identifier = safeIdentifier(file);
    if (const auto folder = entry->string("Path"); folder && !folder->empty() && folder->front() == '/')
        application.workingFolder = *folder;
    ApplicationReading reading;
    reading.application = std::move(application);
    return reading;
}

ApplicationReading executableApplication(const std::string& path) {
    Application application;
    application.kind = ApplicationKind::executable;
    application.path = path;
    application.name = lastComponent(path);
    application.identifier = safeIdentifier(application.name);
    application.program = path;
    application.programDescription = "the program " + path;
    ApplicationReading reading;
    reading.application = std::move(application);
    return reading;
}

}  // namespace

std::string notAnApplicationProblem() {
    return "not an application bundle (a folder with Contents/Info.plist), a desktop entry (a .desktop file) or an "
           "executable file";
}

std::optional<std::string> safeIdentifier(const std::string& name) {
    if (isValidBundleIdentifier(name) && name.front() != '.' && name.back() != '.') return name;
    std::string out;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (c == '.') {
            if (!out.empty() && out.back() != '.') out += '.';
        } else if (allowed) {
            out += c;
        } else if (out.empty() || out.back() != '-') {
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '.') out.pop_back();
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<ApplicationKind> applicationKindAt(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::string target = withoutTrailingSlashes(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) {
        struct stat info {};
        const std::string plist = target + "/Contents/Info.plist";
        if (::stat(plist.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return ApplicationKind::bundle;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if (endsWith(lastComponent(target), desktopSuffix) && lastComponent(target).size() > desktopSuffix.size())
        return ApplicationKind::desktopEntry;
    if (::access(target.c_str(), X_OK) == 0) return ApplicationKind::executable;
    return std::nullopt;
}

ApplicationReading readApplication(const std::string& path) {
    const std::string target = withoutTrailingSlashes(path);
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0) return refused("nothing is there");
    const auto kind = applicationKindAt(target);
    if (!kind) return refused(notAnApplicationProblem());
    switch (*kind) {
        case ApplicationKind::bundle: return bundleApplication(target);
        case ApplicationKind::desktopEntry: return desktopEntryApplication(target);
        case ApplicationKind::executable: return executableApplication(target);
    }
    return refused(notAnApplicationProblem());
}

std::optional<std::string> applicationDisplayName(const std::string& path) {
    if (!applicationKindAt(path)) return std::nullopt;
    const ApplicationReading reading = readApplication(path);
    if (!reading.application) return std::nullopt;
    return reading.application->name;
}

}  // namespace fremo::plat
