#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::text {

// UTF-8 read into code points. Each byte that does not start a well-formed sequence (overlong
// forms, surrogates and values past U+10FFFF included) reads as U+FFFD, and text holds the
// input with those bytes replaced, so that byte offsets into it are offsets of valid UTF-8.
struct DecodedText {
    std::string text;
    std::vector<char32_t> characters;
    std::vector<uint32_t> offsets; // byte offset in text of each character, then text.size()
};

void decodeUtf8(std::string_view input, DecodedText& out);

} // namespace velkaro::report::text
