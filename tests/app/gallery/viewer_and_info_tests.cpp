#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "FremoApp/gallery/gallery_views.hpp"
#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "tests/app/gallery/gallery_fixture.hpp"

namespace fremo::app {
namespace {

class PictureInfoTest : public GalleryFixture {};

TEST_F(PictureInfoTest, PixelSizesAreReadFromTheFilesHeader) {
    picture("a.png", {1440, 900});
    picture("b.jpg", {300, 200}, "jpeg");
    picture("c.webp", {64, 48}, "webp");
    QFile text(path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    struct Case { const char* name; std::optional<QSizeF> size; };
    const Case cases[] = {{"a.png", QSizeF(1440, 900)}, {"b.jpg", QSizeF(300, 200)}, {"c.webp", QSizeF(64, 48)},
                          {"text.png", std::nullopt},    {"missing.png", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(pixelSize(path(c.name)), c.size) << c.name;
}

TEST_F(PictureInfoTest, TheSizeHintComparesInPointsAndConvertsToPixels) {
    struct Case { QSizeF size; QSizeF visible; double scale; bool tooSmall; int width, height, shownScale; };
    const Case cases[] = {{{1440, 900}, {1440, 900}, 2, false, 2880, 1800, 2},
                          {{1441, 900}, {1440, 900}, 2, true, 0, 0, 0},
                          {{1440, 901}, {1440, 900}, 2, true, 0, 0, 0},
                          {{1000.5, 600.25}, {1440, 900}, 2, false, 2001, 1200, 2},
                          {{800, 600}, {800, 600}, 1, false, 800, 600, 1},
                          {{100, 100}, {800, 600}, 1.5, false, 150, 150, 1}};
    for (const auto& c : cases) {
        const auto content = sizeHintContent(c.size, c.visible, c.scale);
        EXPECT_EQ(content.tooSmall, c.tooSmall) << c.size.width();
        EXPECT_EQ(content.pixelWidth, c.width);
        EXPECT_EQ(content.pixelHeight, c.height);
        EXPECT_EQ(content.scale, c.shownScale);
    }
}

TEST_F(PictureInfoTest, TheSizeHintFollowsTheScreenItsWindowIsOn) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the test runs with two offscreen screens";
    QScreen* wide = QGuiApplication::screens()[0];
    QScreen* small = QGuiApplication::screens()[1];
    ASSERT_EQ(wide->devicePixelRatio(), 2);
    QWidget window;
    window.setGeometry(QRect(wide->geometry().topLeft() + QPoint(10, 10), QSize(300, 100)));
    auto* hint = dynamic_cast<SizeHint*>(makeSizeHint(QSizeF(1000.5, 600.25), &window));
    ASSERT_NE(hint, nullptr);
    window.show();
    drain();
    EXPECT_EQ(hint->text(), QString("browser.sizeInPixels 2001 1200"));
    EXPECT_EQ(hint->help(), QString("browser.sizeInPixelsHelp 2"));
    EXPECT_FALSE(hint->warns());

    // The window moves to the small screen: the hint changes without any edit.
    window.windowHandle()->setScreen(small);
    window.move(small->geometry().topLeft() + QPoint(10, 10));
    drain();
    EXPECT_TRUE(hint->warns());
    EXPECT_EQ(hint->text(), QString("browser.screenTooSmall"));
    hint->setSize(QSizeF(800, 600));
    EXPECT_EQ(hint->text(), QString("browser.sizeInPixels 800 600"));
}

TEST_F(PictureInfoTest, NoticesStartWithACapital) {
    NoticesBar bar({"the window was resized", "Überall", ""});
    EXPECT_EQ(bar.shownTexts(), QStringList({"The window was resized", "Überall", ""}));
    EXPECT_EQ(noticeText("<b>x</b>"), QString("<b>x</b>"));
}

class ViewerTest : public GalleryFixture {
protected:
    QStringList five() {
        QStringList paths;
        for (int i = 1; i <= 5; ++i) {
            const QString name = QString("p%1.png").arg(i);
            picture(name, {100 + i, 50});
            paths << path(name);
        }
        return paths;
    }
};

TEST_F(ViewerTest, ContentSizeIsNineTenthsOfTheScreenWithinLimits) {
    EXPECT_EQ(viewerContentSize(QSizeF(1000, 700)), QSize(900, 630));
    EXPECT_EQ(viewerContentSize(QSizeF(2560, 1415)), QSize(1100, 800));
    EXPECT_EQ(viewerContentSize(std::nullopt), QSize(990, 720));
}

TEST_F(ViewerTest, ArrowsWrapThroughThePicturesAndTheTitleFollows) {
    const auto paths = five();
    ImageViewer::show(paths, 4, fakes.workspace);
    auto* viewer = ImageViewer::window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->size(), QSize(1100, 800));  // the wide screen's 1440 x 900
    EXPECT_EQ(viewer->title(), QString("~/pictures/p5.png") + "browser.titleSize 105 50");
    EXPECT_EQ(viewer->subtitle(), QString("browser.xOfY 5 5"));
    EXPECT_TRUE(viewer->hasImage());
    QTest::keyClick(viewer, Qt::Key_Right);
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_EQ(viewer->subtitle(), QString("browser.xOfY 1 5"));
    QTest::keyClick(viewer, Qt::Key_Left);
    EXPECT_EQ(viewer->index(), 4);
    QTest::keyClick(viewer, Qt::Key_Left);
    EXPECT_EQ(viewer->subtitle(), QString("browser.xOfY 4 5"));

    // A picture deleted before the user steps to it: the placeholder, and a title without a size.
    ASSERT_TRUE(QFile::remove(paths[2]));
    QTest::keyClick(viewer, Qt::Key_Left);
    EXPECT_FALSE(viewer->hasImage());
    EXPECT_EQ(viewer->title(), QString("~/pictures/p3.png"));
    auto* placeholder = viewer->findChild<QLabel*>("browser.deleted");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisibleTo(viewer));
    EXPECT_EQ(placeholder->text(), QString("browser.deleted"));
    // One cut short is still there: unreadable, not deleted.
    ASSERT_NO_FATAL_FAILURE(cutInHalf(paths[1]));
    QTest::keyClick(viewer, Qt::Key_Left);
    EXPECT_FALSE(viewer->hasImage());
    EXPECT_EQ(placeholder->text(), QString("browser.unreadable"));

    // Escape closes it; the reference stays until the next viewer replaces it.
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(ImageViewer::window(), viewer);
}

TEST_F(ViewerTest, OneViewerAtATimeAndAListOfOneStaysPut) {
    const auto paths = five();
    ImageViewer::show(paths, 0, fakes.workspace);
    QPointer<ImageViewerView> first = ImageViewer::window();
    ImageViewer::show({paths[1]}, 0, fakes.workspace);
    auto* second = ImageViewer::window();
    ASSERT_NE(second, first.data());
    drain();
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    const int reads = second->reads();
    QTest::keyClick(second, Qt::Key_Right);
    QTest::keyClick(second, Qt::Key_Left);
    EXPECT_EQ(second->index(), 0);
    EXPECT_EQ(second->reads(), reads);
    // A list the viewer cannot show opens nothing.
    ImageViewer::show({}, 0, fakes.workspace);
    ImageViewer::show(paths, 5, fakes.workspace);
    EXPECT_EQ(ImageViewer::window(), second);
    second->close();
}

TEST_F(ViewerTest, FullScreenHidesTheFolderButtonAndEscapeLeavesItFirst) {
    const auto paths = five();
    ImageViewer::show(paths, 1, fakes.workspace);
    auto* viewer = ImageViewer::window();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(viewer, &enter);
    EXPECT_TRUE(viewer->folderButtonShown());
    viewer->findChild<QToolButton*>("browser.showInFinder")->click();
    EXPECT_EQ(fakes.workspace->revealed, std::vector<QString>{paths[1]});

    QTest::mouseDClick(viewer, Qt::LeftButton);
    EXPECT_TRUE(viewer->isFullScreen());
    EXPECT_FALSE(viewer->folderButtonShown());
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isFullScreen());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->folderButtonShown());
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
}

// Ctrl+Super+F, the key the shortcuts sheet lists, toggles full screen as the double click does; other
// combinations of F change nothing.
TEST_F(ViewerTest, CtrlSuperFTogglesFullScreenLikeTheDoubleClick) {
    ImageViewer::show(five(), 0, fakes.workspace);
    auto* viewer = ImageViewer::window();
    ASSERT_NE(viewer, nullptr);
    for (const Qt::KeyboardModifiers other : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
                                              Qt::KeyboardModifiers(Qt::MetaModifier),
                                              Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier}) {
        QTest::keyClick(viewer, Qt::Key_F, other);
        EXPECT_FALSE(viewer->isFullScreen()) << other.toInt();
    }
    QTest::keyClick(viewer, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(viewer->isFullScreen());
    EXPECT_FALSE(viewer->folderButtonShown());
    QTest::keyClick(viewer, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_FALSE(viewer->isFullScreen());
    EXPECT_TRUE(viewer->isVisible());
    QTest::mouseDClick(viewer, Qt::LeftButton);
    EXPECT_TRUE(viewer->isFullScreen());
    QTest::keyClick(viewer, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_FALSE(viewer->isFullScreen());
    viewer->close();
}

}  // namespace
}  // namespace fremo::app
