#pragma once

#include <array>
#include <cstdint>
#include <string>

struct hb_font_t;

namespace velkaro::report::text {

// Glyph id and advance in font units of every character of the first Unicode blocks and the
// common punctuation, read from a face once and never changed afterwards. A laid-out text made
// of such characters keeps only its text and finds its glyphs here when read, so that a short
// text costs a few dozen bytes. Tables are shared by every FontLibrary and live as long as the
// process (a few kilobytes a face file), so that texts stay readable after their library is gone,
// and are safe to read from any thread.
class CharTable {
public:
    static constexpr char32_t kLowEnd = 0x530;              // Latin, Greek, Cyrillic
    static constexpr char32_t kPunctuationBegin = 0x2000;   // general punctuation, currency, letterlike
    static constexpr char32_t kPunctuationEnd = 0x2150;
    static constexpr size_t kSize = kLowEnd + (kPunctuationEnd - kPunctuationBegin);
    static constexpr uint16_t kNoTable = 0xFFFF;

    struct Entry {
        uint16_t glyph = 0;
        uint16_t advance = 0;
    };

    // Where a character sits in the table; false for characters it does not cover.
    [[nodiscard]] static bool slot(char32_t character, size_t& index) {
        if (character < kLowEnd) {
            index = character;
            return true;
        }
        if (character >= kPunctuationBegin && character < kPunctuationEnd) {
            index = kLowEnd + (character - kPunctuationBegin);
            return true;
        }
        return false;
    }
    [[nodiscard]] const Entry& at(size_t index) const { return entries_[index]; }

    int unitsPerEm = 2048;
    int ascent = 0;
    int descent = 0;
    bool everyAdvanceFits = true; // false: some advance is past 16 bits and stands as 0

    // The table of a face file, made from the font on first use; kNoTable when the process
    // already holds as many tables as it keeps.
    static uint16_t forFace(const std::string& filePath, int faceIndex, hb_font_t* font, int unitsPerEm,
                            int ascent, int descent);
    // A table forFace() handed out.
    [[nodiscard]] static const CharTable& get(uint16_t id);

private:
    std::array<Entry, kSize> entries_{};
};

} // namespace velkaro::report::text
