#pragma once

#include "report/pages/PreparedPage.h"
#include "report/text/RichText.h"
#include "report/text/TextLayout.h"

#include <span>
#include <string_view>
#include <vector>

namespace velkaro::report {

// How one paragraph of a rich text object is laid out, shared by the engine and the designer.
struct RichParagraphStyle {
    text::TextStyle style; // no top and bottom gaps: the object's gap goes above its first paragraph
    uint32_t textFormat = kNoIndex;
    int32_t fontColor = colors::kBlack;
    float spaceBefore = 0, spaceAfter = 0;
    float leftIndent = 0, rightIndent = 0; // the first line's own indent is the style's paragraph gap
};

// The paragraph's style from the object's style (font resolved, gaps, wrapping) and what its RTF
// says (alignment, indents, spacing, colour).
[[nodiscard]] RichParagraphStyle richParagraphStyle(const text::RichParagraph& paragraph, text::TextStyle objectStyle);

// The font of a span: the paragraph's, with the span's name and bold and italic style.
[[nodiscard]] Font spanFont(const text::RichParagraph& paragraph, const text::RichParagraph::Span& span);

// Lays out a paragraph's text (faces: byte ranges of its other fonts) at y in the object's box and
// moves y below it. When `cut`, nothing is added once y has passed the box's bottom (false is
// returned) and the last paragraph is cut at it.
bool placeRichParagraph(std::string_view text, std::span<const text::FaceRange> faces,
                        const RichParagraphStyle& paragraph, const Box& box, bool cut, uint32_t name, float& y,
                        text::TextLayouter& layouter, std::vector<PageItem>& items);

} // namespace velkaro::report
