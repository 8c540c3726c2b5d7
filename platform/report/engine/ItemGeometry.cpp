/*
 * Turns prepared page items into boxes and changes their position or height, visiting whichever
 * item type the variant holds. Lines have no box and carry two end points instead, so every
 * function treats them as a separate case. Moving an item also shifts the geometry it keeps beside
 * its box: a picture's draw rectangle and a barcode's bars and text box. Setting the height
 * touches only the box; a line is lengthened only when it is vertical.
 */
#include "report/engine/ItemGeometry.h"

#include <algorithm>

namespace velkaro::report {

namespace {

// Only the origin shifts; width and height are kept.
void move(Box& box, float dx, float dy) {
    box.left += dx;
    box.top += dy;
}

} // namespace

Box itemBox(const PageItem& item) {
    // A line's box is the rectangle spanned by its points in any order: from (10,20) to (4,30)
    // gives left 4, top 20, width 6, height 10.
    if (const auto* line = std::get_if<LineItem>(&item)) {
        const float left = std::min(line->from.x, line->to.x);
        const float top = std::min(line->from.y, line->to.y);
        return Box{left, top, std::max(line->from.x, line->to.x) - left,
                   std::max(line->from.y, line->to.y) - top};
    }
    return std::visit(
        [](const auto& other) -> Box {
            // Item types without a box member give an empty Box instead of failing to compile.
            if constexpr (requires { other.box; })
                return other.box;
            else
                return Box{};
        },
        item);
}

void moveItem(PageItem& item, float dx, float dy) {
    std::visit(
        [&](auto& concrete) {
            using Type = std::decay_t<decltype(concrete)>;
            // Both end points move by the same offset, so the line keeps its length and direction.
            if constexpr (std::is_same_v<Type, LineItem>) {
                concrete.from.x += dx;
                concrete.from.y += dy;
                concrete.to.x += dx;
                concrete.to.y += dy;
            } else {
                move(concrete.box, dx, dy);
                // The draw rectangle is held apart from the box, so it is read, shifted and
                // written back; otherwise the image would stay behind its frame.
                if constexpr (std::is_same_v<Type, PictureItem>) {
                    Box drawRectangle = concrete.drawRectangle();
                    move(drawRectangle, dx, dy);
                    concrete.setDrawRectangle(drawRectangle);
                }
                if constexpr (std::is_same_v<Type, BarcodeItem>) {
                    // Other copies of the item share the drawing: this one gets a moved copy.
                    auto moved = std::make_shared<BarcodeDrawing>(concrete.content());
                    // The text box and every bar take the same offset as the item's box, so the
                    // drawing stays aligned with it.
                    move(moved->textBox, dx, dy);
                    for (Box& bar : moved->bars)
                        move(bar, dx, dy);
                    concrete.drawing = std::move(moved);
                }
            }
        },
        item);
}

void setItemHeight(PageItem& item, float height) {
    std::visit(
        [&](auto& concrete) {
            using Type = std::decay_t<decltype(concrete)>;
            // Example: a vertical line from (5,10) given height 40 ends at (5,50); a horizontal or
            // slanted line is left unchanged.
            if constexpr (std::is_same_v<Type, LineItem>) {
                // A vertical line grows with its object; others keep their points.
                if (concrete.from.x == concrete.to.x)
                    concrete.to.y = concrete.from.y + height;
            } else {
                // Only the height changes; the top stays, so the item grows downward.
                concrete.box.height = height;
            }
        },
        item);
}

} // namespace velkaro::report
