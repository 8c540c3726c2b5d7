/*
 * Decodes UTF-8 into code points, keeping each code point's byte offset so that callers can map
 * between characters and bytes. readSequence checks one sequence at a time. decodeUtf8 first makes
 * a quick pass that assumes the input is well formed. At the first bad sequence it starts again
 * from the beginning, writing U+FFFD for each bad byte, so that text and offsets describe the
 * repaired bytes.
 */
#include "report/text/Utf8Text.h"

namespace velkaro::report::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence at input[index] and its code point; 0 when ill-formed.
size_t readSequence(std::string_view input, size_t index, char32_t& character) {
    // Casts to unsigned char so that bytes from 0x80 up compare as 128..255 rather than as
    // negative chars.
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(input[at]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    // C0 and C1 are left out because every sequence they start is overlong, and F5 and above would
    // exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the input is ill-formed.
    if (index + length > input.size())
        return 0;
    for (size_t offset = 1; offset < length; ++offset) {
        const unsigned char next = byte(index + offset);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong, too-large and surrogate values. For example, E0 80 80 gives 0, below
    // 0x800, and ED A0 80 gives 0xD800.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    character = value;
    return length;
}

} // namespace

void decodeUtf8(std::string_view input, DecodedText& out) {
    out.characters.clear();
    out.offsets.clear();
    // Each character takes at least one byte, so input.size() is an upper bound for both vectors.
    out.characters.reserve(input.size());
    out.offsets.reserve(input.size() + 1);
    bool valid = true;
    for (size_t index = 0; index < input.size();) {
        char32_t character = 0;
        const size_t length = readSequence(input, index, character);
        if (length == 0) {
            valid = false;
            break;
        }
        out.characters.push_back(character);
        out.offsets.push_back(uint32_t(index));
        index += length;
    }
    if (valid) {
        // When every sequence is valid the offsets are input offsets, which equal offsets into the
        // copied text.
        out.text.assign(input);
        out.offsets.push_back(uint32_t(input.size()));
        return;
    }
    // Rare: rebuild with each bad byte replaced.
    out.characters.clear();
    out.offsets.clear();
    out.text.clear();
    out.text.reserve(input.size() + 16);
    // For "A\xC0B", the offsets come out as 0, 1, 4 and then 5, and the characters as 'A', U+FFFD,
    // 'B'.
    for (size_t index = 0; index < input.size();) {
        char32_t character = 0;
        size_t length = readSequence(input, index, character);
        out.offsets.push_back(uint32_t(out.text.size()));
        if (length == 0) {
            character = kReplacement;
            out.text.append("\xEF\xBF\xBD");
            // Only one bad byte is skipped, so the next byte is read again as a possible lead
            // byte.
            length = 1;
        } else {
            out.text.append(input.substr(index, length));
        }
        out.characters.push_back(character);
        index += length;
    }
    out.offsets.push_back(uint32_t(out.text.size()));
}

} // namespace velkaro::report::text
