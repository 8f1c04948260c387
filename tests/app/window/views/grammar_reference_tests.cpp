#include <gtest/gtest.h>

#include <QTest>

#include "FremoApp/window/source/grammar_reference.hpp"
#include "FremoApp/look/palette.hpp"
#include "tests/app/window/views/view_fixture.hpp"

namespace fremo::app {
namespace {

using GrammarTest = ViewFixture;

std::vector<std::string> words(const std::vector<Grammar::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.word);
    return out;
}

TEST(GrammarMatching, FindsWordsAndMeaningsInAnyCaseButNotExamples) {
    const auto& settings = Grammar::settings();
    const auto& steps = Grammar::steps();
    ASSERT_EQ(settings.size(), 15u);
    ASSERT_EQ(steps.size(), 22u);
    for (const QString& query : {QString(), QString("  \t "), QString(QChar(0x3000))}) {
        EXPECT_EQ(GrammarReferenceView::matching(settings, query).size(), 15u);
        EXPECT_EQ(GrammarReferenceView::matching(steps, query).size(), 22u);
    }
    const std::string word = steps.back().word;
    const auto upper = GrammarReferenceView::matching(steps, QString::fromStdString(word).toUpper());
    EXPECT_FALSE(upper.empty());
    EXPECT_EQ(words(upper).front(), words(GrammarReferenceView::matching(steps, QString::fromStdString(word))).front());
    // Text that stands only in an example is not searched.
    for (const auto& entry : steps) {
        const QString example = QString::fromStdString(entry.example);
        const QString tail = example.section(' ', -1);
        if (tail.size() < 4) continue;
        bool elsewhere = false;
        for (const auto& other : steps) {
            elsewhere |= QString::fromStdString(other.word).contains(tail, Qt::CaseInsensitive) ||
                         QString::fromStdString(other.meaning).contains(tail, Qt::CaseInsensitive);
        }
        for (const auto& other : settings) {
            elsewhere |= QString::fromStdString(other.word).contains(tail, Qt::CaseInsensitive) ||
                         QString::fromStdString(other.meaning).contains(tail, Qt::CaseInsensitive);
        }
        if (elsewhere) continue;
        EXPECT_TRUE(GrammarReferenceView::matching(steps, tail).empty()) << tail.toStdString();
        break;
    }
    // A line break is not trimmed.
    EXPECT_TRUE(GrammarReferenceView::matching(steps, "\n" + QString::fromStdString(word)).empty());
}

TEST(GrammarTags, FollowTheScope) {
    using K = ScopeTagKind;
    EXPECT_EQ(ScopeTags::of(Grammar::Scope::project), std::vector<K>{K::project});
    EXPECT_EQ(ScopeTags::of(Grammar::Scope::projectAndShot), (std::vector<K>{K::project, K::shot}));
    EXPECT_EQ(ScopeTags::of(Grammar::Scope::shot), std::vector<K>{K::shot});
    EXPECT_EQ(ScopeTags::of(Grammar::Scope::startsShot), std::vector<K>{K::newShot});
    EXPECT_EQ(ScopeTags::of(Grammar::Scope::startsBlock), std::vector<K>{K::block});
    const look::Palette colours = look::Palette::current();
    EXPECT_EQ(ScopeTags::colour(K::project), colours.indigo);
    EXPECT_EQ(ScopeTags::colour(K::shot), colours.teal);
    EXPECT_EQ(ScopeTags::colour(K::newShot), colours.orange);
    EXPECT_EQ(ScopeTags::colour(K::block), colours.orange);
}

TEST_F(GrammarTest, TheViewListsSectionsOrSaysNothingMatches) {
    openScript(fiveShots());
    GrammarReferenceView view(*model);
    EXPECT_EQ(view.size(), QSize(420, 480));
    EXPECT_EQ(view.sectionHeaders().size(), 2);
    EXPECT_EQ(view.rows().size(), 37);
    view.searchField()->setText(" zzzz ");
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(view.sectionHeaders().isEmpty());
    ASSERT_NE(view.noMatch(), nullptr);
    EXPECT_EQ(view.noMatch()->text(), "shell.grammar.noMatch  zzzz ");
    // A query found only among the steps shows the steps' section alone.
    view.searchField()->setText(QString::fromStdString(Grammar::steps().front().word));
    const auto headers = view.sectionHeaders();
    if (GrammarReferenceView::matching(Grammar::settings(), view.searchField()->text()).empty()) {
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers[0]->text(), "shell.grammar.section.steps");
    }
}

TEST_F(GrammarTest, EachInsertClickAsksForOneNewInsertionInSourceMode) {
    openScript(fiveShots());
    const Grammar::Entry& entry = Grammar::settings()[1];
    GrammarEntryRow row(entry, *model);
    EXPECT_EQ(row.insertButton()->toolTip(), "shell.grammar.insertHelp " + QString::fromStdString(entry.example));
    EXPECT_EQ(row.tags().size(), static_cast<qsizetype>(ScopeTags::of(entry.scope).size()));
    QTest::mouseClick(row.insertButton(), Qt::LeftButton);
    EXPECT_EQ(model->mode(), EditorMode::source);
    ASSERT_TRUE(model->sourceInsertion());
    EXPECT_EQ(model->sourceInsertion()->text, QString::fromStdString(entry.example));
    const QUuid first = model->sourceInsertion()->id;
    QTest::mouseClick(row.insertButton(), Qt::LeftButton);
    EXPECT_NE(model->sourceInsertion()->id, first);
}

TEST_F(GrammarTest, TheButtonOpensTheReferenceWithTheSearchFocusedAndNeverClosesIt) {
    openScript(fiveShots());
    QWidget window;
    auto* button = new GrammarReferenceButton(*model, &window);
    window.show();
    EXPECT_EQ(button->shortcut(), QKeySequence("Ctrl+/"));
    EXPECT_FALSE(button->isShowing());
    button->click();
    EXPECT_TRUE(button->isShowing());
    ASSERT_NE(button->view(), nullptr);
    EXPECT_TRUE(button->view()->searchField()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), button->view()->searchField());
    button->click();
    EXPECT_TRUE(button->isShowing());
    button->popover()->close();
    EXPECT_FALSE(button->isShowing());
}

}  // namespace
}  // namespace fremo::app
