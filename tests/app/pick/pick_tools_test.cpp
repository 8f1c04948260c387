// The pick tools the editors' pick buttons call: each opens its panel, a second press of the same kind only
// brings it forward, and the value taken there reaches the action of the button that opened it.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "FremoApp/visual/pick/area_selection_view.hpp"
#include "FremoApp/visual/pick/pick_element_sheet.hpp"
#include "FremoApp/visual/pick/pick_size_sheet.hpp"
#include "FremoApp/visual/pick/pick_tools.hpp"
#include "tests/app/pick/pick_fixture.hpp"

namespace fremo::app::pick {
namespace {

class PickTools : public PickFixture {};

TEST_F(PickTools, EachButtonOpensItsPanelAndGetsTheValueTaken) {
    auto model = openModel();
    auto tools = panelPickTools();
    std::vector<QString> first, second;
    tools->pickLabel(*model, [&](const QString& l) { first.push_back(l); });
    tools->pickLabel(*model, [&](const QString& l) { second.push_back(l); });
    ASSERT_EQ(FloatingPanel::open().keys(), QStringList{QStringLiteral("label")});
    auto* labels = static_cast<PickElementSheet*>(FloatingPanel::open().value(QStringLiteral("label"))->content());
    EXPECT_EQ(labels->parentWidget()->windowTitle(), QStringLiteral("editors.pickElementTitle"));
    ASSERT_TRUE(drainUntil([&] { return labels->list()->count() == 3; }));
    labels->filterField()->setText(QStringLiteral("as"));
    QTest::keyClick(labels->filterField(), Qt::Key_Return);
    EXPECT_EQ(first, (std::vector<QString>{QStringLiteral("Save As…")})) << "the button that opened the panel";
    EXPECT_TRUE(second.empty());
    EXPECT_FALSE(model->pickSession());

    std::vector<Size2> sizes;
    live->set(Size2{1280.4, 799.5});
    tools->pickSize(*model, [&](Size2 s) { sizes.push_back(s); });
    auto* sizeSheet = static_cast<PickSizeSheet*>(FloatingPanel::open().value(QStringLiteral("size"))->content());
    ASSERT_TRUE(drainUntil([&] { return sizeSheet->takeButton() != nullptr; }, 3000));
    sizeSheet->takeButton()->click();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], (Size2{1280.4, 799.5}));

    std::vector<Frame> frames;
    engine->area.screen = picture(800, 600);
    engine->area.referenceOrigin = {1100, 50};
    engine->area.windowFrame = Frame{{1100, 50}, {600, 400}};
    tools->pickArea(*model, QStringLiteral("intro"), visual::AreaMode::window, Frame{{10, 20}, {400, 300}},
                    [&](Frame f) { frames.push_back(f); });
    ASSERT_TRUE(drainUntil([&] { return AreaOverlay::shownView() != nullptr; }));
    AreaSelectionView* view = AreaOverlay::shownView();
    EXPECT_EQ(view->selection, QRectF(110, 70, 400, 300));
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Frame{{20, 20}, {400, 300}}));
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    EXPECT_FALSE(model->pickSession());
    EXPECT_EQ(engine->ended.load(), 2) << "the label and the size launches ended";
}

// A panel's value goes to the script the panel was opened for: taken once another script is open, it goes nowhere.
TEST_F(PickTools, AValueTakenOnceAnotherScriptIsOpenGoesNowhere) {
    auto model = openModel();
    std::vector<Size2> sizes;
    live->set(Size2{800, 600});
    panelPickTools()->pickSize(*model, [&](Size2 s) { sizes.push_back(s); });
    auto* sizeSheet = static_cast<PickSizeSheet*>(FloatingPanel::open().value(QStringLiteral("size"))->content());
    ASSERT_TRUE(drainUntil([&] { return sizeSheet->takeButton() != nullptr; }, 3000));
    const QString other = home.filePath(QStringLiteral("other.fremo"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("app Demo.app\n\nshot other\ncapture window\n") > 0);
    file.close();
    ASSERT_EQ(model->open(QUrl::fromLocalFile(other)), std::nullopt);
    sizeSheet->takeButton()->click();
    EXPECT_TRUE(sizes.empty()) << "the size was taken into another script than the one the panel was opened for";
}

}  // namespace
}  // namespace fremo::app::pick
