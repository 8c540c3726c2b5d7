#pragma once

#include "report/text/Fonts.h"
#include "report/text/TextLayout.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velkaro::report::text {

// One glyph as shaped, lengths in 1/96 inch; character is the paragraph index of the first
// character of its cluster.
struct ShapedGlyph {
    uint16_t glyph = 0;
    FaceId face = 0;
    float advance = 0;
    float xOffset = 0;
    float yOffset = 0; // downwards
    uint32_t character = 0;
    int32_t advanceUnits = -1; // advance in font units (advance is this scaled), -1 when not whole
};

// Characters [beginCharacter, endCharacter) of one face, script and bidi level; its glyphs in
// visual order (right to left runs come reversed, as HarfBuzz gives them).
struct ShapedRun {
    FaceId face = 0;
    uint8_t level = 0;
    uint32_t firstGlyph = 0, glyphCount = 0;
    uint32_t beginCharacter = 0, endCharacter = 0;
};

// A paragraph (text between hard breaks) shaped as a whole; lines are cut from it.
struct ShapedParagraph {
    std::vector<ShapedGlyph> glyphs;
    std::vector<ShapedRun> runs;
    std::vector<float> advance;        // per character: its cluster's advance, on the first character
    std::vector<uint8_t> clusterStart; // per character: 1 where a cluster (a grapheme) starts
    uint8_t baseLevel = 0;
};

// Shapes paragraphs with HarfBuzz, without kerning or optional ligatures (as the Windows
// programs that wrote the templates measured). With caching, text made of simple Latin, Greek
// and Cyrillic characters takes a per-character path (cmap and advances) and shaped runs are
// cached per face.
class Shaper {
public:
    Shaper(FontLibrary& fonts, Caching caching);
    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    // characters are the paragraph's code points (controls already read as blanks). baseFaces,
    // when given, has a face for each character (a rich text's bold and italic spans); else every
    // character starts from face. Characters a face lacks fall back to another either way.
    void shape(std::span<const char32_t> characters, FaceId face, double emSize, bool rightToLeft,
               ShapedParagraph& out, std::span<const FaceId> baseFaces = {});

private:
    struct Cache;
    bool shapeSimple(std::span<const char32_t> characters, FaceId face, double emSize, ShapedParagraph& out,
                     std::span<const FaceId> baseFaces);
    void shapeRun(std::span<const char32_t> characters, const ShapedRun& run, uint32_t script, double emSize,
                  ShapedParagraph& out);

    FontLibrary& fonts_;
    Caching caching_;
    std::unique_ptr<Cache> cache_;
};

} // namespace velkaro::report::text
