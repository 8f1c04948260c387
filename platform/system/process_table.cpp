#include "platform/system/process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/system/files.hpp"

namespace fremo::plat {

namespace {

// A small file of /proc, whole; empty when it cannot be read.
std::string readProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > 1024 * 1024) break;
    }
    ::close(fd);
    return text;
}

}  // namespace

namespace {

// What /proc/<pid>/stat says; the user is read separately, from the status file.
std::optional<ProcessInfo> statOf(int pid) {
    if (pid <= 0) return std::nullopt;
    const std::string stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    // "pid (name) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
    // priority nice threads itrealvalue starttime ...": the name may hold anything, so read after its last ")".
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    info.name = stat.substr(open + 1, close - open - 1);
    unsigned long long started = 0;
    if (std::sscanf(stat.c_str() + close + 1,
                    " %c %d %d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &info.state,
                    &info.parent, &info.group, &info.session, &started) != 5)
        return std::nullopt;
    info.started = started;
    return info;
}

bool readUser(ProcessInfo& info) {
    const std::string status = readProcFile("/proc/" + std::to_string(info.pid) + "/status");
    const auto line = status.find("\nUid:");
    return line != std::string::npos && std::sscanf(status.c_str() + line + 5, "%u", &info.uid) == 1;
}

// Every process, as far as its stat file tells.
template <typename Keep>
std::vector<ProcessInfo> listProcesses(Keep keep) {
    std::vector<ProcessInfo> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (*name < '1' || *name > '9') continue;
        auto info = statOf(std::atoi(name));
        if (info && keep(*info) && readUser(*info)) found.push_back(std::move(*info));
    }
    ::closedir(proc);
    return found;
}

}  // namespace

std::optional<ProcessInfo> processInfo(int pid) {
    auto info = statOf(pid);
    if (!info || !readUser(*info)) return std::nullopt;
    return info;
}

std::vector<ProcessInfo> allProcesses() {
    return listProcesses([](const ProcessInfo&) { return true; });
}

std::vector<ProcessInfo> runningMembersOf(int group) {
    if (group <= 1) return {};
    return listProcesses([group](const ProcessInfo& info) { return info.group == group && !info.ended(); });
}

std::optional<std::string> stateHomeFolderOf(int pid) {
    const std::string environment = readProcFile("/proc/" + std::to_string(pid) + "/environ");
    if (environment.empty()) return std::nullopt;
    std::optional<std::string> xdgStateHome, home;
    for (std::size_t start = 0; start < environment.size();) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos) end = environment.size();
        const std::string_view entry(environment.data() + start, end - start);
        if (entry.starts_with("XDG_STATE_HOME=")) xdgStateHome = std::string(entry.substr(15));
        if (entry.starts_with("HOME=")) home = std::string(entry.substr(5));
        start = end + 1;
    }
    return stateHomeFolderFor(xdgStateHome ? xdgStateHome->c_str() : nullptr, home ? home->c_str() : nullptr);
}

std::string bootIdentifier() {
    std::string id = readProcFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

ProcessIdentity thisProcess() {
    const int pid = static_cast<int>(::getpid());
    const auto info = processInfo(pid);
    return {pid, info ? info->started : 0, bootIdentifier()};
}

bool stillRunning(const ProcessIdentity& identity) {
    if (identity.boot != bootIdentifier()) return false;
    const auto info = processInfo(identity.pid);
    return info && info->started == identity.started && !info->ended();
}

}  // namespace fremo::plat
