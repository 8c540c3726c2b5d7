#pragma once

#include "report/pages/PreparedPage.h"

namespace velkaro::report {

// The box an item covers (for a line: the rectangle of its two points).
[[nodiscard]] Box itemBox(const PageItem& item);
// Moves an item and everything it holds (a barcode's bars, a picture's draw rectangle).
void moveItem(PageItem& item, float dx, float dy);
// Sets the height of an item's box (texts, frames, shapes, pictures); lines keep their points.
void setItemHeight(PageItem& item, float height);

} // namespace velkaro::report
