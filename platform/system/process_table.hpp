// The processes of the machine as /proc shows them: who a process is (its number and the moment it started,
// which together name it for as long as the machine runs), whose it is, and which process group it belongs to.
// A number alone can be reused once its process has gone; the number with the start time cannot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

struct ProcessInfo {
    int pid = 0;
    int parent = 0;
    int group = 0;    // the process group
    int session = 0;
    unsigned uid = 0;  // the real user
    std::uint64_t started = 0;  // clock ticks since the machine started
    char state = '?';  // 'Z' for a process that has ended and waits to be reaped
    std::string name;  // the short command name

    bool ended() const { return state == 'Z' || state == 'X'; }
};

// One process, or none when it does not exist (or /proc does not say).
std::optional<ProcessInfo> processInfo(int pid);
// Every process /proc lists now.
std::vector<ProcessInfo> allProcesses();

// The processes of a group that have not ended.
std::vector<ProcessInfo> runningMembersOf(int group);

// The state folder ($XDG_STATE_HOME, else ~/.local/state) that a process of this user started with, read from its
// environment; none when the environment cannot be read.
std::optional<std::string> stateHomeFolderOf(int pid);

// Names this boot of the machine: start times count from it, so they mean nothing after a restart.
std::string bootIdentifier();

// This process as a later process can recognise it: its number, start time and boot.
struct ProcessIdentity {
    int pid = 0;
    std::uint64_t started = 0;
    std::string boot;
    bool operator==(const ProcessIdentity&) const = default;
};
ProcessIdentity thisProcess();
// Whether the process so named still exists (and has not ended).
bool stillRunning(const ProcessIdentity& identity);

}  // namespace fremo::plat
