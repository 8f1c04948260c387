// The shot editor's pick buttons with the pick panels plugged in: a value taken in a panel becomes the step's
// new line in the script, through the model.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "FremoApp/visual/pick/area_selection_view.hpp"
#include "FremoApp/visual/pick/pick_element_sheet.hpp"
#include "FremoApp/visual/pick/pick_size_sheet.hpp"
#include "FremoApp/visual/visual_editors.hpp"
#include "tests/app/pick/pick_fixture.hpp"

namespace fremo::app::pick {
namespace {

class PickButtons : public PickFixture {
protected:
    const QString script = QStringLiteral(
        "app Demo.app\n\nshot intro\nclick \"Old\"\nresize window 800 x 600\ncapture window area 400 x 300 at 10 20\n");

    QPushButton* button(QWidget* editor, const char* key) {
        auto* found = editor->findChild<QPushButton*>(QString::fromLatin1(key));
        EXPECT_TRUE(found) << key;
        return found;
    }
    QString shotLines(AppModel& model) { return model.text().section(QStringLiteral("shot intro\n"), 1); }
};

TEST_F(PickButtons, TakenValuesBecomeTheStepsLines) {
    auto model = openModel(script);
    std::unique_ptr<QWidget> editor(visual::makeShotEditor(*model, QStringLiteral("intro"), nullptr));
    editor->show();

    // A label.
    button(editor.get(), "editors.pickLabel")->click();
    auto* labelPanel = FloatingPanel::open().value(QStringLiteral("label")).data();
    ASSERT_TRUE(labelPanel);
    auto* labels = static_cast<PickElementSheet*>(labelPanel->content());
    ASSERT_TRUE(drainUntil([&] { return labels->list()->count() == 3; }));
    labels->filterField()->setText(QStringLiteral("as"));
    QTest::keyClick(labels->filterField(), Qt::Key_Return);
    ASSERT_TRUE(drainUntil([&] { return shotLines(*model).startsWith(QStringLiteral("click \"Save As…\"\n")); }))
        << shotLines(*model).toStdString();
    EXPECT_FALSE(model->pickSession());

    // A window size, written unrounded.
    live->set(Size2{1280.4, 799.5});
    button(editor.get(), "editors.pickSize")->click();
    auto* sizePanel = FloatingPanel::open().value(QStringLiteral("size")).data();
    ASSERT_TRUE(sizePanel);
    auto* sizes = static_cast<PickSizeSheet*>(sizePanel->content());
    ASSERT_TRUE(drainUntil([&] { return sizes->takeButton() != nullptr; }, 3000));
    sizes->takeButton()->click();
    ASSERT_TRUE(drainUntil([&] { return shotLines(*model).contains(QStringLiteral("resize window 1280.4 x 799.5\n")); }))
        << shotLines(*model).toStdString();

    // An area: the overlay starts from the step's area; moved 10 to the right and accepted.
    engine->area.screen = picture(800, 600);
    engine->area.referenceOrigin = {1100, 50};
    engine->area.windowFrame = Frame{{1100, 50}, {600, 400}};
    button(editor.get(), "editors.pickArea")->click();
    ASSERT_TRUE(drainUntil([&] { return AreaOverlay::shownView() != nullptr; }));
    AreaSelectionView* view = AreaOverlay::shownView();
    EXPECT_EQ(view->selection, QRectF(110, 70, 400, 300));
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(drainUntil(
        [&] { return shotLines(*model).contains(QStringLiteral("capture window area 400 x 300 at 20 20")); }))
        << shotLines(*model).toStdString();
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    EXPECT_FALSE(model->pickSession());
    EXPECT_EQ(engine->ended.load(), 2) << "the label and the size launches ended";
}

}  // namespace
}  // namespace fremo::app::pick
