#include "platform/system/processes.hpp"

#include "platform/system/process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

extern char** environ;

namespace fremo::plat {

namespace {

std::mutex childMutex;

struct Child {
    bool toReap = true;      // the child itself has not been reaped
    bool group = false;      // it leads a process group of its own
    bool groupEnded = false; // the group was found empty
    std::optional<int> exitStatus;  // once reaped here: its exit code, or 128 + the signal that ended it
};

std::map<int, Child>& children() {
    static std::map<int, Child> table;
    return table;
}

// Under childMutex.
bool aliveLocked(int pid) {
    if (pid <= 1) return false;
    auto it = children().find(pid);
    if (it == children().end() || !it->second.toReap) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    it->second.toReap = false;  // ended (reaped now) or reaped by someone else (ECHILD)
    if (r == pid && WIFEXITED(status)) it->second.exitStatus = WEXITSTATUS(status);
    if (r == pid && WIFSIGNALED(status)) it->second.exitStatus = 128 + WTERMSIG(status);
    return false;
}

// Whether a process of the group runs: one that has not ended. The group's other processes are not our
// children: once their parent has gone, an ended one stays a zombie (which a signal still reaches) until the
// system's first process reaps it, which can take seconds.
bool groupHasRunningMember(int group) { return !runningMembersOf(group).empty(); }

// Under childMutex. The leader is reaped first, so that its zombie does not count as the group running.
bool groupAliveLocked(int pid) {
    const bool leader = aliveLocked(pid);
    auto it = children().find(pid);
    if (it == children().end() || !it->second.group) return leader;
    if (it->second.groupEnded) return false;
    if (leader) return true;
    // While any process of the group exists, the system keeps the group's number from being reused.
    if ((::kill(-pid, 0) == 0 || errno == EPERM) && groupHasRunningMember(pid)) return true;
    it->second.groupEnded = true;
    return false;
}

}  // namespace

void ChildProcesses::add(int pid, bool leadsGroup) {
    if (pid <= 1) return;
    std::lock_guard<std::mutex> guard(childMutex);
    children()[pid] = Child{true, leadsGroup, false, std::nullopt};
}

std::optional<int> ChildProcesses::exitStatus(int pid) {
    std::lock_guard<std::mutex> guard(childMutex);
    if (aliveLocked(pid)) return std::nullopt;
    auto it = children().find(pid);
    if (it == children().end()) return std::nullopt;
    return it->second.exitStatus;
}

bool ChildProcesses::alive(int pid) {
    std::lock_guard<std::mutex> guard(childMutex);
    return aliveLocked(pid);
}

bool ChildProcesses::signal(int pid, int sig) {
    std::lock_guard<std::mutex> guard(childMutex);
    if (!aliveLocked(pid)) return false;
    return ::kill(pid, sig) == 0;
}

bool ChildProcesses::groupAlive(int pid) {
    std::lock_guard<std::mutex> guard(childMutex);
    return groupAliveLocked(pid);
}

bool ChildProcesses::signalGroup(int pid, int sig) {
    std::lock_guard<std::mutex> guard(childMutex);
    if (!groupAliveLocked(pid)) return false;
    auto it = children().find(pid);
    const bool group = it != children().end() && it->second.group;
    return ::kill(group ? -pid : pid, sig) == 0;
}

int ChildProcesses::applicationOf(int pid) {
    if (pid <= 1) return pid;
    const pid_t leader = ::getpgid(pid);
    if (leader <= 1 || leader == pid) return pid;
    std::lock_guard<std::mutex> guard(childMutex);
    auto it = children().find(leader);
    if (it == children().end() || !it->second.group || it->second.groupEnded) return pid;
    return leader;
}

void LiveProcessSignals::terminate(int pid) { ChildProcesses::signalGroup(pid, SIGTERM); }

void LiveProcessSignals::kill(int pid) { ChildProcesses::signalGroup(pid, SIGKILL); }

std::chrono::nanoseconds LiveSleeper::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void LiveSleeper::sleep(std::chrono::nanoseconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

void visitProcessGroup(int group, const std::function<bool(int)>& visit) {
    for (const auto& member : runningMembersOf(group))
        if (!visit(member.pid)) break;
}

std::optional<std::string> environmentValue(const std::vector<std::string>& entries, const std::string& name) {
    std::optional<std::string> value;
    for (const auto& entry : entries)
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            value = entry.substr(name.size() + 1);
    return value;
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    return entries;
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

ToolOutcome runTool(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds limit) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), program);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(out[0]);
        ::close(out[1]);
        throw std::system_error(error, std::generic_category(), program);
    }
    SpawnOptions options;
    options.inputFromNull = true;
    options.standardOutput = out[1];
    options.standardError = err[1];
    int pid = 0;
    const int error = spawnProgram(program, arguments, currentEnvironment(), options, pid);
    ::close(out[1]);
    ::close(err[1]);
    if (error != 0) {
        ::close(out[0]);
        ::close(err[0]);
        throw std::system_error(error, std::generic_category(), program);
    }
    ToolOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&outcome.standardOutput, &outcome.standardError};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        const int ready = ::poll(streams, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(streams[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            } else if (texts[i]->size() < (1u << 20)) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    for (auto& stream : streams)
        if (stream.fd >= 0) ::close(stream.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exitStatus = killed || !WIFEXITED(status) ? 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL)
                                                      : WEXITSTATUS(status);
    return outcome;
}

int spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const SpawnOptions& options, int& pid) {
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = environment;
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputFromNull) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.outputToNull) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (options.standardInput >= 0) posix_spawn_file_actions_adddup2(&actions, options.standardInput, STDIN_FILENO);
    if (options.standardOutput >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.standardOutput, STDOUT_FILENO);
    if (options.standardError >= 0) posix_spawn_file_actions_adddup2(&actions, options.standardError, STDERR_FILENO);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    for (int signal : options.defaultSignals) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    pid_t child = 0;
    // glibc reports a failed exec as posix_spawn's result.
    int error = ::posix_spawn(&child, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error == 0) pid = child;
    return error;
}

ProcessOutcome LiveProcessRunner::run(const std::string& program, const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), program);
    SpawnOptions options;
    options.standardError = fds[1];
    int pid = 0;
    int error = spawnProgram(program, arguments, currentEnvironment(), options, pid);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        throw std::system_error(error, std::generic_category(), program);
    }
    ProcessOutcome outcome;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (outcome.standardError.size() < (1u << 20)) outcome.standardError.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return outcome;
}

}  // namespace fremo::plat
