#include "platform/system/workspace.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/bundle.hpp"
#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"

extern char** environ;

namespace fremo::plat {

namespace {
bool isArgumentDomainKey(const std::string& a) {
    return a.size() > 1 && (a.compare(0, 6, "-Apple") == 0 || a.compare(0, 3, "-NS") == 0);
}
}  // namespace

LaunchCommand linuxLaunchCommand(const std::string& executablePath, const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment,
                                 const std::vector<std::string>& inherited) {
    LaunchCommand command;
    command.argv.push_back(executablePath);
    std::string domain;
    bool dark = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (isArgumentDomainKey(a) && i + 1 < arguments.size()) {
            const std::string& value = arguments[i + 1];
            domain += a.substr(1) + "=" + value + "\n";
            if (a == "-AppleInterfaceStyle" && value == "Dark") dark = true;
            ++i;
        } else {
            command.argv.push_back(a);
        }
    }

    std::map<std::string, std::string> overlay = environment;
    if (!overlay.count("GTK_THEME")) overlay["GTK_THEME"] = dark ? "Adwaita:dark" : "Adwaita";
    bool hasDomain = !domain.empty();
    if (hasDomain) overlay["FREMO_ARGUMENT_DOMAIN"] = domain;

    for (const auto& entry : inherited) {
        auto eq = entry.find('=');
        std::string name = eq == std::string::npos ? entry : entry.substr(0, eq);
        if (overlay.count(name)) continue;
        if (name == "FREMO_ARGUMENT_DOMAIN") continue;  // never leak our own pairs into a launch without any
        command.environment.push_back(entry);
    }
    for (const auto& [name, value] : overlay) command.environment.push_back(name + "=" + value);
    return command;
}

void LiveWorkspace::openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                                    std::function<void(const OpenResult&)> completion) {
    OpenResult result;
    BundleReading reading = readBundle(bundlePath);
    if (!reading.bundle) {
        result.error = reading.problem;
        completion(result);
        return;
    }
    std::string program = reading.bundle->executablePath();
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = "the bundle's program Contents/MacOS/" + reading.bundle->executableName + " is missing";
        completion(result);
        return;
    }

    std::vector<std::string> inherited;
    for (char** e = environ; e && *e; ++e) inherited.emplace_back(*e);
    LaunchCommand command = linuxLaunchCommand(program, configuration.arguments, configuration.environment, inherited);
    std::vector<char*> argv, envp;
    for (auto& a : command.argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : command.environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    // A new application gets none of this process's other open files (pipes, sockets), as one started by the
    // system would.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    // glibc reports a failed exec as posix_spawn's result.
    int error = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        result.error = errnoText(error);
    } else {
        ChildProcesses::add(pid);
        result.pid = pid;
    }
    completion(result);
}

}  // namespace fremo::plat
