#include <QLabel>
#include <QPushButton>

#include "FremoApp/window/main/onboarding_view.hpp"
#include "FremoApp/window/main/shortcuts_view.hpp"
#include "FremoApp/window/main/status_bar.hpp"
#include "FremoApp/window/main/welcome_view.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"

namespace fremo::app {
namespace {

TEST(ShortcutsSheet, SixGroupsOfTwentySixRowsWithTheStoredEmergencyBreak) {
    AppCopy::useKeysAsTexts(true);
    const auto groups = ShortcutsView::groups(QStringLiteral("⌥⇧⌘."));
    AppCopy::useKeysAsTexts(false);
    ASSERT_EQ(groups.size(), 6u);
    size_t rows = 0;
    for (const auto& group : groups) rows += group.rows.size();
    EXPECT_EQ(rows, 26u);
    EXPECT_EQ(groups[2].rows[2].keys, QStringList{QStringLiteral("⌥⇧⌘.")});
    EXPECT_EQ(groups[2].rows[2].label, QStringLiteral("shell.shortcuts.stopAnywhere"));
    // The minus of the size row is the minus sign, and "⌘⌫" stands in two groups.
    EXPECT_EQ(groups[4].rows[4].keys[1], QStringLiteral("⌘\u2212"));
    EXPECT_EQ(groups[3].rows[1].keys, groups[4].rows[3].keys);
}

TEST(ShortcutsSheet, KeyCapsNameTheKeysOfThisDesktop) {
    const std::pair<const char*, const char*> cases[] = {
        {"⌘N", "Ctrl+N"},          {"⇧⌘Z", "Ctrl+Shift+Z"}, {"⌃⌘S", "Ctrl+Super+S"},
        {"⌥⇧⌘.", "Ctrl+Alt+Shift+."}, {"⌘⌫", "Ctrl+Backspace"}, {"⌘\u2212", "Ctrl+-"},
        {"↩", "Return"},           {"⎋", "Esc"},            {"?", "?"},
        {"← → ↑ ↓", "← → ↑ ↓"},
    };
    for (const auto& [cap, shown] : cases)
        EXPECT_EQ(ShortcutsView::shownCap(QString::fromUtf8(cap)), QString::fromUtf8(shown)) << cap;
}

TEST(WelcomeScreen, ScaleFollowsTheHeightWithinItsBounds) {
    const std::pair<double, double> cases[] = {{800, 1}, {500, 0.625}, {1600, 1.5}, {1200, 1.5}, {100, 0.25}, {0, 0.25}};
    for (const auto& [height, scale] : cases) EXPECT_DOUBLE_EQ(NoFileView::scaleFor(height), scale) << height;
}

TEST(StatusBarPaths, HomeIsAbbreviatedOnlyAtAComponentBoundary) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/home/ann/Demo/screenshots.fremo", "/home/ann", "~/Demo/screenshots.fremo"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/anna/x", "/home/ann", "/home/anna/x"},
        {"/srv/x", "/", "/srv/x"},
    };
    for (const auto& [path, home, shown] : cases)
        EXPECT_EQ(PathButton::abbreviated(QString::fromUtf8(path), QString::fromUtf8(home)), QString::fromUtf8(shown));
}

class WelcomeTest : public MainViewFixture {};

TEST_F(WelcomeTest, ButtonsSendTheMenuCommands) {
    auto model = makeModel();
    NoFileView view(*model, commands);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("openFile")), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("newFile")), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("openSample")), Qt::LeftButton);
    EXPECT_EQ(commands.sent, (QStringList{Command::openDocument, Command::newDocument, Command::openSample}));
}

TEST_F(WelcomeTest, CopyButtonShowsCopiedForTwoSecondsAfterEachFirstPress) {
    CopyAgentInstructionsButton button(commands);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(commands.sent, QStringList{Command::copyAgentInstructions});
    EXPECT_TRUE(button.copied());
    EXPECT_EQ(button.text(), QStringLiteral("browser.copied"));
    QTRY_VERIFY_WITH_TIMEOUT(!button.copied(), 3000);
    EXPECT_EQ(button.text(), QStringLiteral("browser.agentInstructions"));
}

TEST_F(WelcomeTest, RecentColumnComesAndGoesWithTheList) {
    const QString first = writeScript(QStringLiteral("a.fremo"), cleanScript);
    preferences->domains[bundleId]["recentFiles"] = plat::PlistValue(plat::PlistArray{first.toStdString()});
    auto model = makeModel();
    NoFileView view(*model, commands);
    view.resize(900, 700);
    view.show();
    auto* column = view.findChild<RecentColumn*>();
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->isVisible());
    ASSERT_EQ(column->cards().size(), 1);
    EXPECT_EQ(column->cards()[0]->toolTip(), first);
    QTest::mouseClick(column->findChild<QPushButton*>(QStringLiteral("clearAll")), Qt::LeftButton);
    EXPECT_TRUE(model->recentFiles().isEmpty());
    EXPECT_FALSE(column->isVisible());
    // The emptied list is stored at once.
    ASSERT_TRUE(preferences->domains[bundleId]["recentFiles"].asArray());
    EXPECT_TRUE(preferences->domains[bundleId]["recentFiles"].asArray()->empty());
}

class OnboardingTest : public MainViewFixture {};

TEST_F(OnboardingTest, StartWaitsForAllThreePermissionsAndTheNoteForScreenRecording) {
    struct Case { bool accessibility, capture, automation; bool startEnabled, noteShown; };
    const Case cases[] = {
        {true, true, true, true, false},
        {true, false, true, false, true},
        {false, true, true, false, false},
        {true, true, false, false, false},
    };
    for (const auto& c : cases) {
        fakes.permissions->trusted = c.accessibility;
        fakes.permissions->capture = c.capture;
        fakes.permissions->lastAutomation =
            c.automation ? PermissionProbe::Automation::granted : PermissionProbe::Automation::denied;
        auto model = makeModel();
        int started = 0;
        PermissionsOnboardingView view(*model, [&] { ++started; });
        view.show();
        auto* start = view.findChild<QPushButton*>(QStringLiteral("start"));
        EXPECT_EQ(start->isEnabled(), c.startEnabled);
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("relaunchNote"))->isVisible(), c.noteShown);
        QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_EQ(started, c.startEnabled ? 1 : 0);
        const int grants = static_cast<int>(view.findChildren<QPushButton*>(QStringLiteral("grant")).size());
        EXPECT_EQ(grants, !c.accessibility + !c.capture + !c.automation);
    }
}

TEST_F(OnboardingTest, GrantingAccessibilityPromptsAndOpensItsPane) {
    fakes.permissions->trusted = false;
    auto model = makeModel();
    PermissionsOnboardingView view(*model, [] {});
    auto* card = view.findChild<QWidget*>(QStringLiteral("accessibilityCard"));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("grant")), Qt::LeftButton);
    EXPECT_EQ(fakes.permissions->prompts, 1);
    ASSERT_EQ(fakes.workspace->opened.size(), 1u);
    EXPECT_EQ(fakes.workspace->opened[0].toString(),
              QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
}

}  // namespace
}  // namespace fremo::app
