#pragma once

#include "report/model/Appearance.h"

#include <QPointF>

class QPainter;

namespace velkaro::report::render {

// A straight line with optional arrow heads; lengths in page units (1/96 inch).
struct LineDrawing {
    double width = 1.0;
    int32_t color = colors::kBlack;
    LineStyle style = LineStyle::Solid;
    bool arrowAtStart = false;
    bool arrowAtEnd = false;
    double arrowLength = 20.0; // from the tip back along the line
    double arrowWidth = 5.0;   // from the line out to each barb
    bool solidArrow = true;    // a filled triangle; otherwise two strokes
};

// Draws from `from` to `to`. A double line is two parallel lines, a line width apart.
// A line of zero length draws nothing; arrow heads are drawn solid whatever the line's style.
void paintLine(QPainter& painter, QPointF from, QPointF to, const LineDrawing& line);

} // namespace velkaro::report::render
