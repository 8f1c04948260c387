// Opening applications, in the manner of the workspace's openApplication(at:configuration:completionHandler:):
// the bundle's program is started as a new process of its own session with exactly the given arguments and the
// inherited environment overlaid with the given one.
//
// Linux programs do not take the AppKit argument-domain pairs ("-AppleX value", "-NSX value") on their command
// line, so those pairs are handed over in FREMO_ARGUMENT_DOMAIN, one "Key=Value" line per pair in order; every other
// argument stays on the command line in its order. The launch's appearance (dark when the pairs ask for
// AppleInterfaceStyle=Dark, else light) reaches the common toolkits through GTK_THEME (Adwaita:dark or Adwaita),
// QT_STYLE_OVERRIDE (Adwaita-Dark or Adwaita) and ADW_DEBUG_COLOR_SCHEME (prefer-dark or prefer-light), each
// unless the given environment sets it. The languages and locale the pairs ask for ("AppleLanguages",
// "AppleLocale") become LANGUAGE and LANG (see languages.hpp).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

struct OpenConfiguration {
    bool createsNewApplicationInstance = false;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    bool addsToRecentItems = true;
};

// What the completion handler gets: a process id, or the error's description.
struct OpenResult {
    std::optional<int> pid;
    std::string error;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // Calls `completion` exactly once, on any thread (the live workspace calls it before returning).
    virtual void openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                                 std::function<void(const OpenResult&)> completion) = 0;
};

// The command line and environment a launch gets on Linux.
struct LaunchCommand {
    std::vector<std::string> argv;         // argv[0] = the program's path
    std::vector<std::string> environment;  // "NAME=value"
};

// Pure: applies the argument-domain and appearance rules above to `inherited` ("NAME=value" entries).
LaunchCommand linuxLaunchCommand(const std::string& executablePath, const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment,
                                 const std::vector<std::string>& inherited);

// Starts bundles' programs; the children are registered with ChildProcesses.
class LiveWorkspace final : public Workspace {
public:
    void openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                         std::function<void(const OpenResult&)> completion) override;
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
    struct Call {
        std::string bundlePath;
        OpenConfiguration configuration;
    };
    std::vector<Call> calls;
    OpenResult answer{1234, {}};
    bool answers = true;
    std::function<void()> onOpen;
};

}  // namespace fremo::plat
