// One editor per script, as a user meets it: Fremo started several times at the same moment, started while the
// running one is frozen or busy, started while it asks about an unsaved edit or has a panel up over its script,
// started by starts that stop at their wait, started with a script that does not exist, started after one was killed,
// started from shells whose environments differ, and started where another user made the folder the starts meet in
// first, each counted from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/journeys/folder_hold.hpp"
#include "tests/journeys/journey_support.hpp"
#include "tests/journeys/map_hold.hpp"
#include "tests/journeys/outside_view.hpp"
#include "tests/journeys/turn_meter.hpp"
#include "tests/journeys/unsaved_edit.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string notAnswering = "Fremo is already running but does not answer.";
const std::string unguarded = "Fremo cannot make sure that a script is open in one editor only.";
// What a start says while the running Fremo asks about its open script, and when the user kept that script.
const std::string waitsForTheAnswer = "waits for the answer.";
const std::string notOpened = "was not opened.";
// What a start says while the running Fremo has a panel up over its open script.
const std::string waitsForThePanel = "waits until it is closed.";

class InstancesJourney : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& fremo : launches_)
                if (fremo) std::cerr << "Output of Fremo " << fremo->pid() << ":\n" << fremo->output() << "\n";
    }

    // A script of its own beside the example's, with the example's text.
    std::string scriptNamed(const std::string& name) const {
        const std::string path = user_.project() + "/" + name;
        fs::copy_file(user_.script(), path, fs::copy_options::overwrite_existing);
        return path;
    }

    // The preferences Fremo stores for this user, as text (the recent files are among them).
    std::string storedPreferences() const {
        std::string all;
        const fs::path folder = user_.root() + "/config/fremo/preferences";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) all += readFile(entry.path());
        return all;
    }

    FremoProcess& launch(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& extra = {}) {
        launches_.push_back(user_.launch(arguments, extra));
        return *launches_.back();
    }

    // Starts Fremo as the user's other shells start it: some variables gone (as after su, sudo or ssh), others
    // changed or added.
    FremoProcess& launchFrom(const std::vector<std::string>& unset, const std::map<std::string, std::string>& changed,
                             const std::vector<std::string>& arguments) {
        auto environment = user_.environment();
        for (const auto& [name, value] : changed) environment[name] = value;
        std::vector<std::string> command;
        for (const auto& name : unset) command.insert(command.end(), {"-u", name});
        command.push_back(fremoBundle() + "/Contents/MacOS/Fremo");
        command.insert(command.end(), arguments.begin(), arguments.end());
        launches_.push_back(FremoProcess::program("/usr/bin/env", command, environment, user_.nextOutputFile()));
        return *launches_.back();
    }

    // The user database as this journey's starts read it (through nss_wrapper): this user with `home` as their
    // home, on a machine named `host`. None when nss_wrapper is not installed.
    std::optional<std::map<std::string, std::string>> userDatabase(const std::string& home, const std::string& host) {
        std::string library;
        for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"})
            if (fs::exists(std::string(folder) + "/libnss_wrapper.so")) library = std::string(folder) + "/libnss_wrapper.so";
        if (library.empty()) return std::nullopt;
        const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
        std::ofstream(user_.root() + "/passwd") << "journey:x:" << uid << ":" << gid << ":Journey:" << home
                                                << ":/bin/sh\n";
        std::ofstream(user_.root() + "/group") << "journey:x:" << gid << ":\n";
        return std::map<std::string, std::string>{{"LD_PRELOAD", library},
                                                  {"NSS_WRAPPER_PASSWD", user_.root() + "/passwd"},
                                                  {"NSS_WRAPPER_GROUP", user_.root() + "/group"},
                                                  {"NSS_WRAPPER_HOSTNAME", host}};
    }

    // The folder in the shared temporary folder where the user's starts meet.
    std::string usualFolder() const { return user_.sharedTemporary() + "/fremo-" + std::to_string(geteuid()); }

    // Waits until the running Fremo shows a script by this name.
    bool showsScript(FremoProcess& fremo, const std::string& path) {
        const std::string name = fs::path(path).stem().string();
        return pollUntil([&] { return desk_.showsText(fremo.pid(), name); }, 20s);
    }

    // The script the user's preferences say was open when Fremo last stored them.
    std::string storedOpenFile() const {
        const std::string stored = storedPreferences();
        const std::size_t key = stored.find("<key>openFile</key>");
        if (key == std::string::npos) return {};
        const std::size_t start = stored.find("<string>", key);
        const std::size_t end = stored.find("</string>", start);
        if (start == std::string::npos || end == std::string::npos) return {};
        return stored.substr(start + 8, end - start - 8);
    }

    // Fremo with a script open, its settings window open and its main window closed: it keeps running for the
    // settings window. Returns the settings window, as the display knows it.
    std::optional<unsigned long> withOnlyTheSettingsWindow(FremoProcess& fremo) {
        if (!pastOnboarding(desk_, fremo.pid()) || !desk_.waitFor(fremo.pid(), Seen::runAll, 30s)) return {};
        Screen screen;
        const std::vector<unsigned long> before = screen.windowsOf(fremo.pid());
        if (before.size() != 1) return {};
        const unsigned long main = before.front();
        desk_.driver().press(KeyCombo{{KeyCombo::Modifier::command}, ",", {}});
        if (!pollUntil([&] { return screen.windowsOf(fremo.pid()).size() == 2; }, 20s)) return {};
        screen.close(main);
        std::vector<unsigned long> left;
        if (!pollUntil([&] { return (left = screen.windowsOf(fremo.pid())).size() == 1; }, 20s)) return {};
        return left.front();
    }

    // Hands scripts to the running Fremo as that many starts at the same moment do, each over a connection of its
    // own to the socket the starts meet at, in the start's words (the paths as a JSON array on one line), so that the
    // running Fremo finds them all at once when it next looks, in the order they were written: the connections are
    // made and taken while Fremo runs, the scripts written while it is stopped. Then each start waits, as a start
    // does, until Fremo offers to open its script, agrees and hears that it does; `meanwhile` runs before that (it
    // answers what Fremo asks before it opens them). True when Fremo took each.
    bool handOverAtOnce(FremoProcess& fremo, const std::vector<std::string>& scripts,
                        const std::function<void()>& meanwhile = {}) {
        std::vector<int> connections;
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            const int connection = connectAsAStart();
            if (connection < 0) return false;
            connections.push_back(connection);
        }
        waitUntilIdle(fremo.pid(), 20s);
        kill(fremo.pid(), SIGSTOP);
        for (std::size_t i = 0; i < scripts.size(); ++i)
            if (!sendScript(connections[i], scripts[i])) return false;
        kill(fremo.pid(), SIGCONT);
        // Each start answers for itself, as soon as it is asked, as the starts do.
        std::vector<std::future<bool>> answers;
        for (const int connection : connections) answers.push_back(std::async(std::launch::async, tookIt, connection));
        if (meanwhile) meanwhile();
        bool taken = true;
        for (auto& answer : answers) taken &= answer.get();
        for (const int connection : connections) close(connection);
        return taken;
    }

    // A connection to the socket the starts meet at, as a start makes it; -1 when nobody listens.
    int connectAsAStart() const {
        const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = usualFolder() + "/fremo.socket";
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return connection;
        close(connection);
        return -1;
    }
    // Hands a script over on such a connection, in the start's words (its path in a JSON array on one line).
    static bool sendScript(int connection, const std::string& script) {
        const std::string line = "[\"" + script + "\"]\n";
        return write(connection, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    // What Fremo says next on a start's connection, up to the end of the line; none when it hung up or said nothing
    // for a minute.
    static std::optional<std::string> nextLine(int connection) {
        std::string line;
        char byte = 0;
        while (true) {
            pollfd reading{connection, POLLIN, 0};
            if (poll(&reading, 1, 60'000) <= 0 || read(connection, &byte, 1) != 1) return std::nullopt;
            if (byte == '\n') return line;
            line += byte;
        }
    }

    // Whether Fremo took the script of a start, as the start hears it: Fremo holds it back ("wait") until it offers to
    // open it ("ready"), the start agrees ("go"), and Fremo says that it opened it ("ok") or why it could not
    // ("failed"), having told meanwhile what still held it back.
    static bool tookIt(int connection) {
        while (true) {
            const std::optional<std::string> line = nextLine(connection);
            if (!line) return false;
            if (line->starts_with("wait")) continue;
            if (*line == "ok" || line->starts_with("failed ")) return true;
            if (*line != "ready" || write(connection, "go\n", 3) != 3) return false;
        }
    }

    // Fremo's first window with an owner (an alert or a question), and its owner, once it shows after the main window
    // was closed and only `settings` was left: the window it should be over is the main window, the one on screen
    // with it that is neither it nor `settings`. None when no such window showed.
    struct OwnedWindow {
        unsigned long window;
        std::optional<unsigned long> owner, mainWindow;
    };
    std::optional<OwnedWindow> ownedWindowOf(FremoProcess& fremo, unsigned long settings) {
        Screen screen;
        std::optional<OwnedWindow> found;
        pollUntil(
            [&] {
                const std::vector<unsigned long> shown = screen.windowsOf(fremo.pid());
                for (const unsigned long window : shown)
                    if (const auto owner = screen.ownerOf(window)) found = OwnedWindow{window, owner, {}};
                if (!found) return false;
                for (const unsigned long window : shown)
                    if (window != found->window && window != settings) found->mainWindow = window;
                return true;
            },
            30s);
        return found;
    }

    // A question of Fremo's (a window with an owner) once it is on screen, other than `before`.
    std::optional<unsigned long> questionOf(FremoProcess& fremo, std::optional<unsigned long> before = {}) {
        Screen screen;
        std::optional<unsigned long> found;
        pollUntil(
            [&] {
                for (const unsigned long window : screen.windowsOf(fremo.pid()))
                    if (window != before && screen.ownerOf(window)) found = window;
                return found.has_value();
            },
            30s);
        return found;
    }

    // A project of its own beside the example's, with the example's script: "other/screenshots.fremo", and its text.
    struct Script {
        std::string path, text;
    };
    Script otherProject() const {
        const std::string folder = user_.root() + "/other";
        fs::create_directories(folder);
        fs::copy_file(user_.script(), folder + "/screenshots.fremo", fs::copy_options::overwrite_existing);
        return {folder + "/screenshots.fremo", readFile(folder + "/screenshots.fremo")};
    }

    // Once a panel that held a start back has gone: the start has ended, its script handed over; the change made in
    // the panel is in the script the panel was opened for (which now reads `changed`), and the start's script, opened
    // afterwards, is as it was on disk.
    void expectEachScriptAsItWasMeant(FremoProcess& fremo, FremoProcess& start, const std::string& changed,
                                      const Script& handed) {
        EXPECT_EQ(start.waitForExit(30s), std::optional<int>(0)) << start.output();
        EXPECT_TRUE(pollUntil([&] { return user_.readScript() == changed; }, 10s))
            << "the change is not in the script the panel was opened for:\n" << user_.readScript();
        ASSERT_TRUE(waitUntilIdle(fremo.pid(), 30s));
        ASSERT_TRUE(quit(fremo));
        EXPECT_EQ(readFile(handed.path), handed.text) << "the script handed over was changed";
        EXPECT_EQ(user_.readScript(), changed);
        EXPECT_EQ(storedOpenFile(), handed.path) << "the script handed over was not opened";
    }

    // The highest (or lowest) element on screen with that label, waiting up to ten seconds for one.
    std::optional<ElementFrame> placeOf(pid_t pid, const std::string& label, bool lowest = false) {
        std::optional<ElementFrame> found;
        pollUntil(
            [&] {
                for (const auto& element : desk_.elements(pid, true))
                    if (element.frame && element.has(label) &&
                        (!found || (element.frame->origin.y < found->origin.y) != lowest))
                        found = element.frame;
                return found.has_value();
            },
            10s);
        return found;
    }

    // A start of `script` while the running Fremo has a panel up over its open script: it has said that it waits
    // until the panel is closed, and still does; false, saying why, when it did not.
    ::testing::AssertionResult heldByThePanel(FremoProcess& start) {
        if (!pollUntil([&] { return start.output().find(waitsForThePanel) != std::string::npos; }, 30s))
            return ::testing::AssertionFailure() << "the start did not say that it waits for the panel:\n"
                                                 << start.output();
        if (!start.running()) return ::testing::AssertionFailure() << "the start ended:\n" << start.output();
        return ::testing::AssertionSuccess();
    }

    // Ends Fremo as a logout does, and waits for it.
    static bool quit(FremoProcess& fremo) {
        kill(fremo.pid(), SIGTERM);
        return fremo.waitForExit(20s).has_value();
    }

    JourneyUser user_;
    Desk desk_;
    std::vector<std::unique_ptr<FremoProcess>> launches_;
};

TEST_F(InstancesJourney, LaunchesAtTheSameMomentGiveOneFremoThatOpensEveryScript) {
    // The first start of all, past the onboarding, so that each round starts as a user's every day does.
    {
        FremoProcess& first = launch({user_.script()});
        ASSERT_TRUE(pastOnboarding(desk_, first.pid()));
        ASSERT_TRUE(quit(first));
    }
    constexpr int rounds = 20;
    for (int round = 1; round <= rounds; ++round) {
        // Two at once, and every fifth round four at once.
        const int together = round % 5 == 0 ? 4 : 2;
        std::vector<std::string> scripts;
        for (int i = 0; i < together; ++i)
            scripts.push_back(scriptNamed("round" + std::to_string(round) + "-" + std::to_string(i) + ".fremo"));
        const std::size_t from = launches_.size();
        for (const auto& script : scripts) launch({script});

        // All but one hand over and end; the one left shows a script.
        std::vector<FremoProcess*> running;
        pollUntil(
            [&] {
                running.clear();
                for (std::size_t i = from; i < launches_.size(); ++i)
                    if (launches_[i]->running()) running.push_back(launches_[i].get());
                return running.size() <= 1;
            },
            30s);
        ASSERT_EQ(running.size(), 1u) << "round " << round << ": " << running.size() << " of " << together
                                      << " launches stayed, each with its own window";
        for (std::size_t i = from; i < launches_.size(); ++i) {
            if (launches_[i].get() != running[0]) {
                EXPECT_EQ(launches_[i]->waitForExit(1s), std::optional<int>(0)) << "round " << round;
            }
        }
        ASSERT_TRUE(desk_.waitFor(running[0]->pid(), Seen::runAll, 30s)) << "round " << round;
        // No late second window either.
        std::this_thread::sleep_for(300ms);
        int stillRunning = 0;
        for (std::size_t i = from; i < launches_.size(); ++i) stillRunning += launches_[i]->running();
        ASSERT_EQ(stillRunning, 1) << "round " << round;

        ASSERT_TRUE(quit(*running[0])) << "round " << round;
        // Every script asked for was opened: each is among the recent files.
        const std::string stored = storedPreferences();
        for (const auto& script : scripts)
            EXPECT_NE(stored.find(fs::path(script).filename().string()), std::string::npos)
                << "round " << round << ": " << script << " was never opened";
    }
}

// Two starts at the same moment (a file manager opening two scripts) hand their scripts to a Fremo whose main window
// is closed while its settings window stays open: the window comes back and the scripts open one after the other in
// the order they came, so the second stays open.
TEST_F(InstancesJourney, ScriptsHandedOverAtOnceOpenInTheOrderTheyCame) {
    FremoProcess& fremo = launch({user_.script()});
    ASSERT_TRUE(withOnlyTheSettingsWindow(fremo)) << desk_.describe(fremo.pid());
    const std::string first = scriptNamed("handed-first.fremo"), second = scriptNamed("handed-second.fremo");
    ASSERT_TRUE(handOverAtOnce(fremo, {first, second}));
    ASSERT_TRUE(desk_.waitFor(fremo.pid(), Seen::runAll, 30s)) << "the main window did not come back";
    ASSERT_TRUE(waitUntilIdle(fremo.pid(), 30s));
    ASSERT_TRUE(quit(fremo));
    EXPECT_EQ(storedOpenFile(), second) << "the scripts were not opened in the order they came";
}

// A start that hands over a script and another that hands over one that cannot be opened, at the same moment, to a
// Fremo whose main window is closed: the alert about the missing script comes over the main window, which is on
// screen before it.
TEST_F(InstancesJourney, AnAlertAboutAScriptHandedOverComesOverTheWindowItIsAbout) {
    FremoProcess& fremo = launch({user_.script()});
    const auto settings = withOnlyTheSettingsWindow(fremo);
    ASSERT_TRUE(settings) << desk_.describe(fremo.pid());
    ASSERT_TRUE(handOverAtOnce(fremo, {scriptNamed("handed.fremo"), user_.project() + "/missing.fremo"}));
    // Fremo's windows on screen at the moment its alert first is: the alert, and the windows without an owner.
    const auto alert = ownedWindowOf(fremo, *settings);
    ASSERT_TRUE(alert) << "no alert; Fremo shows:\n" << desk_.describe(fremo.pid());
    ASSERT_TRUE(alert->mainWindow) << "the alert came while the main window was not on screen";
    EXPECT_EQ(alert->owner, alert->mainWindow) << "the alert is not over the main window";
    ASSERT_TRUE(desk_.click(fremo.pid(), "OK", 20s));
    EXPECT_TRUE(desk_.waitFor(fremo.pid(), Seen::runAll, 20s)) << desk_.describe(fremo.pid());
    EXPECT_TRUE(quit(fremo));
}

// A start that hands over a script to a Fremo whose main window is closed while its script holds an edit Fremo could
// not save: the question about the edit comes over the main window, which is on screen before it, and discarding
// the edit opens the script handed over.
TEST_F(InstancesJourney, TheQuestionAboutAnUnsavedEditComesOverTheWindowItIsAbout) {
    FremoProcess& fremo = launch({user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, fremo.pid()));
    ASSERT_TRUE(inSourceEditor(desk_, fremo.pid())) << desk_.describe(fremo.pid());
    ASSERT_TRUE(typeUnsaved(desk_, user_, fremo.pid(), "# typed while Fremo could not save"));
    const auto settings = withOnlyTheSettingsWindow(fremo);
    ASSERT_TRUE(settings) << desk_.describe(fremo.pid());
    const std::string handed = scriptNamed("handed.fremo");
    // The question comes before Fremo takes the script.
    std::optional<OwnedWindow> question;
    ASSERT_TRUE(handOverAtOnce(fremo, {handed}, [&] {
        question = ownedWindowOf(fremo, *settings);
        if (question) {
            EXPECT_TRUE(desk_.click(fremo.pid(), Seen::discardChanges, 20s)) << desk_.describe(fremo.pid());
        }
    }));
    ASSERT_TRUE(question) << "no question; Fremo shows:\n" << desk_.describe(fremo.pid());
    ASSERT_TRUE(question->mainWindow) << "the question came while the main window was not on screen";
    EXPECT_EQ(question->owner, question->mainWindow) << "the question is not over the main window";
    EXPECT_TRUE(showsScript(fremo, handed));
    EXPECT_TRUE(quit(fremo));
}

// A start while the running Fremo asks about an edit it could not save (the user chose Close or Quit): the start waits
// for the answer, saying so, and its script opens once the question is answered (asking about the edit first where
// it is still there), or, when Fremo quits, in the Fremo that the start then becomes; when the user keeps the edit,
// the start says that its script was not opened.
struct DuringTheQuestion {
    const char* name;
    std::string command;               // the key pressed with command: "w" closes the script, "q" quits
    std::vector<std::string> answers;  // clicked in order, one for each question
    bool fremoQuits;                   // the running Fremo quits, and the start goes on in its place
    bool handedOpens;                  // the script handed over is open afterwards (else the edited script is)
    std::optional<int> startEnds;      // how the start ends (none: it goes on as Fremo)
    std::string startSays;             // what the start printed besides that it waited
};

void PrintTo(const DuringTheQuestion& during, std::ostream* out) { *out << during.name; }

class QuestionJourney : public InstancesJourney, public ::testing::WithParamInterface<DuringTheQuestion> {};

TEST_P(QuestionJourney, AStartDuringTheQuestionHasItsScriptOpenedOrSaysItWasNot) {
    const DuringTheQuestion& during = GetParam();
    const std::string edit = "# typed while Fremo could not save";
    FremoProcess& fremo = launch({user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, fremo.pid()));
    ASSERT_TRUE(inSourceEditor(desk_, fremo.pid())) << desk_.describe(fremo.pid());
    ASSERT_TRUE(typeUnsaved(desk_, user_, fremo.pid(), edit));
    desk_.driver().press(KeyCombo{{KeyCombo::Modifier::command}, during.command, {}});
    auto question = questionOf(fremo);
    ASSERT_TRUE(question) << "no question; Fremo shows:\n" << desk_.describe(fremo.pid());

    const std::string handed = scriptNamed("handed-later.fremo");
    FremoProcess& start = launch({handed});
    ASSERT_TRUE(pollUntil([&] { return !start.running() || start.output().find(waitsForTheAnswer) != std::string::npos; },
                          30s));
    EXPECT_NE(start.output().find(waitsForTheAnswer), std::string::npos)
        << "the start did not wait for the answer; it said:\n" << start.output();
    for (std::size_t i = 0; i < during.answers.size(); ++i) {
        if (i > 0) {
            question = questionOf(fremo, question);
            ASSERT_TRUE(question) << "no question about the script handed over; Fremo shows:\n"
                                  << desk_.describe(fremo.pid());
        }
        ASSERT_TRUE(desk_.click(fremo.pid(), during.answers[i], 20s)) << desk_.describe(fremo.pid());
    }

    if (during.fremoQuits) {
        EXPECT_EQ(fremo.waitForExit(30s), std::optional<int>(0)) << "Fremo did not quit";
        ASSERT_TRUE(start.running()) << "the start did not go on as Fremo; it said:\n" << start.output();
        ASSERT_TRUE(pastOnboarding(desk_, start.pid()));
        EXPECT_TRUE(showsScript(start, handed)) << desk_.describe(start.pid());
        EXPECT_TRUE(quit(start));
        return;
    }
    EXPECT_EQ(start.waitForExit(30s), during.startEnds) << "the start said:\n" << start.output();
    if (!during.startSays.empty()) {
        EXPECT_NE(start.output().find(during.startSays), std::string::npos) << start.output();
    }
    ASSERT_TRUE(fremo.running());
    ASSERT_TRUE(waitUntilIdle(fremo.pid(), 30s));
    if (during.handedOpens) {
        EXPECT_TRUE(showsScript(fremo, handed)) << desk_.describe(fremo.pid());
    } else {
        EXPECT_TRUE(desk_.showsText(fremo.pid(), edit)) << "the edited script is not open; Fremo shows:\n"
                                                        << desk_.describe(fremo.pid());
        EXPECT_FALSE(desk_.showsText(fremo.pid(), "handed-later")) << desk_.describe(fremo.pid());
    }
    kill(fremo.pid(), SIGKILL);  // its edit would be asked about again
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QuestionJourney,
    ::testing::Values(
        DuringTheQuestion{"CloseThenDiscard", "w", {Seen::discardChanges}, false, true, 0, ""},
        DuringTheQuestion{"QuitThenCancelThenDiscard", "q", {Seen::cancel, Seen::discardChanges}, false, true, 0, ""},
        DuringTheQuestion{"QuitThenCancelTwice", "q", {Seen::cancel, Seen::cancel}, false, false, 1, notOpened},
        DuringTheQuestion{"QuitThenDiscard", "q", {Seen::discardChanges}, true, true, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A start while the running Fremo's main thread is busy for longer than the start waits for an answer (held here as
// it maps its window): the start says that Fremo does not answer and opens nothing, and Fremo, going on, does not
// open the start's script either; opened again, as the start told, the script opens.
TEST_F(InstancesJourney, AStartThatGaveUpHasItsScriptOpenedByNobody) {
    if (auto problem = MapHold::problem()) GTEST_SKIP() << *problem;
    MapHold hold;
    FremoProcess& fremo = launch({user_.script()}, hold.environment());
    ASSERT_TRUE(hold.holdFirstMap(fremo.pid(), 60s)) << "Fremo mapped no window; it said:\n" << fremo.output();
    const std::string handed = scriptNamed("handed-later.fremo");
    FremoProcess& start = launch({handed});
    ASSERT_TRUE(desk_.waitFor(start.pid(), notAnswering, 40s)) << start.output() << desk_.describe(start.pid());
    ASSERT_TRUE(desk_.click(start.pid(), "OK", 5s));
    EXPECT_EQ(start.waitForExit(10s), std::optional<int>(1));
    ASSERT_TRUE(hold.release()) << "Fremo went on before the start gave up";

    ASSERT_TRUE(pastOnboarding(desk_, fremo.pid())) << fremo.output();
    ASSERT_TRUE(desk_.waitFor(fremo.pid(), Seen::runAll, 30s));
    ASSERT_TRUE(waitUntilIdle(fremo.pid(), 30s));
    EXPECT_FALSE(desk_.showsText(fremo.pid(), "handed-later")) << "Fremo opened the script of the start that gave up";
    FremoProcess& again = launch({handed});
    EXPECT_EQ(again.waitForExit(20s), std::optional<int>(0)) << again.output();
    EXPECT_TRUE(showsScript(fremo, handed));
    EXPECT_TRUE(quit(fremo));
}

// A start while the open panel of the Project page's App field is up over the open script: the start waits, saying
// why; the application chosen goes into the script the panel was opened for, and the start's script opens once the
// panel has gone, unchanged on disk.
TEST_F(InstancesJourney, AStartWhileAPathIsChosenWaitsAndThePathGoesToTheScriptItWasChosenFor) {
    fs::create_directories(user_.project() + "/build/Other.app/Contents");
    const std::string original = user_.readScript();
    const std::string chosen = replacedOnce(original, "app DemoApp.app\n", "app build/Other.app\n");
    ASSERT_NE(chosen, original);
    const Script other = otherProject();
    FremoProcess& fremo = launch({user_.script()});
    const pid_t pid = fremo.pid();
    ASSERT_TRUE(pastOnboarding(desk_, pid));
    ASSERT_TRUE(desk_.click(pid, Seen::visualMode, 5s));
    if (!desk_.waitFor(pid, Seen::copyBeforeLaunch, 3s)) {
        ASSERT_TRUE(desk_.click(pid, Seen::projectRow, 5s));
        ASSERT_TRUE(desk_.waitFor(pid, Seen::copyBeforeLaunch, 5s)) << "the Project page did not show";
    }
    // The App field's Choose, at the top of the page: the panel opens in the project's folder.
    const auto chooseApp = placeOf(pid, Seen::choose);
    ASSERT_TRUE(chooseApp) << desk_.describe(pid);
    desk_.driver().click(chooseApp->center());
    const auto build = placeOf(pid, "build");
    ASSERT_TRUE(build) << "the open panel did not show the project's folder";

    FremoProcess& start = launch({other.path});
    ASSERT_TRUE(heldByThePanel(start));
    desk_.driver().doubleClick(build->center());
    const auto bundle = placeOf(pid, "Other.app");
    ASSERT_TRUE(bundle) << "the folder did not open in the panel";
    desk_.driver().click(bundle->center());
    const auto open = placeOf(pid, Seen::open, true);
    ASSERT_TRUE(open) << "the open panel has no Open button";
    desk_.driver().click(open->center());
    expectEachScriptAsItWasMeant(fremo, start, chosen, other);
}

// A start while a pick panel is up over the open script: the start waits, saying why; the size taken goes into the
// script the panel was opened for, and the start's script opens once the panel has gone, unchanged on disk.
TEST_F(InstancesJourney, AStartWhileASizeIsPickedWaitsAndTheSizeGoesToTheScriptItWasPickedFor) {
    // The resize of the shot "name-typed" takes the size.
    const std::string original = user_.readScript();
    std::string taken = original;
    const std::string resize = "resize window 640 x 420";
    const auto at = taken.find(resize + "\n", taken.find("shot name-typed\n"));
    ASSERT_NE(at, std::string::npos) << original;
    taken.replace(at, resize.size(), "resize window 700 x 500");
    const Script other = otherProject();
    FremoProcess& fremo = launch({user_.script()});
    const pid_t pid = fremo.pid();
    ASSERT_TRUE(pastOnboarding(desk_, pid));
    ASSERT_TRUE(desk_.waitFor(pid, Seen::runAll, 20s));
    ASSERT_TRUE(editShot(desk_, pid, "name-typed")) << "the shot editor did not show the shot";
    ASSERT_TRUE(desk_.click(pid, Picks::pickSize, 5s));
    // The pick launches the demo, once the user has agreed to keep their hands off.
    if (desk_.waitForAny(pid, {Seen::handsOffTitle, Picks::sizeInstruction}, 60s) == Seen::handsOffTitle) {
        ASSERT_TRUE(desk_.click(pid, Seen::start, 5s));
    }
    ASSERT_TRUE(desk_.waitFor(pid, Picks::sizeInstruction, 60s)) << "the panel did not read the demo's window";
    std::vector<pid_t> demo;
    ASSERT_TRUE(pollUntil([&] { return (demo = processesRunning("DemoApp.app/Contents/MacOS/DemoApp")).size() == 1; },
                          5s));

    FremoProcess& start = launch({other.path});
    ASSERT_TRUE(heldByThePanel(start));
    desk_.driver().resizeWindow(demo.front(), WindowSize::points({700, 500}));
    ASSERT_TRUE(desk_.click(pid, Picks::useSize(700, 500), 10s)) << "the panel did not follow the window's new size";
    expectEachScriptAsItWasMeant(fremo, start, taken, other);
}

// Starts stopped at their wait (they never agree to their turn) do not hold the running Fremo's main thread: it waits
// for them all at once, while its loop goes on, and a start after them has its script opened once they have been given
// up on; theirs are opened by nobody.
TEST_F(InstancesJourney, StartsStoppedAtTheirWaitDoNotHoldFremosMainThread) {
    if (auto problem = FolderHold::problem()) GTEST_SKIP() << *problem;
    // No folder is held: the hold's library is preloaded for its turn meter.
    const std::string unlisted = user_.root() + "/never-listed";
    fs::create_directories(unlisted);
    FolderHold preloaded(unlisted);
    TurnMeter turns;
    auto environment = preloaded.environment();
    environment.merge(turns.environment());
    FremoProcess& fremo = launch({user_.script()}, environment);
    const pid_t pid = fremo.pid();
    ASSERT_TRUE(pastOnboarding(desk_, pid));
    ASSERT_TRUE(desk_.waitFor(pid, Seen::runAll, 30s));
    ASSERT_TRUE(waitUntilIdle(pid, 30s));

    // The three come at once: Fremo finds them all when it next looks.
    const auto from = Clock::now();
    std::vector<int> stopped;
    std::vector<std::string> theirs;
    for (int i = 0; i < 3; ++i) {
        theirs.push_back(scriptNamed("stopped-" + std::to_string(i) + ".fremo"));
        stopped.push_back(connectAsAStart());
        ASSERT_GE(stopped.back(), 0);
    }
    kill(pid, SIGSTOP);
    for (std::size_t i = 0; i < stopped.size(); ++i) ASSERT_TRUE(sendScript(stopped[i], theirs[i]));
    kill(pid, SIGCONT);
    for (const int connection : stopped) {
        EXPECT_EQ(nextLine(connection), "wait");
        EXPECT_EQ(nextLine(connection), "ready");
    }
    const std::string after = scriptNamed("after-them.fremo");
    FremoProcess& start = launch({after});
    EXPECT_EQ(start.waitForExit(60s), std::optional<int>(0)) << start.output();
    for (const int connection : stopped) {
        EXPECT_EQ(nextLine(connection), std::nullopt) << "Fremo still waits for a start that never agreed";
        close(connection);
    }
    ASSERT_TRUE(waitUntilIdle(pid, 30s));
    const auto to = Clock::now();
    ASSERT_TRUE(turns.measured()) << "the turn meter was not in Fremo";
    EXPECT_LT(turns.longest(from, to), 2s) << "the starts that did not answer held Fremo's main thread";

    ASSERT_TRUE(quit(fremo));
    EXPECT_EQ(storedOpenFile(), after);
    const std::string stored = storedPreferences();
    for (const auto& script : theirs)
        EXPECT_EQ(stored.find(fs::path(script).filename().string()), std::string::npos)
            << script << " was opened, though its start never agreed";
}

// A start of a script that does not exist, handed to the running Fremo: it says that its script was not opened, and
// why, in the sentence the running Fremo shows (which a first Fremo shows for it too), and ends with 1, as a start
// whose script was not opened does; Fremo keeps its script.
TEST_F(InstancesJourney, AStartOfAScriptThatDoesNotExistSaysItWasNotOpenedAndWhy) {
    FremoProcess& fremo = launch({user_.script()});
    const pid_t pid = fremo.pid();
    ASSERT_TRUE(pastOnboarding(desk_, pid));
    ASSERT_TRUE(desk_.waitFor(pid, Seen::runAll, 30s));
    const std::string missing = user_.project() + "/no-such-script.fremo";
    const std::string why = "\u201cno-such-script.fremo\u201d does not exist.";

    FremoProcess& start = launch({missing});
    EXPECT_EQ(start.waitForExit(30s), std::optional<int>(1)) << start.output();
    EXPECT_NE(start.output().find("Fremo: \u201cno-such-script.fremo\u201d was not opened. " + why + "\n"),
              std::string::npos)
        << start.output();
    ASSERT_TRUE(desk_.waitFor(pid, why, 20s)) << desk_.describe(pid);
    ASSERT_TRUE(desk_.click(pid, "OK", 5s));
    EXPECT_TRUE(desk_.waitFor(pid, Seen::runAll, 20s));
    ASSERT_TRUE(quit(fremo));
    EXPECT_EQ(storedOpenFile(), user_.script());
}

TEST_F(InstancesJourney, ALaunchWhileFremoIsFrozenSaysSoAndOpensNoSecondEditor) {
    FremoProcess& first = launch({user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, first.pid()));
    ASSERT_TRUE(desk_.waitFor(first.pid(), Seen::runAll, 20s));

    kill(first.pid(), SIGSTOP);
    FremoProcess& second = launch({user_.script()});
    // It says so within a few seconds, on its standard error and in an alert.
    const bool said = pollUntil([&] { return second.output().find(notAnswering) != std::string::npos; }, 20s);
    kill(first.pid(), SIGCONT);
    ASSERT_TRUE(said) << "the second launch did not say that the running Fremo does not answer";
    ASSERT_TRUE(desk_.waitFor(second.pid(), notAnswering, 20s)) << desk_.describe(second.pid());
    EXPECT_FALSE(desk_.shows(second.pid(), Seen::runAll)) << "the second launch opened the script a second time";
    EXPECT_FALSE(desk_.shows(second.pid(), Seen::openFile)) << "the second launch showed a window of its own";
    ASSERT_TRUE(desk_.click(second.pid(), "OK", 5s));
    EXPECT_EQ(second.waitForExit(10s), std::optional<int>(1));

    // The first goes on as it was, and takes the next launch again.
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(desk_.shows(first.pid(), Seen::runAll));
    FremoProcess& third = launch({user_.script()});
    EXPECT_EQ(third.waitForExit(20s), std::optional<int>(0));
    EXPECT_TRUE(first.running());
}

TEST_F(InstancesJourney, AKilledFremoDoesNotStopTheNextStartAndASeparateOneStaysApart) {
    FremoProcess& killed = launch({user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, killed.pid()));
    kill(killed.pid(), SIGKILL);
    ASSERT_TRUE(killed.waitForExit(10s).has_value());
    ASSERT_TRUE(fs::exists(usualFolder() + "/fremo.socket")) << "the killed Fremo's socket should be left";

    FremoProcess& next = launch({user_.script()});
    ASSERT_TRUE(desk_.waitFor(next.pid(), Seen::runAll, 30s)) << next.output();

    // A separate Fremo neither hands over nor takes later launches.
    FremoProcess& separate = launch({"--separate"});
    ASSERT_TRUE(pastOnboarding(desk_, separate.pid()));
    EXPECT_TRUE(separate.running());
    FremoProcess& later = launch({});
    EXPECT_EQ(later.waitForExit(20s), std::optional<int>(0)) << "the later launch should hand over to the instance";
    EXPECT_TRUE(next.running());
    EXPECT_TRUE(separate.running());
}

TEST_F(InstancesJourney, StartsFromEveryShellOfTheUserGiveOneFremo) {
    FremoProcess& first = launch({user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, first.pid()));
    ASSERT_TRUE(desk_.waitFor(first.pid(), Seen::runAll, 30s));

    // As su, sudo or an ssh shell start it: without a runtime folder, or with a temporary folder, a home and a
    // runtime folder of their own.
    const std::string other = user_.root() + "/other-shell";
    for (const char* folder : {"tmp", "home", "runtime"}) fs::create_directories(other + "/" + folder);
    struct Shell {
        std::string name;
        std::vector<std::string> unset;
        std::map<std::string, std::string> changed;
    };
    const std::vector<Shell> shells = {
        {"without XDG_RUNTIME_DIR", {"XDG_RUNTIME_DIR"}, {}},
        {"with another TMPDIR, HOME and XDG_RUNTIME_DIR",
         {},
         {{"TMPDIR", other + "/tmp"}, {"HOME", other + "/home"}, {"XDG_RUNTIME_DIR", other + "/runtime"}}},
    };
    int count = 0;
    for (const Shell& shell : shells) {
        const std::string script = scriptNamed("from-shell-" + std::to_string(++count) + ".fremo");
        FremoProcess& later = launchFrom(shell.unset, shell.changed, {script});
        EXPECT_EQ(later.waitForExit(20s), std::optional<int>(0))
            << shell.name << ": the start stayed, with a window of its own: " << desk_.describe(later.pid());
        EXPECT_TRUE(first.running()) << shell.name;
        EXPECT_TRUE(showsScript(first, script)) << shell.name << ": the running Fremo did not open " << script;
    }
}

TEST_F(InstancesJourney, AFolderThatAnotherUserMadeFirstIsNotTakenAndStartsStillMeet) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    const std::string home = user_.root() + "/home-in-database";
    fs::create_directories(home);
    const auto database = userDatabase(home, "journey-host");
    if (!database) GTEST_SKIP() << "nss_wrapper is not installed (scripts/packages/test/tools.txt)";
    // Another user made the folder the starts meet in before this user's first start.
    fs::create_directory(usualFolder());
    ASSERT_EQ(chown(usualFolder().c_str(), 65534, 65534), 0);

    FremoProcess& first = launchFrom({}, *database, {user_.script()});
    ASSERT_TRUE(pastOnboarding(desk_, first.pid())) << first.output();
    ASSERT_TRUE(desk_.waitFor(first.pid(), Seen::runAll, 30s));
    const std::string fallback = home + "/.fremo-journey-host";
    EXPECT_NE(first.output().find(usualFolder() + " belongs to another user (user id 65534). Starts of Fremo meet in " +
                                  fallback + " instead."),
              std::string::npos)
        << first.output();

    const std::string script = scriptNamed("second.fremo");
    FremoProcess& second = launchFrom({"XDG_RUNTIME_DIR"}, *database, {script});
    EXPECT_EQ(second.waitForExit(20s), std::optional<int>(0))
        << "the second start stayed, with a window of its own: " << desk_.describe(second.pid());
    EXPECT_TRUE(showsScript(first, script));
    EXPECT_TRUE(first.running());
    // They met in the user's own folder in the home; nothing was put into the other user's folder.
    EXPECT_TRUE(fs::exists(fallback + "/fremo.socket"));
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(usualFolder()));
}

TEST_F(InstancesJourney, WithoutAFolderOfItsOwnFremoSaysSoAndStillOpensTheScript) {
    // A file where the folder in the temporary folder goes, and a home that is not there.
    std::ofstream(usualFolder()) << "not a folder";
    const auto database = userDatabase(user_.root() + "/no-such-home", "journey-host");
    if (!database) GTEST_SKIP() << "nss_wrapper is not installed (scripts/packages/test/tools.txt)";

    FremoProcess& fremo = launchFrom({}, *database, {user_.script()});
    ASSERT_TRUE(desk_.waitFor(fremo.pid(), unguarded, 30s)) << fremo.output() << desk_.describe(fremo.pid());
    EXPECT_TRUE(desk_.showsText(fremo.pid(), usualFolder() + " is not a folder.")) << desk_.describe(fremo.pid());
    EXPECT_NE(fremo.output().find(unguarded), std::string::npos) << fremo.output();
    ASSERT_TRUE(desk_.click(fremo.pid(), "OK", 5s));
    ASSERT_TRUE(pastOnboarding(desk_, fremo.pid()));
    EXPECT_TRUE(desk_.waitFor(fremo.pid(), Seen::runAll, 30s));
}

}  // namespace
}  // namespace fremo::journeys
