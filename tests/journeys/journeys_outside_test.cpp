// Journeys where something outside Fremo steps in: another program rewrites the script while Fremo holds edits it
// could not save, or rewrites every line of a script of a megabyte under the caret; quitting with such an edit asks
// first; the emergency break's desktop-wide key and quitting end a run. Each checks what the user sees and what is
// left on disk and on the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "tests/journeys/journey_case.hpp"
#include "tests/journeys/map_hold.hpp"
#include "tests/journeys/turn_meter.hpp"
#include "tests/journeys/unsaved_edit.hpp"

namespace fremo::journeys {
namespace {

namespace fs = std::filesystem;

class OutsideJourney : public JourneyCase {
protected:
    // The example project open in the source editor; 0 when it did not get there.
    pid_t openInSourceEditor() {
        const pid_t pid = openScript();
        if (!pid || !inSourceEditor(desk_, pid)) return 0;
        return pid;
    }

    bool caretToTheEnd(pid_t pid) { return journeys::caretToTheEnd(desk_, pid); }
    bool typeUnsaved(pid_t pid, const std::string& line) { return journeys::typeUnsaved(desk_, user_, pid, line); }

    // Quitting while the editor holds text the file lacks: it asks first, and Cancel keeps Fremo running (then
    // `whileStillOpen` looks at what is left); asked again, discarding the text quits.
    void expectQuittingAsksFirst(pid_t pid, const std::function<void()>& whileStillOpen) {
        auto& ui = desk_.driver();
        ui.press(KeyCombo{{KeyCombo::Modifier::command}, "q", {}});
        ASSERT_TRUE(desk_.waitFor(pid, Seen::discardChanges, 10s)) << "quitting should ask about the text";
        ASSERT_TRUE(desk_.click(pid, Seen::cancel, 5s));
        EXPECT_TRUE(desk_.waitForNo(pid, Seen::discardChanges, 5s));
        EXPECT_TRUE(fremo_->running()) << "Cancel must keep Fremo running";
        whileStillOpen();

        ui.press(KeyCombo{{KeyCombo::Modifier::command}, "q", {}});
        ASSERT_TRUE(desk_.click(pid, Seen::discardChanges, 10s)) << "quitting should ask again";
        const auto status = fremo_->waitForExit(20s);
        ASSERT_TRUE(status.has_value()) << "Fremo did not quit after the text was discarded";
        EXPECT_EQ(*status, 0);
    }

    // The script written and opened in the source editor, the caret put at the start of `problemLine` through the
    // problems list, and "@" typed there. Then another program writes the `rewrite` of what the file holds, which
    // keeps the "@" and what follows it, with a line added: once Fremo shows that line, "%" typed lands just after the
    // "@", in the file on disk byte for byte. The longest turn of Fremo's main loop while it took the version in is
    // reported, beside the longest while the test only read the window through accessibility, which reads the
    // editor's whole text each time (the benchmark of outside changes measures the taking in itself).
    void rewriteUnderTheCaret(const std::string& script, const std::string& problemLine,
                              const std::function<std::string(const std::string&)>& rewrite) {
        if (auto problem = MapHold::problem()) GTEST_SKIP() << *problem;
        user_.writeScript(script);
        user_.rememberSession("source");
        // The holds' library preloaded for the turn meter; the map hold is let go at once, so nothing is held.
        MapHold maps;
        auto environment = maps.environment();
        maps.release();
        TurnMeter turns;
        environment.merge(turns.environment());
        fremo_ = user_.launch({user_.script()}, environment);
        const pid_t pid = fremo_->pid();
        ASSERT_TRUE(pastOnboarding(desk_, pid) && desk_.waitFor(pid, Seen::runAll, 60s)) << "the script did not open";

        ASSERT_TRUE(desk_.click(pid, "Show in Source", 60s)) << "the problems list did not offer the line";
        ASSERT_TRUE(pollUntil([&] { return desk_.driver().receivesKeys(pid); }, 10s));
        desk_.driver().typeText("@");
        const std::size_t at = script.find(problemLine);
        const std::string typed = script.substr(0, at) + "@" + script.substr(at);
        ASSERT_TRUE(pollUntil([&] { return user_.readScript() == typed; }, 10s))
            << "the first key did not reach the file";

        // What the window shows read a few times, for the turns that reading costs.
        const auto readFrom = std::chrono::steady_clock::now();
        for (int read = 0; read < 3; ++read) EXPECT_TRUE(desk_.showsText(pid, "@" + problemLine));
        const auto readTo = std::chrono::steady_clock::now();

        const std::string added = "# rewritten by another program";
        const std::string rewritten = rewrite(typed) + added + "\n";
        ASSERT_LE(rewritten.size(), 1'000'000u);
        const auto written = std::chrono::steady_clock::now();
        user_.writeScript(rewritten);
        ASSERT_TRUE(pollUntil([&] { return desk_.showsText(pid, added); }, 60s))
            << "Fremo did not take the new version";
        const auto shown = std::chrono::steady_clock::now();
        ASSERT_TRUE(turns.measured()) << "the turns of Fremo's main loop were not measured";
        const auto milliseconds = [](std::chrono::nanoseconds time) {
            return std::to_string(time.count() / 1'000'000);
        };
        std::cout << "the longest turn of Fremo's main loop while it took the new version in: "
                  << milliseconds(turns.longest(written, shown)) << " ms; while the window was only read: "
                  << milliseconds(turns.longest(readFrom, readTo)) << " ms\n";

        desk_.driver().typeText("%");
        const std::size_t caret = rewritten.find('@') + 1;
        const std::string expected = rewritten.substr(0, caret) + "%" + rewritten.substr(caret);
        EXPECT_TRUE(pollUntil([&] { return user_.readScript() == expected; }, 10s))
            << "the key after the change did not land beside the first";
    }
};

TEST_F(OutsideJourney, AScriptRewrittenOutsideOverUnsavedEditsAsksAndEachAnswerDoesWhatItSays) {
    const pid_t pid = openInSourceEditor();
    ASSERT_NE(pid, 0) << "the example project did not open";
    const std::string original = user_.readScript();

    // Keep Fremo's version: the edit Fremo could not save replaces what the other program wrote.
    const std::string kept = "# typed in Fremo";
    ASSERT_TRUE(typeUnsaved(pid, kept)) << "the edit should show and stay unsaved";
    EXPECT_FALSE(desk_.shows(pid, Seen::keepFremoVersion)) << "nothing outside has happened yet";
    const std::string outside = original + "\nshot from-outside\nresize window 640 x 420\ncapture window\n";
    user_.writeScript(outside);
    ASSERT_TRUE(desk_.waitFor(pid, Seen::keepFremoVersion, 10s)) << "the choice did not appear";
    EXPECT_TRUE(desk_.shows(pid, Seen::useFileOnDisk));
    EXPECT_EQ(user_.readScript(), outside) << "asking must not write the file";
    ASSERT_TRUE(desk_.click(pid, Seen::keepFremoVersion, 5s));
    EXPECT_TRUE(desk_.waitForNo(pid, Seen::keepFremoVersion, 5s));
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == original + "\n" + kept; }, 5s))
        << "the file should hold Fremo's version:\n" << user_.readScript();
    EXPECT_TRUE(desk_.showsText(pid, "\n" + kept));
    EXPECT_FALSE(desk_.showsText(pid, "shot from-outside"));
    EXPECT_TRUE(desk_.shows(pid, "6 pictures"));

    // Use the file on disk: what the other program wrote replaces the unsaved edit, on screen, and stays on disk.
    const std::string dropped = "# dropped for the file";
    ASSERT_TRUE(typeUnsaved(pid, dropped)) << "the second edit should show and stay unsaved";
    user_.writeScript(outside);
    ASSERT_TRUE(desk_.waitFor(pid, Seen::useFileOnDisk, 10s)) << "the choice did not appear again";
    ASSERT_TRUE(desk_.click(pid, Seen::useFileOnDisk, 5s));
    EXPECT_TRUE(desk_.waitForNo(pid, Seen::useFileOnDisk, 5s));
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot from-outside\nresize window 640 x 420"); }, 5s))
        << "the source editor should show the file on disk";
    EXPECT_FALSE(desk_.showsText(pid, dropped));
    EXPECT_FALSE(desk_.showsText(pid, kept));
    EXPECT_TRUE(desk_.waitFor(pid, "8 pictures", 5s)) << "the status bar should follow the file on disk";
    pollUntil([] { return false; }, 1s);
    EXPECT_EQ(user_.readScript(), outside) << "taking the file on disk must leave it as it is";
}

TEST_F(OutsideJourney, QuittingWithAnEditFremoCouldNotSaveAsksFirstAndEachAnswerDoesWhatItSays) {
    const pid_t pid = openInSourceEditor();
    ASSERT_NE(pid, 0) << "the example project did not open";
    const std::string original = user_.readScript();
    const std::string typed = "# typed while Fremo could not save";
    ASSERT_TRUE(typeUnsaved(pid, typed)) << "the edit should show and stay unsaved";
    // The failed save is on show above the editors, with the reason.
    EXPECT_TRUE(desk_.waitFor(pid, Seen::trySavingAgain, 5s)) << "the failed save should be shown";
    EXPECT_FALSE(desk_.textsContaining(pid, "could not be saved").empty());

    // Quitting asks first; Cancel keeps Fremo, the edit on screen and the file as it was.
    auto& ui = desk_.driver();
    ui.press(KeyCombo{{KeyCombo::Modifier::command}, "q", {}});
    ASSERT_TRUE(desk_.waitFor(pid, Seen::discardChanges, 10s)) << "quitting should ask about the unsaved edit";
    EXPECT_FALSE(desk_.textsContaining(pid, "are not saved").empty());
    ASSERT_TRUE(desk_.click(pid, Seen::cancel, 5s));
    EXPECT_TRUE(desk_.waitForNo(pid, Seen::discardChanges, 5s));
    EXPECT_TRUE(fremo_->running()) << "Cancel must keep Fremo running";
    EXPECT_TRUE(desk_.showsText(pid, "\n" + typed));
    EXPECT_EQ(user_.readScript(), original);

    // Asked again, the user discards the edit: Fremo quits and the file keeps what was last saved.
    ui.press(KeyCombo{{KeyCombo::Modifier::command}, "q", {}});
    ASSERT_TRUE(desk_.click(pid, Seen::discardChanges, 10s)) << "quitting should ask again";
    const auto status = fremo_->waitForExit(20s);
    ASSERT_TRUE(status.has_value()) << "Fremo did not quit after the edit was discarded";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(user_.readScript(), original);
}

TEST_F(OutsideJourney, TheEmergencyBreakAndQuittingEndARunAndPutTheDesktopBack) {
    const std::string slow = slowExample(user_.readScript());
    ASSERT_NE(slow.find("wait 40 seconds"), std::string::npos);
    user_.writeScript(slow);
    ASSERT_EQ(desktopStyle(), "") << "the desktop starts light";

    // A run broken off with the emergency break's keys, pressed while the demo application is in front.
    {
        const pid_t pid = openScript();
        ASSERT_NE(pid, 0) << "the script did not open";
        ASSERT_TRUE(desk_.click(pid, Seen::runAll, 5s));
        ASSERT_TRUE(agreeUntilRunStarts(true)) << "the run did not start";
        const Point2 before = runStartPointer();
        ASSERT_TRUE(pollUntil([&] { return demoRunning() && !runFolders().empty(); }, 30s))
            << "the demo should be running from a temporary folder";
        ASSERT_TRUE(pollUntil([&] { return fs::exists(user_.picturesFolder() + "/main-window-light.png"); }, 40s))
            << "the first shot should be written before the break";
        EXPECT_EQ(desktopStyle(), "Dark") << "the run darkens the desktop for its dark shots";
        // The second shot clicks "Hello" and then waits; the pointer is on the demo's button by then.
        EXPECT_TRUE(pollUntil([&] {
            const Point2 now = desk_.driver().pointerPosition();
            return now.x != before.x || now.y != before.y;
        }, 15s)) << "the run should have moved the pointer";
        pollUntil([] { return false; }, 1s);

        desk_.driver().press(KeyCombo{{KeyCombo::Modifier::command, KeyCombo::Modifier::shift,
                                       KeyCombo::Modifier::option}, ".", {}});
        ASSERT_TRUE(waitForRunToEnd(desk_, pid, 20s)) << "the emergency break did not end the run";
        EXPECT_TRUE(fremo_->running()) << "the break stops the run, not Fremo";
        EXPECT_TRUE(demoGone()) << "the demo application was left running";
        EXPECT_EQ(runFolders(), std::vector<std::string>{}) << "a temporary run folder was left";
        EXPECT_NE(desktopStyle(), "Dark") << "the desktop's appearance should be back";
        const Point2 after = desk_.driver().pointerPosition();
        EXPECT_NEAR(after.x, before.x, 1.0) << "the pointer should be back";
        EXPECT_NEAR(after.y, before.y, 1.0) << "the pointer should be back";
        const auto written = pictures();
        EXPECT_EQ(std::count(written.begin(), written.end(), "hello-light.png"), 0)
            << "the broken shot must not be written";
    }

    // Another launch: quitting with the keyboard in the middle of a run ends the run first, then Fremo.
    fs::remove_all(user_.picturesFolder());
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the script did not open again";
    ASSERT_TRUE(desk_.click(pid, Seen::runAll, 5s));
    ASSERT_TRUE(agreeUntilRunStarts(true)) << "the second run did not start";
    const Point2 before = runStartPointer();
    ASSERT_TRUE(pollUntil([&] { return fs::exists(user_.picturesFolder() + "/main-window-light.png"); }, 40s))
        << "the first shot should be written before quitting";
    ASSERT_TRUE(pollUntil([] { return demoRunning(); }, 10s)) << "the demo should be running";
    ASSERT_EQ(desktopStyle(), "Dark");
    pollUntil([] { return false; }, 2s);  // into the second shot's pause

    // Fremo comes to the front with a click on its status bar's count of pictures, which does nothing else (the
    // script's path would show the script in the desktop's folder viewer, a program that then stays on this desktop
    // and takes the keyboard from the journeys after this one), and Ctrl+Q quits it.
    std::optional<int> status;
    for (int attempt = 0; attempt < 3 && !status; ++attempt) {
        if (!desk_.click(pid, Seen::picturesSummaryHelp, 5s)) break;
        desk_.driver().press(KeyCombo{{KeyCombo::Modifier::command}, "q", {}});
        status = fremo_->waitForExit(20s);
    }
    ASSERT_TRUE(status.has_value()) << "Fremo did not quit during the run";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(demoGone()) << "the demo application was left running";
    EXPECT_EQ(runFolders(), std::vector<std::string>{}) << "a temporary run folder was left";
    EXPECT_NE(desktopStyle(), "Dark") << "the desktop's appearance should be back";
    const Point2 after = desk_.driver().pointerPosition();
    EXPECT_NEAR(after.x, before.x, 1.0) << "the pointer should be back where the run found it";
    EXPECT_NEAR(after.y, before.y, 1.0) << "the pointer should be back where the run found it";
}

// Another program writes the script in two parts a second apart, holding it open between them, and the user types
// a key in between: the half is never taken or saved over; the question comes, and the keys typed while it shows
// never answer it but go into the text. The file stays the other program's, whole, until the user chooses.
TEST_F(OutsideJourney, AScriptWrittenInTwoPartsWhileTheUserTypesIsAskedAboutAndTypingNeverAnswers) {
    const pid_t pid = openInSourceEditor();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(caretToTheEnd(pid));
    auto& ui = desk_.driver();

    const std::string first = "# rewritten by another program\napp DemoApp.app\n";
    const std::string rest = "save to screenshots\n\nshot only\ncapture window\n";
    const std::string script = user_.script();
    std::thread writer([&] {
        std::FILE* file = std::fopen(script.c_str(), "w");
        if (!file) return;
        std::fputs(first.c_str(), file);
        std::fflush(file);
        std::this_thread::sleep_for(1s);
        std::fputs(rest.c_str(), file);
        std::fclose(file);
    });
    ASSERT_TRUE(pollUntil([&] { return user_.readScript() == first; }, 5s));
    ui.typeText("x");  // the key in between
    const bool asked = desk_.waitFor(pid, Seen::keepFremoVersion, 10s);
    ui.typeText("typing on");
    ui.press(KeyCombo{{}, "return", {}});
    ui.press(KeyCombo{{}, "space", {}});
    writer.join();
    ASSERT_TRUE(asked) << "the change should be asked about";
    pollUntil([] { return false; }, 500ms);
    EXPECT_TRUE(desk_.shows(pid, Seen::keepFremoVersion)) << "typing answered the question";
    EXPECT_TRUE(desk_.shows(pid, Seen::useFileOnDisk));
    EXPECT_TRUE(desk_.showsText(pid, "capture window\nxtyping on"))
        << "keys typed while it showed were lost; on screen then:\n" << desk_.describe(pid);
    EXPECT_EQ(user_.readScript(), first + rest) << "the other program's file must be whole and untouched";

    ASSERT_TRUE(desk_.click(pid, Seen::useFileOnDisk, 5s));
    EXPECT_TRUE(desk_.waitForNo(pid, Seen::useFileOnDisk, 5s));
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot only\ncapture window"); }, 5s))
        << "the editor should show the other program's whole version";
    pollUntil([] { return false; }, 1s);
    EXPECT_EQ(user_.readScript(), first + rest);
}

// The user types ten keys 60 ms apart and another program rewrites the script after the fifth. Every key lands in
// the editor and nothing is written over the other program's version; the question comes only once typing has
// paused, so it takes no key. Keeping Fremo's version writes all ten keys; taking the file on disk replaces them,
// and Undo brings them back.
TEST_F(OutsideJourney, KeysTypedWhileAnotherProgramRewritesTheScriptAreNeverLost) {
    const pid_t pid = openInSourceEditor();
    ASSERT_NE(pid, 0) << "the example project did not open";
    auto& ui = desk_.driver();
    const auto typeThroughARewrite = [&](const std::string& keys, const std::string& outside) {
        if (!caretToTheEnd(pid)) return false;
        pollUntil([] { return false; }, 500ms);
        for (std::size_t key = 0; key < keys.size(); ++key) {
            if (key == 5) user_.writeScript(outside);
            ui.typeText(keys.substr(key, 1));
            std::this_thread::sleep_for(60ms);
        }
        return true;
    };

    const std::string original = user_.readScript();
    const std::string outside = original + "\nshot from-outside\nresize window 640 x 420\ncapture window\n";
    ASSERT_TRUE(typeThroughARewrite("qwertyuiop", outside));
    ASSERT_TRUE(desk_.waitFor(pid, Seen::keepFremoVersion, 10s)) << "the choice did not appear";
    EXPECT_TRUE(desk_.showsText(pid, "qwertyuiop")) << "keys are missing from the editor";
    EXPECT_EQ(user_.readScript(), outside) << "nothing may be written over the other program's version";
    ASSERT_TRUE(desk_.click(pid, Seen::keepFremoVersion, 5s));
    EXPECT_TRUE(desk_.waitForNo(pid, Seen::keepFremoVersion, 5s));
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == original + "qwertyuiop"; }, 5s))
        << "the file should hold every key:\n" << user_.readScript();

    // Taking the file on disk is the user's choice to drop the keys; Undo brings them back, and saves them.
    const std::string kept = user_.readScript();
    ASSERT_TRUE(typeThroughARewrite("asdfghjklz", outside));
    ASSERT_TRUE(desk_.waitFor(pid, Seen::useFileOnDisk, 10s)) << "the choice did not appear again";
    EXPECT_TRUE(desk_.showsText(pid, "qwertyuiopasdfghjklz")) << "keys are missing from the editor";
    EXPECT_EQ(user_.readScript(), outside);
    ASSERT_TRUE(desk_.click(pid, Seen::useFileOnDisk, 5s));
    EXPECT_TRUE(desk_.waitForNo(pid, Seen::useFileOnDisk, 5s));
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot from-outside"); }, 5s));
    ui.press(KeyCombo{{KeyCombo::Modifier::command}, "z", {}});
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == kept + "asdfghjklz"; }, 5s))
        << "Undo should bring the keys back and save them:\n" << user_.readScript();
    EXPECT_TRUE(desk_.showsText(pid, "qwertyuiopasdfghjklz"));
}

// A script of a megabyte open in the source editor, the caret in its middle (where the problems list shows a line
// that is no instruction), and a key typed there. Another program rewrites every line of it, as a search and replace
// of another editor would (a letter or a digit of each, a space at the end of the others), and adds one: Fremo takes
// the new version in, and the caret stays on its characters, so the next key lands beside the first, in the file on
// disk byte for byte.
TEST_F(OutsideJourney, AScriptOfAMegabyteRewrittenOnEveryLineKeepsTheCaretOnItsCharacters) {
    const std::string problemLine = "frobnicate the middle";
    std::string script = user_.readScript() + "\n";
    // As large as it can be with a space more on some lines: Fremo opens scripts of up to 1,000,000 bytes.
    for (int shot = 0; script.size() < 960'000; ++shot) {
        script += "shot screen-" + std::to_string(shot) + "\nresize window 640 x 420\nclick \"Hello\"\n";
        if (shot == 6'000) script += problemLine + "\n";
        script += "wait 2 seconds\ncapture window\n\n";
    }
    rewriteUnderTheCaret(script, problemLine, [](const std::string& typed) {
        const std::vector<std::pair<std::string, std::string>> replaced = {
            {"shot screen-", "shot Screen-"}, {"640 x 420", "640 x 421"}, {"\"Hello\"", "\"Hallo\""},
            {"wait 2 seconds", "wait 3 seconds"}, {"the middle", "the Middle"}};
        std::string rewritten;
        for (std::size_t from = 0; from < typed.size();) {
            const std::size_t end = typed.find('\n', from);
            std::string line = typed.substr(from, end - from);
            const auto change = std::find_if(replaced.begin(), replaced.end(), [&](const auto& pair) {
                return line.find(pair.first) != std::string::npos;
            });
            if (change == replaced.end()) line += " ";
            else line.replace(line.find(change->first), change->first.size(), change->second);
            rewritten += line + "\n";
            from = end + 1;
        }
        return rewritten;
    });
}

// A script of two lines of half a megabyte each around a short one that is no instruction (which the problems list
// shows), the caret at the start of the short one, and a key typed there. Another program changes both long lines in
// 10,000 places each, a letter made a capital or a space an underscore, and adds a line: Fremo takes the new version
// in, and the next key lands beside the first.
TEST_F(OutsideJourney, TwoLongLinesRewrittenIn20000PlacesKeepTheCaretOnItsCharacters) {
    std::string note = "#";
    for (int i = 0; note.size() < 480'000; ++i) note += " " + std::string(1 + i % 9, static_cast<char>('a' + i % 26));
    const std::string problemLine = "frobnicate between";
    const std::string script = user_.readScript() + "\n" + note + "\n" + problemLine + "\n" + note + "\n";
    rewriteUnderTheCaret(script, problemLine, [&](const std::string& typed) {
        std::string rewritten = typed;
        for (const std::size_t line : {typed.find(note), typed.rfind(note)}) {
            for (std::size_t at = line + 2; at < line + note.size(); at += note.size() / 10'000)
                rewritten[at] = rewritten[at] == ' ' ? '_' : static_cast<char>(std::toupper(rewritten[at]));
        }
        return rewritten;
    });
}

// The script deleted by another program while it is open: Fremo says so, and quitting asks first, since the
// editor holds the only copy left.
TEST_F(OutsideJourney, AScriptDeletedFromOutsideIsSaidAndQuittingAsksFirst) {
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(desk_.waitFor(pid, "6 pictures", 5s));
    fs::remove(user_.script());
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "is no longer in its folder"); }, 10s))
        << "Fremo should say the script is gone";
    expectQuittingAsksFirst(pid, [&] { EXPECT_FALSE(fs::exists(user_.script())) << "nothing is written unasked"; });
    EXPECT_FALSE(fs::exists(user_.script()));
}

// The script's folder renamed by another program while the script is open: Fremo says the script is gone, as for a
// deleted one, keeps saying so when a key cannot be saved, and quitting asks first.
TEST_F(OutsideJourney, AScriptWhoseFolderIsRenamedIsSaidToBeGoneAndQuittingAsksFirst) {
    const pid_t pid = openInSourceEditor();
    ASSERT_NE(pid, 0) << "the example project did not open";
    const std::string original = user_.readScript();
    const std::string renamed = user_.root() + "/project-renamed";
    ASSERT_EQ(std::rename(user_.project().c_str(), renamed.c_str()), 0);
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "is no longer in its folder"); }, 10s))
        << "Fremo should say the script is gone";

    // A key typed now cannot be saved where the script was; what is said stays the reason.
    ASSERT_TRUE(caretToTheEnd(pid));
    desk_.driver().typeText("x");
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "capture window\nx"); }, 5s));
    pollUntil([] { return false; }, 1s);
    EXPECT_TRUE(desk_.showsText(pid, "is no longer in its folder"));
    EXPECT_TRUE(desk_.textsContaining(pid, "No such file").empty()) << "the system's word is no reason for the user";

    expectQuittingAsksFirst(pid, [] {});
    std::ifstream moved(renamed + "/screenshots.fremo");
    std::stringstream text;
    text << moved.rdbuf();
    EXPECT_EQ(text.str(), original) << "the moved script is left as it was";
    EXPECT_FALSE(fs::exists(user_.project())) << "nothing is written where the folder was";
}

}  // namespace
}  // namespace fremo::journeys
