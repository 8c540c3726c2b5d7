#pragma once

#include "report/model/Appearance.h"

#include <QPen>
#include <QRectF>

class QPainter;

namespace velkaro::report::render {

// All lengths are in page units (1/96 inch); the painter's transform maps them to the device.

// A pen for a frame or line of the given width, colour and style. Dash patterns are fixed in page
// units (not in multiples of the width), so a dotted hairline and a dotted thick line show the same
// rhythm, as on the screen the templates were designed on.
[[nodiscard]] QPen linePen(double width, int32_t color, LineStyle style);

// Draws a straight line of `pen` (its width in page units). On a raster device (images, screens)
// a horizontal or vertical line is aligned to whole device pixels and made at least one pixel wide,
// so that thin frames stay crisp and never vanish at 96 dpi; vector devices get the exact line.
void drawCrispLine(QPainter& painter, QPointF from, QPointF to, QPen pen);

// Fills a box: solid or hatched brush, gradient or glass. clNone paints nothing.
void paintFill(QPainter& painter, const QRectF& box, const Fill& fill);

// Draws the frame's shadow (right and bottom, outside the box) and its sides, each line centred on
// the box edge. A double line is two lines of the side's width with a gap of that width.
void paintFrame(QPainter& painter, const QRectF& box, const Frame& frame);

} // namespace velkaro::report::render
