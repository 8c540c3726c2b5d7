/*
 * Tests for paintShape and paintCheckMark. Each shape or mark is painted into an image through
 * paintAt, and the share of pixels of the expected colour is measured in small probe regions. This
 * checks where the fill, the outline and the tick land, and that nothing spills outside the box.
 */
#include "report/render/ShapePainting.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace velkaro::report::render {
namespace {

using testing::deviceRegion;
using testing::paintAt;
using testing::shareOf;

// Where a shape in the box (10, 10, 80, 80) is filled: near its top-left corner, near its bottom-left
// corner, at its centre and just under the middle of its top edge.
TEST(ShapePainting, FillFollowsTheOutline) {
    // The expected answer for each of the four probes, true meaning filled.
    struct Case {
        ShapeKind kind;
        bool corner, bottomCorners, centre, nearTopEdgeMiddle;
    };
    // Diagonal1 is a line shape, so none of the probes is filled.
    const Case cases[] = {
        {ShapeKind::Rectangle, true, true, true, true}, {ShapeKind::RoundRectangle, false, false, true, true},
        {ShapeKind::Ellipse, false, false, true, true}, {ShapeKind::Triangle, false, true, true, true},
        {ShapeKind::Diamond, false, false, true, true}, {ShapeKind::Diagonal1, false, false, false, false},
    };
    ItemAppearance look;
    // The test expects back colour 0x0000FF to come out as pure red, so the lowest byte is read as
    // red.
    look.fill.backColor = 0x0000FF;
    // With no frame colour, only the fill can reach the probes.
    look.frame.color = colors::kNone;
    const QColor red(255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // At 192 dpi the scale is 2. The corner probe (11, 11, 2, 2) becomes device pixels
        // QRect(22, 22, 4, 4).
        const double dpi = 192;
        const QImage image = paintAt(dpi, 100, 100, [&](QPainter& painter) {
            paintShape(painter, QRectF(10, 10, 80, 80), c.kind, 0, look);
        });
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 11, 11, 2, 2), red) > 0.9, c.corner);
        // This probe sits near the bottom-left corner. The triangle fills it, since its base runs
        // along the bottom of the box.
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 14, 87, 2, 2), red) > 0.9, c.bottomCorners);
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 49, 49, 2, 2), red) > 0.9, c.centre);
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 49, 12, 2, 2), red) > 0.9, c.nearTopEdgeMiddle);
        // The band 0–9 units covers device rows 0–17, all above the box top at row 20. No red
        // there means that nothing is drawn above the box.
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 0, 0, 100, 9), red), 0.0);
    }
}

TEST(ShapePainting, OutlineTakesTheFrameLine) {
    ItemAppearance look;
    look.frame.color = 0xFF0000;
    look.frame.width = 3;
    // At 96 dpi page units and pixels coincide, so the probes are plain QRects.
    const double dpi = 96;
    const QColor blue(0, 0, 255);
    for (ShapeKind kind : {ShapeKind::Diagonal1, ShapeKind::Diagonal2, ShapeKind::Ellipse}) {
        SCOPED_TRACE(int(kind));
        const QImage image = paintAt(dpi, 100, 100, [&](QPainter& painter) {
            paintShape(painter, QRectF(10, 10, 80, 80), kind, 0, look);
        });
        const bool falling = kind == ShapeKind::Diagonal1;
        const bool rising = kind == ShapeKind::Diagonal2;
        // The point (20, 20) lies on the falling line from (10, 10) to (90, 90). The point (20,
        // 80) lies on the rising line from (10, 90) to (90, 10).
        EXPECT_EQ(shareOf(image, QRect(19, 19, 2, 2), blue) > 0.9, falling);
        EXPECT_EQ(shareOf(image, QRect(19, 79, 2, 2), blue) > 0.9, rising);
        // The 2x2 probe straddles the ellipse's top at y = 10, where the 3-wide line covers only
        // part of it, hence the 0.5 threshold.
        EXPECT_EQ(shareOf(image, QRect(49, 9, 2, 2), blue) > 0.5, kind == ShapeKind::Ellipse);
    }
}

TEST(ShapePainting, CheckMarksOnlyWhenTicked) {
    const QColor green(0, 128, 0);
    for (CheckKind kind : {CheckKind::Cross, CheckKind::Check, CheckKind::LineMark, CheckKind::Plus}) {
        SCOPED_TRACE(int(kind));
        const QImage ticked = paintAt(96, 40, 40, [&](QPainter& painter) {
            // The colour 0x008000 has only a green byte, so it reads as (0, 128, 0) in either byte
            // order.
            paintCheckMark(painter, QRectF(10, 10, 20, 20), kind, true, 0x008000);
        });
        const QImage unticked = paintAt(96, 40, 40, [&](QPainter& painter) {
            paintCheckMark(painter, QRectF(10, 10, 20, 20), kind, false, 0x008000);
        });
        EXPECT_GT(shareOf(ticked, QRect(10, 10, 20, 20), green), 0.05);
        // The band above the box is probed with a wide tolerance of 100, so even faint antialiased
        // green would count.
        EXPECT_EQ(shareOf(ticked, QRect(0, 0, 40, 9), green, 100), 0.0);
        // Tolerance 0 against white: an unticked box leaves every pixel untouched.
        EXPECT_EQ(shareOf(unticked, unticked.rect(), Qt::white, 0), 1.0);
    }
}

} // namespace
} // namespace velkaro::report::render
