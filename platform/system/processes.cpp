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

ProcessOutcome LiveProcessRunner::run(const std::string& program, const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args;
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int error = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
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
