#pragma once

#include "report/model/Component.h"

#include <QRectF>

class QPainter;

namespace velkaro::report::designer {

// Draws what the renderer has no drawing for, in widget pixels: dialog controls as the dialog
// window will show them (button, label, edit, memo, check box, radio button, combo and list boxes,
// panels and group boxes), a subreport as a grey box naming its page, anything else as a dotted
// frame with its name. `zoom` scales the fonts.
void paintPlaceholder(QPainter& painter, const QRectF& box, const Component& object, double zoom);

} // namespace velkaro::report::designer
