// The overlay's arithmetic: rounding and confining, what a press grabs, drags, arrow keys, cursors, label
// placement and where the overlay puts its anchor, limit and starting selection.
#include <gtest/gtest.h>

#include <ostream>

#include "FremoApp/visual/pick/area_geometry.hpp"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRectF& r, std::ostream* out) {
    *out << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QPointF& p, std::ostream* out) { *out << "(" << p.x() << ", " << p.y() << ")"; }
QT_END_NAMESPACE

namespace fremo::app::pick {
namespace {

const QRectF screen(0, 0, 1000, 700);

TEST(AreaGeometry, RoundingHalvesAwayFromZeroAndConfining) {
    EXPECT_EQ(wholePoints(2.5), 3);
    EXPECT_EQ(wholePoints(-2.5), -3);
    EXPECT_EQ(wholePoints(2.49), 2);
    EXPECT_EQ(roundedPoint({10.5, 20.4}, screen), QPointF(11, 20));
    EXPECT_EQ(roundedPoint({-30, 900}, screen), QPointF(0, 700)) << "the far edges are reachable";
    EXPECT_EQ(roundedPoint({5000, -1}, QRectF(100, 50, 600, 400)), QPointF(700, 50));
}

TEST(AreaGeometry, FittingNormalisesRoundsAndPushesInside) {
    struct Case {
        QRectF in;
        QRectF box;
        QRectF out;
    } cases[] = {
        {{10.4, 20.6, 100.5, 50.2}, screen, {10, 21, 101, 50}},
        {{110, 120, -100, -100}, screen, {10, 20, 100, 100}},         // normalised
        {{950, 650, 200, 100}, screen, {800, 600, 200, 100}},           // pushed back, size kept
        {{-20, -5, 0.2, 0}, screen, {0, 0, 1, 1}},                      // at least 1 x 1
        {{0, 0, 5000, 5000}, screen, {0, 0, 1000, 700}},                // never larger than the box
        {{0, 0, 50, 50}, QRectF(100, 50, 600, 400), {100, 50, 50, 50}}, // inside a window's limit
    };
    for (const auto& c : cases) EXPECT_EQ(fittedRect(c.in, c.box), c.out);
}

TEST(AreaGeometry, PressesGrabEdgesWithinSixPoints) {
    const QRectF s(100, 100, 200, 100);
    struct Case {
        QPointF at;
        PressKind kind;
        Edges edges;
    } cases[] = {
        {{94, 150}, PressKind::resize, left},   // 6 outside the left edge
        {{93, 150}, PressKind::draw, 0},        // 7 outside: a new rectangle
        {{305, 150}, PressKind::resize, right}, // 5 outside the right edge
        {{306, 150}, PressKind::draw, 0},       // the grown rectangle's far edge is not in it
        {{200, 94}, PressKind::resize, top},
        {{200, 205}, PressKind::resize, bottom},
        {{200, 206}, PressKind::draw, 0},
        {{200, 150}, PressKind::move, 0},
        {{100, 100}, PressKind::resize, left | top},
        {{302, 198}, PressKind::resize, right | bottom},
        {{500, 500}, PressKind::draw, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(classifyPress(c.at, s), (Press{c.kind, c.edges}));
    }
    EXPECT_EQ(classifyPress({200, 150}, std::nullopt), (Press{PressKind::draw, 0}));
    // Narrow selections: the left edge wins over the right one, the top over the bottom.
    EXPECT_EQ(classifyPress({105, 105}, QRectF(100, 100, 10, 10)), (Press{PressKind::resize, left | top}));
}

TEST(AreaGeometry, DragsDrawAndResizeWithoutCrossing) {
    EXPECT_EQ(drawnRect({300, 200}, {100, 50}), QRectF(100, 50, 200, 150)) << "towards the top-left";
    EXPECT_EQ(drawnRect({100, 50}, {300, 200}), QRectF(100, 50, 200, 150));
    EXPECT_FALSE(drawnRect({100, 50}, {300, 50})) << "a single row of points";
    EXPECT_FALSE(drawnRect({100, 50}, {100, 50}));
    const QRectF s(100, 100, 200, 100);
    EXPECT_EQ(resizedRect(s, left, {400, 150}), QRectF(299, 100, 1, 100)) << "stops a point short";
    EXPECT_EQ(resizedRect(s, right, {50, 150}), QRectF(100, 100, 1, 100));
    EXPECT_EQ(resizedRect(s, top | right, {350, 80}), QRectF(100, 80, 250, 120));
    EXPECT_EQ(resizedRect(s, bottom, {0, 400}), QRectF(100, 100, 200, 300));
}

TEST(AreaGeometry, ArrowKeysMoveOrResizeInsideTheBox) {
    struct Case {
        const char* name;
        QRectF from;
        Arrow arrow;
        bool shift, option;
        QRectF to;
    } cases[] = {
        {"right", {100, 100, 200, 100}, Arrow::right, false, false, {101, 100, 200, 100}},
        {"up", {100, 100, 200, 100}, Arrow::up, false, false, {100, 99, 200, 100}},
        {"shift down", {100, 100, 200, 100}, Arrow::down, true, false, {100, 110, 200, 100}},
        {"shift right near the edge", {795, 100, 200, 100}, Arrow::right, true, false, {800, 100, 200, 100}},
        {"option right on the edge widens leftwards", {800, 100, 200, 100}, Arrow::right, false, true,
         {799, 100, 201, 100}},
        {"option left on one point", {100, 100, 1, 50}, Arrow::left, false, true, {100, 100, 1, 50}},
        {"option up makes it shorter", {100, 100, 200, 100}, Arrow::up, false, true, {100, 100, 200, 99}},
        {"option shift down", {100, 100, 200, 100}, Arrow::down, true, true, {100, 100, 200, 110}},
        {"left at the edge", {0, 0, 10, 10}, Arrow::left, false, false, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nudgedRect(c.from, c.arrow, c.shift, c.option, screen), c.to);
    }
    // Widening up to the whole box and no further.
    QRectF wide(0, 100, 990, 100);
    for (int i = 0; i < 30; ++i) wide = nudgedRect(wide, Arrow::right, false, true, screen);
    EXPECT_EQ(wide, QRectF(0, 100, 1000, 100));
}

TEST(AreaGeometry, CursorsFollowWhatAPressWouldDo) {
    const QRectF s(100, 100, 200, 100);
    EXPECT_EQ(cursorShape({5, 5}, std::nullopt), CursorShape::crosshair);
    EXPECT_EQ(cursorShape({97, 150}, s), CursorShape::leftRight);
    EXPECT_EQ(cursorShape({303, 150}, s), CursorShape::leftRight);
    EXPECT_EQ(cursorShape({200, 98}, s), CursorShape::upDown);
    EXPECT_EQ(cursorShape({100, 100}, s), CursorShape::crosshair) << "corners";
    EXPECT_EQ(cursorShape({200, 150}, s), CursorShape::openHand);
    EXPECT_EQ(cursorShape({600, 600}, s), CursorShape::crosshair);
}

TEST(AreaGeometry, HandlesAndLabelPlacement) {
    const auto handles = handleRects(QRectF(10, 20, 100, 50));
    ASSERT_EQ(handles.size(), 8u);
    EXPECT_EQ(handles[0], QRectF(6.5, 16.5, 7, 7));      // top-left
    EXPECT_EQ(handles[1], QRectF(6.5, 41.5, 7, 7));      // left middle
    EXPECT_EQ(handles[3], QRectF(56.5, 16.5, 7, 7));     // top middle
    EXPECT_EQ(handles[7], QRectF(106.5, 66.5, 7, 7));    // bottom-right
    EXPECT_EQ(handleRects(QRectF(5, 5, 1, 1)).size(), 8u);

    const QSizeF text(80, 14);  // box 96 x 22
    EXPECT_EQ(labelBox(text, QRectF(100, 100, 200, 100), screen), QRectF(100, 208, 96, 22)) << "below";
    EXPECT_EQ(labelBox(text, QRectF(100, 600, 200, 100), screen), QRectF(100, 570, 96, 22)) << "above at the bottom";
    EXPECT_EQ(labelBox(text, QRectF(950, 100, 50, 50), screen), QRectF(900, 158, 96, 22)) << "4 from the right";
    EXPECT_EQ(labelBox(text, QRectF(-50, 0, 2, 690), screen), QRectF(4, 4, 96, 22)) << "4 from the top and left";
    EXPECT_EQ(labelBox(text, QRectF(0, 0, 0, 0), QRectF(0, 0, 50, 700)).x(), 50 - 96 - 4) << "right margin wins";
    EXPECT_EQ(instructionsBox(QSizeF(300, 16), screen), QRectF(336, 624, 328, 30));
    EXPECT_EQ(screen.bottom() - instructionsBox(QSizeF(300, 16), screen).bottom(), 46);
}

TEST(AreaGeometry, OverlayPlacementOnADisplay) {
    const QRectF second(1000, 0, 800, 600);
    // Window mode: anchored on the window, limited to it, starting from the step's area.
    auto window = placeOverlay(AreaMode::window, {1100, 50}, Frame{{1100, 50}, {600, 400}},
                               Frame{{10, 20}, {300, 200}}, second);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->anchor, QPointF(100, 50));
    EXPECT_EQ(window->limit, QRectF(100, 50, 600, 400));
    EXPECT_EQ(window->outline, QRectF(100, 50, 600, 400));
    EXPECT_EQ(window->start, QRectF(110, 70, 300, 200));
    EXPECT_EQ(frameFromAnchor(*window->start, window->anchor), (Frame{{10, 20}, {300, 200}}));
    // A starting area partly outside the window: no starting selection.
    EXPECT_FALSE(placeOverlay(AreaMode::window, {1100, 50}, Frame{{1100, 50}, {600, 400}},
                              Frame{{500, 300}, {300, 200}}, second)
                     ->start);
    // The whole window, edges included, still qualifies.
    EXPECT_TRUE(placeOverlay(AreaMode::window, {1100, 50}, Frame{{1100, 50}, {600, 400}},
                             Frame{{0, 0}, {600, 400}}, second)
                    ->start);
    // Window mode without a window frame cannot pick.
    EXPECT_FALSE(placeOverlay(AreaMode::window, {1100, 50}, std::nullopt, Frame{{0, 0}, {10, 10}}, second));
    // Screen mode: anchored on the reference origin, a negative x is fine inside the display.
    auto screenMode = placeOverlay(AreaMode::screen, {1300, 50}, std::nullopt, Frame{{-180, 0}, {560, 380}}, second);
    ASSERT_TRUE(screenMode);
    EXPECT_EQ(screenMode->anchor, QPointF(300, 50));
    EXPECT_FALSE(screenMode->limit);
    EXPECT_FALSE(screenMode->outline);
    EXPECT_EQ(screenMode->start, QRectF(120, 50, 560, 380));
    // A rectangle under a point high is no starting selection.
    EXPECT_FALSE(placeOverlay(AreaMode::screen, {1300, 50}, std::nullopt, Frame{{0, 0}, {0.5, 10}}, second)->start);
}

}  // namespace
}  // namespace fremo::app::pick
