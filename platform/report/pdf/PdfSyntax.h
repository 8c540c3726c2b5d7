#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small pieces of PDF syntax shared by the writer's files.
namespace velkaro::report::pdf {

// Appends a number with at most `decimals` fraction digits, trailing zeros dropped ("12.5", "-3").
void appendNumber(std::string& out, double value, int decimals = 2);
void appendInteger(std::string& out, int64_t value);

// A text string (document info, outline titles): PDFDocEncoding-safe ASCII as a literal string,
// anything else as UTF-16BE with a byte order mark, in hex.
void appendTextString(std::string& out, std::string_view utf8);

// Two-byte glyph ids as the bytes of a literal string, escaping what a literal string must.
void appendGlyphByte(std::string& out, unsigned char byte);

// Decodes one UTF-8 code point at position (advancing it); invalid bytes give U+FFFD.
[[nodiscard]] char32_t nextCodePoint(std::string_view utf8, size_t& position);
void appendUtf16BigEndianHex(std::string& out, char32_t codePoint);

// 0x00BBGGRR to components in 0..1.
struct Rgb {
    float red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
[[nodiscard]] Rgb rgbFromBgr(uint32_t bgr);

} // namespace velkaro::report::pdf
