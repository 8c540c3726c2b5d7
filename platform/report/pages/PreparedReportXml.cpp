/*
 * Converts fill kinds to and from the names the prepared-report file uses, and turns binary data
 * into Base64 text and back, using the 64-character alphabet with '=' padding. Any unknown fill
 * name reads back as Brush, so each of the three kinds handled here survives a write and read. The
 * encoder packs three bytes into a 24-bit group and emits four 6-bit digits. The decoder gathers 6
 * bits per accepted character and emits a byte whenever 8 or more bits are pending.
 */
#include "report/pages/PreparedReportXml.h"

#include <array>
#include <cstdint>

namespace velkaro::report {

namespace {

// Index i holds the digit for the 6-bit value i; the decoder inverts this string into a lookup
// table.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

const char* fillKindName(FillKind kind) {
    switch (kind) {
    case FillKind::Gradient:
        return "gradient";
    case FillKind::Glass:
        return "glass";
    case FillKind::Brush:
        break;
    }
    // Brush and any value outside the switch fall through to "brush", which is also what the
    // reader returns for names it does not know.
    return "brush";
}

FillKind fillKindFromName(std::string_view name) {
    if (name == "gradient")
        return FillKind::Gradient;
    if (name == "glass")
        return FillKind::Glass;
    return FillKind::Brush;
}

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    // Four output characters per started group of three bytes, e.g. 4 input bytes reserve (4 + 2)
    // / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Testing i + 2 < size covers only complete groups and cannot underflow on an empty input.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t group = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                               uint32_t(uint8_t(bytes[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kAlphabet[(group >> shift) & 63];
    }
    // One leftover byte gives two digits and "==", two give three digits and "="; e.g. "M" (0x4D)
    // becomes group 0x4D0000, digits 19 and 16, and so "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2)
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string decodeBase64(std::string_view text) {
    // Reverse table rebuilt on every call; -1 marks bytes outside the alphabet, which the loop
    // skips.
    std::array<int, 256> values{};
    values.fill(-1);
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        values[uint8_t(kAlphabet[i])] = int(i);
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const int value = values[uint8_t(c)];
        if (value < 0)
            continue;
        group = (group << 6) | uint32_t(value);
        bits += 6;
        // Once 8 or more bits are pending, the top 8 of them form the next byte and the rest stay
        // in the low bits; bits shifted out of the top of group are never read again.
        if (bits >= 8) {
            bits -= 8;
            out += char((group >> bits) & 0xFF);
        }
    }
    // Leftover bits fewer than 8, the remainder before the padding, are dropped.
    return out;
}

} // namespace velkaro::report
