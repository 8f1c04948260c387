// Launches in a Wayland session go to XWayland, where the program's windows can be found and shot; a script's own
// choice is kept; without XWayland nothing is started; a launch without a window says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "platform/system/processes.hpp"
#include "platform/system/wayland_session.hpp"
#include "platform/system/workspace.hpp"
#include "tests/platform/system/temp_home.hpp"
#include "tests/platform/system/test_bundle.hpp"

namespace fremo::plat {
namespace {

using Entries = std::vector<std::string>;

// The launch's environment without the appearance switches and accessibility modules every launch gets.
Entries sessionPart(const LaunchCommand& command) {
    static const std::set<std::string> everyLaunch = {"GTK_THEME", "QT_STYLE_OVERRIDE", "ADW_DEBUG_COLOR_SCHEME",
                                                      "GTK2_RC_FILES", "GTK_MODULES", "GTK_DATA_PREFIX"};
    Entries out;
    for (const auto& entry : command.environment) {
        if (!everyLaunch.count(entry.substr(0, entry.find('=')))) out.push_back(entry);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WaylandSession, LaunchesGoToXWaylandUnlessTheScriptChoosesItself) {
    const Entries toXWayland = {"ELECTRON_OZONE_PLATFORM_HINT=x11", "GDK_BACKEND=x11", "MOZ_ENABLE_WAYLAND=0",
                                "QT_QPA_PLATFORM=xcb", "SDL_VIDEODRIVER=x11"};
    auto with = [](Entries entries, std::initializer_list<std::string> more) {
        entries.insert(entries.end(), more);
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    struct Case {
        const char* what;
        std::map<std::string, std::string> script;
        Entries inherited;
        Entries expected;
    };
    const std::vector<Case> cases = {
        {"a GNOME session: the session's own choices give way",
         {},
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM=wayland",
          "GDK_BACKEND=wayland"},
         with(toXWayland, {"DISPLAY=:0", "XDG_SESSION_TYPE=wayland"})},
        {"WAYLAND_DISPLAY alone makes a session", {}, {"DISPLAY=:1", "WAYLAND_DISPLAY=w"}, with(toXWayland, {"DISPLAY=:1"})},
        {"XDG_SESSION_TYPE alone makes a session",
         {},
         {"DISPLAY=:1", "XDG_SESSION_TYPE=wayland"},
         with(toXWayland, {"DISPLAY=:1", "XDG_SESSION_TYPE=wayland"})},
        {"an X11 session changes nothing",
         {},
         {"DISPLAY=:1", "XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=", "GDK_BACKEND=wayland"},
         {"DISPLAY=:1", "GDK_BACKEND=wayland", "WAYLAND_DISPLAY=", "XDG_SESSION_TYPE=x11"}},
        {"the script's WAYLAND_DISPLAY is kept",
         {{"WAYLAND_DISPLAY", "/run/user/0/wayland-0"}},
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"},
         with(toXWayland, {"DISPLAY=:0", "WAYLAND_DISPLAY=/run/user/0/wayland-0"})},
        {"the script's GDK_BACKEND is kept, the other switches still go to X11",
         {{"GDK_BACKEND", "wayland"}},
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"},
         {"DISPLAY=:0", "ELECTRON_OZONE_PLATFORM_HINT=x11", "GDK_BACKEND=wayland", "MOZ_ENABLE_WAYLAND=0",
          "QT_QPA_PLATFORM=xcb", "SDL_VIDEODRIVER=x11"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sessionPart(linuxLaunchCommand("/p", {}, c.script, c.inherited)), c.expected) << c.what;
}

TEST(WaylandSession, WithoutXWaylandNothingCanBeShot) {
    const auto problem = missingXWaylandProblem({"WAYLAND_DISPLAY=wayland-0", "DISPLAY="});
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("no XWayland"), std::string::npos) << *problem;
    EXPECT_NE(problem->find("install XWayland"), std::string::npos) << *problem;
    EXPECT_EQ(missingXWaylandProblem({"XDG_SESSION_TYPE=wayland"}), problem);
    EXPECT_FALSE(missingXWaylandProblem({"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}));
    EXPECT_FALSE(missingXWaylandProblem({}));  // no session at all is no Wayland session
}

// Started in a Wayland session without XWayland, the bundle's program never runs: it would only fail to open a
// display, or open its windows where nothing can find them.
TEST(WaylandSession, NoLaunchWithoutXWayland) {
    testing::TempHome home;
    const std::string marker = home.root + "/ran";
    const std::string app = testing::makeBundle(home.root + "/Rec.app", "com.example.Rec", "touch " + marker);
    ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    const char* display = std::getenv("DISPLAY");
    const std::string kept = display ? display : "";
    ::unsetenv("DISPLAY");
    OpenResult result;
    LiveWorkspace().openApplication(app, {}, [&](const OpenResult& r) { result = r; });
    ::unsetenv("WAYLAND_DISPLAY");
    if (display) ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_FALSE(result.pid);
    EXPECT_EQ(result.error, *missingXWaylandProblem({"WAYLAND_DISPLAY=w"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

TEST(WaylandSession, ANoWindowCauseNamesWhatChoseWayland) {
    struct Case {
        bool connected;
        std::vector<Entries> environments;
        std::optional<std::string> expected;
    };
    const std::string chose = "this is a Wayland session and the app chose Wayland (";
    const std::string tail = "), where its windows cannot be found: only programs on XWayland can be shot";
    const std::string noX = "this is a Wayland session and the app has not connected to XWayland: a program without "
                            "an X11 backend cannot be shot in a Wayland session";
    const std::vector<Case> cases = {
        {true, {{"WAYLAND_DISPLAY=wayland-0"}}, std::nullopt},
        {false, {{"GDK_BACKEND=x11", "QT_QPA_PLATFORM=xcb"}}, noX},
        {false, {}, noX},
        {false, {{"GDK_BACKEND=x11"}, {"GDK_BACKEND=wayland", "WAYLAND_DISPLAY=w"}}, chose + "GDK_BACKEND is wayland for it" + tail},
        {false, {{"QT_QPA_PLATFORM=wayland-egl"}}, chose + "QT_QPA_PLATFORM is wayland-egl for it" + tail},
        {false, {{"GDK_BACKEND=x11", "WAYLAND_DISPLAY=/run/w"}}, chose + "WAYLAND_DISPLAY is set for it" + tail},
        {false, {{"WAYLAND_DISPLAY="}}, noX},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(noWindowInWaylandSession(cases[i].connected, cases[i].environments), cases[i].expected) << i;
}

// The environments of a launch are those of every process of its group, also of one its launcher started.
TEST(WaylandSession, ReadsTheEnvironmentsOfALaunchsProcesses) {
    testing::TempHome home;
    const std::string ready = home.root + "/ready";
    SpawnOptions options;
    options.newSession = true;
    int pid = 0;
    ASSERT_EQ(spawnProgram("/bin/sh",
                           {"-c", "GDK_BACKEND=wayland sleep 30 & touch " + ready + "; wait"},
                           {"PATH=/usr/bin:/bin", "MARK=launcher"}, options, pid),
              0);
    ChildProcesses::add(pid, true);
    for (int i = 0; i < 500 && ::access(ready.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell's child has its own environment only once it has started sleep: until then it holds a copy of the
    // shell's.
    const auto sleepStarted = [](const std::vector<Entries>& found) {
        return std::any_of(found.begin(), found.end(),
                           [](const Entries& e) { return environmentValue(e, "GDK_BACKEND").has_value(); });
    };
    std::vector<Entries> environments;
    for (int i = 0; i < 500 && !(environments.size() == 2 && sleepStarted(environments)); ++i) {
        environments = processGroupEnvironments(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ChildProcesses::signalGroup(pid, SIGKILL);
    for (int i = 0; i < 500 && ChildProcesses::groupAlive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(environments.size(), 2u);
    std::vector<std::optional<std::string>> backends;
    for (const auto& e : environments) {
        EXPECT_EQ(environmentValue(e, "MARK"), "launcher");
        backends.push_back(environmentValue(e, "GDK_BACKEND"));
    }
    std::sort(backends.begin(), backends.end());
    EXPECT_EQ(backends, (std::vector<std::optional<std::string>>{std::nullopt, "wayland"}));
    EXPECT_TRUE(processGroupEnvironments(1).empty());
}

}  // namespace
}  // namespace fremo::plat
