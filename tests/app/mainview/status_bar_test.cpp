#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/status_bar.hpp"
#include "FremoApp/window/main/main_style.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class StatusBarTest : public MainViewFixture {};

// The summary follows the script as it is edited: a shot taken before an edit of its steps counts as changed at once,
// and as up to date again once the edit is taken back.
TEST_F(StatusBarTest, TheSummaryCountsAShotChangedByAnEditAtOnce) {
    auto model = makeModel();
    const QByteArray script = "app /bin\nsave to shots\nappearance light\n\nshot main\nresize window 640 x 420\n"
                              "capture window\n";
    const QString path = writeScript(QStringLiteral("screenshots.fremo"), script);
    // The shot's one picture (a single appearance has no suffix), taken before the script was last written.
    QDir(home.path()).mkpath(QStringLiteral("shots"));
    QFile picture(home.filePath(QStringLiteral("shots/main.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("picture");
    picture.flush();
    ASSERT_TRUE(picture.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    picture.close();
    openScript(*model, path);
    ASSERT_TRUE(refreshedGallery(*model));
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::stale);
    model->markAllUpToDate();
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::upToDate);

    StatusBar bar(*model, nullptr);
    auto* summary = bar.findChild<QLabel*>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    const QString pictures = AppCopy::Browser::pictureCount(1);
    EXPECT_EQ(summary->text().toStdString(), pictures.toStdString());

    // The window size changed in the visual editor.
    auto block = ShotBlock::find("main", model->text().toStdString());
    ASSERT_TRUE(block && !block->lines.empty());
    block->lines[0] = ShotLine::step(EditableStep::ResizeWindow{WindowSize::points({800, 420})});
    model->apply(*block);
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::stale);
    // The bar counts in the same turn of the event loop, once the window has drawn the edit.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(summary->text().toStdString(),
              AppCopy::Browser::summaryJoin(pictures, AppCopy::Browser::shotsChanged(1)).toStdString())
        << "the bar should count the changed shot as soon as the script changes";

    // Taken back with undo, the edit leaves nothing changed.
    model->stepHistory(true);
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::upToDate);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(summary->text().toStdString(), pictures.toStdString());
}

// The problems button shows only while the script has problems, counts them, and opens the list the bar is given in
// a popover, which closes by itself once the problems are gone.
TEST_F(StatusBarTest, TheProblemsButtonCountsTheProblemsAndOpensTheirListUntilTheyAreGone) {
    auto model = makeModel();
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    int listsMade = 0;
    StatusBar bar(*model, [&](QWidget* parent) {
        ++listsMade;
        auto* list = new QLabel(QStringLiteral("the problems"), parent);
        list->setObjectName(QStringLiteral("problemsList"));
        return list;
    });
    bar.show();
    auto* button = bar.findChild<QPushButton*>(QStringLiteral("problemsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible()) << "a clean script has no problems button";

    model->setSourceText(model->text() + QStringLiteral("clik \"Hello\"\nwiat 2\n"));
    model->recheck();  // as the source editor asks once the key is drawn
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->diagnostics().size() == 2; }, 5000));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), AppCopy::Browser::problemCount(2));

    QTest::mouseClick(button, Qt::LeftButton);
    auto* popover = bar.findChild<QWidget*>(QStringLiteral("problemsPopover"));
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_NE(popover->findChild<QLabel*>(QStringLiteral("problemsList")), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible()) << "a second click closes it";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(listsMade, 1) << "the list is made once and follows the model itself";

    model->setSourceText(QString::fromUtf8(cleanScript));
    model->recheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->diagnostics().empty(); }, 5000));
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(button->isVisible());
}

// Failures the user has not seen turn the run-log toggle red with their count; showing the log takes that back,
// and the toggle shows and hides the log.
TEST_F(StatusBarTest, TheRunLogToggleTurnsRedOnUnseenFailuresUntilTheLogIsShown) {
    auto model = makeModel();
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    model->setShowRunLog(false);
    StatusBar bar(*model, nullptr);
    auto* toggle = bar.findChild<QPushButton*>(QStringLiteral("runLogToggle"));
    ASSERT_NE(toggle, nullptr);
    const auto tone = [&] { return toggle->property("tone").toInt(); };
    EXPECT_EQ(toggle->text(), AppCopy::text("browser.runLog"));
    EXPECT_EQ(tone(), static_cast<int>(ui::Tone::secondary));

    ModelTestAccess::setRunLog(*model, {QStringLiteral("[10:00:00] intro (light)"),
                                        QStringLiteral("[10:00:01]     line 4: failed: no window"),
                                        QStringLiteral("[10:00:02] outro failed: the app has quit")});
    ModelTestAccess::recordRunEnd(*model, RunReport{}, model->text());
    ASSERT_TRUE(model->unseenFailures());
    EXPECT_EQ(toggle->text(), AppCopy::Browser::runLogFailed(2));
    EXPECT_EQ(tone(), static_cast<int>(ui::Tone::red));

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(model->showRunLog());
    EXPECT_FALSE(model->unseenFailures());
    EXPECT_EQ(toggle->text(), AppCopy::text("browser.runLog"));
    EXPECT_EQ(tone(), static_cast<int>(ui::Tone::secondary));
    EXPECT_EQ(toggle->toolTip(), AppCopy::text("browser.hideRunLog"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(model->showRunLog());
    EXPECT_EQ(toggle->toolTip(), AppCopy::text("browser.showRunLog"));
}

// The pictures folder shows in the bar once the script names one, and a click shows it in the file manager; a
// folder not made yet shows where it will be.
TEST_F(StatusBarTest, ThePicturesFolderIsShownInTheFileManager) {
    auto model = makeModel();
    StatusBar bar(*model, nullptr);
    bar.show();
    auto* folder = bar.findChild<QPushButton*>(QStringLiteral("saveFolderPath"));
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(folder->isVisible()) << "no script, no pictures folder";

    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), "app /bin\nsave to shots\n\nshot a\ncapture window\n"));
    const QString shots = home.filePath(QStringLiteral("shots"));
    ASSERT_EQ(model->saveFolder().toLocalFile(), shots);
    EXPECT_TRUE(folder->isVisible());
    QTest::mouseClick(folder, Qt::LeftButton);
    ASSERT_EQ(fakes.workspace->revealed.size(), 1u);
    EXPECT_EQ(fakes.workspace->revealed[0], home.path()) << "a folder not made yet: where it will be";

    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("shots")));
    QTest::mouseClick(folder, Qt::LeftButton);
    ASSERT_EQ(fakes.workspace->revealed.size(), 2u);
    EXPECT_EQ(fakes.workspace->revealed[1], shots);
}

// The room the bar's other items leave goes to the script's path first, while the pictures folder keeps enough
// to show both its ends.
TEST(PathRoom, TheScriptsPathComesFirstAndTheFolderKeepsItsEnds) {
    struct Case {
        const char* what;
        int room, script, folder, scriptShort, folderLeast;
        std::pair<int, int> shares;
    };
    const Case cases[] = {
        {"both fit", 500, 200, 250, 150, 90, {200, 250}},
        {"three fifths to the script", 300, 400, 400, 150, 90, {180, 120}},
        {"the folder wants less than its part", 300, 400, 100, 150, 90, {200, 100}},
        {"the script wants less than its part", 300, 120, 400, 100, 90, {120, 180}},
        {"the script's beginning and name", 300, 400, 400, 200, 90, {200, 100}},
        {"the folder keeps its ends", 250, 400, 400, 200, 90, {160, 90}},
        {"no room", -20, 400, 400, 200, 90, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sharedRoom(c.room, c.script, c.folder, c.scriptShort, c.folderLeast), c.shares) << c.what;
}

}  // namespace
}  // namespace fremo::app
