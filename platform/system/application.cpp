#include "platform/system/application.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/system/bundle.hpp"
#include "platform/system/desktop_entry.hpp"
#include "platform/system/files.hpp"
#include "platform/system/languages.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {

namespace {

constexpr std::size_t desktopEntryLimit = 1u << 20;
constexpr std::string_view bundleSuffix = ".app";
constexpr std::string_view desktopSuffix = ".desktop";

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a file name has the ending, in any case, with a name before it.
bool hasEnding(const std::string& name, std::string_view ending) {
    if (name.size() <= ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = name[name.size() - ending.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i]) return false;
    }
    return true;
}

// A bundle's or a desktop entry's file name without its ending.
std::string withoutEnding(const std::string& path, std::string_view ending) {
    std::string name = lastComponent(path);
    name.resize(name.size() - ending.size());
    return name;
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

ItemType itemTypeOf(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? ItemType::folder : S_ISREG(st.st_mode) ? ItemType::regularFile : ItemType::other;
}

ApplicationReading refused(std::string problem) {
    ApplicationReading reading;
    reading.problem = std::move(problem);
    return reading;
}

ApplicationReading accepted(Application application) {
    ApplicationReading reading;
    reading.application = std::move(application);
    return reading;
}

ApplicationReading bundleApplication(const std::string& path) {
    struct stat info {};
    const std::string plist = path + "/Contents/Info.plist";
    if (::stat(plist.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return refused(notAnApplicationProblem());
    BundleReading bundle = readBundle(path);
    if (!bundle.bundle) return refused(bundle.problem);
    Application application;
    application.kind = ApplicationKind::bundle;
    application.path = bundle.bundle->path;
    application.name = withoutEnding(application.path, bundleSuffix);
    application.identifier = bundle.bundle->identifier;
    application.program = bundle.bundle->executablePath();
    application.programDescription = "the bundle's program Contents/MacOS/" + bundle.bundle->executableName;
    return accepted(std::move(application));
}

// A desktop entry's name and icon as people know them, in the language of their messages.
ApplicationDisplay desktopEntryDisplay(const std::string& path, const DesktopEntry& entry) {
    const std::string locale = messagesLocale();
    ApplicationDisplay display{ApplicationKind::desktopEntry, withoutEnding(path, desktopSuffix), {}};
    if (const auto name = entry.localeString("Name", locale); name && !name->empty()) display.name = *name;
    display.icon = entry.localeString("Icon", locale).value_or(std::string());
    return display;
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
    ApplicationDisplay display = desktopEntryDisplay(path, *entry);
    application.name = std::move(display.name);
    application.icon = std::move(display.icon);
    application.identifier = safeIdentifier(withoutEnding(path, desktopSuffix));
    if (const auto folder = entry->string("Path"); folder && !folder->empty() && folder->front() == '/')
        application.workingFolder = *folder;
    return accepted(std::move(application));
}

ApplicationReading executableApplication(const std::string& path) {
    Application application;
    application.kind = ApplicationKind::executable;
    application.path = path;
    application.name = lastComponent(path);
    application.identifier = safeIdentifier(application.name);
    application.program = path;
    application.programDescription = "the program " + path;
    return accepted(std::move(application));
}

}  // namespace

std::string notAnApplicationProblem() {
    return "not an application bundle (a .app folder with Contents/Info.plist), a desktop entry (a .desktop file) or "
           "an executable file";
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

std::optional<ApplicationKind> applicationKindOf(const std::string& path, ItemType type) {
    const std::string target = withoutTrailingSlashes(path);
    const std::string name = lastComponent(target);
    switch (type) {
        case ItemType::folder:
            if (hasEnding(name, bundleSuffix)) return ApplicationKind::bundle;
            return std::nullopt;
        case ItemType::regularFile:
            if (hasEnding(name, desktopSuffix)) return ApplicationKind::desktopEntry;
            // Execute permission for this user, as the launch will need it.
            if (::access(target.c_str(), X_OK) == 0) return ApplicationKind::executable;
            return std::nullopt;
        case ItemType::other: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ApplicationKind> applicationKindAt(const std::string& path) {
    const std::string target = withoutTrailingSlashes(path);
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0) return std::nullopt;
    return applicationKindOf(target, itemTypeOf(st));
}

ApplicationReading readApplication(const std::string& path) {
    const std::string target = withoutTrailingSlashes(path);
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0) return refused("nothing is there");
    const auto kind = applicationKindOf(target, itemTypeOf(st));
    if (!kind) return refused(notAnApplicationProblem());
    switch (*kind) {
        case ApplicationKind::bundle: return bundleApplication(target);
        case ApplicationKind::desktopEntry: return desktopEntryApplication(target);
        case ApplicationKind::executable: return executableApplication(target);
    }
    return refused(notAnApplicationProblem());
}

std::optional<ApplicationDisplay> applicationDisplay(const std::string& path) {
    const std::string target = withoutTrailingSlashes(path);
    const auto kind = applicationKindAt(target);
    if (!kind) return std::nullopt;
    switch (*kind) {
        case ApplicationKind::bundle: return ApplicationDisplay{*kind, withoutEnding(target, bundleSuffix), {}};
        case ApplicationKind::executable: return ApplicationDisplay{*kind, lastComponent(target), {}};
        case ApplicationKind::desktopEntry: break;
    }
    // An entry that cannot be read or parsed is still shown, by its file's name.
    const auto text = readFileBounded(target, desktopEntryLimit);
    const auto entry = text ? parseDesktopEntry(*text) : std::nullopt;
    return desktopEntryDisplay(target, entry.value_or(DesktopEntry{}));
}

}  // namespace fremo::plat
