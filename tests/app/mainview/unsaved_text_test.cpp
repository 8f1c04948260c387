// A script that could not be saved, in the main view: the notice above the editors while no write succeeds (a real
// read-only folder), and the recent-file cards asking before they replace the script.
#include <QLabel>
#include <QPushButton>
#include <QLayout>

#include <sys/stat.h>

#include "FremoApp/window/main/content_view.hpp"
#include "FremoApp/window/main/save_problem_bar.hpp"
#include "FremoApp/window/main/welcome_view.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

class UnsavedTextTest : public MainViewFixture {
protected:
    QString project;
    QString script;

    void SetUp() override {
        MainViewFixture::SetUp();
        project = home.filePath(QStringLiteral("project"));
        QDir().mkpath(project);
        script = writeScript(QStringLiteral("project/screenshots.fremo"), cleanScript);
    }
    void TearDown() override {
        setProjectWritable(true);
        MainViewFixture::TearDown();
    }
    void setProjectWritable(bool writable) {
        ::chmod(QFile::encodeName(project).constData(), writable ? 0755 : 0555);
    }
    // The source editor's way of changing the text: store it, then save.
    void edit(AppModel& model, const QString& text) {
        model.setSourceText(text);
        model.save();
    }
    void failToSave(AppModel& model, const QString& text) {
        setProjectWritable(false);
        PermissionsObeyed obeyed;
        edit(model, text);
    }
};

TEST_F(UnsavedTextTest, AFailedSaveIsShownAboveTheEditorsUntilAWriteSucceeds) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    openScript(*model, script);
    view.resize(1200, 800);
    view.show();
    ASSERT_EQ(view.screen(), ContentView::Screen::split);
    auto* bar = view.findChild<SaveProblemBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());

    failToSave(*model, QString::fromUtf8(cleanScript) + QStringLiteral("# one\n"));
    ASSERT_FALSE(model->saveProblem().isEmpty());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->problem()->text(), model->saveProblem());
    EXPECT_TRUE(bar->problem()->text().contains("screenshots.fremo"));
    EXPECT_EQ(bar->problem()->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar->detail()->text(), "browser.saveProblemDetail");
    EXPECT_EQ(bar->trySaving()->text(), "model.unsaved.trySaving");
    // It sits above the editors, below the toolbar.
    auto* detail = view.findChild<QWidget*>(QStringLiteral("detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(bar->parentWidget(), detail);
    EXPECT_EQ(detail->layout()->indexOf(bar), 0);

    // Another change that fails keeps it; trying again while nothing changed keeps it too.
    failToSave(*model, QString::fromUtf8(cleanScript) + QStringLiteral("# two\n"));
    {
        PermissionsObeyed obeyed;
        QTest::mouseClick(bar->trySaving(), Qt::LeftButton);
    }
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(readBytes(script), cleanScript);

    // The folder is writable again: trying again writes the text and the notice goes.
    setProjectWritable(true);
    QTest::mouseClick(bar->trySaving(), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(model->saveProblem().isEmpty());
    EXPECT_EQ(readBytes(script), cleanScript + "# two\n");
}

TEST_F(UnsavedTextTest, TheNoticeGoesWithTheNextChangeThatIsWrittenAndWithTheFile) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    openScript(*model, script);
    view.show();
    auto* bar = view.findChild<SaveProblemBar*>();
    failToSave(*model, QString::fromUtf8(cleanScript) + QStringLiteral("# one\n"));
    EXPECT_TRUE(bar->isVisible());
    setProjectWritable(true);
    edit(*model, QString::fromUtf8(cleanScript) + QStringLiteral("# two\n"));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(readBytes(script), cleanScript + "# two\n");

    failToSave(*model, QString::fromUtf8(cleanScript) + QStringLiteral("# three\n"));
    EXPECT_TRUE(bar->isVisible());
    model->closeFile();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(UnsavedTextTest, AScriptSavedLargerThanFremoOpensSaysSoWithoutTheRetry) {
    auto model = makeModel();
    ContentView view(*model, commands, {});
    openScript(*model, script);
    view.show();
    auto* bar = view.findChild<SaveProblemBar*>();
    ASSERT_NE(bar, nullptr);
    const QString large = QString::fromUtf8(cleanScript) + QString(1'000'000, QLatin1Char('#'));
    edit(*model, large);
    EXPECT_EQ(readBytes(script).size(), large.size());
    ASSERT_FALSE(model->sizeNotice().isEmpty());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->problem()->text(), model->sizeNotice());
    EXPECT_FALSE(bar->trySaving()->isVisible());
    EXPECT_FALSE(bar->detail()->isVisible());

    // A failed save of the large text is what matters then, with the way to try again.
    failToSave(*model, large + QStringLiteral("#"));
    EXPECT_EQ(bar->problem()->text(), model->saveProblem());
    EXPECT_TRUE(bar->trySaving()->isVisible());
    setProjectWritable(true);
    edit(*model, QString::fromUtf8(cleanScript));
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(UnsavedTextTest, ARecentFileCardAsksBeforeItReplacesTheScript) {
    const QString other = writeScript(QStringLiteral("other.fremo"), "shot other\ncapture window\n");
    preferences->domains[bundleId]["recentFiles"] = plat::PlistValue(plat::PlistArray{other.toStdString()});
    auto model = makeModel();
    RecentColumn column(*model);
    column.resize(400, 600);
    column.show();
    openScript(*model, script);
    failToSave(*model, QString::fromUtf8(cleanScript) + QStringLiteral("# mine\n"));

    auto clickCard = [&] {
        auto cards = column.cards();
        auto it = std::find_if(cards.begin(), cards.end(),
                               [&](RecentFileCard* c) { return c->url() == QUrl::fromLocalFile(other); });
        ASSERT_NE(it, cards.end());
        QTest::mouseClick(*it, Qt::LeftButton);
    };
    // Cancel: the script stays open with the user's text, and the disk as it was.
    clickCard();
    ASSERT_EQ(fakes.alerts->asked.size(), 1u);
    EXPECT_EQ(fakes.alerts->asked[0].title, "model.unsaved.title screenshots.fremo");
    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(script));
    EXPECT_TRUE(model->text().endsWith("# mine\n"));
    EXPECT_EQ(readBytes(script), cleanScript);

    // Discard: the other file opens; the script keeps what was last saved.
    fakes.alerts->choices = {1};
    clickCard();
    EXPECT_EQ(fakes.alerts->asked.size(), 2u);
    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(other));
    EXPECT_EQ(readBytes(script), cleanScript);
}

}  // namespace
}  // namespace fremo::app
