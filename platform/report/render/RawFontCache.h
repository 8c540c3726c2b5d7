#pragma once

#include <QRawFont>

#include <map>
#include <string>
#include <utility>

namespace velkaro::report::render {

// QRawFonts loaded from the very face files the text layout measured with, so that glyph ids
// mean the same thing here as in the layout. Loaded once per face (file path + index inside a
// collection) and kept at each pixel size asked for. Not thread-safe; one per painting thread.
class RawFontCache {
public:
    RawFontCache() = default;
    RawFontCache(const RawFontCache&) = delete;
    RawFontCache& operator=(const RawFontCache&) = delete;

    // The face at `pixelSize` (the em, in the painter's units). An unreadable file answers an
    // invalid QRawFont (isValid() false), asked for again at the next call.
    QRawFont font(const std::string& filePath, int faceIndex, double pixelSize);

    // The same face found through Qt's font database, which Qt's PDF engine (the one QPrinter
    // uses) can embed, so that printed and exported text stays selectable; font() itself when the
    // database does not give the very same face (same names, units and glyph ids).
    QRawFont embeddableFont(const std::string& filePath, int faceIndex, double pixelSize);

private:
    using FaceKey = std::pair<std::string, int>;
    std::map<FaceKey, QRawFont> faces_;
    std::map<std::pair<FaceKey, double>, QRawFont> sized_;
    std::map<FaceKey, QRawFont> embeddable_; // invalid: the database has no such face
    std::map<std::pair<FaceKey, double>, QRawFont> embeddableSized_;
};

// The single-face font file for face `faceIndex` of a font collection (.ttc/.otc); the data
// itself when it is not a collection. Empty when the index or the data is out of range.
[[nodiscard]] QByteArray extractCollectionFace(const QByteArray& data, int faceIndex);

} // namespace velkaro::report::render
