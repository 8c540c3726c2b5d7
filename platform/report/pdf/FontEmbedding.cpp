// Each face once per document: the subset font file, its descriptor, the CID font with the
// glyph widths, the ToUnicode map and the Type 0 font the pages refer to.
#include "base/Error.h"
#include "report/pdf/FontFace.h"
#include "report/pdf/PdfDocument.h"
#include "report/pdf/PdfSyntax.h"

#include <zlib.h>

#include <algorithm>

namespace velkaro::report::pdf {

namespace {

// Builds the six capital letters put before the face's name for this subset. It mixes the
// PostScript name's bytes, the face index and every glyph id into a 64-bit hash by xor and
// multiply. The letters are then read off in base 26: a remainder of 2 gives 'C', and so on. The
// same face with the same glyphs always gives the same tag.
std::string subsetTag(const FontFace& face, const std::vector<uint16_t>& glyphs) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    for (const char c : face.postScriptName())
        mix(uint8_t(c));
    mix(uint64_t(face.faceIndex()));
    for (const uint16_t glyph : glyphs)
        mix(glyph);
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag.push_back(char('A' + hash % 26));
    return tag;
}

// Deflates the data with zlib at level 6 into a buffer of compressBound's worst-case size, then
// trims the buffer to the length zlib reports. Any zlib failure throws instead of returning
// partial bytes.
std::string compress(std::string_view data) {
    uLongf length = compressBound(uLong(data.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), 6) != Z_OK)
        throw Error("PDF: no se puede comprimir una fuente");
    out.resize(length);
    return out;
}

// The code a page's strings use for the glyph (see FontFace::shortCodes).
void appendHexCode(std::string& out, uint16_t glyph, bool shortCodes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back('<');
    // With short codes, glyph 0x41 is written as <41>. Without them, every glyph takes four
    // digits, so glyph 0x41 is <0041>.
    if (shortCodes && glyph < 0x80) {
        out.push_back(kDigits[glyph >> 4]);
        out.push_back(kDigits[glyph & 15]);
    } else {
        // A short-codes face has at most 0x8000 glyphs, so its ids are at most 0x7FFF and the code
        // lands in 0x8000–0xFFFF. For example, glyph 0x123 becomes <8123>.
        const unsigned code = shortCodes ? 0x8000u | glyph : glyph;
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(kDigits[(code >> shift) & 15]);
    }
    out.push_back('>');
}

// Must match the code space of the ShortCodes-H encoding, so that the ToUnicode map reads page
// strings with the same one- and two-byte split.
constexpr const char* kShortCodeSpace = "2 begincodespacerange\n<00><7F>\n<8000><FFFF>\nendcodespacerange\n";

std::string toUnicodeMap(std::vector<std::pair<uint16_t, std::string>> characters, bool shortCodes) {
    // Sorting by glyph id writes the entries in code order. The order also fixes how they fall
    // into the blocks of 100 below.
    std::sort(characters.begin(), characters.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    std::string map = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n";
    map.append(shortCodes ? kShortCodeSpace : "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n");
    // Entries go out in blocks of at most 100 per beginbfchar, so 250 characters give blocks of
    // 100, 100 and 50. An empty list writes only the header and the code space.
    for (size_t start = 0; start < characters.size(); start += 100) {
        const size_t end = std::min(characters.size(), start + 100);
        appendInteger(map, int64_t(end - start));
        map.append(" beginbfchar\n");
        for (size_t i = start; i < end; ++i) {
            appendHexCode(map, characters[i].first, shortCodes);
            map.push_back('<');
            const std::string& text = characters[i].second;
            for (size_t position = 0; position < text.size();)
                appendUtf16BigEndianHex(map, nextCodePoint(text, position));
            map.append(">\n");
        }
        map.append("endbfchar\n");
    }
    map.append("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    return map;
}

// Builds the /W array. Each run of consecutive glyph ids is written once, as its first id and a
// bracketed list of widths. For glyphs 3, 4, 5 and 9 this gives [3[w w w]9[w]]. The run detection
// expects the ids in ascending order, and no glyphs gives [].
std::string widthArray(const FontFace& face, const std::vector<uint16_t>& glyphs) {
    std::string widths = "[";
    for (size_t i = 0; i < glyphs.size();) {
        size_t end = i + 1;
        while (end < glyphs.size() && glyphs[end] == glyphs[end - 1] + 1)
            ++end;
        appendInteger(widths, glyphs[i]);
        widths.push_back('[');
        for (size_t j = i; j < end; ++j) {
            if (j > i)
                widths.push_back(' ');
            appendNumber(widths, face.width(glyphs[j]), 2);
        }
        widths.push_back(']');
        i = end;
    }
    widths.push_back(']');
    return widths;
}

} // namespace

// The encoding stream is written at most once per document. Its object number is kept, and 0 means
// it has not been written yet, so every short-codes font shares the one object.
int PdfDocument::shortCodesEncoding() {
    if (shortCodesEncoding_)
        return shortCodesEncoding_;
    // One byte for glyph ids below 0x80 (most Latin letters, digits and signs in common faces),
    // two bytes 0x8000 + id for the others; the CID is the glyph id either way.
    std::string map = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>def\n"
                      "/CMapName/ShortCodes-H def\n/CMapType 1 def\n";
    map.append(kShortCodeSpace);
    // Each cidrange maps its first code to CID 0 and counts up from there. Code 0x41 therefore
    // gives CID 0x41, and code 0x8123 gives CID 0x123.
    map.append("2 begincidrange\n<00><7F> 0\n<8000><FFFF> 0\nendcidrange\nendcmap\n"
               "CMapName currentdict/CMap defineresource pop\nend\nend\n");
    shortCodesEncoding_ = writer_.reserve();
    writer_.writeStream(
        shortCodesEncoding_,
        "/Type/CMap/CMapName/ShortCodes-H"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/Filter/FlateDecode",
        compress(map));
    return shortCodesEncoding_;
}

void PdfDocument::writeFont(const FontFace& face, const DocumentFont& font) {
    std::vector<uint16_t> glyphs;
    // Walks the used-glyph bitset. Each 64-bit word yields its lowest set bit through the count of
    // trailing zeros, and bits &= bits - 1 clears that bit. Word 1, bit 3 is glyph 67, and the ids
    // come out in ascending order, as widthArray needs.
    for (size_t word = 0; word < font.used.size(); ++word)
        for (uint64_t bits = font.used[word]; bits; bits &= bits - 1)
            glyphs.push_back(uint16_t(word * 64 + size_t(__builtin_ctzll(bits))));
    // The tagged name goes into the descriptor, the CID font and the Type 0 font alike.
    const std::string name = subsetTag(face, glyphs) + "+" + face.postScriptName();
    const bool cff = face.hasCffOutlines();

    // Each object number is reserved before its body is built, so the next object can refer to it.
    // The Type 0 font itself is written at font.object, the number the pages already use.
    const int fileObject = writer_.reserve();
    writer_.writeStream(fileObject, cff ? "/Subtype/OpenType/Filter/FlateDecode" : "/Filter/FlateDecode",
                        compress(face.subset(glyphs)));

    const FontFace::Metrics& metrics = face.metrics();
    const int descriptor = writer_.reserve();
    std::string body = "<</Type/FontDescriptor/FontName/" + name + "/Flags ";
    // Sets descriptor flag 32 (nonsymbolic) always, adds 1 for a fixed-pitch face, and adds 64
    // when the italic angle is not zero.
    appendInteger(body, 32 | (metrics.fixedPitch ? 1 : 0) | (metrics.italicAngle != 0 ? 64 : 0));
    body.append("/FontBBox[");
    for (const int value : {metrics.boxLeft, metrics.boxBottom, metrics.boxRight, metrics.boxTop}) {
        appendInteger(body, value);
        body.push_back(' ');
    }
    body.append("]/ItalicAngle ");
    appendNumber(body, metrics.italicAngle, 2);
    body.append("/Ascent ");
    appendInteger(body, metrics.ascent);
    body.append("/Descent ");
    appendInteger(body, metrics.descent);
    body.append("/CapHeight ");
    appendInteger(body, metrics.capHeight);
    body.append("/StemV 80");
    // CFF outlines go in as FontFile3 with an OpenType subtype; TrueType glyphs go in as
    // FontFile2.
    body.append(cff ? "/FontFile3 " : "/FontFile2 ");
    appendInteger(body, fileObject);
    body.append(" 0 R>>");
    writer_.writeObject(descriptor, body);

    const int cidFont = writer_.reserve();
    body =
        cff ? "<</Type/Font/Subtype/CIDFontType0/BaseFont/" : "<</Type/Font/Subtype/CIDFontType2/BaseFont/";
    body.append(name);
    body.append("/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ");
    appendInteger(body, descriptor);
    body.append(" 0 R/W");
    body.append(widthArray(face, glyphs));
    // The subset keeps glyph ids, and every encoding maps codes to CIDs equal to those ids. An
    // identity map from CID to glyph is therefore enough for TrueType outlines.
    if (!cff)
        body.append("/CIDToGIDMap/Identity");
    body.append(">>");
    writer_.writeObject(cidFont, body);

    const int toUnicode = writer_.reserve();
    writer_.writeStream(toUnicode, "/Filter/FlateDecode",
                        compress(toUnicodeMap(font.characters, face.shortCodes())));

    body = "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding";
    // Large faces fall back to the predefined two-byte Identity-H encoding, matching appendHexCode
    // without short codes.
    if (face.shortCodes()) {
        body.push_back(' ');
        appendInteger(body, shortCodesEncoding());
        body.append(" 0 R");
    } else {
        body.append("/Identity-H");
    }
    body.append("/DescendantFonts[");
    appendInteger(body, cidFont);
    body.append(" 0 R]/ToUnicode ");
    appendInteger(body, toUnicode);
    body.append(" 0 R>>");
    writer_.writeObject(font.object, body);
}

} // namespace velkaro::report::pdf
