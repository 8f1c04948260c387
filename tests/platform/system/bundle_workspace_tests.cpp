#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/system/application.hpp"
#include "platform/system/bundle.hpp"
#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"
#include "platform/system/workspace.hpp"
#include "tests/platform/system/eventually.hpp"
#include "tests/platform/system/temp_home.hpp"
#include "tests/platform/system/test_bundle.hpp"

namespace fremo::plat {
namespace {

TEST(Bundle, ReadsExecutableAndIdentifier) {
    testing::TempHome home;
    std::string app = testing::makeBundle(home.root + "/Demo.app", "com.example.Demo", "exit 0");
    auto r = readBundle(app + "/");
    ASSERT_TRUE(r.bundle) << r.problem;
    EXPECT_EQ(r.bundle->path, app);
    EXPECT_EQ(r.bundle->identifier, "com.example.Demo");
    EXPECT_EQ(r.bundle->executablePath(), app + "/Contents/MacOS/run");

    EXPECT_FALSE(readBundle(testing::makeBundle(home.root + "/NoId.app", std::nullopt, "")).bundle->identifier);
    EXPECT_FALSE(readBundle(testing::makeBundle(home.root + "/BadId.app", "../x", "")).bundle->identifier);
}

TEST(Bundle, RefusesFoldersThatAreNoBundles) {
    testing::TempHome home;
    EXPECT_FALSE(readBundle(home.root + "/Missing.app").bundle);
    std::string escape = home.root + "/Escape.app";
    testing::makeBundle(escape, "com.example.E", "", "run");
    std::ofstream(escape + "/Contents/Info.plist")
        << "<plist><dict><key>CFBundleExecutable</key><string>../../../bin/sh</string></dict></plist>";
    auto r = readBundle(escape);
    EXPECT_FALSE(r.bundle);
    EXPECT_NE(r.problem.find("CFBundleExecutable"), std::string::npos);
}

TEST(LaunchCommand, MovesArgumentDomainPairsToTheEnvironment) {
    auto c = linuxLaunchCommand("/A.app/Contents/MacOS/a",
                                {"-ApplePersistenceIgnoreState", "YES", "--file", "x y", "-NSDocumentRevisionsDebugMode",
                                 "YES", "-AppleInterfaceStyle", "Dark", "-NSRequiresAquaSystemAppearance", "NO", "-NS"},
                                {{"MY", "1"}}, {"PATH=/bin", "DISPLAY=:5", "MY=0", "FREMO_ARGUMENT_DOMAIN=old"});
    EXPECT_EQ(c.argv, (std::vector<std::string>{"/A.app/Contents/MacOS/a", "--file", "x y", "-NS"}));
    EXPECT_EQ(c.environment,
              (std::vector<std::string>{"PATH=/bin", "DISPLAY=:5", "ADW_DEBUG_COLOR_SCHEME=prefer-dark",
                                        "FREMO_ARGUMENT_DOMAIN=ApplePersistenceIgnoreState=YES\n"
                                        "NSDocumentRevisionsDebugMode=YES\nAppleInterfaceStyle=Dark\n"
                                        "NSRequiresAquaSystemAppearance=NO\n",
                                        "GTK2_RC_FILES=/usr/share/themes/Adwaita-dark/gtk-2.0/gtkrc", "GTK_DATA_PREFIX=/dev/null",
                                        "GTK_MODULES=gail:atk-bridge", "GTK_THEME=Adwaita:dark", "MY=1", "QT_STYLE_OVERRIDE=Adwaita-Dark"}));
}

// Each toolkit's switch follows the launch's appearance; one the script sets is its own, the others still follow.
TEST(LaunchCommand, ToolkitSwitchesFollowTheLaunchUnlessTheScriptSetsThem) {
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> script;
        std::vector<std::string> inherited;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"a"}, {}, {"FREMO_ARGUMENT_DOMAIN=x", "GTK_THEME=Inherited", "QT_STYLE_OVERRIDE=Fusion"},
         {"ADW_DEBUG_COLOR_SCHEME=prefer-light", "GTK2_RC_FILES=/usr/share/themes/Adwaita/gtk-2.0/gtkrc", "GTK_DATA_PREFIX=/dev/null", "GTK_MODULES=gail:atk-bridge", "GTK_THEME=Adwaita",
          "QT_STYLE_OVERRIDE=Adwaita"}},
        {{"-AppleInterfaceStyle", "Light"}, {}, {},
         {"ADW_DEBUG_COLOR_SCHEME=prefer-light", "FREMO_ARGUMENT_DOMAIN=AppleInterfaceStyle=Light\n",
          "GTK2_RC_FILES=/usr/share/themes/Adwaita/gtk-2.0/gtkrc", "GTK_DATA_PREFIX=/dev/null", "GTK_MODULES=gail:atk-bridge", "GTK_THEME=Adwaita", "QT_STYLE_OVERRIDE=Adwaita"}},
        {{"-AppleInterfaceStyle", "Dark"}, {{"GTK_THEME", "Mine"}}, {},
         {"ADW_DEBUG_COLOR_SCHEME=prefer-dark", "FREMO_ARGUMENT_DOMAIN=AppleInterfaceStyle=Dark\n",
          "GTK2_RC_FILES=/usr/share/themes/Adwaita-dark/gtk-2.0/gtkrc", "GTK_DATA_PREFIX=/dev/null", "GTK_MODULES=gail:atk-bridge", "GTK_THEME=Mine", "QT_STYLE_OVERRIDE=Adwaita-Dark"}},
        {{"-AppleInterfaceStyle", "Dark"}, {{"QT_STYLE_OVERRIDE", "Fusion"}, {"ADW_DEBUG_COLOR_SCHEME", "default"}}, {},
         {"ADW_DEBUG_COLOR_SCHEME=default", "FREMO_ARGUMENT_DOMAIN=AppleInterfaceStyle=Dark\n",
          "GTK2_RC_FILES=/usr/share/themes/Adwaita-dark/gtk-2.0/gtkrc", "GTK_DATA_PREFIX=/dev/null", "GTK_MODULES=gail:atk-bridge", "GTK_THEME=Adwaita:dark", "QT_STYLE_OVERRIDE=Fusion"}},
    };
    for (const Case& c : cases) {
        auto command = linuxLaunchCommand("/p", c.arguments, c.script, c.inherited);
        EXPECT_EQ(command.environment, c.expected) << c.arguments.front();
    }
}

// GTK 2 gets its accessibility bridge added to the modules the environment names, and the theme of the pass, which no
// theme the desktop names can override (GTK 2 finds none under the data prefix /dev/null); a script that sets
// either keeps its own value, and a script's own theme files may name a theme of the desktop's.
TEST(LaunchCommand, Gtk2GetsItsAccessibilityBridgeAndTheThemeOfThePass) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> script;
        std::vector<std::string> inherited;
        std::string modules;
        std::string theme;
        std::optional<std::string> prefix = "GTK_DATA_PREFIX=/dev/null";
    };
    const std::string light = "GTK2_RC_FILES=/usr/share/themes/Adwaita/gtk-2.0/gtkrc";
    const std::string dark = "GTK2_RC_FILES=/usr/share/themes/Adwaita-dark/gtk-2.0/gtkrc";
    const std::vector<Case> cases = {
        {"nothing set", {}, {}, {}, "GTK_MODULES=gail:atk-bridge", light},
        {"dark", {"-AppleInterfaceStyle", "Dark"}, {}, {}, "GTK_MODULES=gail:atk-bridge", dark},
        {"modules of the desktop kept", {}, {}, {"GTK_MODULES=canberra-gtk-module"},
         "GTK_MODULES=canberra-gtk-module:gail:atk-bridge", light},
        {"a module named once", {}, {}, {"GTK_MODULES=atk-bridge:x"}, "GTK_MODULES=atk-bridge:x:gail", light},
        {"both named already", {}, {}, {"GTK_MODULES=gail:atk-bridge"}, "GTK_MODULES=gail:atk-bridge", light},
        {"an empty value", {}, {}, {"GTK_MODULES="}, "GTK_MODULES=gail:atk-bridge", light},
        {"a name that only begins the same", {}, {}, {"GTK_MODULES_X=1", "GTK_MODULES=gailx"},
         "GTK_MODULES=gailx:gail:atk-bridge", light},
        {"the script's own", {"-AppleInterfaceStyle", "Dark"}, {{"GTK_MODULES", "mine"}, {"GTK2_RC_FILES", "my.rc"}},
         {"GTK_MODULES=canberra-gtk-module", "GTK2_RC_FILES=/desktop.rc"}, "GTK_MODULES=mine",
         "GTK2_RC_FILES=my.rc", std::nullopt},
        {"the script's own theme files under an inherited prefix", {}, {{"GTK2_RC_FILES", "my.rc"}},
         {"GTK_DATA_PREFIX=/opt/gtk"}, "GTK_MODULES=gail:atk-bridge", "GTK2_RC_FILES=my.rc",
         "GTK_DATA_PREFIX=/opt/gtk"},
        {"the script's own prefix", {}, {{"GTK_DATA_PREFIX", "/opt/gtk"}}, {}, "GTK_MODULES=gail:atk-bridge", light,
         "GTK_DATA_PREFIX=/opt/gtk"},
        {"an inherited theme replaced", {}, {}, {"GTK2_RC_FILES=/desktop.rc"}, "GTK_MODULES=gail:atk-bridge", light},
        {"an inherited prefix replaced", {}, {}, {"GTK_DATA_PREFIX=/opt/gtk"}, "GTK_MODULES=gail:atk-bridge", light},
    };
    for (const Case& c : cases) {
        const auto environment = linuxLaunchCommand("/p", c.arguments, c.script, c.inherited).environment;
        auto count = [&](const std::string& prefix) {
            return std::count_if(environment.begin(), environment.end(),
                                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        };
        EXPECT_EQ(count("GTK_MODULES="), 1) << c.what;
        EXPECT_EQ(count("GTK2_RC_FILES="), 1) << c.what;
        EXPECT_EQ(count("GTK_DATA_PREFIX="), c.prefix ? 1 : 0) << c.what;
        if (c.prefix) {
            EXPECT_NE(std::find(environment.begin(), environment.end(), *c.prefix), environment.end()) << c.what;
        }
        EXPECT_NE(std::find(environment.begin(), environment.end(), c.modules), environment.end()) << c.what;
        EXPECT_NE(std::find(environment.begin(), environment.end(), c.theme), environment.end()) << c.what;
    }
}

std::optional<std::string> waitForFile(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
        if (auto s = readFileBounded(path, 1 << 16); s && s->find("END") != std::string::npos) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

TEST(LiveWorkspace, StartsTheBundlesProgramWithArgumentsAndEnvironment) {
    testing::TempHome home;
    std::string out = home.root + "/out.txt";
    std::string app = testing::makeBundle(
        home.root + "/Rec.app", "com.example.Rec",
        "{ for a in \"$@\"; do echo \"arg=$a\"; done; echo \"cwd=$(pwd)\"; echo \"own=$OWN\"; echo \"home=$HOME\";"
        " echo \"domain=$FREMO_ARGUMENT_DOMAIN\"; echo END; } > " + out);
    OpenConfiguration config;
    config.arguments = {"-ApplePersistenceIgnoreState", "YES", "two words", ""};
    config.environment = {{"OWN", "value"}};
    OpenResult result;
    int calls = 0;
    LiveWorkspace().openApplication(app, config, [&](const OpenResult& r) {
        result = r;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(result.pid) << result.error;
    auto text = waitForFile(out);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "arg=two words\narg=\ncwd=/\nown=value\nhome=" + home.home() +
                         "\ndomain=ApplePersistenceIgnoreState=YES\n\nEND\n");
    // The child is reaped once it has ended, and then never signalled.
    for (int i = 0; i < 500 && ChildProcesses::alive(*result.pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(ChildProcesses::alive(*result.pid));
    EXPECT_FALSE(ChildProcesses::signal(*result.pid, 0));
    EXPECT_NE(::kill(*result.pid, 0), 0);  // no zombie left
}

TEST(LiveWorkspace, ReportsWhyABundleCannotBeOpened) {
    testing::TempHome home;
    auto open = [](const std::string& path) {
        OpenResult result;
        LiveWorkspace().openApplication(path, {}, [&](const OpenResult& r) { result = r; });
        EXPECT_FALSE(result.pid);
        return result.error;
    };
    EXPECT_EQ(open(home.root + "/None.app"), "nothing is there");
    std::filesystem::create_directories(home.root + "/Empty.app");
    EXPECT_EQ(open(home.root + "/Empty.app"), notAnApplicationProblem());
    std::string app = testing::makeBundle(home.root + "/NoExec.app", "com.example.N", "");
    ::chmod((app + "/Contents/MacOS/run").c_str(), 0644);
    EXPECT_EQ(open(app), "the bundle's program Contents/MacOS/run is not executable (no execute permission)");
    std::filesystem::remove(app + "/Contents/MacOS/run");
    EXPECT_EQ(open(app), "the bundle's program Contents/MacOS/run is missing");

    // A script whose interpreter is not installed: the bundle is there, its program cannot start.
    std::string script = testing::makeBundle(home.root + "/Script.app", "com.example.S", "", "tool");
    std::ofstream(script + "/Contents/MacOS/tool") << "#!  /usr/bin/no-such-interpreter -x\nexit 0\n";
    EXPECT_EQ(open(script),
              "the bundle's program Contents/MacOS/tool could not be started: its interpreter "
              "/usr/bin/no-such-interpreter is missing");
    // Bytes that are no program at all.
    std::ofstream(script + "/Contents/MacOS/tool", std::ios::trunc) << "plain text\n";
    EXPECT_EQ(open(script),
              "the bundle's program Contents/MacOS/tool is not a program this system can run (Exec format error)");
}

// A desktop entry and an executable file start as a bundle does: the entry's own arguments first, then the launch's,
// in the entry's folder when it names one; an executable file with the launch's arguments alone.
TEST(LiveWorkspace, StartsDesktopEntriesAndExecutableFilesAsBundles) {
    testing::TempHome home;
    const std::string out = home.root + "/out.txt";
    const std::string program = home.root + "/bin/recorder";
    std::filesystem::create_directories(home.root + "/bin");
    std::ofstream(program) << "#!/bin/sh\n{ for a in \"$@\"; do echo \"arg=$a\"; done; echo \"cwd=$(pwd)\";"
                              " echo \"own=$OWN\"; echo END; } > " +
                                  out + "\n";
    ::chmod(program.c_str(), 0755);
    const std::string entry = home.root + "/org.example.Recorder.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" << program
                         << "\" --entry \"two words\" %U\nPath=" << home.tmp() << "\n";
    OpenConfiguration config;
    config.arguments = {"-AppleInterfaceStyle", "Dark", "--launch"};
    config.environment = {{"OWN", "value"}};
    const std::pair<std::string, std::string> cases[] = {
        {entry, "arg=--entry\narg=two words\narg=--launch\ncwd=" + home.tmp() + "\nown=value\nEND\n"},
        {program, "arg=--launch\ncwd=/\nown=value\nEND\n"},
    };
    for (const auto& [path, expected] : cases) {
        std::filesystem::remove(out);
        OpenResult result;
        LiveWorkspace().openApplication(path, config, [&](const OpenResult& r) { result = r; });
        ASSERT_TRUE(result.pid) << path << ": " << result.error;
        EXPECT_EQ(waitForFile(out), expected) << path;
        testing::eventually([&] { return !ChildProcesses::groupAlive(*result.pid); });
    }
    OpenResult refused;
    LiveWorkspace().openApplication(home.root + "/out.txt", config, [&](const OpenResult& r) { refused = r; });
    EXPECT_FALSE(refused.pid);
    EXPECT_EQ(refused.error, notAnApplicationProblem());
}

// What a program writes on standard error is kept in the file the configuration names, and its last lines are told
// until the launch has ended; without a file it goes nowhere.
TEST(LiveWorkspace, KeepsTheEndOfWhatTheProgramSaysOnStandardError) {
    testing::TempHome home;
    const std::string app = testing::makeBundle(
        home.root + "/Talker.app", std::nullopt,
        "echo to-output; echo 'first words' >&2; echo \"exec: /usr/bin/idle3: not found\" >&2; exit 127");
    OpenConfiguration config;
    config.errorFile = home.tmp() + "/stderr.txt";
    LiveWorkspace workspace;
    OpenResult result;
    workspace.openApplication(app, config, [&](const OpenResult& r) { result = r; });
    ASSERT_TRUE(result.pid) << result.error;
    EXPECT_EQ(workspace.lastErrorLines(*result.pid), "first words\nexec: /usr/bin/idle3: not found");
    EXPECT_EQ(readFileBounded(config.errorFile, 1 << 16), "first words\nexec: /usr/bin/idle3: not found\n");
    workspace.applicationEnded(*result.pid);
    EXPECT_EQ(workspace.lastErrorLines(*result.pid), std::nullopt) << "an ended launch is forgotten";

    OpenResult silent;
    workspace.openApplication(app, {}, [&](const OpenResult& r) { silent = r; });
    ASSERT_TRUE(silent.pid) << silent.error;
    EXPECT_EQ(workspace.lastErrorLines(*silent.pid), std::nullopt);
}

// The pids of the processes whose process group is `group` (from /proc).
std::vector<int> groupMembers(int group) {
    std::vector<int> members;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int parent = 0, pgrp = 0;
        rest >> state >> parent >> pgrp;
        if (pgrp == group && state != "Z") members.push_back(std::stoi(name));
    }
    return members;
}

using testing::eventually;

// A launch is its whole process group: a launcher script that runs the real program without exec leaves it as a
// second process of the group, which counts as the application, runs on when the script is gone, and ends with it.
TEST(LiveWorkspace, ALaunchIsItsProcessGroup) {
    testing::TempHome home;
    const std::string out = home.root + "/child.txt";
    const std::string app = testing::makeBundle(
        home.root + "/Fork.app", "com.example.F", "/bin/sh -c 'echo $$ > " + out + "; exec sleep 60' &\nexit 0");
    OpenResult result;
    LiveWorkspace().openApplication(app, {}, [&](const OpenResult& r) { result = r; });
    ASSERT_TRUE(result.pid) << result.error;
    const int leader = *result.pid;
    ASSERT_TRUE(eventually([&] { return readFileBounded(out, 100).value_or("").find('\n') != std::string::npos; }));
    const int child = std::stoi(*readFileBounded(out, 100));
    EXPECT_EQ(ChildProcesses::applicationOf(child), leader) << "the program behind the script is the application";
    EXPECT_EQ(ChildProcesses::applicationOf(leader), leader);
    EXPECT_EQ(ChildProcesses::applicationOf(::getpid()), ::getpid()) << "nothing else is";

    // The script has ended (and is reaped); its program still runs, so the launch does.
    ASSERT_TRUE(eventually([&] { return !ChildProcesses::alive(leader); }));
    EXPECT_TRUE(ChildProcesses::groupAlive(leader));
    LiveProcessSignals signals;
    EXPECT_TRUE(signals.exists(leader));

    signals.terminate(leader);
    EXPECT_TRUE(eventually([&] { return !signals.exists(leader); }));
    EXPECT_TRUE(groupMembers(leader).empty());
    EXPECT_FALSE(ChildProcesses::signalGroup(leader, 0)) << "an ended group is never signalled again";
    EXPECT_EQ(ChildProcesses::applicationOf(child), child);
}

TEST(LiveWorkspace, WhatIgnoresTheRequestToEndIsKilled) {
    testing::TempHome home;
    const std::string out = home.root + "/ready.txt";
    const std::string app = testing::makeBundle(home.root + "/Stubborn.app", std::nullopt,
                                                "trap '' TERM\nsleep 60 &\necho ready > " + out + "\nwait\nwait");
    OpenResult result;
    LiveWorkspace().openApplication(app, {}, [&](const OpenResult& r) { result = r; });
    ASSERT_TRUE(result.pid) << result.error;
    const int leader = *result.pid;
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
    LiveProcessSignals signals;
    signals.terminate(leader);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(signals.exists(leader)) << "the program ignores SIGTERM";
    EXPECT_EQ(groupMembers(leader).size(), 2u);
    signals.kill(leader);
    EXPECT_TRUE(eventually([&] { return !signals.exists(leader); }));
    EXPECT_TRUE(groupMembers(leader).empty());
}

// A launched program reads nothing of ours and writes nothing to our output: a target that outlives the run must
// not hold a reader of our output open.
TEST(LiveWorkspace, LaunchedProgramsGetNoStandardStreamsOfOurs) {
    testing::TempHome home;
    const std::string out = home.root + "/streams.txt";
    const std::string app = testing::makeBundle(
        home.root + "/Streams.app", std::nullopt,
        "s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
        "printf '%s\\n%s\\n%s\\nEND\\n' \"$s0\" \"$s1\" \"$s2\" > " + out + "\n"
        "echo to-our-output; echo to-our-error >&2");
    // Our output and error are a pipe during the launch; the program must not get its write end.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[1]);
    OpenResult result;
    LiveWorkspace().openApplication(app, {}, [&](const OpenResult& r) { result = r; });
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    ASSERT_TRUE(result.pid) << result.error;
    auto text = waitForFile(out);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "/dev/null\n" + std::string("/dev/null\n") + "/dev/null\nEND\n");
    ASSERT_TRUE(eventually([&] { return !ChildProcesses::groupAlive(*result.pid); }));
    // Every write end is closed: the reader sees the end at once, with nothing written.
    char buffer[64];
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 0);
    ::close(fds[0]);
}

TEST(ChildProcesses, NeverSignalsProcessesItDidNotStart) {
    EXPECT_FALSE(ChildProcesses::alive(::getpid()));
    EXPECT_FALSE(ChildProcesses::signal(::getpid(), 0));
    EXPECT_FALSE(ChildProcesses::signal(1, 0));
    EXPECT_FALSE(ChildProcesses::signal(0, 0));
    EXPECT_FALSE(ChildProcesses::signal(-1, 0));
    LiveProcessSignals live;
    EXPECT_FALSE(live.exists(::getppid()));
}

TEST(LiveProcessRunner, CapturesStandardErrorAndTheStatus) {
    LiveProcessRunner runner;
    auto ok = runner.run("/bin/sh", {"-c", "echo out; exit 0"});
    EXPECT_EQ(ok.exitStatus, 0);
    EXPECT_EQ(ok.standardError, "");
    auto bad = runner.run("/bin/sh", {"-c", "echo 'went wrong' >&2; exit 3"});
    EXPECT_EQ(bad.exitStatus, 3);
    EXPECT_EQ(bad.standardError, "went wrong\n");
    auto killed = runner.run("/bin/sh", {"-c", "kill -9 $$"});
    EXPECT_EQ(killed.exitStatus, 128 + 9);
    try {
        runner.run("/nonexistent/tool", {});
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

}  // namespace
}  // namespace fremo::plat

namespace fremo::plat {
namespace {

TEST(Bundle, IdentifiesTheBundleOfARunningProgram) {
    testing::TempHome home;
    std::string app = testing::makeBundle(home.root + "/Sleeper.app", "com.example.Sleeper", "", "sleeper");
    std::filesystem::copy_file("/bin/sleep", app + "/Contents/MacOS/sleeper",
                               std::filesystem::copy_options::overwrite_existing);
    OpenConfiguration config;
    config.arguments = {"30"};
    OpenResult result;
    LiveWorkspace().openApplication(app, config, [&](const OpenResult& r) { result = r; });
    ASSERT_TRUE(result.pid) << result.error;
    EXPECT_EQ(bundleIdentifierOfProcess(*result.pid), "com.example.Sleeper");
    EXPECT_FALSE(bundleIdentifierOfProcess(::getpid()));
    EXPECT_FALSE(bundleIdentifierOfProcess(0));
    EXPECT_TRUE(ChildProcesses::signal(*result.pid, SIGKILL));
    while (ChildProcesses::alive(*result.pid)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace
}  // namespace fremo::plat

namespace fremo::plat {
namespace {

TEST(LiveWorkspace, TheApplicationInheritsNoOpenFilesButTheStandardOnes) {
    testing::TempHome home;
    std::string out = home.root + "/fds.txt";
    std::string app = testing::makeBundle(home.root + "/Fds.app", "com.example.Fds",
                                          "{ ls /proc/$$/fd; echo END; } > " + out);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // not close-on-exec
    OpenResult result;
    LiveWorkspace().openApplication(app, {}, [&](const OpenResult& r) { result = r; });
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(result.pid);
    auto text = waitForFile(out);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find(std::to_string(fds[1]) + "\n"), std::string::npos) << *text;
    while (ChildProcesses::alive(*result.pid)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace
}  // namespace fremo::plat
