/*
 * Loads font faces for painting as QRawFont objects and caches them, first per face and then per
 * pixel size. A face inside a TrueType/OpenType collection is first cut out into a standalone font
 * file by extractCollectionFace, because QRawFont is given the single face's bytes. For PDF
 * output, embeddableFont asks Qt's font database for the same face after registering its file.
 * That face is used only when its names, units per em and glyph ids for a probe string match the
 * face loaded from the file.
 */
#include "report/render/RawFontCache.h"

#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

namespace velkaro::report::render {

namespace {

// Reads big-endian, as all OpenType table fields are. No bounds check is made here;
// extractCollectionFace compares offsets with the data size before each read.
uint32_t read32(const QByteArray& data, qsizetype offset) {
    return qFromBigEndian<quint32>(data.constData() + offset);
}

uint16_t read16(const QByteArray& data, qsizetype offset) {
    return qFromBigEndian<quint16>(data.constData() + offset);
}

void append32(QByteArray& out, uint32_t value) {
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray extractCollectionFace(const QByteArray& data, int faceIndex) {
    // A collection starts with the tag "ttcf", a version at 4, the face count at 8 and one 32-bit
    // directory offset per face from 12. Any other data counts as a single face, so only index 0
    // gets it back.
    if (data.size() < 12 || !data.startsWith("ttcf"))
        return faceIndex == 0 ? data : QByteArray();
    const uint32_t faceCount = read32(data, 8);
    // This rejects a negative or too-large index, and an offset array that would run past the
    // data.
    if (faceIndex < 0 || uint32_t(faceIndex) >= faceCount || 12 + 4 * qsizetype(faceCount) > data.size())
        return {};
    const qsizetype directory = read32(data, 12 + 4 * faceIndex);
    if (directory + 12 > data.size())
        return {};
    const uint16_t tableCount = read16(data, directory + 4);
    // A table directory is a 12-byte header, with the table count at +4, followed by one 16-byte
    // record per table.
    const qsizetype recordsEnd = directory + 12 + 16 * qsizetype(tableCount);
    if (recordsEnd > data.size())
        return {};

    // Same directory, tables copied after it (each 4-byte aligned) with their offsets rewritten.
    QByteArray out = data.mid(directory, 12 + 16 * qsizetype(tableCount));
    qsizetype nextOffset = out.size();
    QByteArray tables;
    for (uint16_t i = 0; i < tableCount; ++i) {
        const qsizetype record = directory + 12 + 16 * qsizetype(i);
        const qsizetype offset = read32(data, record + 8);
        const qsizetype length = read32(data, record + 12);
        // A table that runs past the end of the data makes the whole face come back empty.
        if (offset + length > data.size())
            return {};
        QByteArray newOffset;
        append32(newOffset, uint32_t(nextOffset));
        // Each record's offset field at +8 is overwritten with the table's new position in the
        // output. Tag, checksum and length stay as they were.
        out.replace(12 + 16 * qsizetype(i) + 8, 4, newOffset);
        tables.append(data.constData() + offset, length);
        // Tables are padded to 4-byte boundaries. Example: a 5-byte table is padded to 8 with 3
        // zero bytes, and the next table starts 8 bytes later.
        const qsizetype padded = (length + 3) & ~qsizetype(3);
        tables.append(QByteArray(padded - length, '\0'));
        nextOffset += padded;
    }
    out.append(tables);
    return out;
}

QRawFont RawFontCache::font(const std::string& filePath, int faceIndex, double pixelSize) {
    const FaceKey faceKey{filePath, faceIndex};
    const auto sizedKey = std::make_pair(faceKey, pixelSize);
    if (const auto found = sized_.find(sizedKey); found != sized_.end())
        return found->second;

    auto face = faces_.find(faceKey);
    if (face == faces_.end()) {
        QFile file(QString::fromStdString(filePath));
        // Failures return before anything is stored, so the next call tries the file again.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = extractCollectionFace(file.readAll(), faceIndex);
        // Unhinted outlines: glyphs keep the layout's proportions at every resolution.
        QRawFont loaded(data, 12, QFont::PreferNoHinting);
        if (!loaded.isValid())
            return {};
        face = faces_.emplace(faceKey, loaded).first;
    }
    QRawFont sized = face->second;
    sized.setPixelSize(pixelSize);
    sized_.emplace(sizedKey, sized);
    return sized;
}

QRawFont RawFontCache::embeddableFont(const std::string& filePath, int faceIndex, double pixelSize) {
    const QRawFont reference = font(filePath, faceIndex, pixelSize);
    if (!reference.isValid())
        return reference;
    const FaceKey faceKey{filePath, faceIndex};
    const auto sizedKey = std::make_pair(faceKey, pixelSize);
    if (const auto found = embeddableSized_.find(sizedKey); found != embeddableSized_.end())
        return found->second;

    auto face = embeddable_.find(faceKey);
    if (face == embeddable_.end()) {
        QRawFont candidate;
        // The file is registered with the application font database only when the face key is
        // first seen. Whatever the outcome, an entry is stored for the key, so later calls never
        // query the database again.
        if (QFontDatabase::addApplicationFont(QString::fromStdString(filePath)) >= 0) {
            QFont query(reference.familyName());
            query.setStyleName(reference.styleName());
            query.setPixelSize(64);
            query.setHintingPreference(QFont::PreferNoHinting);
            candidate = QRawFont::fromFont(query);
            // The probe mixes Latin, accented, digit, punctuation, currency, Cyrillic and Greek
            // characters, so a same-named face with different glyph ids fails the check.
            const QString probe = QStringLiteral("AaZz09,.ñÑ€ДжΩ");
            if (!candidate.isValid() || candidate.familyName() != reference.familyName() ||
                candidate.styleName() != reference.styleName() ||
                candidate.unitsPerEm() != reference.unitsPerEm() ||
                candidate.glyphIndexesForString(probe) != reference.glyphIndexesForString(probe))
                candidate = QRawFont();
        }
        face = embeddable_.emplace(faceKey, candidate).first;
    }
    // An invalid stored candidate means no matching database face, and the file-loaded face is
    // used instead.
    QRawFont sized = face->second.isValid() ? face->second : reference;
    sized.setPixelSize(pixelSize);
    embeddableSized_.emplace(sizedKey, sized);
    return sized;
}

} // namespace velkaro::report::render
