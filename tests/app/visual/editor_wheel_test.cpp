// The project's setup and a shot in the visual editor, each on a page that scrolls as the main window shows them: the
// wheel turned over any of their fields without the focus scrolls the page and changes nothing in the script; a
// drop-down the user has clicked into takes the wheel.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <map>
#include <string>

#include "FremoApp/look/page_wheel.hpp"
#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/visual/shot_editor.hpp"
#include "tests/app/support/wheel.hpp"
#include "tests/app/visual/visual_fixture.hpp"

namespace fremo::app::visual {
namespace {

const QString script = QStringLiteral(
    "app Demo.app\n"
    "save to shots\n"
    "output format webp\n"
    "wait for window up to 10 seconds\n"
    "background bg.png\n"
    "place at 4 5\n"
    "argument -Name value\n"
    "\n"
    "startup\n"
    "resize window 640 x 420\n"
    "\n"
    "shot main\n"
    "appearance dark\n"
    "place at 4 5\n"
    "resize window 640 x 420\n"
    "press f13+cmd+shift+k\n"
    "click at 10 20\n"
    "wait for \"Ready\" up to 5 seconds\n"
    "capture window\n");

// What kind of field a widget is, for the failure messages and the count; empty for what is no field.
std::string kindOf(QWidget* widget) {
    if (qobject_cast<QComboBox*>(widget)) return "drop-down";
    if (qobject_cast<NumberField*>(widget)) return "number field";
    if (qobject_cast<CommitField*>(widget)) return "text field";
    if (qobject_cast<QCheckBox*>(widget)) return "check box";
    if (qobject_cast<QToolButton*>(widget)) return "toggle";
    return {};
}

class EditorWheelTest : public VisualFixture {
protected:
    QScrollArea* page = nullptr;

    void SetUp() override {
        VisualFixture::SetUp();
        look::letTheWheelScrollPages(*qApp);
        window->resize(900, 420);
    }

    // The editor on a page that scrolls, every card of it unfolded.
    void showOnPage(QWidget* editor) {
        page = new QScrollArea;
        page->setWidgetResizable(true);
        page->setWidget(editor);
        show(page);
        for (auto* foldable : editor->findChildren<Foldable*>()) foldable->setFolded(false);
        QApplication::processEvents();
    }

    // Turns the wheel over every field of the page that has no focus, the page scrolled to it first: each time the
    // page scrolls and the script stays as it was. The fields met, by kind.
    std::map<std::string, int> wheelOverEveryField() {
        std::map<std::string, int> met;
        QScrollBar* bar = page->verticalScrollBar();
        for (auto* field : page->widget()->findChildren<QWidget*>()) {
            const std::string kind = kindOf(field);
            if (kind.empty() || !field->isVisible() || field->hasFocus()) continue;
            SCOPED_TRACE(kind + " " + field->objectName().toStdString());
            page->ensureWidgetVisible(field, 0, 0);
            const int before = bar->value();
            // Down, or up where the page can go down no further.
            turnWheelOver(*field, before < bar->maximum() ? 1 : -1);
            EXPECT_NE(bar->value(), before) << "the page did not scroll";
            EXPECT_FALSE(field->hasFocus());
            ++met[kind];
        }
        settle();
        EXPECT_EQ(model->text(), script);
        EXPECT_EQ(disk(), script);
        return met;
    }

    // A click into the drop-down (its list opens and is closed again), then the wheel over it: it takes it.
    void focusedDropDownTakesTheWheel(QComboBox* dropDown) {
        page->ensureWidgetVisible(dropDown);
        QTest::mouseClick(dropDown, Qt::LeftButton);
        if (QWidget* list = QApplication::activePopupWidget()) QTest::keyClick(list, Qt::Key_Escape);
        ASSERT_TRUE(dropDown->hasFocus());
        const int shown = dropDown->currentIndex();
        turnWheelOver(*dropDown, dropDown->currentIndex() + 1 < dropDown->count() ? 1 : -1);
        EXPECT_NE(dropDown->currentIndex(), shown);
        EXPECT_NE(model->text(), script) << "the drop-down's choice did not go to the script";
    }
};

TEST_F(EditorWheelTest, TheSetupPageScrollsOverItsFieldsAndKeepsTheScript) {
    openScript(script);
    auto* editor = new SetupEditorView(*model, fakeHooks.hooks());
    showOnPage(editor);
    auto met = wheelOverEveryField();
    EXPECT_EQ(met["drop-down"], 4) << "the format, the appearance, the position and the startup's window size";
    EXPECT_EQ(met["number field"], 5) << "the wait's seconds, the position's x and y, the window's width and height";
    EXPECT_GT(met["text field"], 0);
    EXPECT_GT(met["check box"], 0);
    focusedDropDownTakesTheWheel(editor->findChild<QComboBox*>(QStringLiteral("editors.format")));
}

TEST_F(EditorWheelTest, AShotsPageScrollsOverItsFieldsAndKeepsTheScript) {
    openScript(script);
    auto* editor = new ShotEditorView(*model, QStringLiteral("main"), fakeHooks.hooks());
    showOnPage(editor);
    auto met = wheelOverEveryField();
    EXPECT_EQ(met["drop-down"], 4) << "the appearance, the position, the window size and the held key";
    EXPECT_EQ(met["number field"], 7) << "x and y twice, width and height, the wait's limit";
    EXPECT_GT(met["toggle"], 0);
    focusedDropDownTakesTheWheel(editor->findChild<QComboBox*>(QStringLiteral("editors.appearance")));
}

}  // namespace
}  // namespace fremo::app::visual
