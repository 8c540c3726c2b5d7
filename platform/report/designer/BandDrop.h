#pragma once

#include "report/model/Component.h"

namespace velkaro::report::designer {

// Where an object dragged on a report page belongs once it is dropped. In a template an object is
// a child of its band with Left/Top relative to that band, so an object dropped over another band
// has to move into it to print where it was dropped.
//
// What decides is the object's top edge, the line it starts printing from: the band whose strip
// (Top to Top + Height, whatever the horizontal place) holds it. The object's own band wins
// while it still holds it; otherwise the first band of the page in template order that does.
// nullptr when the top edge is above, below or between all bands, or the object is not in a band.
[[nodiscard]] Component* bandUnderTopEdge(Component& page, Component& object);
// The first band of the page in template order whose strip holds the line `y` (page terms, as
// band tops are), or nullptr.
[[nodiscard]] Component* bandHoldingLine(Component& page, double y);

// Makes `object` the last child of `band` (drawn on top of the band's others), its Left and Top
// recomputed, to two decimals, so that it stays where it is on the page. Nothing happens when it is
// already the band's or has no parent band.
void moveIntoBand(Component& object, Component& band);

} // namespace velkaro::report::designer
