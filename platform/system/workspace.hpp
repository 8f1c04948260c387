// Opening applications, in the manner of the workspace's openApplication(at:configuration:completionHandler:):
// the application's program (a bundle's, a desktop entry's or an executable file, see application.hpp) is started as
// a new process of its own session with the arguments it starts with followed by exactly the given ones, and the
// inherited environment overlaid with the given one. It reads nothing of ours and writes nothing to our output:
// its standard input and output are /dev/null, and so is its standard error unless the configuration names a file
// that keeps the end of it (see error_tail.hpp).
//
// Linux programs do not take the AppKit argument-domain pairs ("-AppleX value", "-NSX value") on their command
// line, so those pairs are handed over in FREMO_ARGUMENT_DOMAIN, one "Key=Value" line per pair in order; every other
// argument stays on the command line in its order. The launch's appearance (dark when the pairs ask for
// AppleInterfaceStyle=Dark, else light) reaches the common toolkits through GTK_THEME (Adwaita:dark or Adwaita),
// QT_STYLE_OVERRIDE (Adwaita-Dark or Adwaita) and ADW_DEBUG_COLOR_SCHEME (prefer-dark or prefer-light), and GTK 2
// through GTK2_RC_FILES (the Adwaita or Adwaita-dark theme's gtkrc), each unless the given environment sets it;
// with the launch's own GTK2_RC_FILES, GTK_DATA_PREFIX is /dev/null, so that GTK 2 finds no theme of the name the
// desktop publishes to read over the launch's (unless the given environment sets it).
// GTK_MODULES gets GTK 2's accessibility bridge ("gail" and "atk-bridge") added to the modules it already names,
// unless the given environment sets it. The languages and locale the pairs ask for ("AppleLanguages",
// "AppleLocale") become LANGUAGE and LANG (see languages.hpp). In a Wayland session the program is started on
// XWayland (see wayland_session.hpp), and without XWayland nothing is started.
//
// Each program starts on a session bus of its own (see launch_bus.hpp), which ends when the launch has ended,
// unless the given environment names a bus in DBUS_SESSION_BUS_ADDRESS. Where that bus cannot be had, the program
// starts on this process's session bus, and the result carries a notice saying so. The launch's appearance, with
// its KDE colour scheme, is kept for its windows' title bars (see launch_appearances.hpp) until applicationEnded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

struct OpenConfiguration {
    bool createsNewApplicationInstance = false;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    bool addsToRecentItems = true;
    // Where the end of the program's standard error is kept; empty: it goes to /dev/null.
    std::string errorFile;
};

// What the completion handler gets: a process id, or the error's description; and what the platform could not do
// for the launch, as lines for the run log.
struct OpenResult {
    std::optional<int> pid;
    std::string error;
    std::vector<std::string> notices;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // Calls `completion` exactly once, on any thread (the live workspace calls it before returning).
    virtual void openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                                 std::function<void(const OpenResult&)> completion) = 0;
    // The launch with that process id has ended: what was opened for it alone is ended too.
    virtual void applicationEnded(int pid) { (void)pid; }
    // The last lines the launch wrote on its standard error (see ErrorTail::lastLines), once it has closed it or
    // after a moment; none when it wrote nothing or nothing was kept.
    virtual std::optional<std::string> lastErrorLines(int pid) {
        (void)pid;
        return std::nullopt;
    }
};

// The command line and environment a launch gets on Linux.
struct LaunchCommand {
    std::vector<std::string> argv;         // argv[0] = the program's path
    std::vector<std::string> environment;  // "NAME=value"
    bool dark = false;                     // the launch's appearance
};

// Pure: applies the argument-domain and appearance rules above to `inherited` ("NAME=value" entries).
LaunchCommand linuxLaunchCommand(const std::string& executablePath, const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment,
                                 const std::vector<std::string>& inherited);

class LaunchBus;
class ErrorTail;

// Starts applications' programs; the children are registered with ChildProcesses. The launches' buses and the
// keeping of their standard error end when applicationEnded is called for them, or with the workspace.
class LiveWorkspace final : public Workspace {
public:
    // `launchBusHelper`: the program that makes a launch's bus (empty: none, every launch runs on this process's
    // session bus).
    explicit LiveWorkspace(std::string launchBusHelper = defaultLaunchBusHelper());
    ~LiveWorkspace() override;
    void openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                         std::function<void(const OpenResult&)> completion) override;
    void applicationEnded(int pid) override;
    std::optional<std::string> lastErrorLines(int pid) override;

    static std::string defaultLaunchBusHelper();
    // The run log's line for a launch that runs on this process's session bus because its own could not be had.
    static std::string sharedBusNotice(const std::string& problem);

private:
    std::string launchBusHelper_;
    std::mutex mutex_;
    std::map<int, std::unique_ptr<LaunchBus>> buses_;
    std::map<int, std::shared_ptr<ErrorTail>> errorTails_;
};

// Fake for tests: records the calls and answers with `answer` (or never, when `answers` is false).
class FakeWorkspace final : public Workspace {
public:
    void openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                         std::function<void(const OpenResult&)> completion) override {
        calls.push_back({bundlePath, configuration});
        if (onOpen) onOpen();
        if (answers) completion(answer);
    }
    void applicationEnded(int pid) override { ended.push_back(pid); }
    std::optional<std::string> lastErrorLines(int) override { return errorLines; }
    struct Call {
        std::string bundlePath;
        OpenConfiguration configuration;
    };
    std::vector<Call> calls;
    std::vector<int> ended;
    OpenResult answer{1234, {}, {}};
    bool answers = true;
    std::optional<std::string> errorLines;
    std::function<void()> onOpen;
};

}  // namespace fremo::plat
