#pragma once

#include "report/text/TextLayout.h"

#include <cstring>

// The packed block of a LaidOutText (internal to the text library).
//
// Every block starts with a Prefix. The general form follows with Packed's counts, then the run
// records, lines, decorations and the per-glyph arrays, 4-byte values before 2-byte ones, and
// last the text with a terminating NUL. A text of one line and one left-to-right run whose
// glyphs follow each other (most report texts) takes the tiny form instead: one Tiny header,
// then the glyphs' advances, glyph ids and text. Positions are kept as advances in font units
// when they follow from them, and cluster offsets not at all when each glyph is one character
// in text order; the reading side works them out again exactly as the layout computed them.
// When moreover every glyph is the face's own glyph of its character, with the face's advance
// (CharTables.h), and the sizes fit, the micro form keeps only a Micro header and the text.
namespace velkaro::report::text {

enum PackedFlags : uint8_t {
    kPackedTiny = 1,             // Tiny header instead of Packed
    kPackedAdvances = 2,         // positions from pen, scale and advances in font units
    kPackedClustersFromText = 4, // one glyph a character, from the run's first cluster on
    kPackedYOffsets = 8,         // per-glyph offsets from the baseline stored
    kPackedMicro = 16,           // Micro header; glyphs and advances from a CharTable
};

struct LaidOutText::Prefix {
    uint8_t flags = 0;
    uint8_t unused = 0;
    int16_t rotation = 0;
    float frameWidth = 0, frameHeight = 0, gapX = 0, gapY = 0;
};

struct LaidOutText::Packed {
    Prefix prefix;
    float ruleTop = 0, rulePitch = 0;
    uint32_t textBytes = 0, glyphCount = 0, lineCount = 0, runCount = 0, decorationCount = 0;
};

struct LaidOutText::RunRecord {
    double pen = 0, scale = 0; // with kPackedAdvances: the first glyph's origin, font units to template units
    float emSize = 0;
    uint32_t firstGlyph = 0, glyphCount = 0, firstCluster = 0;
    FaceId face = 0;
    uint8_t rightToLeft = 0;
    uint8_t unused = 0;
};

// Offsets of the arrays of a block, worked out from its header.
struct LaidOutText::Reader {
    explicit Reader(const std::byte* block);

    // One line and one run, described by the header (tiny and micro forms).
    [[nodiscard]] bool tiny() const { return (prefix.flags & (kPackedTiny | kPackedMicro)) != 0; }
    [[nodiscard]] bool micro() const { return (prefix.flags & kPackedMicro) != 0; }
    [[nodiscard]] bool has(PackedFlags flag) const { return (prefix.flags & flag) != 0; }
    [[nodiscard]] RunRecord runRecord(size_t index) const;
    [[nodiscard]] TextLine line(size_t index) const;
    [[nodiscard]] const char* textData() const { return reinterpret_cast<const char*>(base + text); }
    [[nodiscard]] const uint16_t* glyphData() const {
        return reinterpret_cast<const uint16_t*>(base + glyphs);
    }
    [[nodiscard]] const uint16_t* unitData() const { return reinterpret_cast<const uint16_t*>(base + units); }

    const std::byte* base = nullptr;
    Prefix prefix;
    float ruleTop = 0, rulePitch = 0;
    uint32_t textBytes = 0, glyphCount = 0, lineCount = 0, runCount = 0, decorationCount = 0;
    // Tiny and micro forms: its one line and run.
    TextLine tinyLine;
    RunRecord tinyRun;
    uint16_t charTable = 0; // micro form
    size_t runs = 0, lines = 0, decorations = 0, positions = 0, clusters = 0, yOffsets = 0, units = 0,
           glyphs = 0, text = 0, total = 0;
};

// Header of the tiny form.
struct LaidOutText::Tiny {
    Prefix prefix;
    float baseline = 0, width = 0, ascent = 0, descent = 0, emSize = 0;
    uint16_t textBytes = 0, textEnd = 0, glyphCount = 0;
    FaceId face = 0;
    double pen = 0, scale = 0;
};

// Header of the micro form, followed by the text and a NUL. Gaps are kept in half units.
struct LaidOutText::Micro {
    uint8_t flags = 0;
    uint8_t quarterTurns = 0;
    uint8_t textBytes = 0, textEnd = 0, glyphCount = 0;
    uint8_t halfGapX = 0, halfGapY = 0;
    uint8_t unused = 0;
    uint16_t charTable = 0;
    FaceId face = 0;
    float emSize = 0, baseline = 0, x = 0, width = 0, frameWidth = 0, frameHeight = 0;
};

// The line metrics and font-unit scale of the micro form, as the layout works them out.
[[nodiscard]] inline double microScale(float emSize, int unitsPerEm) {
    return double(emSize) / unitsPerEm;
}

// The code point of the well-formed UTF-8 sequence at text (laid-out texts hold no other).
[[nodiscard]] inline char32_t codePointAt(const char* text, uint32_t length) {
    const auto byte = [&](uint32_t at) { return char32_t(uint8_t(text[at])); };
    switch (length) {
    case 2:
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default:
        return byte(0);
    }
}

// Bytes of the UTF-8 sequence a lead byte starts (1 for anything else, as the decoder reads it).
[[nodiscard]] inline uint32_t sequenceLength(uint8_t lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    return 1;
}

// The step from one glyph's origin to the next as shaping and line placement take it.
[[nodiscard]] inline double advanceStep(uint16_t units, double scale) {
    return double(float(double(units) * scale));
}

template <typename Value> [[nodiscard]] Value loadAt(const std::byte* base, size_t offset) {
    Value value;
    std::memcpy(&value, base + offset, sizeof(Value));
    return value;
}

} // namespace velkaro::report::text
