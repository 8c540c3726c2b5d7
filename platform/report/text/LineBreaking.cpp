/*
 * Splits a paragraph of shaped characters into line ranges by width, then places each range as one
 * laid-out line. breakParagraph works on character indices, using ShapedParagraph's per-character
 * advances and cluster-start marks, and produces LineRange entries with content width. placeLine
 * takes one range, aligns or justifies it, reorders the bidirectional runs it spans for display,
 * and adds a run per piece and a glyph per shaped glyph to the builder. It also adds underline and
 * strike-out lines. Character indices become text byte offsets through placement.offsets, starting
 * at paragraphBegin.
 */
#include "report/text/LineBreaking.h"

#include <algorithm>

namespace velkaro::report::text {

namespace {

// Widths are compared with this slack so that a text measured to fit its box exactly still fits
// after rounding at another scale.
constexpr double kFitSlack = 1.0e-6;

bool isIdeographic(char32_t c) {
    // Code point ranges treated as ideographic, which allows a line break before and after each
    // such character.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF01 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool breaksAfter(char32_t c) {
    return c == '-' || c == 0x2010 || isIdeographic(c);
}

} // namespace

bool isBlank(char32_t c) {
    // Blanks include the space, the ideographic space and U+2000 to U+200A except U+2007, which
    // counts as a normal character.
    return c == ' ' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
           c == 0x1680;
}

void breakParagraph(const std::vector<char32_t>& characters, const ShapedParagraph& shaped, double available,
                    double firstIndent, bool wordWrap, double charSpacing, std::vector<LineRange>& lines) {
    const size_t count = characters.size();
    // A cluster's width is the advance stored at its first character plus the character spacing.
    const auto clusterWidth = [&](size_t index) { return double(shaped.advance[index]) + charSpacing; };
    const auto nextCluster = [&](size_t index) {
        ++index;
        while (index < count && !shaped.clusterStart[index])
            ++index;
        return index;
    };
    size_t position = 0;
    do {
        const double room = position == 0 ? available - firstIndent : available;
        // For example, a room of 100 gives a limit of 100 + 1.01e-4.
        const double limit = room + kFitSlack * (1.0 + std::abs(room));
        LineRange line;
        line.begin = position;
        double running = 0;
        size_t lastBreak = position;
        size_t index = position;
        size_t end = count;
        while (index < count) {
            const size_t next = nextCluster(index);
            const char32_t c = characters[index];
            const double width = clusterWidth(index);
            // Blanks add to the width but never force a break themselves; the break point moves
            // past them.
            if (isBlank(c)) {
                running += width;
                lastBreak = next;
                index = next;
                continue;
            }
            // An ideograph allows a break before it, except at the line's start.
            if (isIdeographic(c) && index > line.begin)
                lastBreak = index;
            // The first cluster of a line is always taken, so each line advances by at least one
            // cluster, even when that cluster alone is wider than the limit.
            if (wordWrap && index > line.begin && running + width > limit) {
                // Without an earlier break point, the line is cut at the overflowing cluster, in
                // the middle of a word.
                end = lastBreak > line.begin ? lastBreak : index;
                break;
            }
            running += width;
            if (breaksAfter(c))
                lastBreak = next;
            index = next;
        }
        line.end = end;
        line.contentEnd = end;
        // Trailing blanks belong to the line's range but not to its content or its width.
        while (line.contentEnd > line.begin && isBlank(characters[line.contentEnd - 1]))
            --line.contentEnd;
        for (size_t at = line.begin; at < line.contentEnd; ++at)
            if (shaped.clusterStart[at])
                line.width += clusterWidth(at);
        lines.push_back(line);
        position = end;
    } while (position < count);
}

void placeLine(FontLibrary& fonts, const std::vector<char32_t>& characters, const ShapedParagraph& shaped,
               const LineRange& range, const TextStyle& style, const LinePlacement& placement,
               std::vector<LinePiece>& pieces, LaidOutTextBuilder& builder) {
    const std::vector<uint32_t>& offsets = *placement.offsets;
    size_t blanks = 0;
    // Only cluster starts count, so a multi-character blank cluster counts once, matching how the
    // extra space is added per cluster below.
    for (size_t at = range.begin; at < range.contentEnd; ++at)
        if (shaped.clusterStart[at] && isBlank(characters[at]))
            ++blanks;
    // An indented first line has the room after its indent.
    const double left = style.gapX + placement.indent;
    const double available = placement.available - placement.indent;
    double extraPerBlank = 0;
    // Block alignment spreads the spare room over the blanks, except on a paragraph's last line:
    // room 200, content 180 and 4 blanks give 5 per blank, and the width becomes 200.
    if (style.horizontal == HorizontalAlign::Block && !placement.lastOfParagraph && blanks > 0 &&
        available > range.width)
        extraPerBlank = (available - range.width) / double(blanks);
    const double width = range.width + extraPerBlank * double(blanks);

    double x = left;
    if (style.horizontal == HorizontalAlign::Right)
        x = left + available - width;
    else if (style.horizontal == HorizontalAlign::Center)
        x = left + (available - width) / 2;

    // The line starts at a float, as the laid-out text keeps it.
    x = double(float(x));

    TextLine& line = builder.lines.emplace_back();
    line.baseline = float(placement.baseline);
    line.x = float(x);
    line.width = float(width);
    line.ascent = float(placement.ascent);
    line.descent = float(placement.descent);
    line.textBegin = offsets[placement.paragraphBegin + range.begin];
    line.textEnd = offsets[placement.paragraphBegin + range.contentEnd];

    // Pieces of runs on this line, reordered for display: from the highest level down to the
    // lowest odd one, every sequence at that level or above is reversed.
    pieces.clear();
    uint8_t highest = 0, lowestOdd = 0xFF;
    // Runs are in character order: start at the one holding the line's first character.
    const auto firstRun =
        std::partition_point(shaped.runs.begin(), shaped.runs.end(),
                             [&](const ShapedRun& run) { return run.endCharacter <= range.begin; });
    for (size_t runIndex = size_t(firstRun - shaped.runs.begin()); runIndex < shaped.runs.size();
         ++runIndex) {
        const ShapedRun& run = shaped.runs[runIndex];
        if (run.beginCharacter >= range.contentEnd)
            break;
        const uint32_t begin = std::max<uint32_t>(run.beginCharacter, uint32_t(range.begin));
        // Each piece is the run clipped to the line's content, without the trailing blanks.
        const uint32_t end = std::min<uint32_t>(run.endCharacter, uint32_t(range.contentEnd));
        if (begin >= end)
            continue;
        pieces.push_back({uint32_t(runIndex), begin, end, run.level});
        highest = std::max(highest, run.level);
        if (run.level & 1)
            lowestOdd = std::min(lowestOdd, run.level);
    }
    // With no odd level, lowestOdd stays 0xFF and nothing is reversed; level 0 is never reversed.
    for (int level = highest; level >= int(lowestOdd) && level > 0; --level) {
        for (size_t at = 0; at < pieces.size();) {
            if (pieces[at].level < level) {
                ++at;
                continue;
            }
            size_t end = at;
            while (end < pieces.size() && pieces[end].level >= level)
                ++end;
            std::reverse(pieces.begin() + long(at), pieces.begin() + long(end));
            at = end;
        }
    }

    double pen = x;
    for (const LinePiece& piece : pieces) {
        const ShapedRun& run = shaped.runs[piece.run];
        builder.beginRun(run.face, float(style.emSize), (run.level & 1) != 0, pen,
                         style.emSize / fonts.face(run.face).metrics.unitsPerEm);
        // Clusters run monotonically (backwards in a right-to-left run): the piece's glyphs are
        // one stretch of the run's.
        const auto runBegin = shaped.glyphs.begin() + run.firstGlyph;
        const auto runEnd = runBegin + run.glyphCount;
        const bool backwards = (run.level & 1) != 0;
        const auto before = [&](uint32_t character) {
            return [&, character](const ShapedGlyph& glyph) {
                // A right-to-left run holds its glyphs in descending character order, so the test
                // flips: the glyphs for characters at or past piece.end come first.
                return backwards ? glyph.character >= character : glyph.character < character;
            };
        };
        const auto stretchBegin =
            std::partition_point(runBegin, runEnd, before(backwards ? piece.end : piece.begin));
        const auto stretchEnd =
            std::partition_point(stretchBegin, runEnd, before(backwards ? piece.begin : piece.end));
        const uint32_t first = uint32_t(stretchBegin - shaped.glyphs.begin());
        const uint32_t last = uint32_t(stretchEnd - shaped.glyphs.begin());
        for (uint32_t index = first; index < last; ++index) {
            const ShapedGlyph& glyph = shaped.glyphs[index];
            // Each glyph is placed at the pen plus its own x offset; clusters are stored as text
            // byte offsets.
            builder.addGlyph(glyph.glyph, float(pen + glyph.xOffset), glyph.yOffset,
                             offsets[placement.paragraphBegin + glyph.character], glyph.advanceUnits);
            pen += glyph.advance;
            // Spacing and justification are added once per cluster, after its last glyph.
            const bool clusterEnds =
                index + 1 == last || shaped.glyphs[index + 1].character != glyph.character;
            if (clusterEnds)
                pen += style.charSpacing + (isBlank(characters[glyph.character]) ? extraPerBlank : 0.0);
        }
    }

    // A line with no width gets no decoration.
    if (width <= 0 || (style.styleBits & (kFontUnderline | kFontStrikeOut)) == 0)
        return;
    const FaceMetrics& metrics = fonts.face(style.face).metrics;
    const double scale = style.emSize / metrics.unitsPerEm;
    // The font states the top of each stroke; the decoration gives its centre line.
    if (style.styleBits & kFontUnderline) {
        const double thickness = metrics.underlineThickness * scale;
        // y grows downward: underline position -100, thickness 50, scale 0.01 and baseline 20 give
        // y = 20 + 1 + 0.25 = 21.25.
        const double y = placement.baseline - metrics.underlinePosition * scale + thickness / 2;
        builder.decorations.push_back(
            {float(x), float(y), float(width), float(thickness), DecorationLine::Kind::Underline});
    }
    if (style.styleBits & kFontStrikeOut) {
        const double thickness = metrics.strikeoutThickness * scale;
        const double y = placement.baseline - metrics.strikeoutPosition * scale + thickness / 2;
        builder.decorations.push_back(
            {float(x), float(y), float(width), float(thickness), DecorationLine::Kind::StrikeOut});
    }
}

} // namespace velkaro::report::text
