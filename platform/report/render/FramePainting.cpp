/*
 * Paints the fills and frames of report boxes and supplies the pens and crisp-line drawing that
 * line painting also uses. linePen turns a width, colour and style into a QPen whose dashes keep
 * fixed page-unit lengths. drawCrispLine snaps horizontal and vertical lines to whole device
 * pixels on raster devices and passes other lines through unchanged. paintFill chooses a brush,
 * gradient or glass painter by fill kind, and paintFrame draws the shadow first and then each
 * selected side through those helpers.
 */
#include "report/render/FramePainting.h"

#include "base/AsciiCase.h"
#include "report/render/Colors.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace velkaro::report::render {

namespace {

// Dash rhythms of the classic Windows pens, in page units.
QList<qreal> dashPattern(LineStyle style) {
    // Styles without an entry, such as solid, yield an empty pattern, and linePen then keeps the
    // line solid.
    switch (style) {
    case LineStyle::Dash:
        return {18, 6};
    case LineStyle::Dot:
        return {3, 3};
    case LineStyle::DashDot:
        return {9, 6, 3, 6};
    case LineStyle::DashDotDot:
        return {9, 3, 3, 3, 3, 3};
    case LineStyle::AltDot:
        return {1, 1};
    case LineStyle::Square:
        return {3, 3};
    default:
        return {};
    }
}

Qt::BrushStyle hatchStyle(std::string_view name) {
    // Names are matched ignoring ASCII case; any unrecognised name, an empty one included, falls
    // through to a solid fill.
    if (equalsIgnoreAsciiCase(name, "bsHorizontal"))
        return Qt::HorPattern;
    if (equalsIgnoreAsciiCase(name, "bsVertical"))
        return Qt::VerPattern;
    if (equalsIgnoreAsciiCase(name, "bsFDiagonal"))
        return Qt::FDiagPattern;
    if (equalsIgnoreAsciiCase(name, "bsBDiagonal"))
        return Qt::BDiagPattern;
    if (equalsIgnoreAsciiCase(name, "bsCross"))
        return Qt::CrossPattern;
    if (equalsIgnoreAsciiCase(name, "bsDiagCross"))
        return Qt::DiagCrossPattern;
    if (equalsIgnoreAsciiCase(name, "bsClear"))
        return Qt::NoBrush;
    return Qt::SolidPattern;
}

void paintBrushFill(QPainter& painter, const QRectF& box, const Fill& fill) {
    const Qt::BrushStyle style = hatchStyle(fill.brushStyle);
    if (style == Qt::SolidPattern) {
        if (!isTransparent(fill.backColor))
            painter.fillRect(box, toQColor(fill.backColor));
        return;
    }
    // A hatched or clear fill still lays down the back colour first, and only a real hatch then
    // draws its pattern in the fore colour on top.
    if (!isTransparent(fill.backColor))
        painter.fillRect(box, toQColor(fill.backColor));
    if (style != Qt::NoBrush && !isTransparent(fill.foreColor))
        painter.fillRect(box, QBrush(toQColor(fill.foreColor), style));
}

void paintGradientFill(QPainter& painter, const QRectF& box, const Fill& fill) {
    const QColor start = toQColor(fill.gradientStartColor);
    const QColor end = toQColor(fill.gradientEndColor);
    const std::string_view style = fill.gradientStyle;
    if (equalsIgnoreAsciiCase(style, "gsElliptic") || equalsIgnoreAsciiCase(style, "gsRectangle")) {
        // Both styles use the same radial gradient: the end colour at the centre, reaching the
        // start colour at half the larger side. Corners beyond that radius keep the start colour.
        QRadialGradient gradient(box.center(), std::max(box.width(), box.height()) / 2);
        gradient.setColorAt(0, end);
        gradient.setColorAt(1, start);
        painter.fillRect(box, gradient);
        return;
    }
    // Any style other than the ones named here runs left to right; the centre variants go from
    // start to end and back to start across the box.
    const bool vertical =
        equalsIgnoreAsciiCase(style, "gsVertical") || equalsIgnoreAsciiCase(style, "gsVertCenter");
    const bool centred =
        equalsIgnoreAsciiCase(style, "gsVertCenter") || equalsIgnoreAsciiCase(style, "gsHorizCenter");
    QLinearGradient gradient(box.topLeft(), vertical ? box.bottomLeft() : box.topRight());
    gradient.setColorAt(0, start);
    if (centred) {
        gradient.setColorAt(0.5, end);
        gradient.setColorAt(1, start);
    } else {
        gradient.setColorAt(1, end);
    }
    painter.fillRect(box, gradient);
}

// A glass fill: the colour, with its upper half lightened towards white.
void paintGlassFill(QPainter& painter, const QRectF& box, const Fill& fill) {
    if (isTransparent(fill.backColor))
        return;
    const QColor color = toQColor(fill.backColor);
    painter.fillRect(box, color);
    // Each channel moves halfway to 255; dark blue (0, 0, 128) gives (127, 127, 191) on the upper
    // half.
    const QColor light((color.red() + 255) / 2, (color.green() + 255) / 2, (color.blue() + 255) / 2);
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), box.height() / 2), light);
}

// A line centre and width on one device axis, moved so that the line covers whole pixels.
void snapToPixels(double& centre, double& width) {
    // Example: a width of 1.3 pixels on centre 10.2 becomes 1 pixel starting at round(9.7) = 10,
    // so the centre becomes 10.5 and the line fills exactly pixel row 10. Widths under half a
    // pixel still become 1.
    const double pixels = std::max(1.0, std::round(width));
    const double start = std::round(centre - pixels / 2);
    centre = start + pixels / 2;
    width = pixels;
}

void drawSide(QPainter& painter, QPointF from, QPointF to, QPointF outward, const FrameLine& line) {
    if (isTransparent(line.color) || line.width <= 0)
        return;
    // The two lines sit one width outward and one width inward of the edge, each one width thick,
    // which leaves a gap of one width between them.
    if (line.style == LineStyle::Double) {
        QPen pen = linePen(line.width, line.color, LineStyle::Solid);
        const QPointF shift = outward * line.width;
        drawCrispLine(painter, from + shift, to + shift, pen);
        drawCrispLine(painter, from - shift, to - shift, pen);
        return;
    }
    drawCrispLine(painter, from, to, linePen(line.width, line.color, line.style));
}

} // namespace

void drawCrispLine(QPainter& painter, QPointF from, QPointF to, QPen pen) {
    // Device pixels, the screen's density included; vector devices keep the exact geometry.
    const QTransform device = painter.deviceTransform();
    const bool horizontal = from.y() == to.y();
    const bool vertical = from.x() == to.x();
    const bool raster = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    // Only a raster engine under a transform of translation and scale alone gets snapping; rotated
    // or sheared painters, slanted lines and hairlines (width 0) are drawn as given.
    if (!raster || device.type() > QTransform::TxScale || !(horizontal || vertical) || pen.widthF() <= 0) {
        painter.setPen(pen);
        painter.drawLine(from, to);
        return;
    }
    // The thickness of a horizontal line runs along y, so the y scale applies, and the x scale for
    // a vertical line.
    const double scale = std::abs(horizontal ? device.m22() : device.m11());
    QPointF deviceFrom = device.map(from), deviceTo = device.map(to);
    double centre = horizontal ? deviceFrom.y() : deviceFrom.x();
    double width = pen.widthF() * scale;
    snapToPixels(centre, width);
    if (horizontal) {
        deviceFrom.setY(centre);
        deviceTo.setY(centre);
    } else {
        deviceFrom.setX(centre);
        deviceTo.setX(centre);
    }
    // The dash pattern counts in pen widths: keep its length in page units.
    if (pen.style() == Qt::CustomDashLine) {
        // Widening the pen would stretch each dash by the same factor. For example, a 0.5-unit pen
        // at scale 1 snaps to 1 pixel, the ratio is 0.5, and a dash of 36 widths becomes 18, which
        // is still 18 units long.
        const double ratio = pen.widthF() * scale / width;
        QList<qreal> pattern = pen.dashPattern();
        for (qreal& length : pattern)
            length *= ratio;
        pen.setDashPattern(pattern);
    }
    // The snapped endpoints are mapped back to the painter's coordinates, and the width is divided
    // by the scale, so the engine lands exactly on the chosen pixels.
    const QTransform back = device.inverted();
    pen.setWidthF(width / scale);
    painter.setPen(pen);
    painter.drawLine(back.map(deviceFrom), back.map(deviceTo));
}

QPen linePen(double width, int32_t color, LineStyle style) {
    QPen pen(toQColor(color));
    // Negative widths become 0, which Qt draws as a one-pixel cosmetic hairline.
    pen.setWidthF(std::max(width, 0.0));
    pen.setJoinStyle(Qt::MiterJoin);
    const QList<qreal> pattern = dashPattern(style);
    if (pattern.isEmpty()) {
        // Square caps extend solid lines by half a width at each end, so the sides of a frame meet
        // fully at its corners.
        pen.setCapStyle(Qt::SquareCap);
        return pen;
    }
    // Qt counts dashes in pen widths; a hairline counts in device pixels, so give it a unit width.
    const double unit = width > 0 ? width : 1.0;
    QList<qreal> scaled;
    for (qreal length : pattern)
        scaled.append(length / unit);
    // Flat caps keep each dash exactly as long as the pattern says. Square style squares off its
    // dots instead.
    pen.setCapStyle(style == LineStyle::Square ? Qt::SquareCap : Qt::FlatCap);
    pen.setDashPattern(scaled);
    return pen;
}

void paintFill(QPainter& painter, const QRectF& box, const Fill& fill) {
    if (box.isEmpty())
        return;
    // A kind not listed here paints nothing.
    switch (fill.kind) {
    case FillKind::Brush:
        paintBrushFill(painter, box, fill);
        break;
    case FillKind::Gradient:
        paintGradientFill(painter, box, fill);
        break;
    case FillKind::Glass:
        paintGlassFill(painter, box, fill);
        break;
    }
}

void paintFrame(QPainter& painter, const QRectF& box, const Frame& frame) {
    // The shadow is painted before the sides so that the lines along the right and bottom edges
    // lie on top of it.
    if (frame.dropShadow && frame.shadowWidth > 0 && !isTransparent(frame.shadowColor)) {
        const double shadow = frame.shadowWidth;
        const QColor color = toQColor(frame.shadowColor);
        // The right strip is offset down by the shadow width, and the bottom strip starts
        // shadow-width in from the left and runs to the right edge, so together they form an L
        // offset down and to the right.
        painter.fillRect(QRectF(box.right(), box.top() + shadow, shadow, box.height()), color);
        painter.fillRect(QRectF(box.left() + shadow, box.bottom(), box.width() - shadow, shadow), color);
    }
    if (frame.sides == 0)
        return;
    // Saving and restoring leaves the caller's pen and brush untouched, since each side sets its
    // own pen.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (frame.sides & kFrameTop)
        drawSide(painter, box.topLeft(), box.topRight(), {0, -1}, frame.top);
    if (frame.sides & kFrameBottom)
        drawSide(painter, box.bottomLeft(), box.bottomRight(), {0, 1}, frame.bottom);
    if (frame.sides & kFrameLeft)
        drawSide(painter, box.topLeft(), box.bottomLeft(), {-1, 0}, frame.left);
    if (frame.sides & kFrameRight)
        drawSide(painter, box.topRight(), box.bottomRight(), {1, 0}, frame.right);
    painter.restore();
}

} // namespace velkaro::report::render
