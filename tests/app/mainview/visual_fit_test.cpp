// The visual editor in the real main view, as the user opens it: a 1200-pixel window with the sidebar and the
// preview shown and the English texts in place. No card makes the editor scroll sideways or is squeezed below the
// room its controls need, and the shot header's last button keeps the column's margin.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>

#include "FremoApp/visual/foldable.hpp"
#include "FremoApp/visual/step_card.hpp"
#include "FremoApp/window/main/content_view.hpp"
#include "FremoApp/window/main_view.hpp"
#include "FremoApp/window/visual_editor.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"

namespace fremo::app {
namespace {

// The widest card of each kind of line, and every setup card with its rows.
const QByteArray wideScript =
    "app build/Some Application With A Long Name.app\n"
    "save to screenshots/of/the/application\n"
    "output format webp\n"
    "wait for window up to 20 seconds\n"
    "background pictures/background.png\n"
    "place at 120 80\n"
    "argument -NSDocumentRevisionsDebugMode YES\n"
    "environment SOME_LONG_VARIABLE_NAME some-long-value\n"
    "copy demo-data/documents to {tmp}/documents\n"
    "frobnicate the settings\n"
    "\n"
    "startup\n"
    "press cmd+shift+option+control+s\n"
    "\n"
    "shot a-shot-with-a-rather-long-name\n"
    "appearance light and dark\n"
    "desktop clean\n"
    "background pictures/background.png\n"
    "place at 120 80\n"
    "wait for \"Some long label in the window\" up to 20 seconds\n"
    "click \"Open Second Window\"\n"
    "double click at 1280 800\n"
    "press f13+cmd+shift+option+control+s without focus\n"
    "type \"hello\"\n"
    "click menu bar item\n"
    "# a note to say what the next steps are for, long enough to need more than one line at this width\n"
    "resize window 1280 x 800\n"
    "# click \"Something long that was switched off for a while\"\n"
    "frobnicate the window with some words\n"
    "capture window \"Document Window\" area 1280 x 800 at 100 200 with overlay\n"
    "capture screen 1280 x 800 at -180 -40\n";

class VisualEditorFit : public MainViewFixture {
protected:
    void SetUp() override {
        MainViewFixture::SetUp();
        AppCopy::useKeysAsTexts(false);
    }

    static void settleLayouts() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(VisualEditorFit, TheEditorFitsA1200PixelWindowWithTheSidebarAndThePreview) {
    auto model = makeModel();
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), wideScript));
    model->setMode(EditorMode::visual);
    QMainWindow window;
    window.setCentralWidget(window::makeMainView(*model, window::ShellCommands{}, &window));
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* content = window.findChild<ContentView*>();
    ASSERT_TRUE(content);
    ASSERT_TRUE(content->sidebarShown());
    ASSERT_TRUE(content->showPreview());

    const Selection shot = Selection::shot(QStringLiteral("a-shot-with-a-rather-long-name"));
    for (const Selection& selection : {Selection::setup(), shot}) {
        SCOPED_TRACE(selection.isSetup() ? "setup" : "shot");
        model->setSelection(selection);
        settleLayouts();
        for (auto* card : window.findChildren<visual::Foldable*>()) card->setFolded(false);
        settleLayouts();
        auto* editor = window.findChild<VisualEditor*>();
        ASSERT_TRUE(editor && editor->isVisible());
        ASSERT_EQ(window.width(), 1200);
        EXPECT_EQ(editor->horizontalScrollBar()->maximum(), 0)
            << "the column needs " << editor->widget()->minimumSizeHint().width() << " of "
            << editor->viewport()->width();
        for (auto* card : editor->findChildren<visual::StepCard*>()) {
            if (!card->isVisible()) continue;
            EXPECT_LE(card->minimumSizeHint().width(), card->width())
                << "the card of line position " << card->property("linePosition").toULongLong() << " is squeezed";
        }
        if (!selection.isSetup()) {
            auto* remove = editor->findChild<QAbstractButton*>(QStringLiteral("editors.remove"));
            ASSERT_TRUE(remove && remove->isVisible());
            QWidget* column = editor->column();
            const int right = remove->mapTo(column, QPoint(remove->width(), 0)).x();
            EXPECT_LE(right, column->width() - 24) << "the Remove button meets the edge";
            auto* name = editor->findChild<QLineEdit*>(QStringLiteral("editors.shotName"));
            ASSERT_TRUE(name);
            EXPECT_EQ(name->cursorPosition(), 0) << "a long name shows its beginning";
            EXPECT_LE(column->mapTo(editor->viewport(), QPoint(column->width(), 0)).x(), editor->viewport()->width());
        }
    }
}

}  // namespace
}  // namespace fremo::app
