/*
 * Loads one face of a font file through HarfBuzz and reads, once, everything embedding and layout
 * need. It reads per-glyph advances in 1/1000 em rounded to hundredths, descriptor metrics from
 * the metrics API and from the head and post tables, and each glyph's vertical reach for TrueType
 * outlines. It also reads a PostScript name made safe for a PDF name. subset then hands the same
 * HarfBuzz face to the subsetter, keeping glyph ids. FontFaces keeps one loaded face per path and
 * index, built under its mutex on first request.
 */
#include "report/pdf/FontFace.h"

#include "base/Error.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace velkaro::report::pdf {

namespace {

// Reads a big-endian signed 16-bit value. An offset running past the table yields 0 instead of
// reading out of bounds.
int readInt16(const char* data, unsigned length, unsigned offset) {
    if (offset + 2 > length)
        return 0;
    return int16_t(uint16_t((uint8_t(data[offset]) << 8) | uint8_t(data[offset + 1])));
}

uint32_t readUint32(const char* data, unsigned length, unsigned offset) {
    if (offset + 4 > length)
        return 0;
    return (uint32_t(uint8_t(data[offset])) << 24) | (uint32_t(uint8_t(data[offset + 1])) << 16) |
           (uint32_t(uint8_t(data[offset + 2])) << 8) | uint32_t(uint8_t(data[offset + 3]));
}

// Table bytes kept alive for the duration of a read.
class Table {
public:
    // Takes its own reference to the table's blob, so the data pointer stays valid until the
    // destructor. A table the face lacks comes back as an empty blob of length 0.
    Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
        data_ = hb_blob_get_data(blob_, &length_);
    }
    ~Table() { hb_blob_destroy(blob_); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    [[nodiscard]] unsigned length() const { return length_; }
    [[nodiscard]] int int16(unsigned offset) const { return readInt16(data_, length_, offset); }
    [[nodiscard]] uint32_t uint32(unsigned offset) const { return readUint32(data_, length_, offset); }

private:
    hb_blob_t* blob_;
    const char* data_ = nullptr;
    unsigned length_ = 0;
};

std::string cleanPostScriptName(const std::string& name, const std::string& filePath) {
    std::string clean;
    for (const char c : name) {
        // Name objects must not hold delimiters or blanks.
        if (c > 32 && c < 127 && c != '(' && c != ')' && c != '<' && c != '>' && c != '[' && c != ']' &&
            c != '{' && c != '}' && c != '/' && c != '%' && c != '#')
            clean.push_back(c);
    }
    // With no usable name, it falls back to the file name's letters, digits and hyphens. For
    // example, /fonts/My Font.ttf gives MyFontttf, and if even that is empty the name is Font.
    if (clean.empty()) {
        const size_t slash = filePath.find_last_of('/');
        for (const char c : filePath.substr(slash == std::string::npos ? 0 : slash + 1))
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
                clean.push_back(c);
    }
    return clean.empty() ? std::string("Font") : clean;
}

} // namespace

FontFace::FontFace(std::string filePath, int faceIndex)
    : filePath_(std::move(filePath)), faceIndex_(faceIndex) {
    blob_ = hb_blob_create_from_file_or_fail(filePath_.c_str());
    if (!blob_)
        throw Error("No se puede leer el archivo de fuente " + filePath_);
    // HarfBuzz gives an empty face for an index the file lacks, so a glyph count of 0 is the sign
    // of a missing face. The blob and face are freed by hand before throwing, because the
    // destructor does not run for a constructor that throws.
    face_ = hb_face_create(blob_, unsigned(faceIndex));
    const unsigned glyphs = hb_face_get_glyph_count(face_);
    if (glyphs == 0) {
        hb_face_destroy(face_);
        hb_blob_destroy(blob_);
        throw Error("El archivo de fuente " + filePath_ + " no contiene la cara " +
                    std::to_string(faceIndex));
    }
    unitsPerEm_ = int(hb_face_get_upem(face_));

    hb_font_t* font = hb_font_create(face_);
    // A scale equal to units per em makes the advances come back in font units.
    hb_font_set_scale(font, unitsPerEm_, unitsPerEm_);
    std::vector<hb_codepoint_t> ids(glyphs);
    std::vector<hb_position_t> advances(glyphs);
    for (unsigned i = 0; i < glyphs; ++i)
        ids[i] = i;
    hb_font_get_glyph_h_advances(font, glyphs, ids.data(), sizeof(hb_codepoint_t), advances.data(),
                                 sizeof(hb_position_t));
    widths_.resize(glyphs);
    const double toThousandths = 1000.0 / unitsPerEm_;
    // Converts each advance to 1/1000 em and rounds it to two decimals. With 2048 units per em, an
    // advance of 1229 is 600.0977, which rounds to 600.1.
    for (unsigned i = 0; i < glyphs; ++i)
        widths_[i] = double(std::llround(advances[i] * toThousandths * 100)) / 100;

    const auto scaled = [&](double units) { return int(std::lround(units * toThousandths)); };
    hb_position_t position = 0;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &position))
        metrics_.ascent = scaled(position);
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &position))
        metrics_.descent = scaled(position);
    // Cap height falls back to the ascent unless the face reports a positive cap height.
    metrics_.capHeight = metrics_.ascent;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &position) && position > 0)
        metrics_.capHeight = scaled(position);
    hb_font_destroy(font);

    const Table head(face_, HB_TAG('h', 'e', 'a', 'd'));
    if (head.length() >= 44) {
        // Reads the head table's glyph box at offsets 36–42 (xMin, yMin, xMax, yMax), scaled to
        // 1/1000 em. A head table shorter than 44 bytes leaves the default box.
        metrics_.boxLeft = scaled(head.int16(36));
        metrics_.boxBottom = scaled(head.int16(38));
        metrics_.boxRight = scaled(head.int16(40));
        metrics_.boxTop = scaled(head.int16(42));
    }
    const Table post(face_, HB_TAG('p', 'o', 's', 't'));
    if (post.length() >= 16) {
        // The italic angle is a signed 16.16 fixed-point value, so 0xFFF40000 gives -12. Any
        // non-zero isFixedPitch marks the face monospaced.
        metrics_.italicAngle = double(int32_t(post.uint32(4))) / 65536.0;
        metrics_.fixedPitch = post.uint32(12) != 0;
    }
    const Table cff(face_, HB_TAG('C', 'F', 'F', ' '));
    cffOutlines_ = cff.length() > 0;
    if (!cffOutlines_) {
        hb_font_t* measuring = hb_font_create(face_);
        // At a scale of 1000, extents come back directly in 1/1000 em. y_bearing is the top, and
        // y_bearing plus the (negative) height is the bottom. Both are clamped so they fit in
        // int16, and glyphs without extents keep {0, 0}.
        hb_font_set_scale(measuring, 1000, 1000);
        extents_.resize(glyphs);
        for (unsigned i = 0; i < glyphs; ++i) {
            hb_glyph_extents_t extent{};
            if (hb_font_get_glyph_extents(measuring, i, &extent))
                extents_[i] = {int16_t(std::clamp(extent.y_bearing, -30000, 30000)),
                               int16_t(std::clamp(extent.y_bearing + extent.height, -30000, 30000))};
        }
        hb_font_destroy(measuring);
    }

    char name[128];
    // The length is passed in as the buffer size and comes back as the bytes written. A face with
    // no PostScript name leaves an empty string, which the cleaning then replaces.
    unsigned nameLength = sizeof name;
    hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameLength, name);
    postScriptName_ = cleanPostScriptName(std::string(name, nameLength), filePath_);
}

FontFace::~FontFace() {
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

std::string FontFace::subset(const std::vector<uint16_t>& glyphs) const {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw Error("Sin memoria para reducir la fuente " + filePath_);
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input);
    // Glyph 0 is always kept, so the subset has a .notdef glyph even when no glyphs are given.
    hb_set_add(glyphSet, 0);
    for (const uint16_t glyph : glyphs)
        hb_set_add(glyphSet, glyph);
    // Page content addresses glyphs by id, so ids stay; layout tables are not needed to draw.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
          HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
          HB_TAG('M', 'A', 'T', 'H'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('v', 'h', 'e', 'a'),
          HB_TAG('v', 'm', 't', 'x'), HB_TAG('V', 'O', 'R', 'G')})
        hb_set_add(dropped, tag);
    hb_face_t* reduced = hb_subset_or_fail(face_, input);
    hb_subset_input_destroy(input);
    if (!reduced)
        throw Error("No se puede reducir la fuente " + filePath_);
    // The bytes are copied out before the blob and the reduced face are released. An empty result
    // counts as a failure.
    hb_blob_t* blob = hb_face_reference_blob(reduced);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::string bytes(data ? data : "", data ? length : 0);
    hb_blob_destroy(blob);
    hb_face_destroy(reduced);
    if (bytes.empty())
        throw Error("No se puede reducir la fuente " + filePath_);
    return bytes;
}

const FontFace& FontFaces::face(const std::string& filePath, int faceIndex) {
    const std::lock_guard lock(mutex_);
    // operator[] inserts an empty slot on first use. If loading throws, the slot stays empty and
    // the next request tries again. The returned reference stays valid because neither the map
    // nodes nor the owned faces move.
    auto& slot = faces_[{filePath, faceIndex}];
    if (!slot)
        slot = std::make_unique<FontFace>(filePath, faceIndex);
    return *slot;
}

} // namespace velkaro::report::pdf
