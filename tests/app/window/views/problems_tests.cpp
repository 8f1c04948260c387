#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "FremoApp/window/problems.hpp"
#include "FremoApp/look/palette.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/window/views/view_fixture.hpp"

namespace fremo::app {
namespace {

using ProblemsTest = ViewFixture;

TEST_F(ProblemsTest, ARowShowsWhereWhatAndTheLineAndShowsItInTheSource) {
    openScript(fiveShots());
    ProblemRow whole(*model, Diagnostic::fileLevel("no shots"));
    EXPECT_EQ(whole.textLabel()->text(), "no shots");
    EXPECT_EQ(whole.textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(whole.showButton(), nullptr);
    EXPECT_EQ(whole.lineTextLabel(), nullptr);

    ProblemRow atLine(*model, Diagnostic(12, "<b>unknown</b>", "  capture window " + std::string(300, 'x')));
    EXPECT_EQ(atLine.textLabel()->text(), "problems.atLine 12 <b>unknown</b>");
    ASSERT_NE(atLine.lineTextLabel(), nullptr);
    atLine.resize(300, 60);
    atLine.show();
    EXPECT_TRUE(atLine.lineTextLabel()->shownText().endsWith(QChar(0x2026)));  // one line, cut at its end
    ASSERT_NE(atLine.showButton(), nullptr);
    EXPECT_EQ(atLine.showButton()->text(), "problems.showInSource");
    QTest::mouseClick(atLine.showButton(), Qt::LeftButton);
    EXPECT_EQ(model->mode(), EditorMode::source);
    ASSERT_TRUE(model->sourceJump());
    EXPECT_EQ(model->sourceJump()->caret, 11);
    EXPECT_EQ(model->selection(), Selection::shot("delta"));  // line 12 lies in the fourth shot
}

TEST_F(ProblemsTest, TheBoxIsAbsentWhenEmptyAndARedCardOtherwise) {
    openScript(fiveShots());
    QWidget holder;
    ProblemsBox box(*model, {}, &holder);
    holder.show();
    EXPECT_TRUE(box.isHidden());
    EXPECT_TRUE(box.rows().isEmpty());

    const Diagnostic same(3, "twice", "x");
    box.setProblems({same, same, Diagnostic(4, "once", "")});
    EXPECT_FALSE(box.isHidden());
    EXPECT_EQ(box.heading()->text(), "problems.heading 3");
    EXPECT_EQ(box.rows().size(), 3);  // equal problems are two rows
    EXPECT_EQ(box.fill().alphaF(), look::withOpacity(look::Palette::current().red, 0.08).alphaF());
    EXPECT_EQ(box.borderColour(), look::withOpacity(look::Palette::current().red, 0.3));
    box.setProblems({});
    EXPECT_TRUE(box.isHidden());
}

TEST_F(ProblemsTest, TheListFollowsTheChecksAndScrollsPast360) {
    QByteArray text = "app \"/bin/true\"\n\nshot one\ncapture window\n";
    for (int i = 0; i < 3; ++i) text += "bogus step\n";
    openScript(text);
    ASSERT_EQ(model->diagnostics().size(), 3u);
    ProblemsList list(*model);
    EXPECT_EQ(list.width(), 460);
    EXPECT_EQ(list.rows().size(), 3);
    EXPECT_LT(list.height(), 360);

    QString longer = model->text();
    for (int i = 0; i < 37; ++i) longer += "bogus step\n";
    model->setSourceText(longer);
    model->recheck();
    settle(*model);
    EXPECT_EQ(list.height(), 360);
    EXPECT_EQ(list.width(), 460);
    // The rows past the first part come as the list is scrolled to them.
    list.show();
    EXPECT_TRUE(drainUntil([&] {
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        return list.rows().size() == 40;
    }));
}

// A box of problems in a scrolling view, as the visual editor holds it.
class ProblemsInAViewTest : public ProblemsTest {
protected:
    QScrollArea view;
    ProblemsBox* box = nullptr;

    void makeBox(QSize size) {
        openScript("app \"/bin/true\"\n\nshot one\ncapture window\n");
        view.setWidgetResizable(true);
        auto* column = new QWidget;
        box = new ProblemsBox(*model, {}, column, &view);
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(box);
        view.setWidget(column);
        view.resize(size);
    }
};

std::vector<Diagnostic> numbered(int count) {
    std::vector<Diagnostic> problems;
    for (int i = 1; i <= count; ++i)
        problems.emplace_back(i, "problem " + std::to_string(i), "line " + std::to_string(i));
    return problems;
}

// Thousands of problems cost the list the rows it shows, not all of them: the first part is made at once, the next
// as the list is scrolled near the end of those made, until every problem has its row.
TEST_F(ProblemsInAViewTest, AListOfManyProblemsMakesItsRowsAsItIsScrolledToThem) {
    const std::vector<Diagnostic> many = numbered(1000);
    makeBox(QSize(500, 300));
    view.show();
    box->setProblems(many);
    drain();
    const auto rows = box->rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_LT(rows.size(), 200) << "every row was made before any was shown";
    EXPECT_EQ(rows.front()->problem(), many.front());
    EXPECT_TRUE(drainUntil([&] {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        return box->rows().size() == 1000;
    }, 20000));
    EXPECT_EQ(box->rows().back()->problem(), many.back());
}

// A view tall enough for the first part never scrolls, so it never says it was scrolled: the rest still comes once
// the view is on screen, whether it was when the problems came or was shown after them (a hidden view, as the
// visual editor is behind the source editor, makes no more than the first part meanwhile).
class ATallViewOfProblemsTest : public ProblemsInAViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ATallViewOfProblemsTest, GivesEveryProblemItsRowWithoutScrolling) {
    const bool shownFirst = GetParam();
    makeBox(QSize(700, 3000));
    if (shownFirst) view.show();
    box->setProblems(numbered(40));
    if (!shownFirst) {
        drain();
        EXPECT_EQ(std::size_t(box->rows().size()), ProblemRows::firstPart) << "the hidden view made rows";
        view.show();
    }
    EXPECT_TRUE(drainUntil([&] { return box->rows().size() == 40; }, 3000)) << box->rows().size() << " rows of 40";
    EXPECT_EQ(box->rows().back()->problem().line, 40);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(ProblemsTest, ATallViewOfProblemsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ShownFirst" : "ShownAfter"; });

// Without a view to follow, the rows past the first part are made in the turns of the loop after it.
TEST_F(ProblemsTest, ABoxOfManyProblemsMakesTheRestOfItsRowsInLaterTurns) {
    std::vector<Diagnostic> many(300, Diagnostic(2, "again", ""));
    openScript(fiveShots());
    QWidget holder;
    ProblemsBox box(*model, {}, &holder);
    holder.show();
    box.setProblems(many);
    EXPECT_LT(box.rows().size(), 300);
    EXPECT_TRUE(drainUntil([&] { return box.rows().size() == 300; }));
}

}  // namespace
}  // namespace fremo::app
