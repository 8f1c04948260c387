// The picture viewer's full-screen key on a desktop with a window manager: Ctrl+Super+F makes the window cover the
// whole screen, the desktop's menu strip included, and pressed again gives it back its own frame.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "FremoApp/gallery/image_viewer.hpp"

namespace fremo::app {
namespace {

TEST(ViewerOnTheDesktop, CtrlSuperFPutsTheWindowInFullScreenAndBack) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 1; i <= 2; ++i) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(40 * i, 120, 200));
        paths << folder.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(image.save(paths.back()));
    }
    ImageViewer::show(paths, 0, nullptr);
    ImageViewerView* viewer = ImageViewer::window();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    QWindow* window = viewer->windowHandle();
    const QRect screen = window->screen()->geometry();
    const QRect normal = viewer->frameGeometry();
    ASSERT_NE(normal, screen);

    QTest::keyClick(viewer, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    // The window manager has made it full screen: the window covers the screen, with no frame of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->geometry() == screen && viewer->frameGeometry() == screen; }, 5000))
        << "geometry " << viewer->geometry().width() << "x" << viewer->geometry().height() << " at "
        << viewer->geometry().x() << "," << viewer->geometry().y();
    EXPECT_EQ(window->visibility(), QWindow::FullScreen);

    QTest::keyClick(viewer, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->frameGeometry() == normal; }, 5000))
        << "frame " << viewer->frameGeometry().width() << "x" << viewer->frameGeometry().height();
    EXPECT_NE(window->visibility(), QWindow::FullScreen);
    viewer->close();
}

}  // namespace
}  // namespace fremo::app
