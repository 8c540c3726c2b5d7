#pragma once

#include "report/text/LaidOutTextBuilder.h"
#include "report/text/Shaping.h"

#include <cstddef>
#include <vector>

namespace velkaro::report::text {

// Characters [begin, end) of a paragraph form a line; contentEnd leaves out trailing blanks,
// which hang past the line's end; width is the advance of [begin, contentEnd).
struct LineRange {
    size_t begin = 0, end = 0;
    size_t contentEnd = 0;
    double width = 0;
};

[[nodiscard]] bool isBlank(char32_t c);

// Breaks a shaped paragraph greedily: at blanks, after hyphens and around ideographs; a word
// longer than the line is cut between graphemes. Without wrapping the paragraph is one line.
// The first line has firstIndent less room.
void breakParagraph(const std::vector<char32_t>& characters, const ShapedParagraph& shaped, double available,
                    double firstIndent, bool wordWrap, double charSpacing, std::vector<LineRange>& lines);

// Where a line's pieces go and what else it needs.
struct LinePlacement {
    size_t paragraphBegin = 0;              // index of the paragraph's first character in the text
    const std::vector<uint32_t>* offsets{}; // byte offset of each character of the text
    bool lastOfParagraph = false;           // block alignment leaves the last line as it is
    double baseline = 0, ascent = 0, descent = 0;
    double available = 0; // frame width less the gaps
    double indent = 0;    // of the paragraph's first line
};

// A line's share of a shaped run (scratch space of placeLine).
struct LinePiece {
    uint32_t run;
    uint32_t begin, end;
    uint8_t level;
};

// Appends the line to the builder: glyph runs in visual order (the bidirectional rules'
// reordering), alignment, character spacing, underline and strike-out.
void placeLine(FontLibrary& fonts, const std::vector<char32_t>& characters, const ShapedParagraph& shaped,
               const LineRange& range, const TextStyle& style, const LinePlacement& placement,
               std::vector<LinePiece>& pieces, LaidOutTextBuilder& builder);

} // namespace velkaro::report::text
