#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velkaro::report::text {

// The installed families to try, best first, for a font name as Windows templates write it:
// metric-compatible families where they exist, then families of similar widths. Unknown names
// give an empty list (fontconfig then resolves the name itself).
[[nodiscard]] std::vector<std::string_view> substituteFamilies(std::string_view windowsName);

// The fontconfig language a Windows charset number stands for ("ru" for 204), empty for the
// ANSI, default and symbol charsets and unknown numbers.
[[nodiscard]] std::string_view charsetLanguage(int64_t charset);

} // namespace velkaro::report::text
