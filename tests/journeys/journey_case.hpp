// One journey's own user, desk and Fremo, with what several journeys do on the way: open the project, start a
// run past its warnings, and look at what a run leaves behind (the desktop's appearance, temporary folders).
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/preferences.hpp"
#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {

using namespace std::chrono_literals;

// The example with a long pause in its second shot, so that the run is surely in the middle of a shot (the demo
// open, the desktop darkened, the pointer moved) when it is broken off.
inline std::string slowExample(const std::string& original) {
    const std::string anchor = "wait for \"Hello clicked\"\n";
    std::string text = original;
    const auto at = text.find(anchor);
    if (at != std::string::npos) text.insert(at + anchor.size(), "wait 40 seconds\n");
    return text;
}

class JourneyCase : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    }
    void TearDown() override {
        if (!HasFailure()) return;
        if (fremo_) std::cerr << "Fremo's output:\n" << fremo_->output() << "\n";
        if (fremo_ && fremo_->running()) std::cerr << "On screen:\n" << desk_.describe(fremo_->pid());
        else if (fremo_) std::cerr << "Fremo had ended: " << fremo_->waitForExit(0ms).value_or(-1) << "\n";
    }

    // Fremo started on the project's script (a new launch replaces the previous one), past the onboarding, with
    // the split view showing; 0 when it did not get there.
    pid_t openScript() {
        fremo_.reset();
        fremo_ = user_.launch({user_.script()});
        if (!pastOnboarding(desk_, fremo_->pid())) return 0;
        if (!desk_.waitFor(fremo_->pid(), Seen::runAll, 20s)) return 0;
        return fremo_->pid();
    }

    // Fremo on the project's script, its visual editor showing the Project page; 0 when it did not get there.
    pid_t openProjectPage() {
        const pid_t pid = openScript();
        if (pid == 0 || !desk_.click(pid, Seen::visualMode, 5s)) return 0;
        if (desk_.waitFor(pid, Seen::copyBeforeLaunch, 3s)) return pid;
        if (!desk_.click(pid, Seen::projectRow, 5s) || !desk_.waitFor(pid, Seen::copyBeforeLaunch, 5s)) return 0;
        return pid;
    }

    // After Run All (or a shot's run button) was pressed: agrees to every warning that shows before the run,
    // silencing it when asked, until the run shows as started; false when it never started. Where the pointer was
    // when the run began (the last click that started it) is kept for runStartPointer().
    bool agreeUntilRunStarts(bool silence) {
        const pid_t pid = fremo_->pid();
        // Read at once: the run may move the pointer as soon as its program shows a window, which on a busy machine
        // can come before the run reads as started.
        runStartPointer_ = desk_.driver().pointerPosition();
        for (int answered = 0; answered < 5; ++answered) {
            const std::string seen = desk_.waitForAny(
                pid, {Seen::handsOffTitle, Seen::darkDesktopTitle, Seen::stop, Seen::running}, 15s);
            if (seen.empty()) return false;
            if (seen == Seen::stop || seen == Seen::running) return true;
            if (silence && !desk_.click(pid, Seen::dontWarnAgain, 5s)) return false;
            if (!desk_.click(pid, Seen::start, 5s)) return false;
            runStartPointer_ = desk_.driver().pointerPosition();
            if (!desk_.waitForNo(pid, seen, 5s)) return false;
        }
        return waitForRunToStart(desk_, pid, 10s);
    }

    // Where the pointer was when the last run began, as agreeUntilRunStarts() saw it; the run puts it back there.
    Point2 runStartPointer() const { return runStartPointer_; }

    // The desktop's appearance as the platform keeps it (the user's global preference): "Dark" or empty.
    std::string desktopStyle() const {
        plat::FilePreferences preferences(user_.root() + "/config/fremo/preferences");
        const auto value = preferences.copyGlobalValue("AppleInterfaceStyle");
        const std::string* text = value ? value->asString() : nullptr;
        return text ? *text : std::string();
    }

    // The launches' temporary folders ("fremo-" and a UUID) in the user's temporary folder.
    std::vector<std::string> runFolders() const {
        std::vector<std::string> found;
        for (const auto& name : filesIn(user_.root() + "/tmp"))
            if (name.rfind("fremo-", 0) == 0) found.push_back(name);
        return found;
    }

    static constexpr const char* demoProgram = "DemoApp.app/Contents/MacOS/DemoApp";
    static bool demoRunning() { return !processesRunning(demoProgram).empty(); }
    static bool demoGone() {
        return pollUntil([] { return !demoRunning(); }, 15s);
    }

    std::vector<std::string> pictures() const { return filesIn(user_.picturesFolder(), ".png"); }

    JourneyUser user_;
    Desk desk_;
    std::unique_ptr<FremoProcess> fremo_;
    Point2 runStartPointer_{};
};

}  // namespace fremo::journeys
