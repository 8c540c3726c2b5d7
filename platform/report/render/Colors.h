#pragma once

#include <QColor>

#include <cstdint>

namespace velkaro::report::render {

// A template colour (TColor, 0x00BBGGRR) as Qt sees it. Negative values are Windows system colours
// (0xFF0000nn, nn the COLOR_* index), resolved (by toRgb of the prepared pages) to the usual Windows
// defaults, as templates were designed against those; clNone (0x1FFFFFFF) is fully transparent.
[[nodiscard]] QColor toQColor(int32_t tcolor);

// True when a colour paints nothing (clNone).
[[nodiscard]] bool isTransparent(int32_t tcolor);

} // namespace velkaro::report::render
