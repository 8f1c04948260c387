#include "platform/system/processes.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace fremo::plat {

namespace {

std::mutex childMutex;
std::map<int, bool>& children() {  // pid -> still to be reaped
    static std::map<int, bool> table;
    return table;
}

// Under childMutex.
bool aliveLocked(int pid) {
    if (pid <= 1) return false;
    auto it = children().find(pid);
    if (it == children().end() || !it->second) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    it->second = false;  // ended (reaped now) or reaped by someone else (ECHILD)
    return false;
}

}  // namespace

void ChildProcesses::add(int pid) {
    if (pid <= 1) return;
    std::lock_guard<std::mutex> guard(childMutex);
    children()[pid] = true;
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

void LiveProcessSignals::terminate(int pid) { ChildProcesses::signal(pid, SIGTERM); }

std::chrono::nanoseconds LiveSleeper::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void LiveSleeper::sleep(std::chrono::nanoseconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    return entries;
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
