// The selection view as the user meets it: presses, drags, arrow keys, Return and Escape, the label's numbers,
// and the drawing checked pixel by pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/visual/pick/area_selection_view.hpp"

namespace fremo::app::pick {
namespace {

QImage grey(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    return image;
}

class AreaView : public ::testing::Test {
protected:
    AreaView() { AppCopy::useKeysAsTexts(true); }
    ~AreaView() override { AppCopy::useKeysAsTexts(false); }

    std::unique_ptr<AreaSelectionView> make(std::optional<QRectF> limit = std::nullopt,
                                            QPointF anchor = {0, 0}) {
        auto view = std::make_unique<AreaSelectionView>(grey(1000, 700), anchor, limit, limit);
        view->resize(1000, 700);
        view->finish = [this](std::optional<QRectF> s) { finished.push_back(s); };
        return view;
    }

    static void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
                     Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    static void press(QWidget* w, QPointF at) { send(w, QEvent::MouseButtonPress, at, Qt::LeftButton); }
    static void dragTo(QWidget* w, QPointF at) { send(w, QEvent::MouseMove, at, Qt::LeftButton); }
    static void hover(QWidget* w, QPointF at) { send(w, QEvent::MouseMove, at, Qt::NoButton); }
    static void release(QWidget* w, QPointF at) { send(w, QEvent::MouseButtonRelease, at, Qt::NoButton); }
    static void drag(QWidget* w, QPointF from, QPointF to) {
        press(w, from);
        dragTo(w, (from + to) / 2);
        dragTo(w, to);
        release(w, to);
    }

    std::vector<std::optional<QRectF>> finished;
};

TEST_F(AreaView, DrawingMovingAndResizingWithTheMouse) {
    auto view = make();
    drag(view.get(), {300, 200}, {100.4, 49.6});
    ASSERT_TRUE(view->selection);
    EXPECT_EQ(*view->selection, QRectF(100, 50, 200, 150)) << "drawn towards the top-left, rounded";
    EXPECT_FALSE(view->drag()) << "the drag ends with the button";
    EXPECT_TRUE(finished.empty()) << "releasing never accepts";

    drag(view.get(), {200, 100}, {250, 130});
    EXPECT_EQ(*view->selection, QRectF(150, 80, 200, 150)) << "moved";
    drag(view.get(), {200, 100}, {5000, -300});
    EXPECT_EQ(*view->selection, QRectF(800, 0, 200, 150)) << "stopped at the sides, size kept";

    view->selection = QRectF(100, 100, 200, 100);
    drag(view.get(), {94, 150}, {400, 150});
    EXPECT_EQ(*view->selection, QRectF(299, 100, 1, 100)) << "left edge past the right edge";

    view->selection = QRectF(100, 100, 200, 100);
    press(view.get(), {93, 150});
    EXPECT_FALSE(view->selection) << "a press outside starts a new rectangle";
    release(view.get(), {93, 150});
    EXPECT_FALSE(view->selection) << "a click without moving leaves none";

    drag(view.get(), {10, 10}, {400, 10});
    EXPECT_FALSE(view->selection) << "a single row of points is no rectangle";
}

TEST_F(AreaView, TheLimitConfinesEveryPosition) {
    const QRectF window(100, 50, 600, 400);
    auto view = make(window, window.topLeft());
    drag(view.get(), {200, 100}, {950, 680});
    ASSERT_TRUE(view->selection);
    EXPECT_EQ(*view->selection, QRectF(200, 100, 500, 350)) << "stops at the window's edge";
    hover(view.get(), {990, 690});
    EXPECT_EQ(view->pointer(), QPointF(700, 450));
    EXPECT_EQ(view->labelText(), QStringLiteral("editors.pickAreaMeasure 500 350 100 50"));
    view->selection.reset();
    EXPECT_EQ(view->labelText(), QStringLiteral("editors.pickAreaPointer 600 400")) << "the pointer in the window";
}

TEST_F(AreaView, KeysNudgeAcceptAndCancel) {
    auto view = make();
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_TRUE(finished.empty()) << "Return without a selection does nothing";
    EXPECT_FALSE(view->selection);

    view->selection = QRectF(795, 100, 200, 100);
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(*view->selection, QRectF(800, 100, 200, 100));
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(*view->selection, QRectF(799, 100, 201, 100));
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(*view->selection, QRectF(799, 90, 201, 100));
    EXPECT_FALSE(view->pointer()) << "arrow keys never move the pointer";

    QTest::keyClick(view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], QRectF(799, 90, 201, 100));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_FALSE(finished[1]);
    QTest::keyClick(view.get(), Qt::Key_Period, Qt::ControlModifier);
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_FALSE(finished[2]) << "the cancel command";

    view->finish = nullptr;
    QTest::keyClick(view.get(), Qt::Key_Escape);  // nothing to call: no crash, nothing recorded
    EXPECT_EQ(finished.size(), 3u);
}

TEST_F(AreaView, CursorsAndLabelNumbers) {
    auto view = make(std::nullopt, {300, 200});
    EXPECT_EQ(view->labelText(), QString()) << "nothing before the mouse moves";
    hover(view.get(), {250.4, 100.6});
    EXPECT_EQ(view->labelText(), QStringLiteral("editors.pickAreaPointer -50 -99"));
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    view->selection = QRectF(100, 100, 200, 100);
    hover(view.get(), {97, 150});
    EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
    hover(view.get(), {200, 203});
    EXPECT_EQ(view->cursor().shape(), Qt::SizeVerCursor);
    hover(view.get(), {200, 150});
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    hover(view.get(), {300, 200});
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor) << "a corner";
    EXPECT_EQ(view->labelText(), QStringLiteral("editors.pickAreaMeasure 200 100 -200 -100"))
        << "left of and above the anchor";
}

// The overlay drawn into a picture of 1000 x 700 over a light grey screen.
class AreaDrawing : public AreaView {
protected:
    QImage render(AreaSelectionView& view) {
        QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        view.paintOverlay(painter, QRectF(0, 0, 1000, 700));
        return image;
    }
    static bool dimmed(QColor c) { return c.red() < 140 && c.red() > 100 && c.red() == c.green(); }
    static bool bright(QColor c) { return c.red() == 200 && c.green() == 200 && c.blue() == 200; }
    static bool dark(QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }
};

TEST_F(AreaDrawing, PictureDimmedOutsideTheSelection) {
    const QRectF window(100, 50, 600, 400);
    auto view = make(window, window.topLeft());
    QImage before = render(*view);
    EXPECT_TRUE(dimmed(before.pixelColor(500, 300))) << "without a selection everything is dimmed";
    EXPECT_TRUE(dimmed(before.pixelColor(20, 20)));
    // The anchor's cross: yellow on the anchor.
    const QColor yellow = look::Palette::current().yellow;
    EXPECT_EQ(before.pixelColor(100 + 5, 50).rgb(), yellow.rgb());
    EXPECT_EQ(before.pixelColor(100, 50 - 7).rgb(), yellow.rgb());
    EXPECT_TRUE(dark(before.pixelColor(100 + 5, 49))) << "the dark wide stroke around it";
    // The instructions' box: dark, its bottom 46 above the display's bottom.
    EXPECT_TRUE(dark(before.pixelColor(500, 700 - 48)));
    EXPECT_TRUE(dimmed(before.pixelColor(500, 700 - 44)));

    view->selection = QRectF(200, 100, 300, 200);
    QImage after = render(*view);
    EXPECT_TRUE(bright(after.pixelColor(350, 200))) << "the selection shows the picture unchanged";
    EXPECT_TRUE(dimmed(after.pixelColor(150, 200)));
    EXPECT_TRUE(dimmed(after.pixelColor(350, 330))) << "below the measure label's row";
    // A handle at the top-left corner is white in the middle.
    EXPECT_EQ(after.pixelColor(200, 100).lightness(), 255);
    // The measure label sits 8 below the selection, aligned with its left edge.
    EXPECT_TRUE(dark(after.pixelColor(212, 300 + 8 + 2)));
}

TEST_F(AreaDrawing, LabelsMoveAboveAtTheBottomAndLeftAtTheRightEdge) {
    auto view = make();
    view->selection = QRectF(300, 600, 200, 100);
    QImage bottom = render(*view);
    EXPECT_TRUE(dark(bottom.pixelColor(312, 600 - 8 - 3))) << "the label above the selection";
    view->selection = QRectF(900, 100, 100, 100);
    QImage right = render(*view);
    EXPECT_TRUE(dimmed(right.pixelColor(997, 212))) << "4 points kept free at the right";
    EXPECT_TRUE(dark(right.pixelColor(990, 212)));
}

}  // namespace
}  // namespace fremo::app::pick
