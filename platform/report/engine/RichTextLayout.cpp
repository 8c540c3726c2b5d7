/*
 * Converts one RTF paragraph into layout settings and places it as a single text item, moving a
 * running y down the object's box so that paragraphs stack.
 */
#include "report/engine/RichTextLayout.h"

#include <algorithm>

namespace velkaro::report {

// Vertical alignment is forced to top and gapY to 0 so each paragraph starts exactly at y.
// Negative side indents become 0, but the first-line indent is kept as-is in paragraphGap.
RichParagraphStyle richParagraphStyle(const text::RichParagraph& paragraph, text::TextStyle objectStyle) {
    RichParagraphStyle result;
    result.style = objectStyle;
    result.style.horizontal = paragraph.align;
    result.style.vertical = VerticalAlign::Top;
    result.style.gapY = 0;
    result.style.paragraphGap = paragraph.firstLineIndent;
    result.fontColor = paragraph.font.color;
    result.spaceBefore = float(paragraph.spaceBefore);
    result.spaceAfter = float(paragraph.spaceAfter);
    result.leftIndent = float(std::max(0.0, paragraph.leftIndent));
    result.rightIndent = float(std::max(0.0, paragraph.rightIndent));
    return result;
}

Font spanFont(const text::RichParagraph& paragraph, const text::RichParagraph::Span& span) {
    Font font = paragraph.font;
    font.name = span.font;
    // Bold and italic come only from the span; the paragraph's other style bits are kept.
    font.style = (font.style & ~uint32_t(kFontBold | kFontItalic)) | span.style;
    return font;
}

bool placeRichParagraph(std::string_view text, std::span<const text::FaceRange> faces,
                        const RichParagraphStyle& paragraph, const Box& box, bool cut, uint32_t name, float& y,
                        text::TextLayouter& layouter, std::vector<PageItem>& items) {
    const float bottom = box.bottom();
    y += paragraph.spaceBefore;
    // The space before is added first, so a paragraph pushed entirely past the bottom by that
    // space is skipped.
    if (cut && y >= bottom)
        return false;
    const float left = box.left + paragraph.leftIndent;
    const float width = std::max(0.0f, box.width - paragraph.leftIndent - paragraph.rightIndent);
    // Laid out once to know its height, then in a box of that height.
    text::LaidOutText laidOut = layouter.layout(text, paragraph.style, width, 1.0e5, faces);
    const float needed = std::max(float(laidOut.neededHeight()), 1.0f);
    laidOut = layouter.layout(text, paragraph.style, width, needed, faces);
    TextItem item;
    // When cut, only the item's box is shortened to the bottom. y still advances by the full
    // needed height.
    item.box = Box{left, y, width, cut ? std::min(needed, bottom - y) : needed};
    item.fontColor = paragraph.fontColor;
    item.format = paragraph.textFormat;
    item.name = name;
    item.clipped = paragraph.style.paragraphGap >= 0; // a hanging first line starts left of the box
    item.text = std::move(laidOut);
    items.push_back(std::move(item));
    y += needed + paragraph.spaceAfter;
    return true;
}

} // namespace velkaro::report
