/*
 * Lays out text objects: the UTF-8 text is decoded, split at hard breaks into paragraphs, each
 * paragraph is shaped by the Shaper, broken into lines by breakParagraph and placed line by line
 * through placeLine into a LaidOutTextBuilder. All lines are then shifted together for the
 * vertical alignment and built into a compact LaidOutText. layout cleans up the style and box and
 * swaps width and height for quarter turns, so layoutInFrame works only in frame coordinates. The
 * scratch buffers in Caches are shared by layout and measureWidth, so one call's results are gone
 * once the next call starts.
 */
#include "report/text/LaidOutTextBuilder.h"
#include "report/text/LineBreaking.h"
#include "report/text/Shaping.h"
#include "report/text/TextLayout.h"
#include "report/text/Utf8Text.h"

#include <algorithm>
#include <cmath>

namespace velkaro::report::text {

namespace {

// Lengths past this are nonsense in a template; keeps the arithmetic finite.
constexpr double kLongestLength = 1.0e6;
// Texts are cut here (offsets are 32-bit; no report object shows more).
constexpr size_t kLongestText = size_t(1) << 26;

// Returns fallback for NaN or infinity, else clamps into [lowest, kLongestLength]; e.g. sane(2e7,
// 0) gives 1e6 and sane(-5, 0, 0) gives 0.
double sane(double value, double fallback, double lowest = -kLongestLength) {
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, lowest, kLongestLength);
}

// Line feed, carriage return, line separator and paragraph separator end a paragraph; the caller
// merges CR LF into one break.
bool isHardBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// A control character other than a hard break shows as a blank.
char32_t displayed(char32_t c) {
    // C0 controls, DEL and the C1 range 0x80 to 0x9F all become a space.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return ' ';
    return c;
}

} // namespace

// Scratch state reused by every call so its vectors keep their capacity; contents mean something
// only within one call.
struct TextLayouter::Caches {
    Caches(FontLibrary& fonts, Caching caching) : shaper(fonts, caching) {}
    Shaper shaper;
    DecodedText decoded;
    std::vector<char32_t> paragraph;
    ShapedParagraph shaped;
    std::vector<LineRange> lines;
    LaidOutTextBuilder builder;
    std::vector<LinePiece> pieces;
    std::vector<FaceId> characterFaces;
};

TextLayouter::TextLayouter(FontLibrary& fonts, Caching caching)
    : fonts_(fonts), caches_(std::make_unique<Caches>(fonts, caching)) {}

TextLayouter::~TextLayouter() = default;

double TextLayouter::lineHeight(FaceId face, double emSize) const {
    const FaceMetrics& metrics = fonts_.face(face).metrics;
    // Ascent plus descent in font units, scaled by emSize over unitsPerEm; e.g. 1854 + 434 units
    // at 13 in a 2048 em gives 2288 * 13 / 2048, about 14.52.
    return double(metrics.ascent + metrics.descent) * emSize / metrics.unitsPerEm;
}

LaidOutText TextLayouter::layout(std::string_view utf8, const TextStyle& requested, double boxWidth,
                                 double boxHeight, std::span<const FaceRange> faces) {
    try {
        TextStyle style = requested;
        // An out-of-range face falls back to the library's Arial with the requested bold and
        // italic bits.
        if (style.face >= fonts_.faceCount())
            style.face = fonts_.resolve("Arial", style.styleBits & (kFontBold | kFontItalic));
        // Sizes as floats, as the laid-out text keeps them, so that what is read back from it is
        // what was placed.
        style.emSize = double(float(sane(style.emSize, 13.0, 0.0)));
        style.gapX = sane(style.gapX, 0.0);
        style.gapY = sane(style.gapY, 0.0);
        style.lineSpacing = sane(style.lineSpacing, 0.0);
        style.paragraphGap = sane(style.paragraphGap, 0.0);
        style.charSpacing = sane(style.charSpacing, 0.0);
        // C++ keeps the sign of %, so -90 gives -90 and then 270; a value such as 45 is not a
        // quarter multiple and becomes 0.
        int rotation = requested.rotation % 360;
        if (rotation < 0)
            rotation += 360;
        if (rotation % 90 != 0)
            rotation = 0;
        boxWidth = sane(boxWidth, 0.0, 0.0);
        boxHeight = sane(boxHeight, 0.0, 0.0);
        const bool quarterTurn = rotation == 90 || rotation == 270;
        // Cutting at kLongestText bytes keeps every offset within 32 bits.
        return layoutInFrame(utf8.substr(0, std::min(utf8.size(), kLongestText)), style, rotation,
                             quarterTurn ? boxHeight : boxWidth, quarterTurn ? boxWidth : boxHeight, faces);
    } catch (...) {
        // Out of memory or no font at all: an empty text rather than a failed page.
        return LaidOutText();
    }
}

LaidOutText TextLayouter::layoutInFrame(std::string_view utf8, const TextStyle& style, int rotation,
                                        double frameWidth, double frameHeight, std::span<const FaceRange> faces) {
    Caches& caches = *caches_;
    DecodedText& decoded = caches.decoded;
    decodeUtf8(utf8, decoded);
    // Each character's face, when ranges give some characters another (byte offsets hold only
    // while no bad byte was replaced).
    std::vector<FaceId>& characterFaces = caches.characterFaces;
    characterFaces.clear();
    // Ranges are byte offsets, so they are mapped only when decoding kept the byte length. Because
    // ranges ascend, one cursor walks them once: for a range [4, 8) with face 3, offset 2 keeps
    // the style's face, offset 5 takes face 3, offset 8 moves the cursor past it.
    if (!faces.empty() && decoded.text.size() == utf8.size()) {
        characterFaces.assign(decoded.characters.size(), style.face);
        size_t range = 0;
        for (size_t index = 0; index < decoded.characters.size(); ++index) {
            const uint32_t offset = decoded.offsets[index];
            while (range < faces.size() && faces[range].end <= offset)
                ++range;
            if (range < faces.size() && faces[range].begin <= offset && faces[range].face < fonts_.faceCount())
                characterFaces[index] = faces[range].face;
        }
    }

    // Line metrics come from the style's face alone, so every line has the same cell height
    // whatever faces its glyphs use.
    const FaceMetrics& metrics = fonts_.face(style.face).metrics;
    const double scale = style.emSize / metrics.unitsPerEm;
    const double ascent = metrics.ascent * scale;
    const double descent = metrics.descent * scale;
    // The width between both gaps, used for alignment; wrapping gets one gap more.
    const double available = frameWidth - 2 * style.gapX;

    LaidOutTextBuilder& builder = caches.builder;
    builder.clear();
    builder.rotation = rotation;
    builder.frameWidth = float(frameWidth);
    builder.frameHeight = float(frameHeight);
    builder.gapX = float(style.gapX);
    builder.gapY = float(style.gapY);
    builder.charTable = fonts_.charTable(style.face);
    builder.charTableFace = style.face;

    // Lines are placed from y 0 at the first line's top, then moved for the vertical alignment.
    const std::vector<char32_t>& characters = decoded.characters;
    const size_t count = characters.size();
    double top = 0;
    size_t begin = 0;
    while (begin < count) {
        size_t end = begin;
        while (end < count && !isHardBreak(characters[end]))
            ++end;
        caches.paragraph.clear();
        for (size_t index = begin; index < end; ++index)
            caches.paragraph.push_back(displayed(characters[index]));
        ShapedParagraph& shaped = caches.shaped;
        // The subspan lines up with caches.paragraph, which holds one entry per character of
        // [begin, end).
        const std::span<const FaceId> paragraphFaces =
            characterFaces.empty() ? std::span<const FaceId>()
                                   : std::span<const FaceId>(characterFaces).subspan(begin, end - begin);
        caches.shaper.shape(caches.paragraph, style.face, style.emSize, style.rightToLeft, shaped, paragraphFaces);
        caches.lines.clear();
        // Words wrap at the right gap's far side: the templates' authors saw widths measured with
        // hinted pixel advances, mostly narrower than the outlines', and fit labels into the gap.
        breakParagraph(caches.paragraph, shaped, available + style.gapX, style.paragraphGap, style.wordWrap,
                       style.charSpacing, caches.lines);
        for (size_t index = 0; index < caches.lines.size(); ++index) {
            // Spacing goes only between lines, across paragraph boundaries too, never before the
            // first line.
            if (!builder.lines.empty())
                top += style.lineSpacing;
            const bool lastOfParagraph = index + 1 == caches.lines.size();
            LinePlacement placement;
            placement.paragraphBegin = begin;
            placement.offsets = &decoded.offsets;
            placement.lastOfParagraph = lastOfParagraph;
            // top is the line's cell top before the vertical shift, so the baseline sits one
            // ascent below it.
            placement.baseline = top + ascent;
            placement.ascent = ascent;
            placement.descent = descent;
            placement.available = available;
            placement.indent = index == 0 ? style.paragraphGap : 0.0;
            placeLine(fonts_, caches.paragraph, shaped, caches.lines[index], style, placement, caches.pieces,
                      builder);
            top += ascent + descent;
        }
        // A text ending in a hard break stops here after its last paragraph, so no empty line
        // follows it.
        if (end >= count)
            break;
        // CR LF is one break.
        begin = end + ((characters[end] == '\r' && end + 1 < count && characters[end + 1] == '\n') ? 2 : 1);
    }
    // Hands the decoded bytes to the builder without copying; decoded.text is refilled by the next
    // decode.
    builder.text.swap(decoded.text);

    // Sum of cells and spacings: three lines with 15-unit cells and spacing 2 give 45 + 4 = 49.
    const double contentHeight = top;
    const double availableHeight = frameHeight - 2 * style.gapY;
    // With frame height 100, gapY 1 and content 49, Bottom shifts by 1 + 98 - 49 = 50 and Center
    // by 25.5; content taller than the area gives a smaller shift, so lines reach above the top
    // gap.
    double shift = style.gapY;
    if (style.vertical == VerticalAlign::Bottom)
        shift = style.gapY + availableHeight - contentHeight;
    else if (style.vertical == VerticalAlign::Center)
        shift = style.gapY + (availableHeight - contentHeight) / 2;
    for (TextLine& line : builder.lines)
        line.baseline += float(shift);
    for (DecorationLine& decoration : builder.decorations)
        decoration.y += float(shift);
    if (style.underlines) {
        builder.ruleTop = float(shift + ascent + descent);
        // The first rule lies at the first cell's bottom, then one per line pitch; the pitch is
        // kept at least 1 even when lineSpacing is negative.
        builder.rulePitch = float(std::max(ascent + descent + style.lineSpacing, 1.0));
    }
    return builder.build();
}

double TextLayouter::naturalWidth(std::string_view utf8, const TextStyle& style) {
    TextStyle unbroken = style;
    unbroken.wordWrap = false;
    unbroken.horizontal = HorizontalAlign::Left;
    unbroken.rotation = 0;
    // No wrapping, left alignment and rotation 0 in a huge box make contentWidth the widest
    // hard-broken line, character spacing included.
    const LaidOutText laidOut = layout(utf8, unbroken, kLongestLength, kLongestLength);
    return laidOut.contentWidth() + 2 * sane(style.gapX, 0.0);
}

// Shapes the whole text as one left-to-right paragraph and sums the per-character cluster
// advances; a bad face or any exception gives 0.
double TextLayouter::measureWidth(std::string_view utf8, FaceId face, double emSize) {
    try {
        if (face >= fonts_.faceCount())
            return 0;
        emSize = sane(emSize, 13.0, 0.0);
        Caches& caches = *caches_;
        decodeUtf8(utf8.substr(0, std::min(utf8.size(), kLongestText)), caches.decoded);
        caches.paragraph.clear();
        for (char32_t c : caches.decoded.characters)
            caches.paragraph.push_back(isHardBreak(c) ? char32_t(' ') : displayed(c));
        caches.shaper.shape(caches.paragraph, face, emSize, false, caches.shaped);
        double width = 0;
        for (float advance : caches.shaped.advance)
            width += advance;
        return width;
    } catch (...) {
        return 0;
    }
}

} // namespace velkaro::report::text
