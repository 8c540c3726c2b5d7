/*
 * Formats the pieces of PDF syntax the writer emits: integers and rounded decimals without
 * trailing zeros, text strings as escaped literals or UTF-16BE hex, glyph-id bytes inside literal
 * strings, and BGR colours as 0..1 components. nextCodePoint decodes UTF-8 for appendTextString
 * and turns each malformed sequence into U+FFFD instead of failing, so any byte string still
 * yields output.
 */
#include "report/pdf/PdfSyntax.h"

#include <charconv>
#include <cmath>

namespace velkaro::report::pdf {

void appendInteger(std::string& out, int64_t value) {
    // 24 bytes hold any int64_t in decimal with its sign (at most 20 characters), so to_chars
    // cannot run out of room here.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendNumber(std::string& out, double value, int decimals) {
    // NaN and infinities have no PDF form, so they are written as 0.
    if (!std::isfinite(value))
        value = 0;
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000, 100000};
    if (decimals < 0)
        decimals = 0;
    if (decimals > 5)
        decimals = 5;
    // decimals has been clamped to 0..5, so it always indexes kScales.
    const double scale = kScales[decimals];
    // Beyond this a fraction cannot matter and the integer would overflow.
    if (std::fabs(value) > 1e12) {
        appendInteger(out, int64_t(value));
        return;
    }
    // Rounding the scaled value once and splitting it into whole and fraction gives the digits
    // directly: 12.5 with 2 decimals gives 1250, whole 12, fraction 50, trimmed to "12.5". A value
    // such as -0.004 rounds to 0 and prints "0" with no minus sign.
    int64_t scaled = std::llround(value * scale);
    if (scaled < 0) {
        out.push_back('-');
        scaled = -scaled;
    }
    const int64_t whole = scaled / int64_t(scale);
    int64_t fraction = scaled % int64_t(scale);
    appendInteger(out, whole);
    if (fraction == 0)
        return;
    int digits = decimals;
    // Trailing zeros are dropped by shrinking digits; fraction is non-zero here, so the loop ends.
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out.push_back('.');
    char buffer[8];
    // Digits are filled from the right so leading zeros of the fraction survive: 1.05 gives
    // fraction 5 with 2 digits, written "05".
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(buffer, size_t(digits));
}

char32_t nextCodePoint(std::string_view utf8, size_t& position) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    // Requires position < utf8.size(); the loop in appendTextString guarantees it.
    const unsigned char first = byte(position);
    if (first < 0x80) {
        ++position;
        return first;
    }
    int length = 0;
    char32_t value = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        value = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        value = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        value = first & 0x07;
    } else {
        // An invalid lead byte, a sequence cut off by the end, or a missing continuation byte
        // consumes only one byte, so the bytes after it are read again as new sequences.
        ++position;
        return 0xFFFD;
    }
    if (position + size_t(length) > utf8.size()) {
        ++position;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(position + size_t(i));
        if ((next & 0xC0) != 0x80) {
            ++position;
            return 0xFFFD;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms (C0 80 for U+0000), values above U+10FFFF and surrogates consume the whole
    // sequence but still give U+FFFD.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    position += size_t(length);
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    return value;
}

namespace {
void appendHexWord(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[(value >> 12) & 15]);
    out.push_back(kDigits[(value >> 8) & 15]);
    out.push_back(kDigits[(value >> 4) & 15]);
    out.push_back(kDigits[value & 15]);
}
} // namespace

void appendUtf16BigEndianHex(std::string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        appendHexWord(out, unsigned(codePoint));
        return;
    }
    // Above U+FFFF the code point becomes a surrogate pair: U+1F600 gives offset 0xF600, high word
    // D83D and low word DE00.
    const char32_t offset = codePoint - 0x10000;
    appendHexWord(out, unsigned(0xD800 + (offset >> 10)));
    appendHexWord(out, unsigned(0xDC00 + (offset & 0x3FF)));
}

void appendTextString(std::string& out, std::string_view utf8) {
    bool plain = true;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Plain means printable ASCII only; any control character or non-ASCII byte sends the
        // whole string to the hex form.
        if (byte < 0x20 || byte >= 0x7F)
            plain = false;
    }
    if (plain) {
        out.push_back('(');
        for (const char c : utf8) {
            if (c == '(' || c == ')' || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
        out.push_back(')');
        return;
    }
    // FEFF is the byte order mark that makes the hex string read as UTF-16BE.
    out.append("<FEFF");
    for (size_t position = 0; position < utf8.size();)
        appendUtf16BigEndianHex(out, nextCodePoint(utf8, position));
    out.push_back('>');
}

void appendGlyphByte(std::string& out, unsigned char byte) {
    switch (byte) {
    case '(':
    case ')':
    case '\\':
        out.push_back('\\');
        out.push_back(char(byte));
        break;
    case '\r': // a bare CR would be read as a line end
        out.append("\\r");
        break;
    // Every other byte, NUL included, goes out raw, since a literal string may hold any byte.
    default:
        out.push_back(char(byte));
    }
}

Rgb rgbFromBgr(uint32_t bgr) {
    // The low byte is red: 0x0000FF gives (1, 0, 0).
    return {float(bgr & 0xFF) / 255.0f, float((bgr >> 8) & 0xFF) / 255.0f,
            float((bgr >> 16) & 0xFF) / 255.0f};
}

} // namespace velkaro::report::pdf
