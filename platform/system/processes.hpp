// Child processes: starting programs, running a tool with its standard error captured, and signalling only the
// processes this process started (which are reaped here, so an exited child never lingers as a zombie and a
// reused process id is never signalled).
#pragma once

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fremo::plat {

// Process-wide table of the children started through the platform layer.
//
// A child started as the leader of a process group of its own stands for that whole group: a launcher script
// that runs the real program without exec, and whatever else the program starts, belong to it. The group is
// looked at and signalled only while it has been seen alive since the leader was started: once it is found
// empty it is never signalled again, so a reused number is never touched.
class ChildProcesses {
public:
    static void add(int pid, bool leadsGroup = false);
    // True while the child runs (reaps it when it has ended). False for pids not started here or reaped already.
    static bool alive(int pid);
    // Sends `signal` to a live child; false (and nothing sent) otherwise. Never signals pids <= 1.
    static bool signal(int pid, int signal);
    // For a group leader started here: true while the leader or any other process of its group runs. Otherwise
    // the same as alive().
    static bool groupAlive(int pid);
    // Sends `signal` to every process of the group the child leads (only to the child when it leads none);
    // false (and nothing sent) when nothing of it runs.
    static bool signalGroup(int pid, int signal);
    // The leader of the launch group the process belongs to, when it belongs to a group started here; otherwise
    // the process itself.
    static int applicationOf(int pid);
    // How a child started here ended: its exit code, or 128 + the signal that ended it; none while it runs, for
    // pids not started here, and for a child reaped elsewhere.
    static std::optional<int> exitStatus(int pid);
};

// How spawnProgram starts a child. Always: no signal blocked, SIGPIPE back at its default action, and no open
// descriptor of this process beyond standard input, output and error.
struct SpawnOptions {
    std::vector<int> defaultSignals;  // further signals set back to their default action
    bool newSession = false;          // the child leads a session of its own
    bool inputFromNull = false;       // standard input reads /dev/null
    bool outputToNull = false;        // standard output and error write to /dev/null
    int standardInput = -1;           // a descriptor that becomes the child's standard input (-1: as above)
    int standardOutput = -1;          // a descriptor that becomes the child's standard output (-1: as above)
    int standardError = -1;           // a descriptor that becomes the child's standard error (-1: as above)
    std::string workingFolder;        // empty: inherited
};

// posix_spawn of `program` with argv = program followed by `arguments`, and the given environment ("NAME=value").
// Returns 0 and sets `pid`, or returns the error number (a failed exec included).
int spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const SpawnOptions& options, int& pid);

// Calls `visit` with each process of the group that has not ended (a zombie has), until it returns false.
void visitProcessGroup(int group, const std::function<bool(int pid)>& visit);

// The environment of this process as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

// The value of a variable in "NAME=value" entries (the last one wins); none when it is not there.
std::optional<std::string> environmentValue(const std::vector<std::string>& entries, const std::string& name);

// The program of that name in a folder of PATH (absolute folders only); empty when there is none.
std::string findProgram(const std::string& name);

// What a tool said and how it ended.
struct ToolOutcome {
    int exitStatus = 0;  // the exit code, or 128 + the signal that ended it
    std::string standardOutput;
    std::string standardError;
};

// Runs a tool with no input, its output and error captured, and waits for it to end; a tool still running after
// `limit` is killed (exit status 128 + SIGKILL). Throws std::system_error when it cannot be started.
ToolOutcome runTool(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds limit = std::chrono::seconds(20));

// kill(pid, 0), kill(pid, SIGTERM) and kill(pid, SIGKILL) as the launcher needs them; a launched program is its
// whole process group.
class ProcessSignals {
public:
    virtual ~ProcessSignals() = default;
    virtual bool exists(int pid) = 0;
    virtual void terminate(int pid) = 0;
    virtual void kill(int pid) = 0;
    // How the program itself (the group's leader) ended, once it has: see ChildProcesses::exitStatus.
    virtual std::optional<int> exitStatus(int pid) = 0;
};

// Live: only children started through the platform layer, and the groups they lead, are ever looked at or
// signalled.
class LiveProcessSignals final : public ProcessSignals {
public:
    bool exists(int pid) override { return ChildProcesses::groupAlive(pid); }
    void terminate(int pid) override;
    void kill(int pid) override;
    std::optional<int> exitStatus(int pid) override { return ChildProcesses::exitStatus(pid); }
};

// Fake for tests: processes are entries in `running`; a SIGTERM ends them unless they ignore it, a SIGKILL always.
class FakeProcessSignals final : public ProcessSignals {
public:
    bool exists(int pid) override { return running.count(pid) != 0; }
    void terminate(int pid) override {
        terminated.push_back(pid);
        if (!ignoresTerm.count(pid)) running.erase(pid);
    }
    void kill(int pid) override {
        killed.push_back(pid);
        running.erase(pid);
    }
    std::optional<int> exitStatus(int pid) override {
        auto found = exitStatuses.find(pid);
        if (running.count(pid) || found == exitStatuses.end()) return std::nullopt;
        return found->second;
    }
    std::set<int> running;
    std::map<int, int> exitStatuses;
    std::set<int> ignoresTerm;
    std::vector<int> terminated;
    std::vector<int> killed;
};

// Waiting: monotonic time and sleeping, injectable so waits can be tested without sleeping.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual std::chrono::nanoseconds now() = 0;
    virtual void sleep(std::chrono::nanoseconds duration) = 0;
};

class LiveSleeper final : public Sleeper {
public:
    std::chrono::nanoseconds now() override;
    void sleep(std::chrono::nanoseconds duration) override;
};

// Virtual time: sleeping advances the clock at once; every sleep is recorded.
class FakeSleeper final : public Sleeper {
public:
    std::chrono::nanoseconds now() override { return time; }
    void sleep(std::chrono::nanoseconds duration) override {
        sleeps.push_back(duration);
        time += duration;
        if (onSleep) onSleep();
    }
    std::chrono::nanoseconds time{0};
    std::vector<std::chrono::nanoseconds> sleeps;
    std::function<void()> onSleep;
};

// The outcome of a tool run to its end.
struct ProcessOutcome {
    int exitStatus = 0;  // the exit code, or 128 + the signal that ended it
    std::string standardError;
};

// Runs a program with standard error piped, standard input and output inherited, and waits without time-out.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Throws std::system_error when the program cannot be started.
    virtual ProcessOutcome run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

class LiveProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome run(const std::string& program, const std::vector<std::string>& arguments) override;
};

// Fake for tests: records each call as the program followed by its arguments and answers with `outcome`.
class FakeProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome run(const std::string& program, const std::vector<std::string>& arguments) override {
        calls.push_back(program);
        calls.insert(calls.end(), arguments.begin(), arguments.end());
        if (onRun) onRun();
        if (cannotStart) throw std::system_error(ENOENT, std::generic_category(), program);
        return outcome;
    }
    std::vector<std::string> calls;
    ProcessOutcome outcome;
    bool cannotStart = false;
    std::function<void()> onRun;
};

}  // namespace fremo::plat
