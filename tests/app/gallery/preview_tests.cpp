#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "FremoApp/gallery/gallery_view.hpp"
#include "FremoApp/gallery/gallery_views.hpp"
#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/preview_panel.hpp"
#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "tests/app/gallery/gallery_fixture.hpp"

namespace fremo::app {
namespace {

class PreviewTest : public GalleryFixture {
protected:
    std::unique_ptr<PreviewPanel> panel(AppModel& model) {
        auto made = std::make_unique<PreviewPanel>(model);
        made->resize(360, 900);
        made->show();
        drain();
        return made;
    }
    static QStringList segments(QWidget& panel) {
        QStringList titles;
        for (auto* button : panel.findChildren<QToolButton*>())
            if (button->objectName().startsWith("segment:")) titles << button->text();
        return titles;
    }
    static QString detailValue(QWidget& panel, const QString& key) {
        auto* row = panel.findChild<QWidget*>("detail:" + key);
        return row ? row->findChild<look::ElidedLabel*>("value")->text() : QString("<none>");
    }
};

TEST_F(PreviewTest, TheCurrentPictureFollowsThePreviewedAppearance) {
    const std::vector<GalleryPicture> pictures{{"a", "light", "a-l.png", "/p/a-l.png", {}, false},
                                               {"a", "dark", "a-d.png", "/p/a-d.png", {}, false}};
    EXPECT_EQ(currentPreviewPicture(pictures, "")->variant, QString("light"));
    EXPECT_EQ(currentPreviewPicture(pictures, "dark")->variant, QString("dark"));
    EXPECT_EQ(currentPreviewPicture({pictures[0]}, "dark")->variant, QString("light"));
    EXPECT_FALSE(currentPreviewPicture({}, "dark").has_value());
    EXPECT_EQ(segmentTitle("light"), QString("Light"));
    EXPECT_EQ(segmentTitle("dARK mode"), QString("Dark Mode"));
}

TEST_F(PreviewTest, AShotWithOnePictureShowsItWithDetailsAndNoSwitcher) {
    auto model = makeGalleryModel({{"a"}});
    picture("a-light.png", {1440, 900});
    ASSERT_TRUE(refreshedGallery(*model));
    model->setPreviewVariant("dark");
    ModelTestAccess::setSelectionField(*model, Selection::shot("a"));
    auto shown = panel(*model);
    EXPECT_TRUE(segments(*shown).isEmpty());
    ASSERT_NE(shown->findChild<QWidget*>("previewPicture"), nullptr);
    const QString details = shown->findChild<QLabel*>("details")->text();
    EXPECT_TRUE(details.startsWith(QString::fromUtf8("1440 \u00D7 900 \u00B7 "))) << details.toStdString();
    EXPECT_NE(detailValue(*shown, "editors.taken"), QString("<none>"));
    EXPECT_EQ(detailValue(*shown, "editors.savedIn"), QString("~/pictures"));
    auto* open = shown->findChild<QPushButton*>("editors.openPicture");
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(fakes.workspace->opened, std::vector<QUrl>{QUrl::fromLocalFile(path("a-light.png"))});
    shown->findChild<QPushButton*>("editors.revealInFinder")->click();
    EXPECT_EQ(fakes.workspace->revealed, std::vector<QString>{path("a-light.png")});
}

TEST_F(PreviewTest, TheSwitcherStepsThroughTheShotsAppearances) {
    auto model = makeGalleryModel({{"a", {Appearance::light, Appearance::dark}}});
    picture("a-dark.png", {300, 200});
    ASSERT_TRUE(refreshedGallery(*model));
    ModelTestAccess::setSelectionField(*model, Selection::shot("a"));
    auto shown = panel(*model);
    EXPECT_EQ(segments(*shown), QStringList({"Light", "Dark"}));
    // The light picture is missing: its placeholder, and no open button.
    EXPECT_NE(shown->findChild<QWidget*>("editors.notShotYet"), nullptr);
    EXPECT_EQ(shown->findChild<QPushButton*>("editors.openPicture"), nullptr);
    shown->findChild<QPushButton*>("editors.revealInFinder")->click();
    EXPECT_EQ(fakes.workspace->revealed, std::vector<QString>{folder()});

    shown->findChild<QToolButton*>("segment:dark")->click();
    drain();
    EXPECT_EQ(model->previewVariant(), QString("dark"));
    EXPECT_TRUE(shown->findChild<QToolButton*>("segment:dark")->isChecked());
    ASSERT_NE(shown->findChild<QWidget*>("previewPicture"), nullptr);
    // The menu's stepping changes the same value, and the panel follows.
    model->stepPreviewPicture(1);
    EXPECT_TRUE(shown->findChild<QToolButton*>("segment:light")->isChecked());
    model->stepPreviewPicture(1);

    // Opening it large: only the shot's existing pictures, on a later turn.
    shown->openShown();
    drain();
    ASSERT_NE(ImageViewer::window(), nullptr);
    EXPECT_EQ(ImageViewer::window()->paths(), QStringList({path("a-dark.png")}));
    EXPECT_EQ(ImageViewer::window()->index(), 0);
    ImageViewer::window()->close();
}

TEST_F(PreviewTest, APictureCutShortIsUnreadableNotMissing) {
    auto model = makeGalleryModel({{"a"}});
    picture("a-light.png", {300, 200});
    ASSERT_TRUE(refreshedGallery(*model));
    ASSERT_NO_FATAL_FAILURE(cutInHalf(path("a-light.png")));
    ModelTestAccess::setSelectionField(*model, Selection::shot("a"));
    auto shown = panel(*model);
    EXPECT_NE(shown->findChild<QWidget*>("browser.unreadable"), nullptr);
    EXPECT_EQ(shown->findChild<QWidget*>("editors.notShotYet"), nullptr) << "it was shot: the file is there";
}

TEST_F(PreviewTest, StatusCardShowsAFailureAndItsRunLogButton) {
    auto model = makeGalleryModel({{"a"}, {"b"}});
    ModelTestAccess::setFailures(*model, {{"a", "the <b>window</b> did not open"}});
    ModelTestAccess::setSelectionField(*model, Selection::shot("a"));
    ModelTestAccess::setShowRunLogField(*model, false);
    auto shown = panel(*model);
    auto* message = shown->findChild<QLabel*>("failureMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QString("the <b>window</b> did not open"));
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(shown->findChild<QLabel*>("statusTitle")->text(), QString("model.status.failed"));
    EXPECT_EQ(detailValue(*shown, "editors.taken"), QString("<none>"));
    shown->findChild<QPushButton*>("editors.showRunLog")->click();
    EXPECT_TRUE(model->showRunLog());

    // The setup's summary counts the failure.
    model->setSelection(Selection::setup());
    EXPECT_EQ(detailValue(*shown, "editors.shots"), QString("2"));
    EXPECT_EQ(detailValue(*shown, "editors.failed"), QString("1"));
    EXPECT_EQ(detailValue(*shown, "editors.notShotYet"), QString("1"));
    ModelTestAccess::setFailures(*model, {});
    shown->refresh();
    EXPECT_EQ(detailValue(*shown, "editors.failed"), QString("<none>"));
}

TEST_F(PreviewTest, AShotWithoutPicturesSaysSo) {
    auto model = makeGalleryModel({{"a"}});
    ModelTestAccess::setShotNames(*model, {"a", "nothing"});
    ModelTestAccess::setSelectionField(*model, Selection::shot("nothing"));
    auto shown = panel(*model);
    auto* empty = shown->findChild<EmptyState*>("editors.noPictures");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), QString("editors.noPictures"));
    EXPECT_NE(shown->findChild<QWidget*>("statusCard"), nullptr);
    EXPECT_EQ(shown->findChild<QPushButton*>("editors.openPicture"), nullptr);
}

TEST_F(PreviewTest, TheSetupNamesTheScriptsApplication) {
    auto model = makeGalleryModel({});
    auto shown = panel(*model);
    EXPECT_NE(shown->findChild<QLabel*>("editors.noAppChosen"), nullptr);

    QDir().mkpath(home.filePath("project/build"));
    ModelTestAccess::openText(*model, home.filePath("project/screenshots.fremo"), "app build/Demo.app\n");
    EXPECT_EQ(scriptAppPath(*model), home.filePath("project/build/Demo.app"));
    shown->refresh();
    EXPECT_NE(shown->findChild<QLabel*>("editors.appNotBuilt"), nullptr);
    QDir().mkpath(home.filePath("project/build/Demo.app"));
    shown->refresh();
    EXPECT_EQ(shown->findChild<look::ElidedLabel*>("appName")->text(), QString("Demo"));

    // A save folder not made yet: its parent is shown.
    ModelTestAccess::setSaveFolder(*model, home.filePath("later/pictures"));
    shown->refresh();
    shown->findChild<QPushButton*>("editors.revealInFinder")->click();
    EXPECT_EQ(fakes.workspace->revealed, std::vector<QString>{home.filePath("later")});
}

// Every application's icon takes the header's 56 by 56 points, also one that has only a small picture.
TEST_F(PreviewTest, ADesktopEntryIsNamedByItsNameAndAProgramByItsFileName) {
    auto model = makeGalleryModel({});
    auto shown = panel(*model);
    QDir().mkpath(home.filePath("project/bin"));
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(home.filePath("project/calc.png")));
    QFile entry(home.filePath("project/org.example.Calc.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Calculator\nExec=calc\nIcon=" +
                home.filePath("project/calc.png").toUtf8() + "\n");
    entry.close();
    QFile program(home.filePath("project/bin/x.calc"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);
    const struct {
        const char* app;
        QString name;
    } cases[] = {
        {"app org.example.Calc.desktop\n", "Calculator"},
        {"app bin/x.calc\n", "x.calc"},
    };
    for (const auto& c : cases) {
        ModelTestAccess::openText(*model, home.filePath("project/screenshots.fremo"), c.app);
        shown->refresh();
        ASSERT_NE(shown->findChild<look::ElidedLabel*>("appName"), nullptr) << c.app;
        EXPECT_EQ(shown->findChild<look::ElidedLabel*>("appName")->text(), c.name);
        auto* icon = shown->findChild<QLabel*>("appIcon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(56, 56));
        EXPECT_EQ(icon->pixmap().deviceIndependentSize(), QSizeF(56, 56)) << c.app;
    }
}

TEST_F(PreviewTest, BarsStandAboveThePreview) {
    auto model = makeGalleryModel({{"a"}});
    std::unique_ptr<QWidget> shown(makePreviewPanel(*model, nullptr));
    EXPECT_EQ(shown->findChild<AppearanceIgnoredBar*>(), nullptr);
    EXPECT_EQ(shown->findChild<NoticesBar*>(), nullptr);
    ModelTestAccess::setAppearanceIgnored(*model, true);
    ModelTestAccess::setRunNotices(*model, {"one"});
    EXPECT_NE(shown->findChild<AppearanceIgnoredBar*>(), nullptr);
    ASSERT_NE(shown->findChild<NoticesBar*>(), nullptr);
    EXPECT_EQ(shown->findChild<NoticesBar*>()->shownTexts(), QStringList({"One"}));
}

}  // namespace
}  // namespace fremo::app
