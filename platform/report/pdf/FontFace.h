#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct hb_face_t;
struct hb_blob_t;

namespace velkaro::report::pdf {

// One face of a font file (a TrueType/OpenType file or a member of a collection), loaded for
// embedding. Immutable once loaded, so pages may read it from several threads.
class FontFace {
public:
    // Throws velkaro::Error when the file cannot be read or holds no such face.
    FontFace(std::string filePath, int faceIndex);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    [[nodiscard]] const std::string& filePath() const { return filePath_; }
    [[nodiscard]] int faceIndex() const { return faceIndex_; }
    [[nodiscard]] unsigned glyphCount() const { return unsigned(widths_.size()); }
    [[nodiscard]] int unitsPerEm() const { return unitsPerEm_; }
    // Faces of at most 0x8000 glyphs are written with short codes: glyph ids below 0x80 as one
    // byte, the others as two bytes 0x8000 + id (the document's "short codes" encoding). Larger
    // faces use two bytes, the glyph id, for every glyph.
    [[nodiscard]] bool shortCodes() const { return widths_.size() <= 0x8000; }
    // The advance written to the font's width array, in 1/1000 em to two decimals (exact enough
    // that laid-out positions rarely need an adjustment); 0 for glyphs past the end.
    [[nodiscard]] double width(uint16_t glyph) const { return glyph < widths_.size() ? widths_[glyph] : 0; }
    // How far a glyph's outline reaches above (top) and below (bottom, negative) the baseline, in
    // 1/1000 em; the face's box for glyphs not measured (CFF outlines, ids past the end).
    [[nodiscard]] std::pair<int, int> verticalExtent(uint16_t glyph) const {
        if (glyph < extents_.size())
            return {extents_[glyph].first, extents_[glyph].second};
        return {metrics_.boxTop, metrics_.boxBottom};
    }
    // Outlines in CFF (embedded as CIDFontType0 with an OpenType file) instead of TrueType glyphs.
    [[nodiscard]] bool hasCffOutlines() const { return cffOutlines_; }
    [[nodiscard]] const std::string& postScriptName() const { return postScriptName_; }

    // Descriptor values in 1/1000 em.
    struct Metrics {
        int ascent = 800, descent = -200, capHeight = 700;
        int boxLeft = 0, boxBottom = -200, boxRight = 1000, boxTop = 800;
        double italicAngle = 0;
        bool fixedPitch = false;
    };
    [[nodiscard]] const Metrics& metrics() const { return metrics_; }

    // The face reduced to the glyphs given, glyph ids kept; the bytes of an sfnt file.
    // Throws velkaro::Error when the subsetter refuses the face.
    [[nodiscard]] std::string subset(const std::vector<uint16_t>& glyphs) const;

private:
    std::string filePath_;
    int faceIndex_;
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    int unitsPerEm_ = 1000;
    std::vector<double> widths_;
    std::vector<std::pair<int16_t, int16_t>> extents_; // TrueType outlines only: cheap to read
    bool cffOutlines_ = false;
    std::string postScriptName_;
    Metrics metrics_;
};

// The faces a document uses, each loaded once, keyed by (file path, face index). Thread-safe.
class FontFaces {
public:
    // Throws velkaro::Error when the face cannot be loaded.
    const FontFace& face(const std::string& filePath, int faceIndex);

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces_;
};

} // namespace velkaro::report::pdf
