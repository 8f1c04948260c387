// The live application launcher: starts the target as a new instance with its arguments, environment and
// appearance, forcing the appearance also through the target's own "NSRequiresAquaSystemAppearance" preference,
// which a crash-safe journal on disk puts back even when this process ends before the target does.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/runner/ports/ports.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/system/plist.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/processes.hpp"
#include "platform/system/workspace.hpp"

namespace fremo {

class AppLauncherError : public std::runtime_error {
public:
    enum class Kind { failed, timedOut };

    // "could not open " + path + ": " + the underlying error's description.
    static AppLauncherError failed(const std::string& bundlePath, const std::string& error);
    // path + " did not start within 30 seconds".
    static AppLauncherError timedOut(const std::string& bundlePath);

    Kind kind() const { return kind_; }
    const std::string& bundlePath() const { return bundlePath_; }

private:
    AppLauncherError(Kind kind, std::string bundlePath, const std::string& message)
        : std::runtime_error(message), kind_(kind), bundlePath_(std::move(bundlePath)) {}
    Kind kind_;
    std::string bundlePath_;
};

// The journal of appearance preferences changed for launches and not yet put back:
// $XDG_STATE_HOME/fremo/pending-appearance-restores.plist (see plat::fremoStateFolder, which also takes over a
// journal an earlier version left in $XDG_DATA_HOME/Fremo), an XML property list mapping each preference domain to
// the value the key had before the first change ("" for: it was not set). The file exists only while it holds an
// entry. It never reports an error: an unreadable or foreign file reads as empty, failed writes are ignored.
class PendingAppearanceRestores {
public:
    // Domain -> previous value; none = the key was not set.
    using Journal = std::map<std::string, std::optional<plat::PlistValue>>;

    // The process-wide lock that guards every read-modify-write of the journal.
    static std::mutex& lock();
    static std::string file();
    // Enters the domain unless it is in the journal already (the first value wins). Call with lock() held.
    static void add(const std::string& domain, const std::optional<plat::PlistValue>& previous);
    static Journal read();
    static void write(const Journal& journal);
    // Every application entry, leaving the journal without them (the file deleted when nothing is left). The
    // desktop's entry stays for the system appearance to put back. Takes lock() itself.
    static std::vector<std::pair<std::string, std::optional<plat::PlistValue>>> takeAll();

    // The desktop's own appearance setting, switched for a run, is journalled under this key (no preference
    // domain looks like it): a dictionary with the global "AppleInterfaceStyle" ("Dark" or "Light") and
    // "AppleInterfaceStyleSwitchesAutomatically" to put back.
    static constexpr const char* desktopKey = "desktop:AppleInterfaceStyle";
};

// The preference domain of a target: its sandbox container's preferences path when the container
// ~/Library/Containers/<id> exists, else the bundle identifier.
std::string preferencesDomain(const std::string& bundleID);

class LiveAppLauncher final : public AppLauncher {
public:
    struct Platform {
        std::shared_ptr<plat::Preferences> preferences;
        std::shared_ptr<plat::Workspace> workspace;
        std::shared_ptr<plat::ProcessSignals> signals;
        std::shared_ptr<plat::Sleeper> sleeper;
        std::chrono::nanoseconds launchTimeout = std::chrono::seconds(30);
        // This process's environment ("NAME=value"), which tells a Wayland session.
        std::function<std::vector<std::string>()> environment;
        // Whether a process of the launch is connected to the X server; none when that cannot be told.
        std::function<std::optional<bool>(std::int32_t)> connectedToDisplay;
        // The environments of the launch's processes.
        std::function<std::vector<std::vector<std::string>>(std::int32_t)> launchEnvironments;
        // The desktop's windows, for telling when a program hands its window to another process (none: never).
        std::shared_ptr<plat::WindowList> windows;
        // In a Wayland session, makes XWayland ready for a program about to start: names the accessibility bus
        // where Qt 5 programs look for it.
        std::function<void()> prepareXWayland;
        static Platform live();
    };

    // Replays the journal: every preference an earlier launcher changed and did not put back is put back.
    LiveAppLauncher();
    explicit LiveAppLauncher(Platform platform);

    // The application may be a bundle, a desktop entry or an executable file (plat::readApplication); its
    // identifier names the preference domain the launch's appearance is set in. With a temporary folder, the end of
    // what the program writes on its standard error is kept there.
    LaunchedProcess launch(const std::string& bundlePath, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, Appearance appearance,
                           const std::string& tempDir) override;
    bool isRunning(const LaunchedProcess& process) override;
    // Also ends what the workspace opened for the launch alone (its session bus).
    void terminate(const LaunchedProcess& process) override;
    std::vector<std::string> takeNotices() override;
    // In a Wayland session: that the app runs on XWayland, and, for an app without a window, what kept it off
    // XWayland.
    std::optional<std::string> runNote() override;
    std::optional<std::string> noWindowCause(const LaunchedProcess& process) override;
    // A program that ended within `handOverTime` of its launch with status 0 while a window of another process
    // appeared (one not on screen at the launch) has most likely asked a program that was already running, or that
    // the session bus started for it, to show its window: the note says so, naming that window. The window is
    // waited for up to `handOverWait`.
    std::optional<std::string> endedEarlyNote(const LaunchedProcess& process) override;
    std::optional<std::string> lastErrorLines(const LaunchedProcess& process) override;
    // The file in a launch's temporary folder that keeps the end of the program's standard error.
    static constexpr const char* errorFileName = "fremo-app-stderr.txt";
    static constexpr std::chrono::seconds handOverTime{10};
    static constexpr std::chrono::seconds handOverWait{3};

    static constexpr const char* lightKey = "NSRequiresAquaSystemAppearance";

    // Puts back every application preference the journal holds and empties it of them (the desktop's entry
    // stays); the domains put back.
    static std::vector<std::string> replayJournal(plat::Preferences& preferences);

    // The argument list a launch passes to the workspace.
    static std::vector<std::string> launchArguments(const std::vector<std::string>& arguments, Appearance appearance);

private:
    struct Restore {
        std::string domain;
        std::optional<plat::PlistValue> previous;
    };
    void putBack(const Restore& restore);
    void replay();

    // The windows on screen when a process was launched, and when that was.
    struct Start {
        std::chrono::nanoseconds at{0};
        std::set<std::int64_t> windows;
    };
    std::set<std::int64_t> windowsOnScreen();

    Platform platform_;
    std::map<std::int32_t, Restore> restores_;
    std::vector<std::string> notices_;     // not yet handed out
    std::set<std::string> noticesGiven_;  // every notice this launcher has had
    std::map<std::int32_t, Start> starts_;
    std::mutex lock_;
};

}  // namespace fremo
