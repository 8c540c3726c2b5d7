#include "report/render/RawFontCache.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velkaro::report::render {
namespace {

const char* const kCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kSingleFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

TEST(RawFontCache, LoadsTheFaceAtTheAskedSize) {
    RawFontCache cache;
    const QRawFont font = cache.font(kSingleFace, 0, 13.5);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(font.pixelSize(), 13.5);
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
    EXPECT_EQ(families.size(), 4);
}

TEST(RawFontCache, BadFilesAndIndexesGiveAnInvalidFont) {
    RawFontCache cache;
    EXPECT_FALSE(cache.font("/nonexistent/font.ttf", 0, 12).isValid());
    EXPECT_FALSE(cache.font(kSingleFace, 1, 12).isValid());
    EXPECT_TRUE(extractCollectionFace(QByteArray("ttcf\0\1\0\0\0\0\0\x09", 12), 0).isEmpty());
    EXPECT_EQ(extractCollectionFace(QByteArray("OTTO"), 0), QByteArray("OTTO")); // not a collection: as is
}

} // namespace
} // namespace velkaro::report::render
