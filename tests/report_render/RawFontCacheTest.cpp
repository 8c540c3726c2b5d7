/*
 * Tests for RawFontCache and extractCollectionFace. They load fonts from installed files, from
 * single-face files and from font collections, and check the family name, pixel size and glyph
 * mapping of the result. They also cut single faces out of collection bytes, including a seed
 * file, and read the table records of the result. Checks that need a font collection skip when
 * none is installed at that path.
 */
#include "report/render/RawFontCache.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace velkaro::report::render {
namespace {

// The collection test skips when this file is absent, and the embeddable-font test passes over it.
// The single-face file below is used with no such check.
const char* const kCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kSingleFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

TEST(RawFontCache, LoadsTheFaceAtTheAskedSize) {
    RawFontCache cache;
    const QRawFont font = cache.font(kSingleFace, 0, 13.5);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(font.pixelSize(), 13.5);
    // The same cache, asked for the same face at another size, hands back a font at that size.
    EXPECT_DOUBLE_EQ(cache.font(kSingleFace, 0, 40).pixelSize(), 40);
}

TEST(RawFontCache, EachFaceOfACollectionIsItsOwn) {
    if (!QFile::exists(kCollection))
        GTEST_SKIP() << "no font collection installed";
    RawFontCache cache;
    QStringList families;
    for (int index = 0; index < 4; ++index) {
        const QRawFont font = cache.font(kCollection, index, 20);
        ASSERT_TRUE(font.isValid()) << index;
        families.append(font.familyName());
    }
    families.removeDuplicates();
    // Four distinct family names among the first four faces mean that each index opened its own
    // face and not face 0 again.
    EXPECT_EQ(families.size(), 4);
}

// The second face of a small collection (the fuzz seed): its own tables, copied after its directory.
TEST(RawFontCache, CollectionFaceKeepsItsOwnTables) {
    QFile seed(QStringLiteral(VELKARO_SOURCE_DIR) + "/tests/report_render/seeds/collection-face1");
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    // The first byte of the seed file is dropped, and only the rest is treated as the collection.
    const QByteArray collection = seed.readAll().mid(1);
    const QByteArray face = extractCollectionFace(collection, 1);
    // A standalone face needs at least a 12-byte offset table and two 16-byte table records.
    ASSERT_GE(face.size(), 12 + 2 * 16);
    // The table count sits at byte 4 of the offset table, big-endian.
    EXPECT_EQ(qFromBigEndian<quint16>(face.constData() + 4), 2);
    const auto table = [&](int index) {
        // Each 16-byte record holds a 4-byte tag, then the table's offset at +8 and its length at
        // +12. Both are read from the extracted face, so they must point into the copied tables.
        const char* record = face.constData() + 12 + 16 * index;
        return std::make_pair(QByteArray(record, 4), face.mid(qFromBigEndian<quint32>(record + 8),
                                                              qFromBigEndian<quint32>(record + 12)));
    };
    EXPECT_EQ(table(0), std::make_pair(QByteArray("head"), QByteArray(54, 'h')));
    EXPECT_EQ(table(1), std::make_pair(QByteArray("name"), QByteArray(7, 'N')));
    // Asking for a face index past the collection's faces yields an empty array.
    EXPECT_TRUE(extractCollectionFace(collection, 2).isEmpty());
    // With only the first 60 bytes, the face's tables run past the end, and the result is empty.
    EXPECT_TRUE(extractCollectionFace(collection.left(60), 1).isEmpty()); // cut short
}

// Whatever face the font database gives for printing, it draws the same glyphs as the layout's.
TEST(RawFontCache, EmbeddableFontIsTheSameFace) {
    RawFontCache cache;
    const QString probe = QStringLiteral("Presupuesto nº 12: ÁÉÑ €");
    // The single face at index 0 and the third face of the collection. A path that is not
    // installed is passed over.
    for (const auto& [path, index] : {std::pair{kSingleFace, 0}, std::pair{kCollection, 2}}) {
        SCOPED_TRACE(path);
        if (!QFile::exists(path))
            continue;
        const QRawFont measured = cache.font(path, index, 17);
        const QRawFont printed = cache.embeddableFont(path, index, 17);
        ASSERT_TRUE(printed.isValid());
        EXPECT_EQ(printed.familyName(), measured.familyName());
        // Equal glyph indexes for the accented and currency characters mean that printing and
        // layout map characters to the same glyphs.
        EXPECT_EQ(printed.glyphIndexesForString(probe), measured.glyphIndexesForString(probe));
        EXPECT_DOUBLE_EQ(printed.pixelSize(), 17);
    }
    EXPECT_FALSE(cache.embeddableFont("/nonexistent/font.ttf", 0, 12).isValid());
}

TEST(RawFontCache, BadFilesAndIndexesGiveAnInvalidFont) {
    RawFontCache cache;
    EXPECT_FALSE(cache.font("/nonexistent/font.ttf", 0, 12).isValid());
    // A single-face file has no face at index 1.
    EXPECT_FALSE(cache.font(kSingleFace, 1, 12).isValid());
    EXPECT_TRUE(extractCollectionFace(QByteArray("ttcf\0\1\0\0\0\0\0\x09", 12), 0).isEmpty());
    // Bytes without the collection tag come back unchanged.
    EXPECT_EQ(extractCollectionFace(QByteArray("OTTO"), 0), QByteArray("OTTO")); // not a collection: as is
}

} // namespace
} // namespace velkaro::report::render
