// The visual editor in the real main view, as the user opens it: the sidebar and the preview shown and the English
// texts in place. In a 1200-pixel window no card makes the editor scroll sideways or is squeezed below the room its
// controls need, and the shot header's last button keeps the column's margin. The Project page fits its column at
// every width of the window down to its least, with the example project and with long values in every field.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>

#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/visual/foldable.hpp"
#include "FremoApp/visual/setup_editor.hpp"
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

// A project whose setup holds long values in every field the Project page shows: paths, names, labels and lines.
const QByteArray longValuesScript =
    "app /home/somebody/projects/a-rather-long-folder-name/build/Release/Some Application With A Long Name.app\n"
    "save to screenshots/of/the/application/with/a/long/folder/name/in/light/and/dark\n"
    "output format webp\n"
    "wait for window up to 20 seconds\n"
    "switch mac appearance\n"
    "desktop clean\n"
    "restart no\n"
    "background pictures/backgrounds/a-long-folder-of-backgrounds/background-with-a-long-name.png\n"
    "place at 1200 800\n"
    "shadow off\n"
    "argument -NSDocumentRevisionsDebugModeWithAVeryLongKey \"some long value with many words in it\"\n"
    "environment SOME_VERY_LONG_ENVIRONMENT_VARIABLE_NAME_FOR_TESTS some-long-value-of-that-variable\n"
    "copy demo-data/documents/with/a/long/path/to/some/folder to {tmp}/documents/with/a/long/destination/path\n"
    "frobnicate the settings with a long line of words that no setting reads\n"
    "\n"
    "startup\n"
    "click \"A button with a rather long label in the main window\"\n"
    "wait for \"Some long label in the window that takes a while\" up to 20 seconds\n"
    "press cmd+shift+option+control+s\n"
    "type \"a long text typed into the field of the application\"\n"
    "# a note to say what the next steps are for, long enough to need more than one line at this width\n"
    "\n"
    "before each shot\n"
    "resize window 1280 x 800\n"
    "double click at 1280 800\n"
    "\n"
    "after each shot\n"
    "press f13+cmd+shift+option+control+s without focus\n"
    "\n"
    "shot a-shot-with-a-rather-long-name-that-goes-on-and-on\n"
    "capture window\n";

std::vector<std::string> firstFew(std::vector<std::string> items) {
    if (items.size() > 6) items.resize(6);
    return items;
}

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

    // Shows the Project page of the script with every card unfolded, in a window from its least width up.
    void checkProjectPage(const QByteArray& script) {
        auto model = makeModel();
        openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), script));
        model->setMode(EditorMode::visual);
        model->setSelection(Selection::setup());
        QMainWindow window;
        window.setMinimumSize(shell::kMainWindowMinimum);
        window.setCentralWidget(window::makeMainView(*model, window::ShellCommands{}, &window));
        window.resize(shell::kMainWindowMinimum.width(), 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* content = window.findChild<ContentView*>();
        ASSERT_TRUE(content && content->sidebarShown() && content->showPreview());
        settleLayouts();
        for (auto* card : window.findChildren<visual::Foldable*>()) card->setFolded(false);
        auto* editor = window.findChild<VisualEditor*>();
        ASSERT_TRUE(editor && editor->findChild<visual::SetupEditorView*>());
        auto* split = window.findChild<QSplitter*>(QStringLiteral("editorSplit"));
        ASSERT_TRUE(split && split->count() == 2);

        for (const int width : {shell::kMainWindowMinimum.width(), 850, 900, 1000, 1200, 1600}) {
            SCOPED_TRACE(width);
            window.resize(width, 700);
            settleLayouts();
            ASSERT_EQ(window.width(), width);
            QWidget* viewport = editor->viewport();
            EXPECT_EQ(editor->horizontalScrollBar()->maximum(), 0)
                << "the page needs " << editor->widget()->minimumSizeHint().width() << " of " << viewport->width();
            // The editor and the preview lie side by side in the window: neither covers the other.
            const QRect editorArea(split->widget(0)->mapTo(&window, QPoint(0, 0)), split->widget(0)->size());
            const QRect previewArea(split->widget(1)->mapTo(&window, QPoint(0, 0)), split->widget(1)->size());
            EXPECT_LT(editorArea.right(), previewArea.left());
            EXPECT_LE(previewArea.right(), window.width() - 1);
            // Every box lies inside the viewport, every card keeps the column's margin, and every box that wraps
            // gets the height of its lines.
            QWidget* column = editor->column();
            const int columnEnd = column->mapTo(viewport, QPoint(column->width(), 0)).x();
            // The first few of each are named.
            std::vector<std::string> outside, cut;
            for (auto* box : column->findChildren<QWidget*>()) {
                if (!box->isVisible()) continue;
                const int right = box->mapTo(viewport, QPoint(box->width(), 0)).x();
                const bool card = dynamic_cast<visual::CardFrame*>(box) || dynamic_cast<look::CardFrame*>(box);
                if (right > std::min(viewport->width(), card ? columnEnd - 24 : columnEnd))
                    outside.push_back(described(box) + " ends at " + std::to_string(right));
                if (box->hasHeightForWidth() && box->height() < box->heightForWidth(box->width()))
                    cut.push_back(described(box) + " is " + std::to_string(box->height()) + " high of " +
                                  std::to_string(box->heightForWidth(box->width())));
            }
            EXPECT_EQ(outside.size(), 0u) << "the viewport is " << viewport->width() << " wide: "
                                          << ::testing::PrintToString(firstFew(outside));
            EXPECT_EQ(cut.size(), 0u) << ::testing::PrintToString(firstFew(cut));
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

TEST_F(VisualEditorFit, TheProjectPageFitsItsColumnFromTheWindowsLeastWidthUp) {
    const std::pair<const char*, QByteArray> scripts[] = {{"the example project", exampleScript()},
                                                          {"long values", longValuesScript}};
    const StyleKept kept;
    for (const char* style : {"Fusion", "Adwaita"}) {
        if (!QStyleFactory::keys().contains(QString::fromLatin1(style), Qt::CaseInsensitive)) continue;
        QApplication::setStyle(QString::fromLatin1(style));
        for (const auto& [name, script] : scripts) {
            SCOPED_TRACE(std::string(style) + ", " + name);
            checkProjectPage(script);
        }
    }
}

}  // namespace
}  // namespace fremo::app
