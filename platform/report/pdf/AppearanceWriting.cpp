/*
 * Turns template appearance values into PDF drawing calls on a PageContent. Colours become RGB
 * components, line styles become pens with dash arrays, fills become solid, hatched, gradient or
 * glass paint, and frames become a shadow plus up to four styled sides. writeFrame draws each side
 * through writeStyledLine, which draws the double style as two solid parallels. Each clip is set
 * inside a save and restore pair so it does not carry over to later drawing.
 */
#include "report/pdf/AppearanceWriting.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <cmath>

namespace velkaro::report::pdf {

namespace {

// Dash lengths in page units. Solid and other unlisted styles get an empty array, which penOf
// turns into a square-capped solid line.
std::vector<double> dashPattern(LineStyle style) {
    switch (style) {
    case LineStyle::Dash:
        return {18, 6};
    case LineStyle::Dot:
    case LineStyle::Square:
        return {3, 3};
    case LineStyle::DashDot:
        return {9, 6, 3, 6};
    case LineStyle::DashDotDot:
        return {9, 3, 3, 3, 3, 3};
    case LineStyle::AltDot:
        return {1, 1};
    default:
        return {};
    }
}

enum class Hatch {
    Solid,
    Clear,
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross
};

// Case-insensitive lookup of the brush style name; an unknown or empty name counts as Solid.
Hatch hatchOf(std::string_view name) {
    const std::pair<const char*, Hatch> names[] = {{"bsClear", Hatch::Clear},
                                                   {"bsHorizontal", Hatch::Horizontal},
                                                   {"bsVertical", Hatch::Vertical},
                                                   {"bsFDiagonal", Hatch::ForwardDiagonal},
                                                   {"bsBDiagonal", Hatch::BackwardDiagonal},
                                                   {"bsCross", Hatch::Cross},
                                                   {"bsDiagCross", Hatch::DiagonalCross}};
    for (const auto& [text, hatch] : names)
        if (equalsIgnoreAsciiCase(name, text))
            return hatch;
    return Hatch::Solid;
}

void writeHatch(PageContent& page, const Box& box, Hatch hatch, int32_t tcolor) {
    constexpr double kPitch = 8;
    const double left = box.left, top = box.top, right = box.right(), bottom = box.bottom();
    page.save();
    page.clipRectangle(left, top, box.width, box.height);
    const bool horizontal = hatch == Hatch::Horizontal || hatch == Hatch::Cross;
    const bool vertical = hatch == Hatch::Vertical || hatch == Hatch::Cross;
    const bool forward = hatch == Hatch::ForwardDiagonal || hatch == Hatch::DiagonalCross;
    const bool backward = hatch == Hatch::BackwardDiagonal || hatch == Hatch::DiagonalCross;
    if (horizontal)
        for (double y = top + kPitch / 2; y < bottom; y += kPitch)
            page.moveTo(left, y), page.lineTo(right, y);
    if (vertical)
        for (double x = left + kPitch / 2; x < right; x += kPitch)
            page.moveTo(x, top), page.lineTo(x, bottom);
    // Each diagonal runs width + height in both x and y, so from any start along the top edge it
    // crosses the whole clipped box.
    const double span = box.width + box.height;
    if (forward) // top-left to bottom-right
        for (double d = -box.height; d < box.width; d += kPitch)
            page.moveTo(left + d, top), page.lineTo(left + d + span, top + span);
    if (backward)
        for (double d = 0; d < span; d += kPitch)
            page.moveTo(left + d, top), page.lineTo(left + d - span, top + span);
    // A single stroke paints every subpath queued above.
    page.stroke(penOf(1, tcolor, LineStyle::Solid));
    page.restore();
}

void writeGradient(PageContent& page, const Box& box, const Fill& fill) {
    const Rgb start = colourOf(fill.gradientStartColor), end = colourOf(fill.gradientEndColor);
    const std::string_view style = fill.gradientStyle;
    page.save();
    page.clipRectangle(box.left, box.top, box.width, box.height);
    // Vertical styles shade from top to bottom, all others from left to right.
    const bool vertical =
        equalsIgnoreAsciiCase(style, "gsVertical") || equalsIgnoreAsciiCase(style, "gsVertCenter");
    const bool centred =
        equalsIgnoreAsciiCase(style, "gsVertCenter") || equalsIgnoreAsciiCase(style, "gsHorizCenter");
    const double x0 = box.left, y0 = box.top;
    // The end of the shading axis is the bottom-left corner for vertical styles and the top-right
    // corner otherwise.
    const double x1 = vertical ? box.left : box.right(), y1 = vertical ? box.bottom() : box.top;
    if (equalsIgnoreAsciiCase(style, "gsElliptic") || equalsIgnoreAsciiCase(style, "gsRectangle")) {
        // Centre in the end colour, edges in the start colour: a linear stand-in from both sides.
        const double midX = (x0 + box.right()) / 2;
        page.save();
        // The inner save drops the left-half clip before the right half is clipped; the final
        // restore removes the right-half clip.
        page.clipRectangle(box.left, box.top, box.width / 2, box.height);
        page.shade({x0, y0, midX, y0, start, end});
        page.restore();
        page.clipRectangle(midX, box.top, box.width / 2, box.height);
        page.shade({midX, y0, box.right(), y0, end, start});
    } else if (centred) {
        // Centred styles shade from start to end up to the middle and from end back to start after
        // it, e.g. left 0 and width 100 give 0–50 and 50–100.
        const double midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
        page.save();
        if (vertical)
            page.clipRectangle(box.left, box.top, box.width, box.height / 2);
        else
            page.clipRectangle(box.left, box.top, box.width / 2, box.height);
        page.shade({x0, y0, midX, midY, start, end});
        page.restore();
        if (vertical)
            page.clipRectangle(box.left, midY, box.width, box.height / 2);
        else
            page.clipRectangle(midX, box.top, box.width / 2, box.height);
        page.shade({midX, midY, x1, y1, end, start});
    } else {
        page.shade({x0, y0, x1, y1, start, end});
    }
    page.restore();
}

void writeSide(PageContent& page, double x1, double y1, double x2, double y2, const FrameLine& line) {
    writeStyledLine(page, x1, y1, x2, y2, line.width, line.color, line.style);
}

} // namespace

Rgb colourOf(int32_t tcolor) {
    // toRgb gives 0xRRGGBB, and each channel is divided by 255, e.g. 0x80 becomes about 0.502.
    const uint32_t rgb = toRgb(tcolor);
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
            float(rgb & 0xFF) / 255.0f};
}

Pen penOf(double width, int32_t tcolor, LineStyle style) {
    Pen pen;
    pen.colour = colourOf(tcolor);
    // Negative widths are clamped to 0.
    pen.width = std::max(width, 0.0);
    pen.dash = dashPattern(style);
    // Solid lines and the Square style use square caps; other dashed styles use butt caps so their
    // gaps keep the listed length.
    pen.cap = pen.dash.empty() || style == LineStyle::Square ? Pen::Cap::Square : Pen::Cap::Butt;
    return pen;
}

void writeStyledLine(PageContent& page, double x1, double y1, double x2, double y2, double width,
                     int32_t tcolor, LineStyle style) {
    // Colours for which isNoColor holds, and widths of zero or less, draw nothing.
    if (isNoColor(tcolor) || width <= 0)
        return;
    if (style != LineStyle::Double) {
        page.line(x1, y1, x2, y2, penOf(width, tcolor, style));
        return;
    }
    const double length = std::hypot(x2 - x1, y2 - y1);
    // A zero-length double line is skipped, because its normal would need a division by zero.
    if (length <= 0)
        return;
    // The unit normal scaled by the width puts the two lines one width on either side of the
    // centre line, e.g. (0,0) to (10,0) at width 1 gives lines at y = 1 and y = -1.
    const double nx = -(y2 - y1) / length * width, ny = (x2 - x1) / length * width;
    const Pen pen = penOf(width, tcolor, LineStyle::Solid);
    page.line(x1 + nx, y1 + ny, x2 + nx, y2 + ny, pen);
    page.line(x1 - nx, y1 - ny, x2 - nx, y2 - ny, pen);
}

void writeFill(PageContent& page, const Box& box, const Fill& fill) {
    // Boxes with no area paint nothing.
    if (box.width <= 0 || box.height <= 0)
        return;
    switch (fill.kind) {
    case FillKind::Brush: {
        // The background colour is painted first, so the hatch lies on top of it.
        if (!isNoColor(fill.backColor))
            page.fillRectangle(box.left, box.top, box.width, box.height, colourOf(fill.backColor));
        const Hatch hatch = hatchOf(fill.brushStyle);
        if (hatch != Hatch::Solid && hatch != Hatch::Clear && !isNoColor(fill.foreColor))
            writeHatch(page, box, hatch, fill.foreColor);
        break;
    }
    case FillKind::Gradient:
        writeGradient(page, box, fill);
        break;
    case FillKind::Glass:
        if (isNoColor(fill.backColor))
            break;
        {
            const Rgb colour = colourOf(fill.backColor);
            page.fillRectangle(box.left, box.top, box.width, box.height, colour);
            // Glass covers the top half with the colour moved halfway to white, e.g. a channel of
            // 0.2 becomes 0.6.
            const Rgb light{(colour.red + 1) / 2, (colour.green + 1) / 2, (colour.blue + 1) / 2};
            page.fillRectangle(box.left, box.top, box.width, box.height / 2, light);
        }
        break;
    }
}

void writeFrame(PageContent& page, const Box& box, const Frame& frame) {
    if (frame.dropShadow && frame.shadowWidth > 0 && !isNoColor(frame.shadowColor)) {
        const double shadow = frame.shadowWidth;
        const Rgb colour = colourOf(frame.shadowColor);
        // The shadow is two strips outside the box, each as thick as the shadow width: the right
        // strip shifted down and the bottom strip shifted right by that width.
        page.fillRectangle(box.right(), box.top + shadow, shadow, box.height, colour);
        page.fillRectangle(box.left + shadow, box.bottom(), box.width - shadow, shadow, colour);
    }
    const double left = box.left, top = box.top, right = box.right(), bottom = box.bottom();
    // A side is drawn only if its bit is set in sides, using that side's own width, colour and
    // style.
    if (frame.sides & kFrameTop)
        writeSide(page, left, top, right, top, frame.top);
    if (frame.sides & kFrameBottom)
        writeSide(page, left, bottom, right, bottom, frame.bottom);
    if (frame.sides & kFrameLeft)
        writeSide(page, left, top, left, bottom, frame.left);
    if (frame.sides & kFrameRight)
        writeSide(page, right, top, right, bottom, frame.right);
}

} // namespace velkaro::report::pdf
