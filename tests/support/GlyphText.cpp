/*
 * Turns pdftotext output whose code points are really glyph ids back into UTF-8 text. Each word is
 * decoded from UTF-8 into ids, and each id is looked up in a HarfBuzz-built map per face, in the
 * order the faces are given, then encoded again. printedWords finds tags by plain string search,
 * counts page tags for the page number and hands each word's unescaped text to textFromGlyphIds,
 * which loads the faces anew on every call. liberationSansFiles gets the face paths from fc-match.
 */
#include "GlyphText.h"

#include <hb.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>

namespace velkaro::testing {
namespace {

// Writes one to four bytes depending on the range; U+FFFD, the fallback, gives EF BF BD.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `at`; a broken byte reads as itself.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    // ASCII and continuation bytes (0x80-0xBF) take no extra bytes, so a stray continuation byte
    // reads as its own value.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // For é, C3 A9: the lead bits are 0x03, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut off by
    // the end of the text stops early with the bits read so far.
    char32_t c = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    while (extra-- > 0 && at < text.size())
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return c;
}

// Glyph id -> the smallest code point the face maps to it.
std::map<char32_t, char32_t> glyphToCharacter(const std::string& file) {
    std::map<char32_t, char32_t> result;
    hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_set_t* characters = hb_set_create();
    hb_face_collect_unicodes(face, characters);
    // Starting at the invalid value makes hb_set_next yield code points in ascending order;
    // emplace keeps the first entry for a glyph, so the smallest character wins.
    hb_codepoint_t character = HB_SET_VALUE_INVALID;
    while (hb_set_next(characters, &character)) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font, character, &glyph))
            result.emplace(glyph, character);
    }
    // Released in the reverse order of creation.
    hb_set_destroy(characters);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return result;
}

} // namespace

std::string textFromGlyphIds(std::string_view printed, const std::vector<std::string>& faceFiles) {
    std::vector<std::map<char32_t, char32_t>> maps;
    for (const auto& file : faceFiles)
        maps.push_back(glyphToCharacter(file));
    std::string out;
    for (std::size_t at = 0; at < printed.size();) {
        const char32_t glyph = nextCodePoint(printed, at);
        // Kept when no face maps the id.
        char32_t character = U'\uFFFD';
        for (const auto& map : maps) {
            if (auto found = map.find(glyph); found != map.end()) {
                character = found->second;
                break;
            }
        }
        appendUtf8(out, character);
    }
    return out;
}

namespace {

// Handles only the five named entities; numeric references pass through. After a replacement the
// scan moves past it, so "&amp;lt;" gives "&lt;".
std::string unescapeXml(std::string_view text) {
    static const std::array<std::pair<std::string_view, char>, 5> entities{
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : entities) {
            if (text.substr(at, entity.size()) == entity) {
                out += character;
                at += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

double attribute(std::string_view tag, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    const auto at = tag.find(key);
    // A missing attribute gives 0; stod reads the number and stops at the closing quote, so
    // xMin="12.5" gives 12.5.
    return at == std::string_view::npos ? 0 : std::stod(std::string(tag.substr(at + key.size())));
}

} // namespace

std::vector<PrintedWord> printedWords(std::string_view bboxXhtml, const std::vector<std::string>& faceFiles) {
    std::vector<PrintedWord> words;
    int page = 0;
    for (std::size_t at = 0; (at = bboxXhtml.find('<', at)) != std::string_view::npos;) {
        const auto tagEnd = bboxXhtml.find('>', at);
        if (tagEnd == std::string_view::npos)
            break;
        const auto tag = bboxXhtml.substr(at, tagEnd - at);
        at = tagEnd + 1;
        if (tag.starts_with("<page ")) {
            ++page;
        } else if (tag.starts_with("<word ")) {
            const auto close = bboxXhtml.find("</word>", at);
            if (close == std::string_view::npos)
                break;
            // Words before the first page tag get page 0.
            words.push_back({page, attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"),
                             attribute(tag, "yMax"),
                             textFromGlyphIds(unescapeXml(bboxXhtml.substr(at, close - at)), faceFiles)});
            // The next search starts at the closing tag, which matches neither branch.
            at = close;
        }
    }
    return words;
}

std::vector<std::string> liberationSansFiles() {
    std::vector<std::string> files;
    for (const char* pattern : {"Liberation Sans:style=Regular", "Liberation Sans:style=Bold"}) {
        // '%{file}' prints just the path, with no newline to strip.
        const std::string command = std::string("fc-match -f '%{file}' '") + pattern + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::array<char, 512> buffer{};
        std::string file;
        // A path longer than the buffer arrives over several reads; a failed popen gives a null
        // pipe and no file.
        while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
            file += buffer.data();
        if (!file.empty())
            files.push_back(file);
    }
    return files;
}

} // namespace velkaro::testing
