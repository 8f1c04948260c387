// The emergency break's key grab on a real X server: a press sent with XTest reaches the trigger, also with Caps
// Lock on; a combination another client holds is the "taken" problem.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "platform/system/preferences.hpp"
#include "tests/app/model_desktop/desktop_support.hpp"

namespace fremo::app {
namespace {

class HotKey : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = e2e::desktopProblem()) GTEST_SKIP() << *problem;
        AppCopy::useKeysAsTexts(true);
    }
    void TearDown() override { AppCopy::useKeysAsTexts(false); }
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(std::make_shared<plat::FakePreferences>(), "org.fremo.Fremo");
};

TEST_F(HotKey, ThePressedCombinationTriggersOnceOnTheMainLoop) {
    int triggered = 0;
    EmergencyBreak brake([&] { ++triggered; }, defaults, makeX11HotKeyBackend());
    ASSERT_EQ(brake.problem(), std::nullopt);
    OtherClient keys;
    ASSERT_TRUE(keys.connected());
    // Alt, Shift and Control (command) with the period: the default combination.
    keys.press({"Alt_L", "Shift_L", "Control_L"}, "period");
    EXPECT_TRUE(waitFor([&] { return triggered == 1; }));
    // Only the modifiers of the combination count: Control and the period alone do nothing.
    keys.press({"Control_L"}, "period");
    // Caps Lock on does not stop it.
    keys.press({}, "Caps_Lock");
    keys.press({"Alt_L", "Shift_L", "Control_L"}, "period");
    keys.press({}, "Caps_Lock");
    EXPECT_TRUE(waitFor([&] { return triggered == 2; }));
    pump(200);
    EXPECT_EQ(triggered, 2);
}

TEST_F(HotKey, ACombinationAnotherClientHoldsIsTakenAndAFreeOneWorks) {
    OtherClient other;
    ASSERT_TRUE(other.connected());
    other.grabWithControlShiftAlt("period");

    int triggered = 0;
    EmergencyBreak brake([&] { ++triggered; }, defaults, makeX11HotKeyBackend());
    ASSERT_TRUE(brake.problem().has_value());
    EXPECT_TRUE(brake.problem()->contains(QStringLiteral("Ctrl+Alt+Shift+.")));

    // Command-Shift-Q (Control-Shift-Q here) is free.
    brake.setShortcut(GlobalShortcut{12, GlobalShortcut::command | GlobalShortcut::shift, QStringLiteral("⇧⌘Q")});
    EXPECT_EQ(brake.problem(), std::nullopt);
    other.press({"Control_L", "Shift_L"}, "q");
    EXPECT_TRUE(waitFor([&] { return triggered == 1; }));
}

TEST_F(HotKey, AKeyThisKeyboardCannotTypeCannotBeRegistered) {
    EmergencyBreak brake([] {}, defaults, makeX11HotKeyBackend());
    brake.setShortcut(GlobalShortcut{10, GlobalShortcut::command, QStringLiteral("⌘§")});  // no mapping
    EXPECT_TRUE(brake.problem().has_value());
}

}  // namespace
}  // namespace fremo::app
