// The overlay on two displays (the test platform's screens: 1000 x 700 at 0, 0 and 800 x 600 at 1000, 0).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "FremoApp/visual/pick/area_selection_view.hpp"
#include "tests/app/pick/pick_fixture.hpp"

namespace fremo::app::pick {
namespace {

class Overlay : public PickFixture {
protected:
    std::vector<std::pair<int, std::optional<Frame>>> done;
    std::function<void(std::optional<Frame>)> record(int which) {
        return [this, which](std::optional<Frame> f) { done.emplace_back(which, f); };
    }
    AreaPick pick(Point2 origin, std::optional<Frame> window) {
        AreaPick p;
        p.screen = picture(800, 600);
        p.referenceOrigin = origin;
        p.windowFrame = window;
        return p;
    }
};

TEST_F(Overlay, TheTestPlatformHasTwoDisplays) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "QT_QPA_PLATFORM must name the screens file";
}

TEST_F(Overlay, CoversTheDisplayOfTheReferenceOriginAndAnswersInScriptCoordinates) {
    AreaOverlay::show(pick({1300, 50}, std::nullopt), AreaMode::screen, Frame{{-180, 0}, {560, 380}}, record(1));
    ASSERT_TRUE(AreaOverlay::shownWindow());
    EXPECT_EQ(AreaOverlay::shownWindow()->geometry(), QRect(1000, 0, 800, 600));
    EXPECT_EQ(AreaOverlay::shownView()->selection, QRectF(120, 50, 560, 380));
    EXPECT_EQ(AreaOverlay::shownView()->anchor(), QPointF(300, 50));
    QTest::keyClick(AreaOverlay::shownView(), Qt::Key_Return);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, (Frame{{-180, 0}, {560, 380}})) << "accepted unchanged: the step's own rectangle";
    EXPECT_FALSE(AreaOverlay::shownWindow());

    // A reference origin on no display: the main display.
    AreaOverlay::show(pick({5000, 5000}, std::nullopt), AreaMode::screen, Frame{{0, 0}, {10, 10}}, record(2));
    ASSERT_TRUE(AreaOverlay::shownWindow());
    EXPECT_EQ(AreaOverlay::shownWindow()->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_FALSE(AreaOverlay::shownView()->selection) << "the anchor lies outside the view";
    QTest::keyClick(AreaOverlay::shownView(), Qt::Key_Escape);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[1].second);
}

TEST_F(Overlay, NothingToShowAnswersAtOnce) {
    AreaPick noPicture = pick({10, 10}, Frame{{0, 0}, {100, 100}});
    noPicture.screen.reset();
    AreaOverlay::show(noPicture, AreaMode::window, Frame{{0, 0}, {10, 10}}, record(1));
    AreaOverlay::show(pick({10, 10}, std::nullopt), AreaMode::window, Frame{{0, 0}, {10, 10}}, record(2));
    EXPECT_FALSE(AreaOverlay::shownWindow());
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[0].second);
    EXPECT_FALSE(done[1].second);
}

TEST_F(Overlay, ASecondOverlayReplacesTheFirst) {
    AreaOverlay::show(pick({10, 10}, Frame{{10, 10}, {500, 400}}), AreaMode::window, Frame{{0, 0}, {50, 50}}, record(1));
    QPointer<QWidget> first = AreaOverlay::shownWindow();
    AreaOverlay::show(pick({1100, 50}, Frame{{1100, 50}, {600, 400}}), AreaMode::window, Frame{{10, 20}, {300, 200}},
                      record(2));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the first overlay's window is gone";
    ASSERT_TRUE(AreaOverlay::shownView());
    EXPECT_EQ(QWidget::keyboardGrabber(), AreaOverlay::shownView());
    QTest::keyClick(AreaOverlay::shownView(), Qt::Key_Return);
    ASSERT_EQ(done.size(), 1u) << "only the second overlay ever answers";
    EXPECT_EQ(done[0].first, 2);
    EXPECT_EQ(done[0].second, (Frame{{10, 20}, {300, 200}}));
}

// The overlay covers the display and may not get the focus from a window manager: it holds the keyboard while it
// is shown, so Escape always reaches it, and lets go of it however it goes away. The mouse is never held.
TEST_F(Overlay, HoldsTheKeyboardWhileShownAndLetsGoHoweverItGoes) {
    const auto showOne = [this](int which) {
        AreaOverlay::show(pick({10, 10}, Frame{{10, 10}, {500, 400}}), AreaMode::window, Frame{{0, 0}, {50, 50}},
                          record(which));
        return AreaOverlay::shownView();
    };
    struct Case {
        const char* name;
        std::function<void(AreaSelectionView*)> leave;
        bool answers;
    };
    const Case cases[] = {
        {"Escape", [](AreaSelectionView* view) { QTest::keyClick(view, Qt::Key_Escape); }, true},
        {"Return", [](AreaSelectionView* view) { QTest::keyClick(view, Qt::Key_Return); }, true},
        {"cancelled by its panel", [](AreaSelectionView*) { AreaOverlay::cancelShown(); }, true},
        {"its window destroyed", [](AreaSelectionView*) { delete AreaOverlay::shownWindow(); }, false},
    };
    int which = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AreaSelectionView* view = showOne(++which);
        ASSERT_TRUE(view);
        EXPECT_EQ(QWidget::keyboardGrabber(), view);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // The grab is asked for again once the window is mapped; it still is the view's.
        QTest::qWait(150);
        EXPECT_EQ(QWidget::keyboardGrabber(), view);
        const auto answers = done.size();
        c.leave(view);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_FALSE(AreaOverlay::shownWindow());
        EXPECT_EQ(done.size(), answers + (c.answers ? 1 : 0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(150);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "no later grab once it has gone";
    }
}

TEST_F(Overlay, WindowModeConfinesTheSelectionToTheWindow) {
    // The window pokes out past the display's right edge: the limit still is the whole window.
    AreaOverlay::show(pick({1100, 50}, Frame{{1500, 50}, {600, 400}}), AreaMode::window, Frame{{500, 300}, {300, 200}},
                      record(1));
    AreaSelectionView* view = AreaOverlay::shownView();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->selection) << "a starting area partly outside the window";
    EXPECT_EQ(view->limit(), QRectF(500, 50, 600, 400));
    view->selection = QRectF(500, 50, 10, 10);
    for (int i = 0; i < 80; ++i) QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->selection, QRectF(1090, 50, 10, 10));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, (Frame{{590, 0}, {10, 10}}));
}

}  // namespace
}  // namespace fremo::app::pick
