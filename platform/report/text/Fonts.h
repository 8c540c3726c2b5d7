#pragma once

#include "base/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct hb_font_t;

namespace velkaro::report::text {

// No usable font face on the system.
class FontError : public velkaro::Error {
public:
    using velkaro::Error::Error;
};

// A face known to a FontLibrary; small, stable for the library's lifetime.
using FaceId = uint16_t;

// The face's own metrics in font units. ascent and descent are positive and are the Windows
// metrics (usWinAscent/usWinDescent) that GDI uses for a line's cell height. Positions are
// measured upwards from the baseline, as the font states them (an underline below the baseline
// has a negative position).
struct FaceMetrics {
    int unitsPerEm = 2048;
    int ascent = 0;
    int descent = 0;
    int underlinePosition = 0;
    int underlineThickness = 0;
    int strikeoutPosition = 0;
    int strikeoutThickness = 0;
};

// An installed face: the file and the index inside it (collections hold several), so that the
// renderers load the very same face (QRawFont) and the PDF writer embeds it. A synthetic style
// is asked for when the family has no bold or italic face of its own; the renderers embolden or
// slant the glyphs, widths stay those of the face.
struct Face {
    std::string filePath;
    int faceIndex = 0;
    std::string familyName;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    FaceMetrics metrics;
};

// Resolves the Windows font names templates use to installed faces through fontconfig
// (metric-compatible faces first) and answers glyph lookups, advances and per-character
// fallback. One object per preparation or export, passed by reference; not thread-safe.
// Answers are cached, so a library lives as long as its users.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face for a template font. styleBits are report::FontStyleBits (bold 1, italic 2;
    // underline and strike-out do not change the face); charset is Font.Charset, a hint for
    // the fallback. Always answers a face; throws FontError only when the system has no
    // usable font at all.
    FaceId resolve(std::string_view windowsName, uint32_t styleBits, int64_t charset = 1);

    // The face behind an id this library gave out; the reference stays valid as long as the library.
    [[nodiscard]] const Face& face(FaceId id) const;
    [[nodiscard]] size_t faceCount() const;

    // The glyph of a character in the face's character map; 0 (the missing glyph) when absent.
    uint16_t glyph(FaceId id, char32_t character);
    // Horizontal advance in font units, without kerning.
    double advance(FaceId id, uint16_t glyph);

    // The face to draw a character with: the face itself when it has the character, otherwise
    // the first installed face that covers it (Font.Charset of the resolving font as a hint);
    // the face itself when none does.
    FaceId fallbackFor(FaceId id, char32_t character);

    // The em size in 1/96 inch for a template's Font.Height: negative is the character height
    // (the em), positive the cell height (ascent + descent).
    [[nodiscard]] double emSizeFromFontHeight(FaceId id, int64_t fontHeight) const;
    // The em size in 1/96 inch for a size in points (Font.Size).
    [[nodiscard]] static double emSizeFromPoints(double points) { return points * 96.0 / 72.0; }

    // The shared table of the face's plain characters (CharTables.h): CharTable::kNoTable when
    // none can be had.
    uint16_t charTable(FaceId id);

    // The face's HarfBuzz font at unit scale (font units); owned by the library.
    hb_font_t* harfBuzzFont(FaceId id);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace velkaro::report::text
