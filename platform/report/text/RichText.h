#pragma once

#include "report/model/Appearance.h"

#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::text {

// A paragraph of a rich text object's RTF, reduced to what the report prints: its characters
// (UTF-8; a line break inside the paragraph as LF, a tab as a tab), the font of its first printed
// character (size, colour and underline hold for the whole paragraph), the spans of its font
// names and bold and italic styles, its alignment and the room above and below it.
struct RichParagraph {
    // Bytes [begin, end) of text written in one font and bold/italic style; the spans follow one
    // another and cover the whole text.
    struct Span {
        uint32_t begin = 0, end = 0;
        std::string font;
        uint32_t style = 0; // kFontBold, kFontItalic
        friend bool operator==(const Span&, const Span&) = default;
    };
    std::string text;
    std::vector<Span> spans;
    Font font; // name, height (negative: character height in 1/96 inch), style bits, colour
    HorizontalAlign align = HorizontalAlign::Left;
    double spaceBefore = 0, spaceAfter = 0; // 1/96 inch
    double leftIndent = 0, rightIndent = 0;  // 1/96 inch
    double firstLineIndent = 0;              // from the left indent, 1/96 inch (negative: hanging)
};

// Reads RTF as word processors and rich edit controls write it: groups, control words, \'hh
// bytes in the document's or the font's code page, \uN characters, the font and colour tables.
// Pictures, objects, fields' instructions and other hidden parts are skipped; a field shows its
// result. Never throws: text that is not RTF reads as one paragraph of plain text; nesting past
// a limit is flattened.
[[nodiscard]] std::vector<RichParagraph> readRichText(std::string_view rtf);

} // namespace velkaro::report::text
