// The main view as the user opens it (sidebar and preview shown, English texts), from a wide window down to its
// least width, with the example project and with a project whose names and paths are long: the preview's cards and
// their figures lie inside the window, the sidebar never scrolls sideways and keeps its problem marks in sight, and
// the status bar shortens its paths in their middle, with the whole path in the tooltip.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>

#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/gallery/preview_panel.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/window/main/content_view.hpp"
#include "FremoApp/window/main/status_bar.hpp"
#include "FremoApp/window/main_view.hpp"
#include "FremoApp/window/shots_sidebar.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

// From wide to the least: a window made narrower keeps nothing of the width it had.
const int widths[] = {1600, 1200, 1000, 900, 850, shell::kMainWindowMinimum.width()};

const QString longFolder =
    QStringLiteral("projects/a-rather-long-folder-name-for-the-project/with-another-long-folder");
const QString longApp = QStringLiteral("Some Application With A Rather Long Name That Goes On.app");
const QString longShot = QStringLiteral("a-shot-with-a-rather-long-name-that-goes-on-and-on-and-on");

// Long names everywhere, a line the setup does not know (a problem on the Project row) and shots enough to make
// the sidebar's list scroll in a short window.
QByteArray longNamesScript() {
    QByteArray script = "app build/Release/" + longApp.toUtf8() + "\n" +
                        "save to screenshots/of/the/application/with/a/long/folder/name/in/light/and/dark\n"
                        "wait for window\n"
                        "frobnicate the settings\n";
    script += "\nshot " + longShot.toUtf8() + "\nresize window 640 x 420\ncapture window\n";
    for (int i = 1; i <= 8; ++i)
        script += "\nshot another-shot-whose-name-is-also-rather-long-number-" + QByteArray::number(i) +
                  "\nclick \"Hello\"\ncapture window\n";
    return script;
}

class NarrowWindow : public MainViewFixture {
protected:
    struct Project {
        const char* what;
        QString folder;  // under the home folder
        QByteArray script;
        QString shot;  // a shot with its pictures
        QString app;  // the application, made as a folder
    };

    void SetUp() override {
        MainViewFixture::SetUp();
        AppCopy::useKeysAsTexts(false);
    }

    static std::vector<Project> projects() {
        return {{"the example project", QStringLiteral("example"), exampleScript(), QStringLiteral("main-window"),
                 QStringLiteral("DemoApp.app")},
                {"long names", longFolder, longNamesScript(), longShot, QStringLiteral("build/Release/") + longApp}};
    }

    static void settleLayouts() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // Opens the project, with its application and its shot's light and dark pictures on disk, in a main window.
    void open(const Project& project) {
        const QDir folder(home.filePath(project.folder));
        ASSERT_TRUE(folder.mkpath(project.app));
        scriptFile_ = folder.filePath(QStringLiteral("screenshots.fremo"));
        QFile file(scriptFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(project.script);
        file.close();
        window_.reset();  // before the model it shows
        model_ = makeModel();
        openScript(*model_, scriptFile_);
        const QString pictures = model_->saveFolder().toLocalFile();
        ASSERT_FALSE(pictures.isEmpty());
        ASSERT_TRUE(QDir().mkpath(pictures));
        QImage picture(1280, 800, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        for (const char* variant : {"light", "dark"})
            ASSERT_TRUE(picture.save(QDir(pictures).filePath(project.shot + "-" + variant + ".png")));
        ASSERT_TRUE(refreshedGallery(*model_));
        model_->setMode(EditorMode::visual);
        window_ = std::make_unique<QMainWindow>();
        window_->setMinimumSize(shell::kMainWindowMinimum);
        window_->setCentralWidget(window::makeMainView(*model_, window::ShellCommands{}, window_.get()));
        window_->resize(widths[0], shell::kMainWindowMinimum.height());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        auto* content = window_->findChild<ContentView*>();
        ASSERT_TRUE(content && content->sidebarShown() && content->showPreview());
    }

    void resize(int width) {
        window_->resize(width, shell::kMainWindowMinimum.height());
        settleLayouts();
        ASSERT_EQ(window_->width(), width);
    }

    // Every shown part of the preview lies inside its viewport, nothing is cut short below the height its lines
    // need, and the card lies inside the window.
    void checkPreview(const char* cardName) {
        auto* panel = window_->findChild<PreviewPanel*>();
        ASSERT_TRUE(panel && panel->isVisible());
        auto* scroll = panel->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll && scroll->widget());
        QWidget* viewport = scroll->viewport();
        EXPECT_LE(scroll->widget()->width(), viewport->width())
            << "the preview needs " << scroll->widget()->minimumSizeHint().width();
        std::vector<std::string> outside, cut;
        for (auto* part : scroll->widget()->findChildren<QWidget*>()) {
            if (!part->isVisible()) continue;
            const QRect area(part->mapTo(viewport, QPoint(0, 0)), part->size());
            if (area.left() < 0 || area.right() >= viewport->width())
                outside.push_back(described(part) + " lies at " + std::to_string(area.left()) + " to " +
                                  std::to_string(area.right()));
            if (part->width() < part->minimumSizeHint().width())
                cut.push_back(described(part) + " is " + std::to_string(part->width()) + " wide of " +
                              std::to_string(part->minimumSizeHint().width()));
            if (part->hasHeightForWidth() && part->height() < part->heightForWidth(part->width()))
                cut.push_back(described(part) + " is " + std::to_string(part->height()) + " high of " +
                              std::to_string(part->heightForWidth(part->width())));
        }
        EXPECT_EQ(outside, std::vector<std::string>{}) << "the viewport is " << viewport->width() << " wide";
        EXPECT_EQ(cut, std::vector<std::string>{});
        auto* card = panel->findChild<QWidget*>(QString::fromLatin1(cardName));
        ASSERT_TRUE(card && card->isVisible()) << cardName;
        EXPECT_LE(card->mapTo(window_.get(), QPoint(card->width(), 0)).x(), window_->width());
    }

    // The value of a card's row: shown whole, or cut with both ends kept and the whole in its tooltip.
    void checkValue(const QString& key, const QString& whole) {
        auto* row = window_->findChild<PreviewPanel*>()->findChild<QWidget*>(QStringLiteral("detail:") + key);
        ASSERT_TRUE(row && row->isVisible()) << key.toStdString();
        auto* value = row->findChild<QWidget*>(QStringLiteral("value"));
        ASSERT_TRUE(value && value->isVisible());
        EXPECT_EQ(value->property("text").toString(), whole);
        auto* label = qobject_cast<look::ElidedLabel*>(value);
        if (!label || !label->isCut()) return;
        EXPECT_EQ(value->width(), row->width()) << "a value is cut only where the row's whole width cannot hold it";
        const QString shown = label->shownText().remove(QLatin1Char('\n'));
        EXPECT_TRUE(shown.startsWith(whole.left(6)) && shown.endsWith(whole.right(6))) << shown.toStdString();
        EXPECT_EQ(drawnToolTip(label->toolTip()), whole);
    }

    QString scriptFile_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QMainWindow> window_;
};

TEST_F(NarrowWindow, ThePreviewFitsWithItsFiguresAndPathsAtEveryWidth) {
    const StyleKept kept;
    for (const char* style : {"Fusion", "Adwaita"}) {
        if (!QStyleFactory::keys().contains(QString::fromLatin1(style), Qt::CaseInsensitive)) continue;
        QApplication::setStyle(QString::fromLatin1(style));
        for (const Project& project : projects()) {
            SCOPED_TRACE(std::string(style) + ", " + project.what);
            open(project);
            if (HasFatalFailure()) return;
            const QString savedIn = abbreviatedPath(model_->saveFolder().toLocalFile());
            for (const int width : widths) {
                SCOPED_TRACE(width);
                resize(width);
                model_->setSelection(Selection::setup());
                settleLayouts();
                checkPreview("summaryCard");
                const ShotStatusCounts counts = model_->statusCounts();
                checkValue(QStringLiteral("editors.shots"), QString::number(model_->shotNames().size()));
                checkValue(QStringLiteral("editors.upToDate"), QString::number(counts.upToDate));
                checkValue(QStringLiteral("editors.changed"), QString::number(counts.stale));
                checkValue(QStringLiteral("editors.notShotYet"), QString::number(counts.notShot));
                checkValue(QStringLiteral("editors.savedIn"), savedIn);

                model_->setSelection(Selection::shot(project.shot));
                settleLayouts();
                checkPreview("statusCard");
                checkValue(QStringLiteral("editors.savedIn"), savedIn);
            }
        }
    }
}

TEST_F(NarrowWindow, TheSidebarNeverScrollsSidewaysAndShowsTheProjectsProblemMarkWhole) {
    const Project project = projects()[1];
    open(project);
    auto* sidebar = window_->findChild<ShotsSidebar*>();
    ASSERT_TRUE(sidebar);
    ASSERT_GT(sidebar->setupProblems(), 0) << "the Project row has its mark";
    QListView* list = sidebar->list();
    QWidget* viewport = list->viewport();
    const QColor red = look::Palette::current().red;
    // The columns of an image in which the mark's red is drawn.
    const auto redColumns = [&red](const QImage& image) {
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                const int off = std::abs(colour.red() - red.red()) + std::abs(colour.green() - red.green()) +
                                std::abs(colour.blue() - red.blue());
                // The edges, drawn part transparent, blend with what lies under them.
                if (colour.alpha() > 200 && off < 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return std::pair{left, right};
    };
    const auto [markLeft, markRight] = redColumns(
        look::Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(14, 14), red, 1.0).toImage());
    ASSERT_GT(markRight, markLeft);
    for (const int width : widths) {
        SCOPED_TRACE(width);
        resize(width);
        ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << "a short window scrolls the list up and down";
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            EXPECT_LE(rect.right(), viewport->width() - 1) << "row " << row;
        }
        // The mark on the Project row is drawn as wide as the symbol is, inside the viewport and clear of its edge.
        const QRect projectRow = list->visualRect(list->model()->index(0, 0));
        const QImage drawn = viewport->grab(QRect(0, projectRow.top(), viewport->width(), projectRow.height()))
                                 .toImage()
                                 .scaled(viewport->width(), projectRow.height());
        const auto [left, right] = redColumns(drawn);
        ASSERT_GE(right, 0) << "no mark drawn on the Project row";
        EXPECT_GE(right - left, markRight - markLeft - 1) << "the mark is cut";
        EXPECT_LE(right, viewport->width() - 4) << "the mark meets the edge";
    }
}

TEST_F(NarrowWindow, TheStatusBarShowsBothEndsOfItsPathsAndTheWholeInTheTooltip) {
    for (const Project& project : projects()) {
        SCOPED_TRACE(project.what);
        open(project);
        if (HasFatalFailure()) return;
        const QString home = QDir::homePath();
        const QString script = PathButton::abbreviated(scriptFile_, home);
        const QString folder = PathButton::abbreviated(model_->saveFolder().toLocalFile(), home);
        auto* scriptButton = window_->findChild<PathButton*>(QStringLiteral("scriptPath"));
        auto* folderButton = window_->findChild<PathButton*>(QStringLiteral("saveFolderPath"));
        ASSERT_TRUE(scriptButton && folderButton);
        for (const int width : widths) {
            SCOPED_TRACE(width);
            resize(width);
            for (const auto& [button, whole] : {std::pair{scriptButton, script}, std::pair{folderButton, folder}}) {
                ASSERT_TRUE(button->isVisible());
                // Whole, or its beginning and its end with the middle left out.
                const QString shown = button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
                const qsizetype cut = shown.indexOf(QChar(0x2026));
                EXPECT_TRUE(shown == whole || (cut >= 4 && shown.size() - cut - 1 >= 4 &&
                                               whole.startsWith(shown.left(cut)) && whole.endsWith(shown.mid(cut + 1))))
                    << shown.toStdString() << " of " << whole.toStdString();
                EXPECT_TRUE(drawnToolTip(button->toolTip()).startsWith(whole)) << button->toolTip().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace fremo::app

