#pragma once

#include "report/pages/PreparedPage.h"

#include <QRectF>

class QPainter;

namespace velkaro::report::render {

// Fills the shape with the fill (gradients and glass clipped to the outline) and strokes its
// outline with the frame's line colour, width and style. A round rectangle without a curve of its
// own takes a quarter of its shorter side as corner radius.
void paintShape(QPainter& painter, const QRectF& box, ShapeKind kind, double curve,
                const ItemAppearance& appearance);

// The mark of a ticked check box, in `color`, inside the box; nothing when unticked.
void paintCheckMark(QPainter& painter, const QRectF& box, CheckKind kind, bool checked, int32_t color);

} // namespace velkaro::report::render
