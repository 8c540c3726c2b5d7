/*
 * Checks paintFrame, paintFill and paintLine by painting once with paintAt and measuring, with
 * shareOf, how much of a region holds a colour. Each test builds its Frame, Fill or LineDrawing by
 * hand. Colours are written as template numbers. The checks cover where each side lands, how thin
 * lines snap to device pixels, dash proportions, double lines, shadows, fill kinds and arrow
 * heads.
 */
#include "report/render/FramePainting.h"
#include "RenderTestSupport.h"
#include "report/render/Colors.h"
#include "report/render/LinePainting.h"

#include <gtest/gtest.h>

namespace velkaro::report::render {
namespace {

using testing::deviceRegion;
using testing::paintAt;
using testing::shareOf;

// Template colours are 0xBBGGRR, so this is pure red and kBlue is pure blue.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;

// Sets the frame-wide colour, style and width and also each side's FrameLine to the same values,
// so the checks hold whichever of the two paintFrame reads.
Frame frameOf(uint32_t sides, double width, int32_t color, LineStyle style = LineStyle::Solid) {
    Frame frame;
    frame.sides = sides;
    frame.width = width;
    frame.color = color;
    frame.style = style;
    frame.left = frame.top = frame.right = frame.bottom = FrameLine{color, style, width};
    return frame;
}

// A width of 2 is centred on each edge, so the top edge at y 10 is tested by the strip from 9.5 to
// 10.5. The right side is left out of sides, so the strip from 88 to 92 across x 90 must hold no
// red.
TEST(FramePainting, SidesAreDrawnOnTheBoxEdgesAtEveryResolution) {
    for (double dpi : {96.0, 150.0, 300.0, 600.0}) {
        SCOPED_TRACE(dpi);
        const QImage image = paintAt(dpi, 100, 60, [](QPainter& painter) {
            paintFrame(painter, QRectF(10, 10, 80, 40),
                       frameOf(kFrameLeft | kFrameTop | kFrameBottom, 2, kRed));
        });
        const QColor red(255, 0, 0);
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 20, 9.5, 60, 1), red), 0.9);  // top
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 20, 49.5, 60, 1), red), 0.9); // bottom
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 9.5, 20, 1, 20), red), 0.9);  // left
        EXPECT_EQ(shareOf(image, deviceRegion(dpi, 88, 20, 4, 20), red), 0.0);   // no right side
        EXPECT_GT(shareOf(image, deviceRegion(dpi, 15, 15, 70, 30), Qt::white, 0), 0.99);
    }
}

// The edge at y 20.3 falls between device pixels and antialiasing is on, yet each case expects
// whole red pixels and no grey. Widths below a pixel still cover one, as 0.33 at 96 dpi shows. A
// width of 1 at 150 dpi spans 1.56 pixels and gives 2.
TEST(FramePainting, ThinLinesCoverWholeDevicePixelsAtAnyDensity) {
    struct Case {
        double dpi, pixelRatio, width;
        int pixels; // device pixels the line covers
    };
    const Case cases[] = {{96, 1, 0.33, 1}, {96, 1, 1, 1},  {96, 2, 0.33, 1},
                          {96, 2, 1, 2},    {150, 1, 1, 2}, {300, 1, 0.33, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::make_tuple(c.dpi, c.pixelRatio, c.width)));
        QImage image(int(100 * c.dpi / 96 * c.pixelRatio), int(40 * c.dpi / 96 * c.pixelRatio),
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(c.pixelRatio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // One unit is one pixel at 96 dpi, so the scale is dpi / 96 on top of the device pixel
        // ratio.
        painter.setTransform(QTransform::fromScale(c.dpi / 96, c.dpi / 96));
        paintFrame(painter, QRectF(10, 20.3, 80, 10), frameOf(kFrameTop, c.width, kRed));
        painter.end();
        const int column = image.width() / 2;
        int red = 0, grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(column, y);
            red += pixel == QColor(255, 0, 0);
            grey += pixel != QColor(255, 0, 0) && pixel != QColor(255, 255, 255);
        }
        EXPECT_EQ(red, c.pixels);
        EXPECT_EQ(grey, 0); // no half-covered pixels
    }
}

// The edge is 300 units long at 300 dpi. Each style must ink a share of it within its row's
// bounds, so solid is near full and dots are about half.
TEST(FramePainting, LineStylesLeaveGapsInProportion) {
    struct Case {
        LineStyle style;
        double lowest, highest; // share of the edge that is inked
    };
    const Case cases[] = {
        {LineStyle::Solid, 0.95, 1.0},   {LineStyle::Dash, 0.65, 0.85},      {LineStyle::Dot, 0.35, 0.65},
        {LineStyle::DashDot, 0.45, 0.7}, {LineStyle::DashDotDot, 0.5, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lineStyleName(c.style));
        const double dpi = 300;
        const QImage image = paintAt(dpi, 300, 20, [&](QPainter& painter) {
            paintFrame(painter, QRectF(0, 10, 300, 5), frameOf(kFrameTop, 1, kBlue, c.style));
        });
        const double inked = shareOf(image, deviceRegion(dpi, 0, 10, 288, 0.1), QColor(0, 0, 255), 100);
        EXPECT_GE(inked, c.lowest);
        EXPECT_LE(inked, c.highest);
    }
}

// A double line of width 1 puts one line near 19 and one near 21, each tested by a 0.4-unit strip.
// The edge at 20 itself is left white.
TEST(FramePainting, DoubleLineIsTwoLinesAroundTheEdge) {
    const double dpi = 600;
    const QImage image = paintAt(dpi, 100, 40, [](QPainter& painter) {
        paintFrame(painter, QRectF(10, 20, 80, 10), frameOf(kFrameTop, 1, kRed, LineStyle::Double));
    });
    const QColor red(255, 0, 0);
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 20, 18.8, 60, 0.4), red), 0.9);
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 20, 20.8, 60, 0.4), red), 0.9);
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 20, 19.8, 60, 0.4), Qt::white), 0.9);
}

// The shadow is 4 units wide and offset down. The strips right of x 60 and below y 60 are blue,
// but the top of the right strip, from 10 to 13, holds none, and neither does the box. Sides is 0,
// so no frame line is drawn.
TEST(FramePainting, ShadowFallsRightAndBelowOutsideTheBox) {
    const double dpi = 150;
    Frame frame = frameOf(0, 1, kRed);
    frame.dropShadow = true;
    frame.shadowWidth = 4;
    frame.shadowColor = kBlue;
    const QImage image = paintAt(
        dpi, 100, 100, [&](QPainter& painter) { paintFrame(painter, QRectF(10, 10, 50, 50), frame); });
    const QColor blue(0, 0, 255);
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 60.5, 20, 3, 40), blue), 0.95); // right strip
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 20, 60.5, 40, 3), blue), 0.95); // bottom strip
    EXPECT_EQ(shareOf(image, deviceRegion(dpi, 60.5, 10, 3, 3), blue), 0.0);   // offset at the top
    EXPECT_EQ(shareOf(image, deviceRegion(dpi, 11, 11, 48, 48), blue), 0.0);   // box itself
}

// A Fill left at its defaults paints nothing, so the box stays white. A system colour number is
// resolved as in the colour tests: 0xFF00000F gives 0xF0F0F0.
TEST(FramePainting, FillsColourTheBox) {
    const double dpi = 96;
    Fill solid;
    solid.backColor = kRed;
    Fill none;
    Fill systemColour;
    systemColour.backColor = int32_t(0xFF00000F);
    const struct {
        const char* name;
        Fill fill;
        QColor expected;
    } cases[] = {
        {"solid", solid, QColor(255, 0, 0)},
        {"clNone", none, QColor(255, 255, 255)},
        {"button face", systemColour, QColor(0xF0, 0xF0, 0xF0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paintAt(
            dpi, 40, 40, [&](QPainter& painter) { paintFill(painter, QRectF(10, 10, 20, 20), c.fill); });
        EXPECT_GT(shareOf(image, QRect(10, 10, 20, 20), c.expected, 2), 0.99);
        EXPECT_GT(shareOf(image, QRect(0, 0, 40, 9), Qt::white, 0), 0.99);
    }
}

// Horizontal runs left to right and vertical runs top to bottom. The pixel at 1,1 is nearly pure
// red and the far end nearly pure blue. The pixel across the direction equals the first one.
TEST(FramePainting, GradientRunsFromStartToEndColour) {
    Fill fill;
    fill.kind = FillKind::Gradient;
    fill.gradientStartColor = kRed;
    fill.gradientEndColor = kBlue;
    for (const char* style : {"gsHorizontal", "gsVertical"}) {
        SCOPED_TRACE(style);
        fill.gradientStyle = style;
        const QImage image = paintAt(
            96, 100, 100, [&](QPainter& painter) { paintFill(painter, QRectF(0, 0, 100, 100), fill); });
        const bool vertical = std::string_view(style) == "gsVertical";
        const QColor first = image.pixelColor(1, 1);
        const QColor last = vertical ? image.pixelColor(1, 98) : image.pixelColor(98, 1);
        const QColor across = vertical ? image.pixelColor(98, 1) : image.pixelColor(1, 98);
        EXPECT_GT(first.red(), 240);
        EXPECT_LT(first.blue(), 15);
        EXPECT_GT(last.blue(), 240);
        EXPECT_LT(last.red(), 15);
        EXPECT_EQ(across, first); // constant across the gradient's direction
    }
}

// The lower half keeps the back colour, while the upper half is blended halfway to white, so blue
// 0,0,255 becomes 127,127,255.
TEST(FramePainting, GlassLightensTheUpperHalf) {
    Fill fill;
    fill.kind = FillKind::Glass;
    fill.backColor = kBlue;
    const QImage image =
        paintAt(96, 40, 40, [&](QPainter& painter) { paintFill(painter, QRectF(0, 0, 40, 40), fill); });
    EXPECT_EQ(image.pixelColor(20, 30), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(127, 127, 255));
}

// Only arrowAtEnd is set. Near the end, at x 175, the rows at 17 and 22 are inked. Near the start,
// at x 15, the row at 17 is empty and only the line at y 20 is inked.
TEST(LinePainting, ArrowHeadsSpreadAtTheChosenEnds) {
    const double dpi = 300;
    LineDrawing line;
    line.color = kRed;
    line.arrowAtEnd = true;
    const QImage image = paintAt(dpi, 200, 40, [&](QPainter& painter) {
        paintLine(painter, {10, 20}, {190, 20}, line);
    });
    const QColor red(255, 0, 0);
    // Near the tip, the head spreads well beyond the 1-unit line; the start end stays thin.
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 175, 17, 2, 1), red), 0.5);
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 175, 22, 2, 1), red), 0.5);
    EXPECT_EQ(shareOf(image, deviceRegion(dpi, 15, 17, 2, 1), red), 0.0);
    EXPECT_GT(shareOf(image, deviceRegion(dpi, 15, 19.8, 2, 0.4), red), 0.9);
}

// Neither a line whose ends meet nor a line in kNone may mark any pixel, so the whole image stays
// pure white.
TEST(LinePainting, ZeroLengthAndNoColourDrawNothing) {
    LineDrawing line;
    LineDrawing invisible;
    invisible.color = colors::kNone;
    const QImage image = paintAt(96, 40, 40, [&](QPainter& painter) {
        paintLine(painter, {20, 20}, {20, 20}, line);
        paintLine(painter, {0, 10}, {40, 10}, invisible);
    });
    EXPECT_EQ(shareOf(image, image.rect(), Qt::white, 0), 1.0);
}

} // namespace
} // namespace velkaro::report::render
