#include "adapters/live_app_launcher.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "platform/system/files.hpp"
#include "platform/system/wayland_session.hpp"
#include "tests/adapters/desktop_fakes.hpp"
#include "tests/platform/system/temp_home.hpp"
#include "tests/platform/system/test_bundle.hpp"

namespace fremo {
namespace {

namespace fs = std::filesystem;
using plat::PlistValue;

constexpr const char* key = "NSRequiresAquaSystemAppearance";

std::string journalText() { return plat::readFileBounded(PendingAppearanceRestores::file(), 1 << 20).value_or(""); }

void writeJournal(const std::string& text) {
    fs::create_directories(fs::path(PendingAppearanceRestores::file()).parent_path());
    std::ofstream(PendingAppearanceRestores::file()) << text;
}

struct Fakes {
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    std::shared_ptr<plat::FakeWorkspace> workspace = std::make_shared<plat::FakeWorkspace>();
    std::shared_ptr<plat::FakeProcessSignals> signals = std::make_shared<plat::FakeProcessSignals>();
    std::shared_ptr<plat::FakeSleeper> sleeper = std::make_shared<plat::FakeSleeper>();
    std::shared_ptr<fakes::FakeWindowList> windows = std::make_shared<fakes::FakeWindowList>();

    std::vector<std::string> environment{"DISPLAY=:1"};
    std::optional<bool> connected = false;
    std::vector<std::vector<std::string>> launchEnvironments;

    LiveAppLauncher::Platform platform() {
        return {preferences,
                workspace,
                signals,
                sleeper,
                std::chrono::milliseconds(10),
                [this] { return environment; },
                [this](std::int32_t) { return connected; },
                [this](std::int32_t) { return launchEnvironments; },
                windows,
                [this] { xwaylandPrepared.push_back(workspace->calls.size()); }};
    }
    // For each time XWayland was made ready: how many programs had been opened before.
    std::vector<std::size_t> xwaylandPrepared;
    std::optional<PlistValue> value(const std::string& domain) { return preferences->copyAppValue(key, domain); }
};

class LauncherTest : public ::testing::Test {
protected:
    testing::TempHome home;
    Fakes fakes;
    std::string app = testing::makeBundle(home.root + "/Demo.app", "com.example.Demo", "exit 0");
    std::string plain = testing::makeBundle(home.root + "/Plain.app", std::nullopt, "exit 0");
};

// In a Wayland session XWayland is made ready before each program opens (the accessibility bus named where Qt 5
// programs look for it); on an X11 desktop its own accessibility launcher has done that.
TEST_F(LauncherTest, InAWaylandSessionXWaylandIsMadeReadyBeforeEachLaunch) {
    {
        LiveAppLauncher launcher(fakes.platform());
        launcher.launch(app, {}, {}, Appearance::light, {});
        EXPECT_TRUE(fakes.xwaylandPrepared.empty());
    }
    fakes.environment = {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"};
    LiveAppLauncher launcher(fakes.platform());
    launcher.launch(app, {}, {}, Appearance::light, {});
    launcher.launch(app, {}, {}, Appearance::dark, {});
    EXPECT_EQ(fakes.xwaylandPrepared, (std::vector<std::size_t>{1, 2}));
}

// In a Wayland session the run log hears once that the app runs on XWayland, and a running app without a window is
// explained by what its processes were given; outside one, and for an app on XWayland, nothing is said.
TEST_F(LauncherTest, InAWaylandSessionSaysHowTheAppRunsAndWhyItShowsNoWindow) {
    Fakes fakes;
    {
        LiveAppLauncher launcher(fakes.platform());
        EXPECT_FALSE(launcher.runNote());
        EXPECT_FALSE(launcher.noWindowCause({500}));
    }
    fakes.environment = {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"};
    fakes.launchEnvironments = {{"GDK_BACKEND=x11"}, {"QT_QPA_PLATFORM=wayland"}};
    LiveAppLauncher launcher(fakes.platform());
    EXPECT_EQ(launcher.runNote(), plat::xwaylandRunNote());
    EXPECT_EQ(launcher.noWindowCause({500}), plat::noWindowInWaylandSession(false, fakes.launchEnvironments));
    EXPECT_NE(launcher.noWindowCause({500})->find("QT_QPA_PLATFORM is wayland"), std::string::npos);
    fakes.connected = true;
    EXPECT_FALSE(launcher.noWindowCause({500})) << "an app on XWayland has its window to come";
    fakes.connected = std::nullopt;
    EXPECT_FALSE(launcher.noWindowCause({500})) << "without knowing, nothing is said";
}

TEST_F(LauncherTest, PassesTheArgumentListOfEachAppearance) {
    struct Case {
        Appearance appearance;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {Appearance::light, {}, {"-ApplePersistenceIgnoreState", "YES"}},
        {Appearance::light, {"-x", "1"}, {"-ApplePersistenceIgnoreState", "YES", "-x", "1"}},
        {Appearance::dark,
         {"a"},
         {"-ApplePersistenceIgnoreState", "YES", "a", "-AppleInterfaceStyle", "Dark", "-NSRequiresAquaSystemAppearance",
          "NO"}},
    };
    LiveAppLauncher launcher(fakes.platform());
    for (const auto& c : cases) {
        fakes.workspace->calls.clear();
        launcher.launch(app, c.arguments, {{"K", "V"}}, c.appearance, {});
        ASSERT_EQ(fakes.workspace->calls.size(), 1u);
        const auto& call = fakes.workspace->calls[0];
        EXPECT_EQ(call.bundlePath, app);
        EXPECT_EQ(call.configuration.arguments, c.expected);
        EXPECT_EQ(call.configuration.environment, (std::map<std::string, std::string>{{"K", "V"}}));
        EXPECT_TRUE(call.configuration.createsNewApplicationInstance);
        EXPECT_FALSE(call.configuration.addsToRecentItems);
    }
}

TEST_F(LauncherTest, SetsThePreferencePerAppearanceAndPutsItBackOnTerminate) {
    struct Case {
        Appearance appearance;
        std::optional<PlistValue> before;
        bool during;
    } cases[] = {
        {Appearance::light, std::nullopt, true},
        {Appearance::dark, std::nullopt, false},
        {Appearance::dark, PlistValue(true), false},
        {Appearance::light, PlistValue("custom"), true},
    };
    for (const auto& c : cases) {
        fakes.preferences->setAppValue(key, c.before, "com.example.Demo");
        LiveAppLauncher launcher(fakes.platform());
        fakes.signals->running.insert(1234);
        auto process = launcher.launch(app, {}, {}, c.appearance, {});
        EXPECT_EQ(process.pid, 1234);
        EXPECT_EQ(fakes.value("com.example.Demo"), PlistValue(c.during));
        // The journal holds the value from before ("" for not set) while the target runs.
        auto journal = PendingAppearanceRestores::read();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal["com.example.Demo"], c.before);
        EXPECT_NE(journalText().find("<key>com.example.Demo</key>"), std::string::npos);

        launcher.terminate(process);
        EXPECT_EQ(fakes.value("com.example.Demo"), c.before);
        EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
        EXPECT_EQ(fakes.signals->terminated.back(), 1234);
        EXPECT_EQ(fakes.preferences->log.back(), "sync com.example.Demo");
    }
}

TEST_F(LauncherTest, UsesTheContainerWhenTheTargetIsSandboxed) {
    fs::create_directories(home.home() + "/Library/Containers/com.example.Demo");
    std::string domain = home.home() + "/Library/Containers/com.example.Demo/Data/Library/Preferences/com.example.Demo";
    EXPECT_EQ(preferencesDomain("com.example.Demo"), domain);
    EXPECT_EQ(preferencesDomain("com.example.Other"), "com.example.Other");
    LiveAppLauncher launcher(fakes.platform());
    launcher.launch(app, {}, {}, Appearance::dark, {});
    EXPECT_EQ(fakes.value(domain), PlistValue(false));
    EXPECT_FALSE(fakes.value("com.example.Demo"));
}

TEST_F(LauncherTest, JournalKeepsTheFirstValueAndTheFileUnchanged) {
    {
        std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
        PendingAppearanceRestores::add("com.example.Demo", PlistValue(true));
    }
    std::string before = journalText();
    {
        std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
        PendingAppearanceRestores::add("com.example.Demo", PlistValue(false));
    }
    EXPECT_EQ(journalText(), before);
    EXPECT_EQ(PendingAppearanceRestores::read()["com.example.Demo"], PlistValue(true));
    // Removing the last entry deletes the file instead of writing an empty dictionary.
    PendingAppearanceRestores::write({});
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
}

TEST_F(LauncherTest, UnreadableJournalsReadAsEmpty) {
    for (const char* text : {"garbage", "bplist00", "<plist><array><string>x</string></array></plist>",
                             "<plist><dict><key>a</key></dict></plist>"}) {
        writeJournal(text);
        EXPECT_TRUE(PendingAppearanceRestores::read().empty()) << text;
    }
    fs::remove(PendingAppearanceRestores::file());
    fs::create_directories(PendingAppearanceRestores::file());  // a folder where the file should be
    EXPECT_TRUE(PendingAppearanceRestores::read().empty());
    LiveAppLauncher launcher(fakes.platform());  // replay copes too
    fs::remove(PendingAppearanceRestores::file());
}

TEST_F(LauncherTest, ConstructionReplaysTheJournalAndDeletesIt) {
    std::string container = home.home() + "/Library/Containers/com.b/Data/Library/Preferences/com.b";
    PendingAppearanceRestores::write({
        {"com.a", PlistValue(true)},
        {"com.gone", std::nullopt},
        {container, PlistValue(std::int64_t{0})},
        {"../../etc/evil", PlistValue(true)},                 // not a bundle identifier
        {"/etc/evil", PlistValue(true)},                      // not a container path
        {home.home() + "/Library/Containers/com.b/../x", PlistValue(true)},
    });
    fakes.preferences->setAppValue(key, PlistValue(false), "com.a");
    fakes.preferences->setAppValue(key, PlistValue(false), "com.gone");
    fakes.preferences->log.clear();
    LiveAppLauncher launcher(fakes.platform());
    EXPECT_EQ(fakes.value("com.a"), PlistValue(true));
    EXPECT_FALSE(fakes.value("com.gone"));
    EXPECT_EQ(fakes.value(container), PlistValue(std::int64_t{0}));
    EXPECT_EQ(fakes.preferences->log.size(), 6u);  // three domains, each set and synchronized; nothing else
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
}

// Earlier versions kept the journal in the data folder: what one left there is put back all the same.
TEST_F(LauncherTest, AJournalLeftInTheFolderOfEarlierVersionsIsPutBack) {
    const std::string old = home.data() + "/Fremo/pending-appearance-restores.plist";
    fs::create_directories(fs::path(old).parent_path());
    std::ofstream(old) << plat::serializePlist(plat::PlistValue(plat::PlistDict{{"com.a", PlistValue(true)}}));
    fakes.preferences->setAppValue(key, PlistValue(false), "com.a");
    LiveAppLauncher launcher(fakes.platform());
    EXPECT_EQ(fakes.value("com.a"), PlistValue(true));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
    EXPECT_EQ(PendingAppearanceRestores::file(), home.state() + "/fremo/pending-appearance-restores.plist");
}

// The launch's temporary folder keeps the end of the program's standard error; the runner asks the workspace for it.
TEST_F(LauncherTest, StandardErrorIsKeptInTheTemporaryFolderOfTheLaunch) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.workspace->errorLines = "it broke";
    const auto process = launcher.launch(app, {}, {}, Appearance::light, "/tmp/fremo-X");
    launcher.launch(app, {}, {}, Appearance::light, {});
    ASSERT_EQ(fakes.workspace->calls.size(), 2u);
    EXPECT_EQ(fakes.workspace->calls[0].configuration.errorFile, "/tmp/fremo-X/fremo-app-stderr.txt");
    EXPECT_EQ(fakes.workspace->calls[1].configuration.errorFile, "") << "without a folder it goes nowhere";
    EXPECT_EQ(launcher.lastErrorLines(process), "it broke");
}

TEST_F(LauncherTest, FailedLaunchPutsThePreferenceBack) {
    fakes.preferences->setAppValue(key, PlistValue(true), "com.example.Demo");
    fakes.workspace->answer = {std::nullopt, "No such file or directory", {}};
    LiveAppLauncher launcher(fakes.platform());
    try {
        launcher.launch(app, {}, {}, Appearance::dark, {});
        FAIL();
    } catch (const AppLauncherError& e) {
        EXPECT_EQ(e.kind(), AppLauncherError::Kind::failed);
        EXPECT_EQ(std::string(e.what()), "could not open " + app + ": No such file or directory");
    }
    EXPECT_EQ(fakes.value("com.example.Demo"), PlistValue(true));
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
}

TEST_F(LauncherTest, LaunchWithoutAnswerTimesOutAndPutsThePreferenceBack) {
    fakes.workspace->answers = false;
    bool sawChange = false;
    fakes.workspace->onOpen = [&] { sawChange = fakes.value("com.example.Demo") == PlistValue(true); };
    LiveAppLauncher launcher(fakes.platform());
    try {
        launcher.launch(app + "/", {}, {}, Appearance::light, {});
        FAIL();
    } catch (const AppLauncherError& e) {
        EXPECT_EQ(e.kind(), AppLauncherError::Kind::timedOut);
        EXPECT_EQ(std::string(e.what()), app + "/ did not start within 30 seconds");
    }
    EXPECT_TRUE(sawChange);
    EXPECT_FALSE(fakes.value("com.example.Demo"));
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
}

TEST_F(LauncherTest, BundleWithoutIdentifierTouchesNoPreferenceButIsEndedAllTheSame) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.signals->running.insert(1234);
    fakes.signals->ignoresTerm.insert(1234);
    auto process = launcher.launch(plain, {"x"}, {}, Appearance::dark, {});
    EXPECT_TRUE(fakes.preferences->log.empty());
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
    EXPECT_EQ(fakes.workspace->calls.size(), 1u);
    launcher.terminate(process);
    EXPECT_EQ(fakes.signals->terminated, std::vector<int>{1234});
    EXPECT_EQ(fakes.sleeper->sleeps.size(), 100u) << "the same 5 seconds as a launch with a preference";
    EXPECT_EQ(fakes.signals->killed, std::vector<int>{1234});
    EXPECT_TRUE(fakes.preferences->log.empty());
    // A folder that is no bundle at all launches with the arguments alone too.
    launcher.launch(home.root + "/Nothing.app", {}, {}, Appearance::light, {});
    EXPECT_TRUE(fakes.preferences->log.empty());
}

TEST_F(LauncherTest, TerminateWaitsAtMostFiveSecondsInFiftyMillisecondStepsThenKills) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.signals->running.insert(1234);
    fakes.signals->ignoresTerm.insert(1234);
    auto process = launcher.launch(app, {}, {}, Appearance::light, {});
    fakes.sleeper->onSleep = [&] { EXPECT_TRUE(fakes.signals->killed.empty()) << "killed before the 5 seconds"; };
    launcher.terminate(process);
    EXPECT_EQ(fakes.sleeper->sleeps.size(), 100u);
    for (auto d : fakes.sleeper->sleeps) EXPECT_EQ(d, std::chrono::milliseconds(50));
    EXPECT_EQ(fakes.signals->killed, std::vector<int>{1234});
    EXPECT_FALSE(fakes.signals->running.count(1234));
    EXPECT_FALSE(fakes.value("com.example.Demo"));  // put back all the same
    // A second terminate of the same process finds it ended and returns at once.
    fakes.sleeper->onSleep = nullptr;
    launcher.terminate(process);
    EXPECT_EQ(fakes.sleeper->sleeps.size(), 100u);
    EXPECT_EQ(fakes.signals->killed.size(), 1u);
}

TEST_F(LauncherTest, TerminateStopsWaitingWhenTheProcessEnds) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.signals->running.insert(1234);
    fakes.signals->ignoresTerm.insert(1234);
    auto process = launcher.launch(app, {}, {}, Appearance::light, {});
    fakes.sleeper->onSleep = [&] {
        if (fakes.sleeper->sleeps.size() == 3) fakes.signals->running.erase(1234);
    };
    launcher.terminate(process);
    EXPECT_EQ(fakes.sleeper->sleeps.size(), 3u);
}

// What the workspace opened for a launch alone (its bus) ends once the launch has: after the wait, and after the
// kill when the program ignored the request to end.
TEST_F(LauncherTest, TerminateEndsWhatWasOpenedForTheLaunchAfterTheLaunch) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.signals->running.insert(1234);
    fakes.signals->ignoresTerm.insert(1234);
    auto process = launcher.launch(app, {}, {}, Appearance::dark, {});
    fakes.sleeper->onSleep = [&] { EXPECT_TRUE(fakes.workspace->ended.empty()) << "ended while the launch runs"; };
    launcher.terminate(process);
    EXPECT_EQ(fakes.signals->killed, std::vector<int>{1234});
    EXPECT_EQ(fakes.workspace->ended, std::vector<int>{1234});
}

// What the workspace could not do for a launch goes to the run log once per launcher, however many launches it
// concerns; a failed launch has its say too.
TEST_F(LauncherTest, NoticesAreHandedOutOncePerLauncher) {
    LiveAppLauncher launcher(fakes.platform());
    EXPECT_TRUE(launcher.takeNotices().empty());
    fakes.workspace->answer.notices = {"no bus", "no portal"};
    launcher.launch(app, {}, {}, Appearance::light, {});
    EXPECT_EQ(launcher.takeNotices(), (std::vector<std::string>{"no bus", "no portal"}));
    EXPECT_TRUE(launcher.takeNotices().empty());
    launcher.launch(app, {}, {}, Appearance::dark, {});
    EXPECT_TRUE(launcher.takeNotices().empty()) << "said already";
    fakes.workspace->answer = {std::nullopt, "cannot start", {"no bus", "no display"}};
    EXPECT_THROW(launcher.launch(app, {}, {}, Appearance::dark, {}), AppLauncherError);
    EXPECT_EQ(launcher.takeNotices(), std::vector<std::string>{"no display"});

    LiveAppLauncher next(fakes.platform());
    fakes.workspace->answer = {1234, {}, {"no bus"}};
    next.launch(app, {}, {}, Appearance::dark, {});
    EXPECT_EQ(next.takeNotices(), std::vector<std::string>{"no bus"}) << "a new launcher (a new run) says it again";
}

TEST_F(LauncherTest, IsRunningAsksOnlyAboutRealPids) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.signals->running = {1, 0, -1, 77};
    EXPECT_TRUE(launcher.isRunning({77}));
    EXPECT_FALSE(launcher.isRunning({78}));
    EXPECT_FALSE(launcher.isRunning({1}));
    EXPECT_FALSE(launcher.isRunning({0}));
    EXPECT_FALSE(launcher.isRunning({-1}));
    launcher.terminate({-1});
    launcher.terminate({1});
    EXPECT_TRUE(fakes.signals->terminated.empty());
}

// A program that asks another process to show its window (a terminal's client asking its server, started by the
// session bus) ends at once with status 0; a window of that other process appears. The window list holds window 1
// of process 5 at the launch.
struct HandOverCase {
    const char* what;
    std::function<void(Fakes&)> after;  // what happens after the launch
    std::optional<std::string> note;    // the window the note names, or none for no note
    double waited = 0;                  // seconds slept while asking
};

class HandOver : public LauncherTest, public ::testing::WithParamInterface<HandOverCase> {};

plat::WindowEntry entry(std::int64_t number, std::int32_t pid, int layer, const std::string& name) {
    return {number, pid, layer, name, plat::Rect{0, 0, 400, 300}};
}

TEST_P(HandOver, TheNoteNamesTheOtherProcesssWindow) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.windows->entries = std::vector<plat::WindowEntry>{entry(1, 5, 0, "Old")};
    auto process = launcher.launch(app, {}, {}, Appearance::light, {});
    fakes.signals->exitStatuses[1234] = 0;
    fakes.windows->entries->push_back(entry(2, 1234, 0, "Ours"));
    fakes.windows->entries->push_back(entry(3, 78, 101, "A menu"));
    GetParam().after(fakes);
    const auto before = fakes.sleeper->time;
    const auto note = launcher.endedEarlyNote(process);
    EXPECT_EQ(std::chrono::duration<double>(fakes.sleeper->time - before).count(), GetParam().waited)
        << GetParam().what;
    if (!GetParam().note) {
        EXPECT_FALSE(note) << GetParam().what << ": " << note.value_or("");
        return;
    }
    ASSERT_TRUE(note) << GetParam().what;
    EXPECT_EQ(*note, "the app's program ended at once with status 0, while a window of another process appeared (" +
                         *GetParam().note +
                         "): it probably asked a program the session bus started, which is no part of the launch, "
                         "to show its window. Start that program from the bundle's launcher script instead (the "
                         "README shows how)")
        << GetParam().what;
    launcher.terminate(process);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandOver,
    ::testing::Values(
        HandOverCase{"a new window of another process",
                     [](Fakes& f) { f.windows->entries->push_back(entry(4, 77, 0, "Terminal")); },
                     "\"Terminal\", process 77"},
        HandOverCase{"the window comes a moment later",
                     [](Fakes& f) {
                         f.sleeper->onSleep = [&f] {
                             if (f.sleeper->sleeps.size() == 5) f.windows->entries->push_back(entry(4, 77, 0, "Late"));
                         };
                     },
                     "\"Late\", process 77", 0.5},
        HandOverCase{"no new window: waited for three seconds", [](Fakes&) {}, std::nullopt, 3.0},
        HandOverCase{"a window that was there before does not count",
                     [](Fakes& f) { (*f.windows->entries)[0].ownerPid = 77; }, std::nullopt, 3.0},
        HandOverCase{"ended with another status",
                     [](Fakes& f) {
                         f.signals->exitStatuses[1234] = 1;
                         f.windows->entries->push_back(entry(4, 77, 0, "Terminal"));
                     },
                     std::nullopt},
        HandOverCase{"not ended",
                     [](Fakes& f) {
                         f.signals->running.insert(1234);
                         f.windows->entries->push_back(entry(4, 77, 0, "Terminal"));
                     },
                     std::nullopt},
        HandOverCase{"ended long after its launch",
                     [](Fakes& f) {
                         f.sleeper->time += std::chrono::seconds(11);
                         f.windows->entries->push_back(entry(4, 77, 0, "Terminal"));
                     },
                     std::nullopt},
        HandOverCase{"no window list",
                     [](Fakes& f) {
                         f.windows->entries.reset();
                     },
                     std::nullopt, 3.0}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(LauncherTest, KnowsNothingOfAProcessItDidNotLaunch) {
    LiveAppLauncher launcher(fakes.platform());
    fakes.signals->exitStatuses[99] = 0;
    fakes.windows->entries = std::vector<plat::WindowEntry>{entry(4, 77, 0, "Terminal")};
    EXPECT_FALSE(launcher.endedEarlyNote({99}));
    EXPECT_TRUE(fakes.sleeper->sleeps.empty());
}

// With the live platform: a bundle whose program records its arguments and environment, then waits.

std::string recordingScript(const std::string& out) {
    return "{ for a in \"$@\"; do echo \"arg=$a\"; done; echo \"own=$OWN\"; echo \"theme=$GTK_THEME\";"
           " echo \"domain=$FREMO_ARGUMENT_DOMAIN\"; echo END; } > '" + out + "'\nexec sleep 60";
}

std::optional<std::string> waitForRecord(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (auto s = plat::readFileBounded(path, 1 << 16); s && s->find("END\n") != std::string::npos) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST(LiveAppLauncherIntegration, LaunchesSetsThePreferenceWhileRunningAndPutsItBack) {
    testing::TempHome home;
    std::string out = home.root + "/record.txt";
    std::string app = testing::makeBundle(home.root + "/Rec.app", "com.example.Rec", recordingScript(out));
    plat::FilePreferences preferences;
    LiveAppLauncher launcher;
    auto process = launcher.launch(app, {"--flag", "two words"}, {{"OWN", "mine"}}, Appearance::dark, {});
    auto record = waitForRecord(out);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record,
              "arg=--flag\narg=two words\nown=mine\ntheme=Adwaita:dark\n"
              "domain=ApplePersistenceIgnoreState=YES\nAppleInterfaceStyle=Dark\nNSRequiresAquaSystemAppearance=NO\n"
              "\nEND\n");
    EXPECT_TRUE(launcher.isRunning(process));
    EXPECT_EQ(preferences.copyAppValue(key, "com.example.Rec"), PlistValue(false));
    EXPECT_TRUE(fs::exists(PendingAppearanceRestores::file()));

    launcher.terminate(process);
    EXPECT_FALSE(launcher.isRunning(process));
    EXPECT_FALSE(preferences.copyAppValue(key, "com.example.Rec"));
    EXPECT_FALSE(fs::exists(home.config() + "/fremo/preferences/com.example.Rec.plist"));
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
    EXPECT_NE(::kill(process.pid, 0), 0);  // ended and reaped: no zombie
}

// A desktop entry and an executable file are launched as a bundle is: the launch's appearance is set in the
// preference domain of their identifier (the entry's file name, the program's) and put back when the launch ends.
TEST(LiveAppLauncherIntegration, DesktopEntriesAndExecutableFilesHaveTheirPreferenceDomains) {
    testing::TempHome home;
    const std::string out = home.root + "/record.txt";
    const std::string program = home.root + "/bin/rec_tool";
    fs::create_directories(home.root + "/bin");
    std::ofstream(program) << "#!/bin/sh\n" << recordingScript(out) << "\n";
    fs::permissions(program, fs::perms::owner_all);
    const std::string entry = home.root + "/org.example.Rec.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nName=Rec\nExec=" << program << " --from-entry\n";
    const std::pair<std::string, std::string> cases[] = {{entry, "org.example.Rec"}, {program, "rec-tool"}};
    for (const auto& [path, domain] : cases) {
        fs::remove(out);
        LiveAppLauncher launcher;
        const auto process = launcher.launch(path, {}, {}, Appearance::dark, {});
        ASSERT_TRUE(waitForRecord(out)) << path;
        EXPECT_EQ(plat::FilePreferences().copyAppValue(key, domain), PlistValue(false)) << path;
        launcher.terminate(process);
        EXPECT_FALSE(plat::FilePreferences().copyAppValue(key, domain)) << path;
        EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file())) << path;
    }
}

// What a program that cannot start says on standard error is kept in the launch's temporary folder, and its last
// lines are there for the runner until the launch is ended.
TEST(LiveAppLauncherIntegration, KeepsWhatTheProgramSaysOnStandardErrorInTheTemporaryFolder) {
    testing::TempHome home;
    const std::string app = testing::makeBundle(home.root + "/Broken.app", "com.example.Broken",
                                                "echo 'starting' >&2\nexec /usr/bin/no-such-program-here");
    const std::string tempDir = home.tmp() + "/fremo-launch";
    fs::create_directories(tempDir);
    LiveAppLauncher launcher;
    const auto process = launcher.launch(app, {}, {}, Appearance::light, tempDir);
    const auto lines = launcher.lastErrorLines(process);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->starts_with("starting\n")) << *lines;
    EXPECT_NE(lines->find("no-such-program-here"), std::string::npos) << *lines;
    EXPECT_EQ(plat::readFileBounded(tempDir + "/" + LiveAppLauncher::errorFileName, 1 << 16), *lines + "\n");
    launcher.terminate(process);
    EXPECT_EQ(launcher.lastErrorLines(process), std::nullopt);
}

TEST(LiveAppLauncherIntegration, TargetThatQuitsIsSeenAsEnded) {
    testing::TempHome home;
    std::string app = testing::makeBundle(home.root + "/Quick.app", "com.example.Quick", "exit 0");
    LiveAppLauncher launcher;
    auto process = launcher.launch(app, {}, {}, Appearance::light, {});
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = !launcher.isRunning(process);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);  // a zombie would keep answering signal 0
    launcher.terminate(process);
    EXPECT_FALSE(plat::FilePreferences().copyAppValue(key, "com.example.Quick"));
}

TEST(LiveAppLauncherIntegration, NextLauncherPutsBackWhatAKilledLauncherLeft) {
    testing::TempHome home;
    std::string out = home.root + "/record.txt";
    std::string app = testing::makeBundle(home.root + "/Rec.app", "com.example.Rec", recordingScript(out));
    {
        plat::FilePreferences preferences;
        preferences.setAppValue(key, PlistValue("before"), "com.example.Rec");
        preferences.appSynchronize("com.example.Rec");
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        LiveAppLauncher launcher;
        auto process = launcher.launch(app, {}, {}, Appearance::light, {});
        (void)!::write(fds[1], &process.pid, sizeof process.pid);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    int target = 0;
    ASSERT_EQ(::read(fds[0], &target, sizeof target), static_cast<ssize_t>(sizeof target));
    ::close(fds[0]);
    ASSERT_TRUE(waitForRecord(out));
    EXPECT_EQ(plat::FilePreferences().copyAppValue(key, "com.example.Rec"), PlistValue(true));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(::kill(target, 0), 0);  // the target outlives its launcher
    EXPECT_EQ(PendingAppearanceRestores::read().count("com.example.Rec"), 1u);

    LiveAppLauncher next;
    EXPECT_EQ(plat::FilePreferences().copyAppValue(key, "com.example.Rec"), PlistValue("before"));
    EXPECT_FALSE(fs::exists(PendingAppearanceRestores::file()));
    EXPECT_FALSE(next.isRunning({target}));  // not its child: never signalled
    ::kill(target, SIGTERM);
}

}  // namespace
}  // namespace fremo
