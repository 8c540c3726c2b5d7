/*
 * Finds the band of a page that an object's top edge falls in and moves the object there, keeping
 * its place on the page. Objects are placed relative to their band and bands relative to the page,
 * so positions are first converted to page terms.
 */
#include "report/designer/BandDrop.h"

#include "report/designer/DesignerDocument.h"
#include "report/model/Layout.h"

#include <cmath>

namespace velkaro::report::designer {

namespace {

// Keeps positions to hundredths, for example 12.3456 becomes 12.35.
double rounded(double value) {
    return std::round(value * 100.0) / 100.0;
}

// The span is half-open: a line on the boundary of two adjacent bands belongs to the lower one,
// and a zero-height band holds nothing.
bool holdsLine(const Component& band, double y) {
    return y >= band.top() && y < band.top() + band.height();
}

} // namespace

Component* bandUnderTopEdge(Component& page, Component& object) {
    Component* parent = object.parent();
    if (parent == nullptr || !bandKind(parent->className()))
        return nullptr;
    // Band positions are relative to the page, so the object's top edge is compared in the same terms.
    const double topEdge = parent->top() + object.top();
    return holdsLine(*parent, topEdge) ? parent : bandHoldingLine(page, topEdge);
}

Component* bandHoldingLine(Component& page, double y) {
    for (Component* band : DesignerDocument::bandsOf(page))
        if (holdsLine(*band, y))
            return band;
    return nullptr;
}

void moveIntoBand(Component& object, Component& band) {
    Component* parent = object.parent();
    if (parent == nullptr || parent == &band || !bandKind(parent->className()))
        return;
    // Computed while the object is still in its old band, to which its position is relative.
    // Example: old band top 200, object top 15 and new band top 180 give 35.
    const double left = parent->left() + object.left() - band.left();
    const double top = parent->top() + object.top() - band.top();
    for (size_t i = 0; i < parent->childCount(); ++i) {
        if (&parent->child(i) != &object)
            continue;
        band.appendChild(parent->takeChild(i));
        object.setLeft(rounded(left));
        object.setTop(rounded(top));
        return;
    }
}

} // namespace velkaro::report::designer
