#include <gtest/gtest.h>

#include <QAccessible>
#include <QListView>
#include <QMimeData>
#include <QTest>

#include "FremoApp/window/shots_sidebar.hpp"
#include "FremoApp/look/palette.hpp"
#include "tests/app/window/views/view_fixture.hpp"

namespace fremo::app {
namespace {

class SidebarTest : public ViewFixture {
protected:
    std::unique_ptr<ShotsSidebar> sidebar;

    void showSidebar(const QByteArray& script = fiveShots()) {
        openScript(script);
        sidebar = std::make_unique<ShotsSidebar>(*model);
        sidebar->resize(260, 600);
        sidebar->show();
        turns();
    }
    QStringList menuTitles(const QString& name) {
        std::unique_ptr<QMenu> menu(sidebar->contextMenu(name));
        QStringList titles;
        for (QAction* action : menu->actions()) titles << action->text() + (action->isEnabled() ? "" : " (off)");
        return titles;
    }
    void trigger(const QString& name, const QString& title) {
        std::unique_ptr<QMenu> menu(sidebar->contextMenu(name));
        for (QAction* action : menu->actions()) {
            if (action->text() == title) action->trigger();
        }
        turns();
    }
    FakeAlerts& alerts() { return *fakes.alerts; }
};

TEST_F(SidebarTest, TheFilterMatchesNamesInAnyCaseAndKeepsTheOrder) {
    showSidebar();
    EXPECT_EQ(sidebar->rows()->rowCount(), 2 + 5);
    sidebar->searchField()->setText("TA");
    EXPECT_EQ(sidebar->names(), (QStringList{"beta", "delta"}));
    EXPECT_EQ(sidebar->rows()->rowCount(), 2 + 2);
    EXPECT_EQ(sidebar->rows()->index(0).data(ShotsListModel::KindRole).toInt(), int(ShotsListModel::Kind::setup));
    sidebar->searchField()->setText(" ");
    EXPECT_TRUE(sidebar->names().isEmpty());  // one space is a filter
    EXPECT_EQ(menuTitles("alpha"), (QStringList{"browser.run", "browser.duplicate", "browser.deleteEllipsis"}));
    sidebar->searchField()->clear();
    EXPECT_EQ(sidebar->names().size(), 5);
}

TEST_F(SidebarTest, MenuMovesEndInTheModelsReordering) {
    showSidebar();
    EXPECT_EQ(menuTitles("alpha"), (QStringList{"browser.run", "browser.duplicate", "browser.deleteEllipsis",
                                                "browser.moveUp (off)", "browser.moveDown"}));
    EXPECT_EQ(menuTitles("epsilon").last(), "browser.moveDown (off)");
    trigger("gamma", "browser.moveDown");
    EXPECT_EQ(model->shotNames(), (QStringList{"alpha", "beta", "delta", "gamma", "epsilon"}));
    trigger("gamma", "browser.moveUp");
    trigger("gamma", "browser.moveUp");
    EXPECT_EQ(model->shotNames(), (QStringList{"alpha", "gamma", "beta", "delta", "epsilon"}));
    EXPECT_TRUE(readBytes(path).contains("shot gamma\ncapture window\n\nshot beta"));
}

TEST_F(SidebarTest, ASingleShotCannotMove) {
    showSidebar("app \"/bin/true\"\n\nshot only\ncapture window\n");
    const QStringList titles = menuTitles("only");
    EXPECT_EQ(titles.mid(3), (QStringList{"browser.moveUp (off)", "browser.moveDown (off)"}));
}

TEST_F(SidebarTest, DroppedRowsMoveOnlyWithoutAFilter) {
    showSidebar();
    auto drop = [&](int from, int toRow) {
        QMimeData* data = sidebar->rows()->mimeData({sidebar->rows()->index(ShotsListModel::firstShotRow + from)});
        sidebar->rows()->dropMimeData(data, Qt::MoveAction, toRow, 0, {});
        delete data;
        turns();
    };
    sidebar->searchField()->setText("a");
    drop(0, ShotsListModel::firstShotRow + 3);
    EXPECT_EQ(model->shotNames().first(), "alpha");
    sidebar->searchField()->clear();
    drop(0, ShotsListModel::firstShotRow + 3);  // in front of delta
    EXPECT_EQ(model->shotNames(), (QStringList{"beta", "gamma", "alpha", "delta", "epsilon"}));
}

TEST_F(SidebarTest, CommandDeleteAsksAboutTheSelectedShotOnly) {
    showSidebar();
    QListView* list = sidebar->list();
    list->setFocus();
    model->setSelection(Selection::setup());
    QTest::keyClick(list, Qt::Key_Backspace, Qt::ControlModifier);
    model->setSelection(Selection::shot("beta"));
    QTest::keyClick(list, Qt::Key_Backspace);
    QTest::keyClick(list, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    turns();
    EXPECT_TRUE(alerts().shown.empty());

    alerts().answers.push_back({false, false});  // dismissed
    QTest::keyClick(list, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(sidebar->shotToDelete(), "beta");
    turns();
    ASSERT_EQ(alerts().shown.size(), 1u);
    EXPECT_EQ(alerts().shown[0].title, "browser.deleteShotTitle beta");
    EXPECT_EQ(alerts().shown[0].message, "browser.deleteShotMessage");
    EXPECT_EQ(alerts().shown[0].continueTitle, "browser.deleteShot");
    EXPECT_FALSE(sidebar->shotToDelete());
    EXPECT_EQ(model->shotNames().size(), 5);

    QTest::keyClick(list, Qt::Key_Backspace, Qt::ControlModifier);  // asks again; this time it deletes
    turns();
    EXPECT_EQ(alerts().shown.size(), 2u);
    EXPECT_EQ(model->shotNames(), (QStringList{"alpha", "gamma", "delta", "epsilon"}));
}

TEST_F(SidebarTest, TheMenusDeleteAsksAboutItsOwnRow) {
    showSidebar();
    model->setSelection(Selection::shot("alpha"));
    trigger("delta", "browser.deleteEllipsis");
    ASSERT_EQ(alerts().shown.size(), 1u);
    EXPECT_EQ(alerts().shown[0].title, "browser.deleteShotTitle delta");
    EXPECT_FALSE(model->shotNames().contains("delta"));
}

TEST_F(SidebarTest, TheListsSelectionIsTheModels) {
    showSidebar();
    QListView* list = sidebar->list();
    const QRect beta = list->visualRect(sidebar->rows()->index(ShotsListModel::firstShotRow + 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, beta.center());
    EXPECT_EQ(model->selection(), Selection::shot("beta"));
    const QRect header = list->visualRect(sidebar->rows()->index(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_EQ(model->selection(), Selection::shot("beta"));  // the header cannot be selected
    model->setSelection(Selection::setup());
    EXPECT_EQ(list->selectionModel()->selectedIndexes().first().row(), 0);
    model->setSelection(Selection::shot("delta"));
    sidebar->searchField()->setText("alp");
    EXPECT_EQ(model->selection(), Selection::shot("delta"));  // hidden by the filter, still selected
}

TEST_F(SidebarTest, TheNewShotButtonAddsAndSelectsAShot) {
    showSidebar();
    model->setMode(EditorMode::gallery);
    EXPECT_EQ(sidebar->newShotButton()->shortcut(), QKeySequence("Ctrl+Shift+N"));
    EXPECT_EQ(sidebar->newShotButton()->toolTip(), "browser.newShotHelp");
    QTest::mouseClick(sidebar->newShotButton(), Qt::LeftButton);
    turns();
    EXPECT_EQ(model->shotNames().size(), 6);
    EXPECT_EQ(model->selection(), Selection::shot(model->shotNames().last()));
    EXPECT_EQ(model->mode(), EditorMode::visual);
}

TEST_F(SidebarTest, ProblemMarksCountEachRowsProblems) {
    showSidebar("app \"/bin/true\"\nbogus setting\n\nshot one\ncapture window\nbogus\nbogus\n\nshot two\ncapture window\n");
    EXPECT_EQ(sidebar->setupProblems(), 1);
    EXPECT_EQ(sidebar->row("one").problems, 2);
    EXPECT_EQ(ProblemMark{2}.help(), "browser.problemCount 2");
    EXPECT_EQ(sidebar->row("two").problems, 0);
    EXPECT_FALSE(ProblemMark{0}.shown());
}

// A screen reader reads each row's name and then what its dot, its status and its problem mark say.
TEST_F(SidebarTest, ScreenReadersReadEachRowsStatusAndProblems) {
    showSidebar("app \"/bin/true\"\nbogus setting\n\nshot one\ncapture window\nbogus\nbogus\n\nshot two\ncapture window\n");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar->findChild<QListView*>());
    ASSERT_NE(list, nullptr);
    QMap<QString, QString> spoken;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* row = list->child(i))
            spoken.insert(row->text(QAccessible::Name), row->text(QAccessible::Description));
    EXPECT_EQ(spoken.value("one"), "browser.summaryJoin model.status.notShot browser.problemCount 2");
    EXPECT_EQ(spoken.value("two"), "model.status.notShot");
    EXPECT_EQ(spoken.value("browser.project"), "browser.problemCount 1");
}

// --- Rows on their own ------------------------------------------------------------------------------------------

TEST(ShotRowTest, StatusDotTextAndThumbnailFollowTheShot) {
    AppCopy::useKeysAsTexts(true);
    const QDateTime older(QDate(2026, 3, 4), QTime(9, 15));
    const QDateTime newer(QDate(2026, 5, 6), QTime(17, 40));
    GalleryShot shot{"one",
                     {GalleryPicture{"one", "light", "a.png", "/missing/a.png", std::nullopt, false},
                      GalleryPicture{"one", "light", "b.png", "/p/b.png", older, false},
                      GalleryPicture{"one", "dark", "c.png", "/p/c.png", newer, false}}};
    const look::Palette colours = look::Palette::current();
    ShotRow row{"one", shot, 3, 0, ShotStatus{ShotStatus::Kind::upToDate, {}}};
    EXPECT_EQ(row.thumbnailPath(), "/p/b.png");  // the first existing picture, not the newest
    EXPECT_EQ(row.statusText(), dayMonthTime(newer));
    EXPECT_EQ(row.dotColour(), colours.green);
    EXPECT_FALSE(row.thumbnail());  // unreadable: the placeholder

    row.status = {ShotStatus::Kind::stale, {}};
    EXPECT_EQ(row.statusText(), "model.status.stale");
    EXPECT_EQ(row.dotColour(), colours.orange);
    row.status = {ShotStatus::Kind::failed, "button not found"};
    EXPECT_EQ(row.statusText(), "model.status.failed");
    EXPECT_EQ(row.dotColour(), colours.red);
    EXPECT_EQ(row.spokenStatus(), "model.status.failed");
    row.status = {ShotStatus::Kind::upToDate, {}};
    EXPECT_EQ(row.spokenStatus(), "browser.summaryJoin model.status.upToDate " + dayMonthTime(newer));
    row = ShotRow{"two", std::nullopt, 3, 0, ShotStatus{ShotStatus::Kind::upToDate, {}}};
    EXPECT_EQ(row.statusText(), "model.status.upToDate");
    EXPECT_EQ(row.spokenStatus(), "model.status.upToDate");
    EXPECT_FALSE(row.thumbnailPath());
    AppCopy::useKeysAsTexts(false);
}

TEST(ShotRowTest, DatesShowDayMonthAndTimeWithoutTheYear) {
    const QDateTime date(QDate(2026, 5, 6), QTime(17, 40));
    EXPECT_EQ(dayMonthTime(date, QLocale(QLocale::German, QLocale::Germany)), "06.Mai 17:40");
    const QString english = dayMonthTime(date, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(english.startsWith("May/6 ") || english.startsWith("May 6")) << english.toStdString();
    EXPECT_FALSE(english.contains("26"));
}

}  // namespace
}  // namespace fremo::app
