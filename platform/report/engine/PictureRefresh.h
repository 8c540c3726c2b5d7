#pragma once

#include "report/engine/CompiledObject.h"
#include "report/pages/PreparedPage.h"

namespace velkaro::report {

// What the platform does with a picture object right after its OnBeforePrint listeners: a
// non-empty FileLink replaces the picture by that local file, or clears it when the file cannot
// be read (or is larger than kMaximumLinkedFileBytes).
void loadLinkedPicture(Component& object);

inline constexpr size_t kMaximumLinkedFileBytes = size_t(64) << 20;

// Brings a compiled picture object up to date with its template object, whose picture a listener
// may have filled, replaced or emptied. A changed picture is added once to `pictures`, and every
// later instance points at that entry; an unchanged one costs a comparison of the property text.
void refreshCompiledPicture(CompiledObject& object, std::vector<PictureResource>& pictures);

} // namespace velkaro::report
