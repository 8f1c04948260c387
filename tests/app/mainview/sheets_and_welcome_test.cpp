#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QTextDocument>

#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/default_button.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/plain_text.hpp"

#include "FremoApp/window/main/onboarding_view.hpp"
#include "FremoApp/window/main/shortcuts_view.hpp"
#include "FremoApp/window/main/status_bar.hpp"
#include "FremoApp/window/main/welcome_view.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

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

class WelcomeTest : public MainViewFixture {
protected:
    // Shows the view at a usual window size; its column of recent files, or null.
    static RecentColumn* showWithRecentColumn(NoFileView& view) {
        view.resize(900, 700);
        view.show();
        return view.findChild<RecentColumn*>();
    }
};

TEST_F(WelcomeTest, ButtonsSendTheMenuCommands) {
    auto model = makeModel();
    NoFileView view(*model, commands);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("openFile")), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("newFile")), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("openSample")), Qt::LeftButton);
    EXPECT_EQ(commands.sent, (QStringList{Command::openDocument, Command::newDocument, Command::openSample}));
}

TEST_F(WelcomeTest, ReturnOpensAScriptAsOpenDoesWhateverHasTheFocus) {
    auto model = makeModel();
    NoFileView view(*model, commands);
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* open = view.findChild<QPushButton*>(QStringLiteral("openFile"));
    auto* newFile = view.findChild<QPushButton*>(QStringLiteral("newFile"));
    EXPECT_TRUE(look::isDefaultButton(open));
    EXPECT_TRUE(look::isProminent(open));
    EXPECT_FALSE(look::isProminent(newFile));

    // As the screen first shows, then with the keypad's Enter, then with another button focused.
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(commands.sent, QStringList{Command::openDocument});
    QTest::keyClick(view.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    newFile->setFocus();
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(commands.sent, QStringList(3, Command::openDocument));

    // Gone from the screen, it takes no key.
    view.hide();
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(commands.sent.size(), 3);
}

TEST_F(WelcomeTest, CopyButtonShowsCopiedForTwoSecondsAfterEachFirstPress) {
    CopyAgentInstructionsButton button(commands);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(commands.sent, QStringList{Command::copyAgentInstructions});
    EXPECT_TRUE(button.copied());
    EXPECT_EQ(button.text(), QStringLiteral("browser.copied"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button.copied(); }, 3000));
    EXPECT_EQ(button.text(), QStringLiteral("browser.agentInstructions"));
}

TEST_F(WelcomeTest, RecentColumnComesAndGoesWithTheList) {
    const QString first = writeScript(QStringLiteral("a.fremo"), cleanScript);
    preferences->domains[bundleId]["recentFiles"] = plat::PlistValue(plat::PlistArray{first.toStdString()});
    auto model = makeModel();
    NoFileView view(*model, commands);
    auto* column = showWithRecentColumn(view);
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->isVisible());
    ASSERT_EQ(column->cards().size(), 1);
    EXPECT_EQ(drawnToolTip(column->cards()[0]->toolTip()), first);
    QTest::mouseClick(column->findChild<QPushButton*>(QStringLiteral("clearAll")), Qt::LeftButton);
    EXPECT_TRUE(model->recentFiles().isEmpty());
    EXPECT_FALSE(column->isVisible());
    // The emptied list is stored at once.
    ASSERT_TRUE(preferences->domains[bundleId]["recentFiles"].asArray());
    EXPECT_TRUE(preferences->domains[bundleId]["recentFiles"].asArray()->empty());
}

TEST_F(WelcomeTest, RecentCardsShowAnyPathAsPlainBoundedText) {
    // A real script in a folder whose name holds markup and an escape sequence, itself named with markup, a line
    // break and a tab; and a remembered path longer than any screen.
    const QString folderName = QString::fromUtf8("<b>bold & <i>x\x1b[31m");
    const QString fileName = QString::fromUtf8("<img src=x>\nline\ttwo.fremo");
    ASSERT_TRUE(QDir(home.path()).mkpath(folderName));
    const QString script = writeScript(folderName + "/" + fileName, cleanScript);
    ASSERT_TRUE(QFileInfo::exists(script));
    const QString huge = "/" + QString(100000, 'a') + "/screenshots.fremo";
    auto model = makeModel();
    model->setRecentFiles({QUrl::fromLocalFile(script), QUrl::fromLocalFile(huge)});
    NoFileView view(*model, commands);
    auto* column = showWithRecentColumn(view);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->cards().size(), 2);

    // Shown as they are, one line each: the pictures of the control characters stand in for them.
    const QString shownFolder = QString::fromUtf8("<b>bold & <i>x\u241B[31m");
    const QString shownFile = QString::fromUtf8("<img src=x>\u240Aline two.fremo");
    RecentFileCard* card = column->cards()[0];
    EXPECT_EQ(drawnToolTip(card->toolTip()), QDir(home.path()).filePath(shownFolder + "/" + shownFile));
    // Screen readers read the same line, without the tooltip's markup.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Description),
              QDir(home.path()).filePath(shownFolder + "/" + shownFile));
    auto* folder = card->findChild<look::ElidedLabel*>(QStringLiteral("recentFolder"));
    auto* file = card->findChild<look::ElidedLabel*>(QStringLiteral("recentFile"));
    ASSERT_TRUE(folder && file);
    for (auto* label : {folder, file}) EXPECT_FALSE(label->shownText().contains(QLatin1Char('\n')));
    EXPECT_EQ(folder->text(), shownFolder);
    EXPECT_EQ(file->text(), shownFile);
    EXPECT_EQ(card->accessibleName(), shownFile);

    // The long one: a bounded tooltip with both ends of the path, names cut, and a card as wide as the others.
    RecentFileCard* longCard = column->cards()[1];
    const QString tip = drawnToolTip(longCard->toolTip());
    EXPECT_EQ(tip.size(), look::longestToolTip);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(longCard)->text(QAccessible::Description), tip);
    EXPECT_TRUE(tip.startsWith("/aaaa"));
    EXPECT_TRUE(tip.endsWith("aaaa/screenshots.fremo"));
    EXPECT_LE(longCard->findChild<look::ElidedLabel*>(QStringLiteral("recentFolder"))->text().size(),
              RecentFileCard::longestName);
    EXPECT_EQ(longCard->findChild<look::ElidedLabel*>(QStringLiteral("recentFile"))->shownText(),
              "screenshots.fremo");
    EXPECT_LE(longCard->sizeHint().width(), card->sizeHint().width() + 40);
    EXPECT_LE(longCard->width(), card->width());
}

TEST_F(WelcomeTest, RecentCardsFitTheirColumnWithLongNamesCutInTheMiddle) {
    // Names from short to far too long for the column: each card stays inside the column with its remove button
    // in view, and each line keeps the beginning and the end of its name.
    const QStringList folders = {QStringLiteral("Demo"), QStringLiteral("screenshots-project"),
                                 QStringLiteral("a-rather-long-folder-name-for-the-release"),
                                 QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")};
    QList<QUrl> recent;
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir(home.path()).mkpath(folder));
        recent << QUrl::fromLocalFile(
            writeScript(folder + QStringLiteral("/screenshots-of-the-whole-application-release.fremo"), cleanScript));
    }
    auto model = makeModel();
    model->setRecentFiles(recent);
    NoFileView view(*model, commands);
    auto* column = showWithRecentColumn(view);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->width(), 300);
    ASSERT_EQ(column->cards().size(), folders.size());
    const QRect columnArea = column->rect();
    for (RecentFileCard* card : column->cards()) {
        SCOPED_TRACE(card->url().toString().toStdString());
        const QRect cardArea(card->mapTo(column, QPoint(0, 0)), card->size());
        EXPECT_TRUE(columnArea.contains(cardArea)) << "the card runs past its column";
        EXPECT_LE(cardArea.width(), 300 - 2 * 16);
        auto* remove = card->findChild<QToolButton*>(QStringLiteral("removeFromRecent"));
        ASSERT_NE(remove, nullptr);
        EXPECT_TRUE(remove->isVisible());
        const QRect removeArea(remove->mapTo(column, QPoint(0, 0)), remove->size());
        EXPECT_TRUE(cardArea.contains(removeArea)) << "the remove button is clipped";
        for (const char* name : {"recentFolder", "recentFile"}) {
            auto* line = card->findChild<look::ElidedLabel*>(QString::fromLatin1(name));
            ASSERT_NE(line, nullptr);
            // Clear of the remove button, with at least 28 before the card's padding of 10.
            EXPECT_LT(line->geometry().right(), remove->geometry().left()) << name;
            EXPECT_LE(line->geometry().right(), card->width() - 10 - 28) << name;
            const QString shown = line->shownText();
            EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->width()) << name;
            if (shown == line->text()) continue;
            // Cut in the middle: its beginning and its end are the name's.
            const auto cut = shown.indexOf(QChar(0x2026));
            ASSERT_GT(cut, 0) << shown.toStdString();
            EXPECT_TRUE(line->text().startsWith(shown.left(cut))) << shown.toStdString();
            EXPECT_TRUE(line->text().endsWith(shown.mid(cut + 1))) << shown.toStdString();
        }
    }
    // The short one is whole; the long ones are cut.
    EXPECT_EQ(column->cards()[0]->findChild<look::ElidedLabel*>(QStringLiteral("recentFolder"))->shownText(), "Demo");
    EXPECT_NE(column->cards()[2]->findChild<look::ElidedLabel*>(QStringLiteral("recentFolder"))->shownText(),
              folders[2]);

    // Its menu forgets the script, or shows it in the file manager.
    std::unique_ptr<QMenu> menu(column->cards()[1]->contextMenu(nullptr));
    menu->findChild<QAction*>(QStringLiteral("browser.showInFinder"))->trigger();
    EXPECT_EQ(fakes.workspace->revealed, std::vector<QString>{recent[1].toLocalFile()});
    menu->findChild<QAction*>(QStringLiteral("browser.removeFromRecent"))->trigger();
    EXPECT_EQ(model->recentFiles().size(), folders.size() - 1);
    EXPECT_FALSE(model->recentFiles().contains(recent[1]));
}

TEST_F(WelcomeTest, ClickingAScriptThatWasDeletedSaysSoAndKeepsItsCardUntilMissingFilesArePruned) {
    const QString kept = writeScript(QStringLiteral("kept.fremo"), cleanScript);
    const QString gone = writeScript(QStringLiteral("gone.fremo"), cleanScript);
    const QString large = writeScript(QStringLiteral("large.fremo"), QByteArray(1200 * 1024, '#'));
    preferences->domains[bundleId]["recentFiles"] = plat::PlistValue(
        plat::PlistArray{gone.toStdString(), large.toStdString(), kept.toStdString()});
    auto model = makeModel();
    NoFileView view(*model, commands);
    auto* column = showWithRecentColumn(view);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->cards().size(), 3);
    // The cards shown now (a changed list makes new ones once events have flowed).
    auto cardOf = [&](const QString& path) -> RecentFileCard* {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (RecentFileCard* card : column->cards())
            if (card->url() == QUrl::fromLocalFile(path) && card->isVisible()) return card;
        return nullptr;
    };

    // Deleted while the list was showing: one alert; the card and the entry stay until the user removes them or
    // the model drops missing files (as it does when the application next becomes active).
    ASSERT_TRUE(QFile::remove(gone));
    QTest::mouseClick(cardOf(gone), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_TRUE(fakes.alerts->errors[0].first.contains("gone.fremo")) << fakes.alerts->errors[0].first.toStdString();
    EXPECT_TRUE(model->fileURL().isEmpty());
    EXPECT_EQ(model->recentFiles().size(), 3);
    EXPECT_NE(cardOf(gone), nullptr);
    model->pruneRecent();
    EXPECT_EQ(model->recentFiles(), (QList<QUrl>{QUrl::fromLocalFile(large), QUrl::fromLocalFile(kept)}));
    EXPECT_EQ(cardOf(gone), nullptr);
    const auto* stored = preferences->domains[bundleId]["recentFiles"].asArray();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u);

    // One that is there but cannot be read keeps its card: the user may still fix it.
    QTest::mouseClick(cardOf(large), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(fakes.alerts->errors.size(), 2u);
    EXPECT_NE(cardOf(large), nullptr);
    EXPECT_EQ(model->recentFiles().size(), 2);

    // The others still open.
    QTest::mouseClick(cardOf(kept), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(kept));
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

TEST_F(OnboardingTest, ReturnPressesStartOnceItIsEnabled) {
    fakes.permissions->capture = false;
    auto model = makeModel();
    int started = 0;
    PermissionsOnboardingView view(*model, [&] { ++started; });
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* start = view.findChild<QPushButton*>(QStringLiteral("start"));
    EXPECT_TRUE(look::isDefaultButton(start));
    EXPECT_TRUE(look::isProminent(start));
    ASSERT_FALSE(start->isEnabled());
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(started, 0);

    fakes.permissions->capture = true;
    model->refreshPermissions();
    ASSERT_TRUE(drainUntil([&] { return start->isEnabled(); }));
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(started, 1);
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
