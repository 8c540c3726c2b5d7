/*
 * Hit-testing and in-place edits on prepared page items, each item being a variant that is handled
 * with std::get_if or std::visit. itemBounds gives the rectangle used for hit tests and for
 * drawing the selection. itemAt searches from the top of the paint order, and moveItem shifts an
 * item together with whatever it draws. The text functions read a TextItem's text or lay a new one
 * out. Lines are the special case throughout, because they are stored as two end points rather
 * than a box.
 */
#include "report/preview/PageEditing.h"

#include <algorithm>
#include <cmath>

namespace velkaro::report::preview {

namespace {

// Inclusive on every edge and grown by tolerance on each side; itemAt passes 0, so boxes are hit
// exactly.
bool contains(const Box& box, Point point, float tolerance) {
    return point.x >= box.left - tolerance && point.x <= box.right() + tolerance &&
           point.y >= box.top - tolerance && point.y <= box.bottom() + tolerance;
}

// Distance from a point to the segment between two others.
float distanceToSegment(Point point, Point from, Point to) {
    // Projects the point onto the segment's line, clamps the parameter t to [0,1] so the nearest
    // point stays on the segment, and measures the distance to that point. A zero-length segment
    // gives t = 0, which is the distance to from. Example: point (5,3) and segment (0,0)-(10,0)
    // give t = 0.5, nearest point (5,0), distance 3.
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((point.x - from.x) * dx + (point.y - from.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(point.x - (from.x + t * dx), point.y - (from.y + t * dy));
}

// Only the corner moves; width and height are left as they are.
void shift(Box& box, float dx, float dy) {
    box.left += dx;
    box.top += dy;
}

} // namespace

Box itemBounds(const PageItem& item) {
    if (const auto* line = std::get_if<LineItem>(&item)) {
        // The box spans both end points whatever their order: from (10,5) to (2,8) gives left 2,
        // top 5, width 8, height 3. The stroke width is not included.
        const float left = std::min(line->from.x, line->to.x), top = std::min(line->from.y, line->to.y);
        return {left, top, std::abs(line->to.x - line->from.x), std::abs(line->to.y - line->from.y)};
    }
    return std::visit(
        [](const auto& shown) -> Box {
            // Every alternative that has a box member returns it; the others get a
            // default-constructed Box.
            if constexpr (requires { shown.box; })
                return shown.box;
            else
                return {};
        },
        item);
}

std::optional<size_t> itemAt(const PreparedPage& page, Point point, float tolerance) {
    // Walking backwards finds the item painted last, which lies on top, first. i-- > 0 counts the
    // unsigned index down to 0 and does nothing on an empty page.
    for (size_t i = page.items.size(); i-- > 0;) {
        const PageItem& item = page.items[i];
        if (const auto* line = std::get_if<LineItem>(&item)) {
            // A line is hit within the tolerance plus half its stroke width of its centre line;
            // other items are hit only inside their exact bounds.
            if (distanceToSegment(point, line->from, line->to) <= tolerance + line->width / 2)
                return i;
        } else if (contains(itemBounds(item), point, 0)) {
            return i;
        }
    }
    return std::nullopt;
}

void moveItem(PageItem& item, float dx, float dy) {
    std::visit(
        [dx, dy](auto& shown) {
            using Item = std::decay_t<decltype(shown)>;
            // Lines move both end points; every other kind moves its box, and pictures and
            // barcodes also move what they draw.
            if constexpr (std::is_same_v<Item, LineItem>) {
                shown.from.x += dx, shown.from.y += dy;
                shown.to.x += dx, shown.to.y += dy;
            } else {
                shift(shown.box, dx, dy);
                if constexpr (std::is_same_v<Item, PictureItem>) {
                    // A picture's draw rectangle is kept apart from its box, so it is shifted by
                    // the same offset and set back through its setter.
                    Box drawRectangle = shown.drawRectangle();
                    shift(drawRectangle, dx, dy);
                    shown.setDrawRectangle(drawRectangle);
                }
                if constexpr (std::is_same_v<Item, BarcodeItem>) {
                    // The drawing may be shared with the report's other copies of the item.
                    auto moved = std::make_shared<BarcodeDrawing>(shown.content());
                    // The drawing is replaced by a fresh copy built from content() and then
                    // shifted, so other items holding the old drawing stay where they are.
                    shift(moved->textBox, dx, dy);
                    for (Box& bar : moved->bars)
                        shift(bar, dx, dy);
                    shown.drawing = std::move(moved);
                }
            }
        },
        item);
}

bool itemText(const PageItem& item, std::string& text) {
    if (const auto* shown = std::get_if<TextItem>(&item)) {
        text = shown->text.text();
        return true;
    }
    // Clearing the output for non-text items means callers never see a stale text.
    text.clear();
    return false;
}

bool setItemText(const PreparedReport& report, PageItem& item, std::string_view text,
                 text::TextLayouter& layouter) {
    auto* shown = std::get_if<TextItem>(&item);
    if (!shown)
        return false;
    // A format index outside the report's table falls back to a default TextStyle rather than
    // indexing out of range.
    const text::TextStyle style = shown->format < report.textFormats.size()
                                      ? report.textFormats[shown->format].style
                                      : text::TextStyle{};
    // The new text is laid out within the item's current width and height; the box itself is not
    // resized.
    shown->text = layouter.layout(text, style, shown->box.width, shown->box.height);
    return true;
}

} // namespace velkaro::report::preview
