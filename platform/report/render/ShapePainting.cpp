/*
 * Builds outline paths for the report's shape kinds, then fills and strokes them with an item's
 * appearance. It also draws the marks of check boxes. paintShape clips the fill to the outline and
 * then strokes the outline with the frame's pen. paintCheckMark draws its mark in a square centred
 * in the box, scaled to the box's shorter side.
 */
#include "report/render/ShapePainting.h"

#include "report/render/Colors.h"
#include "report/render/FramePainting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velkaro::report::render {

namespace {

QPainterPath outline(const QRectF& box, ShapeKind kind, double curve) {
    QPainterPath path;
    switch (kind) {
    case ShapeKind::Rectangle:
        path.addRect(box);
        break;
    case ShapeKind::RoundRectangle: {
        // Example: with no curve of its own, a 40 by 100 box gets corners of radius 40 / 4 = 10.
        const double radius = curve > 0 ? curve : std::min(box.width(), box.height()) / 4;
        path.addRoundedRect(box, radius, radius);
        break;
    }
    case ShapeKind::Ellipse:
        path.addEllipse(box);
        break;
    case ShapeKind::Triangle:
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.bottomRight());
        path.lineTo(box.bottomLeft());
        path.closeSubpath();
        break;
    case ShapeKind::Diamond:
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.center().x(), box.bottom());
        path.lineTo(box.left(), box.center().y());
        path.closeSubpath();
        break;
    // The two diagonals are open paths with no inside, so paintShape skips the fill for them.
    case ShapeKind::Diagonal1:
        path.moveTo(box.topLeft());
        path.lineTo(box.bottomRight());
        break;
    case ShapeKind::Diagonal2:
        path.moveTo(box.bottomLeft());
        path.lineTo(box.topRight());
        break;
    }
    return path;
}

} // namespace

void paintShape(QPainter& painter, const QRectF& box, ShapeKind kind, double curve,
                const ItemAppearance& appearance) {
    const QPainterPath path = outline(box, kind, curve);
    const bool line = kind == ShapeKind::Diagonal1 || kind == ShapeKind::Diagonal2;
    painter.save();
    if (!line) {
        // This inner save/restore drops the outline clip before the stroke. Otherwise the stroke,
        // which is centred on the outline, would lose its outer half.
        painter.save();
        painter.setClipPath(path, Qt::IntersectClip);
        paintFill(painter, box, appearance.fill);
        painter.restore();
    }
    const Frame& frame = appearance.frame;
    if (!isTransparent(frame.color) && frame.width > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(linePen(frame.width, frame.color,
                               frame.style == LineStyle::Double ? LineStyle::Solid : frame.style));
        painter.drawPath(path);
    }
    painter.restore();
}

void paintCheckMark(QPainter& painter, const QRectF& box, CheckKind kind, bool checked, int32_t color) {
    // Nothing is drawn for an unticked box, a transparent colour or an empty box.
    if (!checked || isTransparent(color) || box.isEmpty())
        return;
    const double side = std::min(box.width(), box.height());
    // Example: a 16 by 20 box has a side of 16, so the mark is 11.2 units square and centred, and
    // the pen is 16 / 8 = 2 wide. Boxes under 8 units keep a 1-unit pen.
    const QRectF mark(box.center().x() - side * 0.35, box.center().y() - side * 0.35, side * 0.7, side * 0.7);
    QPen pen(toQColor(color));
    pen.setWidthF(std::max(side / 8, 1.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case CheckKind::Cross:
        painter.drawLine(mark.topLeft(), mark.bottomRight());
        painter.drawLine(mark.bottomLeft(), mark.topRight());
        break;
    case CheckKind::Check: {
        // The tick runs from the middle of the left edge down to 40% across the bottom, then up to
        // the top-right corner.
        const QPointF points[] = {{mark.left(), mark.center().y()},
                                  {mark.left() + mark.width() * 0.4, mark.bottom()},
                                  mark.topRight()};
        painter.drawPolyline(points, 3);
        break;
    }
    case CheckKind::LineMark:
        painter.drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
        break;
    case CheckKind::Plus:
        painter.drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
        painter.drawLine(QPointF(mark.center().x(), mark.top()), QPointF(mark.center().x(), mark.bottom()));
        break;
    }
    painter.restore();
}

} // namespace velkaro::report::render
