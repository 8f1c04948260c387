#include "platform/system/workspace.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/system/application.hpp"
#include "platform/system/error_tail.hpp"
#include "platform/system/files.hpp"
#include "platform/system/kde_colour_scheme.hpp"
#include "platform/system/languages.hpp"
#include "platform/system/launch_appearances.hpp"
#include "platform/system/launch_bus.hpp"
#include "platform/system/processes.hpp"
#include "platform/system/wayland_session.hpp"

namespace fremo::plat {

namespace {
// What the run log gets of a program that quit before it showed a window: its last lines on standard error, once
// it has closed it; a descendant that keeps it open is not waited for long.
constexpr std::size_t errorLineCount = 10;
constexpr std::chrono::milliseconds errorSettleTime{1000};

bool isArgumentDomainKey(const std::string& a) {
    return a.size() > 1 && (a.compare(0, 6, "-Apple") == 0 || a.compare(0, 3, "-NS") == 0);
}

// The interpreter a script's first line names ("#!/bin/sh -e" names /bin/sh); empty when there is none.
std::string scriptInterpreter(const std::string& program) {
    std::ifstream in(program, std::ios::binary);
    char head[256] = {};
    in.read(head, sizeof head);
    const std::string text(head, static_cast<std::size_t>(in.gcount()));
    if (text.compare(0, 2, "#!") != 0) return {};
    const auto lineEnd = text.find('\n');
    const std::string line = text.substr(2, lineEnd == std::string::npos ? std::string::npos : lineEnd - 2);
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    auto end = line.find_first_of(" \t\r", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The inherited value of a variable, if it is set.
std::optional<std::string> inheritedValue(const std::vector<std::string>& inherited, const std::string& name) {
    for (const std::string& entry : inherited) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

// What GTK 2 programs need for a launch: its accessibility bridge (without the modules "gail" and "atk-bridge"
// GTK 2 shows nothing to accessibility), added to the modules the environment already names, and the theme of the
// pass (GTK 2 follows no switch but its theme files). GTK 3 takes both modules as built in and ignores them.
// GTK 2 reads the theme the desktop names (XSETTINGS Net/ThemeName, or gtk-theme-name) after the files of
// GTK2_RC_FILES, and its styles of the same names replace theirs: a desktop switched to dark would darken the light
// pass, a light one lighten the dark pass. So unless the script names its own theme files, the desktop's theme is
// looked up under a prefix where nothing can be (GTK 3 and 4 find their themes elsewhere first).
std::map<std::string, std::string> gtk2Environment(bool dark, const std::map<std::string, std::string>& given,
                                                   const std::vector<std::string>& inherited) {
    std::string modules = inheritedValue(inherited, "GTK_MODULES").value_or("");
    std::vector<std::string> named;
    for (std::size_t start = 0; start <= modules.size();) {
        const auto end = std::min(modules.find(':', start), modules.size());
        named.push_back(modules.substr(start, end - start));
        start = end + 1;
    }
    for (const char* module : {"gail", "atk-bridge"}) {
        if (std::find(named.begin(), named.end(), module) != named.end()) continue;
        if (!modules.empty()) modules += ':';
        modules += module;
    }
    std::map<std::string, std::string> set{{"GTK_MODULES", modules},
                                           {"GTK2_RC_FILES", dark ? "/usr/share/themes/Adwaita-dark/gtk-2.0/gtkrc"
                                                                  : "/usr/share/themes/Adwaita/gtk-2.0/gtkrc"}};
    if (!given.count("GTK2_RC_FILES")) set.emplace("GTK_DATA_PREFIX", "/dev/null");
    return set;
}

// Sets a variable in "NAME=value" entries, replacing what they held for it.
void setVariable(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; });
    environment.push_back(prefix + value);
}

// Why the application's program could not be started, naming it as the application has it.
std::string startProblem(const std::string& program, const std::string& name, int error) {
    struct stat st {};
    const bool found = ::stat(program.c_str(), &st) == 0;
    if (error == EACCES && found && (st.st_mode & 0111) == 0)
        return name + " is not executable (no execute permission)";
    if (error == ENOENT && found) {
        const std::string interpreter = scriptInterpreter(program);
        struct stat ist {};
        if (!interpreter.empty() && ::stat(interpreter.c_str(), &ist) != 0)
            return name + " could not be started: its interpreter " + interpreter + " is missing";
    }
    if (error == ENOEXEC) return name + " is not a program this system can run (" + errnoText(error) + ")";
    return name + " could not be started: " + errnoText(error);
}
}  // namespace

LaunchCommand linuxLaunchCommand(const std::string& executablePath, const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment,
                                 const std::vector<std::string>& inherited) {
    LaunchCommand command;
    command.argv.push_back(executablePath);
    std::string domain;
    bool dark = false;
    std::optional<std::string> languages, locale;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (isArgumentDomainKey(a) && i + 1 < arguments.size()) {
            const std::string& value = arguments[i + 1];
            domain += a.substr(1) + "=" + value + "\n";
            if (a == "-AppleInterfaceStyle" && value == "Dark") dark = true;
            if (a == "-AppleLanguages") languages = value;
            if (a == "-AppleLocale") locale = value;
            ++i;
        } else {
            command.argv.push_back(a);
        }
    }

    std::map<std::string, std::string> overlay = environment;
    // The switches the common toolkits follow for one process: GTK 3 and 4, Qt 5 and 6 (through the Adwaita style
    // packages), libadwaita. A script that sets one of them itself keeps its own value.
    const std::pair<const char*, const char*> appearanceSwitches[] = {
        {"GTK_THEME", dark ? "Adwaita:dark" : "Adwaita"},
        {"QT_STYLE_OVERRIDE", dark ? "Adwaita-Dark" : "Adwaita"},
        {"ADW_DEBUG_COLOR_SCHEME", dark ? "prefer-dark" : "prefer-light"},
    };
    for (const auto& [name, value] : appearanceSwitches) {
        if (!overlay.count(name)) overlay[name] = value;
    }
    for (const auto& [name, value] : gtk2Environment(dark, environment, inherited)) overlay.emplace(name, value);
    bool hasDomain = !domain.empty();
    if (hasDomain) overlay["FREMO_ARGUMENT_DOMAIN"] = domain;

    // Languages asked for the AppKit way reach Linux programs through LANGUAGE and LANG.
    const LanguageEnvironment language = languageEnvironment(languages, locale, environment, inherited);
    for (const auto& [name, value] : language.set) overlay.emplace(name, value);

    // In a Wayland session the program runs on XWayland, where it can be found and shot.
    const XWaylandEnvironment session = xwaylandEnvironment(environment, inherited);
    for (const auto& [name, value] : session.set) overlay.emplace(name, value);

    for (const auto& entry : inherited) {
        auto eq = entry.find('=');
        std::string name = eq == std::string::npos ? entry : entry.substr(0, eq);
        if (overlay.count(name) || language.dropped.count(name) || session.dropped.count(name)) continue;
        if (name == "FREMO_ARGUMENT_DOMAIN") continue;  // never leak our own pairs into a launch without any
        command.environment.push_back(entry);
    }
    for (const auto& [name, value] : overlay) command.environment.push_back(name + "=" + value);
    command.dark = dark;
    return command;
}

LiveWorkspace::LiveWorkspace(std::string launchBusHelper) : launchBusHelper_(std::move(launchBusHelper)) {}

LiveWorkspace::~LiveWorkspace() = default;

std::string LiveWorkspace::defaultLaunchBusHelper() { return LaunchBus::defaultHelper(); }

std::string LiveWorkspace::sharedBusNotice(const std::string& problem) {
    return "the app runs on the desktop's session bus (" + problem +
           "): programs that ask the desktop's settings portal for its colour scheme may ignore the appearance of "
           "the launch";
}

void LiveWorkspace::applicationEnded(int pid) {
    LaunchAppearances::forget(pid);
    // Both end outside the lock: a bus takes a moment to end, and the tail's reader is joined.
    std::unique_ptr<LaunchBus> bus;
    std::shared_ptr<ErrorTail> tail;
    std::lock_guard<std::mutex> guard(mutex_);
    if (auto it = buses_.find(pid); it != buses_.end()) {
        bus = std::move(it->second);
        buses_.erase(it);
    }
    if (auto it = errorTails_.find(pid); it != errorTails_.end()) {
        tail = std::move(it->second);
        errorTails_.erase(it);
    }
}

std::optional<std::string> LiveWorkspace::lastErrorLines(int pid) {
    std::shared_ptr<ErrorTail> tail;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (auto it = errorTails_.find(pid); it != errorTails_.end()) tail = it->second;
    }
    if (!tail) return std::nullopt;
    return tail->lastLines(errorLineCount, errorSettleTime);
}

void LiveWorkspace::openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                                    std::function<void(const OpenResult&)> completion) {
    OpenResult result;
    const ApplicationReading reading = readApplication(bundlePath);
    if (!reading.application) {
        result.error = reading.problem;
        completion(result);
        return;
    }
    const Application& application = *reading.application;
    const std::string& program = application.program;
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = application.programDescription + " is missing";
        completion(result);
        return;
    }

    const std::vector<std::string> inherited = currentEnvironment();
    if (auto problem = missingXWaylandProblem(inherited)) {
        result.error = *problem;
        completion(result);
        return;
    }
    LaunchCommand command =
        linuxLaunchCommand(program, configuration.arguments, configuration.environment, inherited);
    // KDE programs take the colour scheme of the launch's appearance from a folder of settings in front of the
    // others, unless the script names the folders itself. Its kdeglobals is also the colour scheme KWin draws the
    // launch's title bars in.
    std::string kdeProblem;
    const std::optional<std::string> kdeFolder = prepareKdeColourScheme(command.dark, kdeProblem);
    if (!configuration.environment.count("XDG_CONFIG_DIRS")) {
        if (kdeFolder)
            setVariable(command.environment, "XDG_CONFIG_DIRS", kdeConfigFolders(*kdeFolder, inherited));
        else
            result.notices.push_back(kdeColourSchemeNotice(kdeProblem));
    }
    // The arguments the application itself starts with (a desktop entry's) come first, as they are.
    command.argv.insert(command.argv.begin() + 1, application.arguments.begin(), application.arguments.end());
    // A bus of the launch's own, unless the script names one.
    std::unique_ptr<LaunchBus> bus;
    if (!configuration.environment.count("DBUS_SESSION_BUS_ADDRESS")) {
        std::string problem;
        bus = LaunchBus::start(launchBusHelper_, command.dark, problem);
        if (bus) {
            setVariable(command.environment, "DBUS_SESSION_BUS_ADDRESS", bus->address());
        } else {
            result.notices.push_back(sharedBusNotice(problem));
        }
    }
    SpawnOptions options;
    options.defaultSignals = {SIGINT, SIGQUIT, SIGTERM, SIGCHLD};
    // The program leads a session, and so a process group, of its own: whatever it starts (the real program
    // behind a launcher script) belongs to the launch and ends with it.
    options.newSession = true;
    // A new application gets none of this process's open files, not even its standard streams (a target that
    // outlives a run must not hold our output open), and starts in "/" (or its desktop entry's folder), as one
    // started by the system would. Its standard error goes to a pipe of its own whose end is kept, so that a
    // program that cannot start can be heard.
    options.inputFromNull = true;
    options.outputToNull = true;
    options.workingFolder = application.workingFolder.empty() ? "/" : application.workingFolder;
    std::shared_ptr<ErrorTail> tail;
    if (!configuration.errorFile.empty()) {
        std::string problem;
        tail = ErrorTail::open(configuration.errorFile, problem);
        if (tail) options.standardError = tail->writeEnd();
    }
    int pid = 0;
    const std::vector<std::string> arguments(command.argv.begin() + 1, command.argv.end());
    int error = spawnProgram(program, arguments, command.environment, options, pid);
    if (error != 0) {
        result.error = startProblem(program, application.programDescription, error);
    } else {
        ChildProcesses::add(pid, true);
        LaunchAppearances::record(pid, {command.dark, kdeFolder ? *kdeFolder + "/kdeglobals" : std::string()});
        result.pid = pid;
        if (tail) tail->startReading();
        std::lock_guard<std::mutex> guard(mutex_);
        if (bus) buses_[pid] = std::move(bus);
        if (tail) errorTails_[pid] = std::move(tail);
    }
    completion(result);
}

}  // namespace fremo::plat
