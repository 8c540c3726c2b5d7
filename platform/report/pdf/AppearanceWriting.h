#pragma once

#include "report/model/Appearance.h"
#include "report/pages/PreparedPage.h"
#include "report/pdf/PageContent.h"

namespace velkaro::report::pdf {

// A template colour (TColor, system colours resolved) as PDF components.
[[nodiscard]] Rgb colourOf(int32_t tcolor);

// A pen of the template's line styles; dash rhythms in page units, the same for every width.
[[nodiscard]] Pen penOf(double width, int32_t tcolor, LineStyle style);

// Fills a box: solid or hatched brush, gradient or glass; clNone paints nothing.
void writeFill(PageContent& page, const Box& box, const Fill& fill);

// The frame's shadow (right and bottom, outside the box) and its sides, each centred on the box
// edge; a double side is two lines of the side's width with a gap of that width.
void writeFrame(PageContent& page, const Box& box, const Frame& frame);

// A straight line in a template style (double lines included), without arrows.
void writeStyledLine(PageContent& page, double x1, double y1, double x2, double y2, double width,
                     int32_t tcolor, LineStyle style);

} // namespace velkaro::report::pdf
