#include "platform/system/launch_bus.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/system/files.hpp"
#include "platform/system/helper_programs.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {

namespace {

constexpr int noDaemonStatus = 2;

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
};

// Reads from the descriptor until a line ends, it reaches its end, or the deadline passes.
std::string readLine(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Waits up to `limit` for the child to end; kills it when it has not.
void endChild(int pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ChildProcesses::alive(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ChildProcesses::signal(pid, SIGKILL)) {
        while (ChildProcesses::alive(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The exit status of a child not entered in ChildProcesses; -1 when it did not end within 2 seconds (it is killed
// then).
int exitStatusOf(int pid) {
    int status = 0;
    for (int i = 0; i < 400; ++i) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

std::string LaunchBus::defaultHelper() { return helperProgram("fremo-launch-bus"); }

std::unique_ptr<LaunchBus> LaunchBus::start(const std::string& helper, bool dark, std::string& problem) {
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0) {
        problem = helperNotFound("fremo-launch-bus", helper);
        return nullptr;
    }
    Pipe keepAlive, output, errors;
    if (!keepAlive.open() || !output.open() || !errors.open()) {
        problem = "could not start fremo-launch-bus: " + errnoText(errno);
        return nullptr;
    }
    SpawnOptions options;
    // A session of its own: signals meant for this program's terminal do not end the bus before a run has put
    // the desktop back.
    options.newSession = true;
    options.standardInput = keepAlive.read;
    options.standardOutput = output.write;
    options.standardError = errors.write;
    options.workingFolder = "/";
    int pid = 0;
    const int error = spawnProgram(helper, {dark ? "dark" : "light"}, currentEnvironment(), options, pid);
    keepAlive.closeRead();
    output.closeWrite();
    errors.closeWrite();
    if (error != 0) {
        problem = "could not start fremo-launch-bus: " + errnoText(error);
        return nullptr;
    }
    std::string line = readLine(output.read, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    const auto end = line.find('\n');
    if (end != std::string::npos && end > 0) {
        ChildProcesses::add(pid);
        std::unique_ptr<LaunchBus> bus(new LaunchBus(pid, keepAlive.write, line.substr(0, end)));
        keepAlive.write = -1;
        return bus;
    }
    keepAlive.closeWrite();
    const int status = exitStatusOf(pid);
    std::string reason = readLine(errors.read, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    const std::string prefix = "fremo-launch-bus: ";
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    if (status == noDaemonStatus) problem = "dbus-daemon is not installed";
    else problem = reason.empty() ? "fremo-launch-bus did not start its bus" : reason;
    return nullptr;
}

LaunchBus::~LaunchBus() {
    if (keepAlive_ >= 0) ::close(keepAlive_);
    endChild(helper_, std::chrono::seconds(2));
}

}  // namespace fremo::plat
