/*
 * Draws straight lines, single or double, with optional arrow heads at either end. The line itself
 * goes through linePen and drawCrispLine, so it shares the dash and pixel-snapping rules of
 * frames. The painter state is saved around the whole drawing, since the arrows change its pen and
 * brush.
 */
#include "report/render/LinePainting.h"

#include "report/render/Colors.h"
#include "report/render/FramePainting.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace velkaro::report::render {

namespace {

void drawArrow(QPainter& painter, QPointF tip, QPointF direction, const LineDrawing& line) {
    // The unit normal is the direction turned a quarter turn; the barbs lie arrowWidth to each
    // side of a base point arrowLength behind the tip.
    const QPointF normal(-direction.y(), direction.x());
    const QPointF base = tip - direction * line.arrowLength;
    const QPointF left = base + normal * line.arrowWidth;
    const QPointF right = base - normal * line.arrowWidth;
    QPen pen = linePen(line.width, line.color, LineStyle::Solid);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // A solid head is a triangle filled and outlined in the line colour, and the round joins
    // soften its corners. An open head is two strokes meeting at the tip.
    if (line.solidArrow) {
        painter.setBrush(toQColor(line.color));
        painter.drawPolygon(QPolygonF({tip, left, right}));
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({left, tip, right}));
    }
}

} // namespace

void paintLine(QPainter& painter, QPointF from, QPointF to, const LineDrawing& line) {
    const QPointF delta = to - from;
    const double length = std::hypot(delta.x(), delta.y());
    if (length <= 0 || isTransparent(line.color))
        return;
    // Dividing by the length gives a unit vector, so the shifts and arrow sizes below are in page
    // units.
    const QPointF direction = delta / length;
    painter.save();
    if (line.style == LineStyle::Double) {
        const QPen pen = linePen(line.width, line.color, LineStyle::Solid);
        // The two parallel lines sit one width to each side of the given line.
        const QPointF shift = QPointF(-direction.y(), direction.x()) * line.width;
        drawCrispLine(painter, from + shift, to + shift, pen);
        drawCrispLine(painter, from - shift, to - shift, pen);
    } else {
        drawCrispLine(painter, from, to, linePen(line.width, line.color, line.style));
    }
    if (line.arrowAtEnd)
        drawArrow(painter, to, direction, line);
    if (line.arrowAtStart)
        drawArrow(painter, from, -direction, line);
    painter.restore();
}

} // namespace velkaro::report::render
