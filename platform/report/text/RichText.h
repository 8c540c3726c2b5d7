#pragma once

#include "report/model/Appearance.h"

#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::text {

// A paragraph of a rich text object's RTF, reduced to what the report prints: its characters
// (UTF-8; a line break inside the paragraph as LF, a tab as a tab) in the font of its first
// printed character, its alignment and the room above and below it.
struct RichParagraph {
    std::string text;
    Font font; // name, height (negative: character height in 1/96 inch), style bits, colour
    HorizontalAlign align = HorizontalAlign::Left;
    double spaceBefore = 0, spaceAfter = 0; // 1/96 inch
};

// Reads RTF as word processors and rich edit controls write it: groups, control words, \'hh
// bytes in the document's or the font's code page, \uN characters, the font and colour tables.
// Pictures, objects, fields' instructions and other hidden parts are skipped; a field shows its
// result. Never throws: text that is not RTF reads as one paragraph of plain text; nesting past
// a limit is flattened.
[[nodiscard]] std::vector<RichParagraph> readRichText(std::string_view rtf);

} // namespace velkaro::report::text
