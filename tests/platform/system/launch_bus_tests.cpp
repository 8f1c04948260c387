// The session bus of a launch: what it answers (the settings portal with the launch's colour scheme, the desktop's
// accessibility bus), what it never does (start a service), and that it ends with its launch, with its owner and
// with its helper, leaving nothing behind. Asked with dbus-send, as any program on it would ask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "platform/system/files.hpp"
#include "platform/system/helper_programs.hpp"
#include "platform/system/launch_bus.hpp"
#include "platform/system/processes.hpp"
#include "platform/system/workspace.hpp"
#include "tests/platform/system/eventually.hpp"
#include "tests/platform/system/temp_home.hpp"
#include "tests/platform/system/test_bundle.hpp"

namespace fremo::plat {
namespace {

using testing::eventually;

// A process that has ended: gone, or a zombie its new parent has not reaped.
bool ended(int pid) {
    const auto stat = readFileBounded("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat) return true;
    const auto close = stat->rfind(')');
    return close != std::string::npos && stat->compare(close + 2, 1, "Z") == 0;
}

// The socket file of a unix:path= address.
std::string socketOf(const std::string& address) {
    std::smatch match;
    const std::regex path("unix:path=([^,]+)");
    return std::regex_search(address, match, path) ? match[1].str() : std::string();
}

// dbus-send's answer with its white space collapsed, or "error: " + the error's name.
std::string ask(const std::string& address, const std::vector<std::string>& call) {
    std::vector<std::string> arguments{"--bus=" + address, "--print-reply", "--reply-timeout=5000"};
    arguments.insert(arguments.end(), call.begin(), call.end());
    const ToolOutcome outcome = runTool("/usr/bin/dbus-send", arguments);
    if (outcome.exitStatus != 0) {
        const std::string text = outcome.standardError;
        const auto start = text.find("Error ");
        return "error: " + (start == std::string::npos ? text : text.substr(start + 6, text.find(':', start) - start - 6));
    }
    std::string answer;
    const auto body = outcome.standardOutput.find('\n');
    for (char c : outcome.standardOutput.substr(body == std::string::npos ? 0 : body + 1)) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (space && (answer.empty() || answer.back() == ' ')) continue;
        answer += space ? ' ' : c;
    }
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    return answer;
}

std::vector<std::string> portal(const std::string& method, const std::vector<std::string>& arguments) {
    std::vector<std::string> call{"--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings." + method};
    call.insert(call.end(), arguments.begin(), arguments.end());
    return call;
}

class LaunchBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (findProgram("dbus-daemon").empty() || ::access("/usr/bin/dbus-send", X_OK) != 0)
            GTEST_SKIP() << "dbus-daemon and dbus-send are not installed (scripts/packages/run/runtime.txt)";
        if (LaunchBus::defaultHelper().empty()) GTEST_SKIP() << "fremo-launch-bus is not built (no GIO)";
    }
    std::unique_ptr<LaunchBus> start(bool dark) {
        std::string problem;
        auto bus = LaunchBus::start(LaunchBus::defaultHelper(), dark, problem);
        EXPECT_TRUE(bus) << problem;
        return bus;
    }
    void setenv(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    testing::TempHome home;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(LaunchBusTest, ItsSettingsPortalAnswersTheLaunchsColourScheme) {
    for (const bool dark : {true, false}) {
        const auto bus = start(dark);
        ASSERT_TRUE(bus);
        const std::string scheme = dark ? "uint32 1" : "uint32 2";
        const std::string appearance = "string:org.freedesktop.appearance";
        // Read boxes the value in one more variant, as the portal always has; ReadOne does not.
        EXPECT_EQ(ask(bus->address(), portal("Read", {appearance, "string:color-scheme"})), "variant variant " + scheme);
        EXPECT_EQ(ask(bus->address(), portal("ReadOne", {appearance, "string:color-scheme"})), "variant " + scheme);
        const std::string all = "array [ dict entry( string \"org.freedesktop.appearance\" array [ dict entry( string "
                                "\"color-scheme\" variant " + scheme + " ) dict entry( string \"contrast\" variant "
                                "uint32 0 ) ] ) ]";
        for (const std::string namespaces : {"array:string:org.freedesktop.appearance",
                                              "array:string:org.gnome.desktop.interface,org.freedesktop.*",
                                              "array:string:"})
            EXPECT_EQ(ask(bus->address(), portal("ReadAll", {namespaces})), all) << namespaces;
        EXPECT_EQ(ask(bus->address(), portal("ReadAll", {"array:string:org.gnome.*"})), "array [ ]");
        EXPECT_EQ(ask(bus->address(), portal("Read", {"string:org.gnome.desktop.interface", "string:gtk-theme"})),
                  "error: org.freedesktop.portal.Error.NotFound");
        EXPECT_EQ(ask(bus->address(), {"--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                       "org.freedesktop.DBus.Properties.Get",
                                       "string:org.freedesktop.portal.Settings", "string:version"}),
                  "variant uint32 2");
    }
}

TEST_F(LaunchBusTest, ItStartsNoServiceForAName) {
    const auto bus = start(false);
    ASSERT_TRUE(bus);
    EXPECT_EQ(ask(bus->address(), {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.ListActivatableNames"}),
              "array [ string \"org.freedesktop.DBus\" ]");
    EXPECT_EQ(ask(bus->address(), {"--dest=ca.desrt.dconf", "/ca/desrt/dconf/Writer/user",
                                   "org.freedesktop.DBus.Peer.Ping"}),
              "error: org.freedesktop.DBus.Error.ServiceUnknown");
}

// Toolkits find the accessibility bus through the session bus: the launch's answers with the desktop's accessibility
// bus (named in AT_SPI_BUS_ADDRESS, else asked on the desktop's session bus) and says accessibility is on.
TEST_F(LaunchBusTest, ItAnswersWithTheDesktopsAccessibilityBus) {
    const std::vector<std::string> getAddress{"--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"};
    setenv("AT_SPI_BUS_ADDRESS", "unix:path=/run/accessibility-bus");
    const auto desktop = start(false);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(ask(desktop->address(), getAddress), "string \"unix:path=/run/accessibility-bus\"");

    // A launch whose environment names no accessibility bus asks the desktop's session bus (here: the bus above).
    setenv("AT_SPI_BUS_ADDRESS", std::nullopt);
    setenv("DBUS_SESSION_BUS_ADDRESS", desktop->address());
    const auto bus = start(true);
    ASSERT_TRUE(bus);
    EXPECT_EQ(ask(bus->address(), getAddress), "string \"unix:path=/run/accessibility-bus\"");
    const std::vector<std::string> status{"--dest=org.a11y.Bus", "/org/a11y/bus",
                                          "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status"};
    auto property = [&](const std::string& name) {
        auto call = status;
        call.push_back("string:" + name);
        return ask(bus->address(), call);
    };
    EXPECT_EQ(property("IsEnabled"), "variant boolean true");
    EXPECT_EQ(property("ScreenReaderEnabled"), "variant boolean false");
    // Accessibility stays on whatever a program sets.
    for (const std::string name : {"IsEnabled", "ScreenReaderEnabled"})
        EXPECT_EQ(ask(bus->address(), {"--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                                       "string:org.a11y.Status", "string:" + name, "variant:boolean:false"}),
                  "");
    EXPECT_EQ(property("IsEnabled"), "variant boolean true");

    // Without a desktop bus to ask, the answer is an error, never a bus started for the purpose.
    setenv("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const auto alone = start(false);
    ASSERT_TRUE(alone);
    EXPECT_EQ(ask(alone->address(), getAddress), "error: org.freedesktop.DBus.Error.Failed");
}

TEST_F(LaunchBusTest, ItEndsWithItsOwnerObjectAndLeavesNothing) {
    auto bus = start(false);
    ASSERT_TRUE(bus);
    const int helper = bus->helperPid();
    const std::string socket = socketOf(bus->address());
    ASSERT_FALSE(socket.empty()) << bus->address();
    EXPECT_EQ(socket.compare(0, home.tmp().size(), home.tmp()), 0) << "in the temporary folder";
    EXPECT_TRUE(std::filesystem::exists(socket));
    bus.reset();
    EXPECT_TRUE(ended(helper));
    EXPECT_FALSE(ChildProcesses::alive(helper)) << "reaped";
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(socket); }));
    EXPECT_TRUE(std::filesystem::is_empty(home.tmp()));
}

// A local socket's address holds about a hundred bytes: in a temporary folder too long for its socket, the bus
// listens where a socket's path fits, and still answers and leaves nothing behind.
TEST_F(LaunchBusTest, ItStartsWhateverTheTemporaryFolderIsCalled) {
    std::string deep = home.tmp();
    while (deep.size() < 200) deep += "/" + std::string(40, 'n');
    deep.resize(200);
    std::filesystem::create_directories(deep);
    setenv("TMPDIR", deep);
    // With the user's runtime folder, the socket goes there; without, into "/tmp".
    for (const std::string& runtime : {home.root, std::string()}) {
        setenv("XDG_RUNTIME_DIR", runtime.empty() ? std::nullopt : std::optional<std::string>(runtime));
        auto bus = start(true);
        ASSERT_TRUE(bus);
        EXPECT_EQ(ask(bus->address(), portal("ReadOne", {"string:org.freedesktop.appearance", "string:color-scheme"})),
                  "variant uint32 1");
        const std::string socket = socketOf(bus->address());
        const std::string folder = (runtime.empty() ? "/tmp" : runtime) + "/";
        EXPECT_EQ(socket.compare(0, folder.size(), folder), 0) << socket;
        bus.reset();
        EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(socket); })) << socket;
    }
}

// The helper's standard input is the end of a pipe only its owner holds: when the owner dies in any way, the bus
// ends. Here the owner is a process that is killed.
TEST_F(LaunchBusTest, ItEndsWhenItsOwnerIsKilled) {
    int keepAlive[2], output[2];
    ASSERT_EQ(::pipe2(keepAlive, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    SpawnOptions ownerOptions;
    ownerOptions.standardOutput = keepAlive[1];  // the owner holds the write end, and nothing else does
    int owner = 0;
    ASSERT_EQ(spawnProgram("/bin/sleep", {"60"}, currentEnvironment(), ownerOptions, owner), 0);
    ::close(keepAlive[1]);
    SpawnOptions helperOptions;
    helperOptions.standardInput = keepAlive[0];
    helperOptions.standardOutput = output[1];
    int helper = 0;
    ASSERT_EQ(spawnProgram(LaunchBus::defaultHelper(), {"dark"}, currentEnvironment(), helperOptions, helper), 0);
    ::close(keepAlive[0]);
    ::close(output[1]);
    std::string address;
    char c;
    while (::read(output[0], &c, 1) == 1 && c != '\n') address += c;
    ::close(output[0]);
    const std::string socket = socketOf(address);
    ASSERT_TRUE(std::filesystem::exists(socket)) << address;

    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    EXPECT_TRUE(eventually([&] { return ::waitpid(helper, nullptr, WNOHANG) == helper; }));
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(socket); })) << "the daemon has ended";
}

// The daemon ends with its helper even when the helper is killed.
TEST_F(LaunchBusTest, ItsDaemonEndsWhenTheHelperIsKilled) {
    auto bus = start(true);
    ASSERT_TRUE(bus);
    const std::string socket = socketOf(bus->address());
    ASSERT_TRUE(std::filesystem::exists(socket));
    ASSERT_TRUE(ChildProcesses::signal(bus->helperPid(), SIGKILL));
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(socket); }));
    EXPECT_EQ(ask(bus->address(), portal("ReadOne", {"string:org.freedesktop.appearance", "string:color-scheme"}))
                  .rfind("error: ", 0),
              0u);
}

TEST_F(LaunchBusTest, SaysWhyItCannotStart) {
    std::string problem;
    EXPECT_FALSE(LaunchBus::start("", true, problem));
    EXPECT_EQ(problem, helperNotFound("fremo-launch-bus"));
    EXPECT_EQ(problem.rfind("fremo-launch-bus was not found at /", 0), 0u) << problem;
    EXPECT_FALSE(LaunchBus::start(home.root + "/no-such-helper", true, problem));
    EXPECT_EQ(problem, "fremo-launch-bus was not found at " + home.root + "/no-such-helper");

    setenv("PATH", home.root);  // no dbus-daemon in it
    EXPECT_FALSE(LaunchBus::start(LaunchBus::defaultHelper(), true, problem));
    EXPECT_EQ(problem, "dbus-daemon is not installed");
}

// The workspace starts each program on a bus of its own, which ends when the launch has ended; a script that names
// a bus keeps it; where no bus can be had, the program runs on ours and the result says so.
TEST_F(LaunchBusTest, TheWorkspaceStartsEachProgramOnABusOfItsOwn) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/desktop-bus");
    const std::string out = home.root + "/bus.txt";
    const std::string app = testing::makeBundle(home.root + "/Bus.app", "com.example.Bus",
                                                "echo \"$DBUS_SESSION_BUS_ADDRESS\" > " + out + ".part; mv " + out +
                                                    ".part " + out + "; exec sleep 60");
    auto launch = [&](LiveWorkspace& workspace, const std::map<std::string, std::string>& environment) {
        std::filesystem::remove(out);
        OpenConfiguration configuration;
        configuration.arguments = {"-AppleInterfaceStyle", "Dark"};
        configuration.environment = environment;
        OpenResult result;
        workspace.openApplication(app, configuration, [&](const OpenResult& r) { result = r; });
        EXPECT_TRUE(result.pid) << result.error;
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
        auto address = readFileBounded(out, 4096).value_or("");
        if (!address.empty()) address.pop_back();
        return std::make_pair(result, address);
    };
    auto end = [](LiveWorkspace& workspace, int pid) {
        LiveProcessSignals().kill(pid);
        EXPECT_TRUE(eventually([&] { return !ChildProcesses::groupAlive(pid); }));
        workspace.applicationEnded(pid);
    };

    LiveWorkspace workspace;
    const auto [own, address] = launch(workspace, {});
    EXPECT_TRUE(own.notices.empty());
    ASSERT_NE(address, "unix:path=/run/desktop-bus");
    EXPECT_EQ(ask(address, portal("ReadOne", {"string:org.freedesktop.appearance", "string:color-scheme"})),
              "variant uint32 1");
    end(workspace, *own.pid);
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(socketOf(address)); }));

    const auto [named, kept] = launch(workspace, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/script-bus"}});
    EXPECT_EQ(kept, "unix:path=/run/script-bus");
    EXPECT_TRUE(named.notices.empty());
    end(workspace, *named.pid);

    LiveWorkspace without("");
    const auto [shared, desktop] = launch(without, {});
    EXPECT_EQ(desktop, "unix:path=/run/desktop-bus");
    EXPECT_EQ(shared.notices,
              std::vector<std::string>{LiveWorkspace::sharedBusNotice(helperNotFound("fremo-launch-bus", ""))});
    end(without, *shared.pid);
}

}  // namespace
}  // namespace fremo::plat
