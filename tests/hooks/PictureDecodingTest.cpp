/*
 * Checks decodeDownloadedPicture, which decodes downloaded bytes with the one decoder chosen from
 * the address's extension. Each format decodes only under its own decoder, damaged or oversized
 * input gives no image, and a pixel limit holds even for well-formed files. It also checks the BMP
 * files from bitmapFile, and checks that an animated GIF built with asLaterFrame yields its first
 * frame.
 */
#include "PictureSamples.h"

#include "hooks/PictureDecoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace velkaro::hooks::testing;

namespace {

const PictureDecoder kFormats[] = {PictureDecoder::Png, PictureDecoder::Jpeg, PictureDecoder::Gif,
                                   PictureDecoder::Bitmap};

TEST(PictureDecoding, EachFormatDecodesUnderItsOwnExtensionOnly) {
    const QImage red = solidImage(12, 8, QColor(255, 0, 0));
    for (const PictureDecoder format : kFormats) {
        const std::string bytes = encodedImage(red, format);
        const std::optional<QImage> image = decodeDownloadedPicture(bytes, format);
        ASSERT_TRUE(image) << int(format);
        EXPECT_EQ(image->size(), QSize(12, 8));
        const QColor centre = image->pixelColor(6, 4);
        EXPECT_GT(centre.red(), 200);
        EXPECT_LT(centre.green(), 50);
        for (const PictureDecoder other : kFormats) {
            if (other != format) {
                // The decoder does not inspect the content to pick a format, so bytes of one
                // format fail under every other decoder.
                EXPECT_FALSE(decodeDownloadedPicture(bytes, other))
                    << int(format) << " read as " << int(other);
            }
        }
    }
}

TEST(PictureDecoding, DamagedAndOversizedInputGivesNothing) {
    const QImage image = solidImage(64, 64, QColor(0, 0, 255));
    for (const PictureDecoder format : kFormats) {
        const std::string whole = encodedImage(image, format);
        // Truncating to half or to 10 bytes, or passing an HTML page, gives no image rather than a
        // partial one.
        EXPECT_FALSE(decodeDownloadedPicture(whole.substr(0, whole.size() / 2), format)) << int(format);
        EXPECT_FALSE(decodeDownloadedPicture(whole.substr(0, 10), format)) << int(format);
        EXPECT_FALSE(decodeDownloadedPicture("<html>no encontrado</html>", format)) << int(format);
    }
    // Headers that would take gigabytes decoded; the bytes behind them are few.
    EXPECT_FALSE(decodeDownloadedPicture(pngClaiming(100000, 100000), PictureDecoder::Png));
    std::string gif = encodedImage(image, PictureDecoder::Gif);
    // Bytes 6 to 9 of a GIF are the little-endian logical screen width and height; setting them
    // all to 0xFF makes each 65535.
    gif[6] = gif[7] = gif[8] = gif[9] = char(0xFF);
    EXPECT_FALSE(decodeDownloadedPicture(gif, PictureDecoder::Gif));
    std::string bmp = encodedImage(image, PictureDecoder::Bitmap);
    // Bytes 18-19 and 22-23 are the low halves of the BMP info header's little-endian width and
    // height. Because 64 leaves the upper bytes zero, both become 32767.
    bmp[18] = bmp[22] = char(0xFF);
    bmp[19] = bmp[23] = char(0x7F);
    EXPECT_FALSE(decodeDownloadedPicture(bmp, PictureDecoder::Bitmap));
}

TEST(PictureDecoding, PixelLimitHoldsForWellFormedPictures) {
    // A real, highly compressible picture just above the limit: a few kilobytes that would
    // decode to megabytes.
    const std::string bomb = encodedImage(solidImage(300, 200, Qt::white), PictureDecoder::Png);
    EXPECT_LT(bomb.size(), size_t(4096));
    // 300 × 200 is 60000 pixels: a limit one below that refuses the picture, and a limit equal to
    // it accepts it.
    EXPECT_FALSE(decodeDownloadedPicture(bomb, PictureDecoder::Png, 300 * 200 - 1));
    EXPECT_TRUE(decodeDownloadedPicture(bomb, PictureDecoder::Png, 300 * 200));
}

TEST(PictureDecoding, BitmapKeepsColoursAndTransparency) {
    for (const bool halfTransparent : {false, true}) {
        // halfTransparent clears the left two of the five columns, so x = 0 is transparent and x =
        // 4 is opaque.
        const QImage source = solidImage(5, 3, QColor(10, 200, 30), halfTransparent);
        const std::string file = bitmapFile(source);
        const QImage back = QImage::fromData(QByteArray(file.data(), qsizetype(file.size())), "BMP");
        ASSERT_FALSE(back.isNull()) << halfTransparent;
        EXPECT_EQ(back.size(), QSize(5, 3));
        // The BMP carries alpha only when the source did; solidImage drops the alpha channel for
        // opaque images.
        EXPECT_EQ(back.hasAlphaChannel(), halfTransparent);
        EXPECT_EQ(back.pixel(4, 2), qRgba(10, 200, 30, 255));
        EXPECT_EQ(back.pixel(4, 0), qRgba(10, 200, 30, 255));
        if (halfTransparent) {
            EXPECT_EQ(qAlpha(back.pixel(0, 1)), 0);
        }
    }
}

// The image of a one-frame GIF as a further frame: its global colour table becomes the frame's
// local one, so that it keeps its colours behind another file's header.
std::string asLaterFrame(const std::string& gif) {
    // Byte 10 is the logical screen descriptor's packed field. Its bit 0x80 flags a global colour
    // table of 3 × 2^(n+1) bytes, where n is the low three bits. The table starts at offset 13,
    // after the 6-byte header and the 7-byte descriptor.
    const auto packed = uint8_t(gif[10]);
    size_t at = 13;
    std::string table;
    if (packed & 0x80) {
        table = gif.substr(at, size_t(3) << ((packed & 7) + 1));
        at += table.size();
    }
    // Skips extension blocks, which begin with 0x21. It steps two bytes over the introducer and
    // label, then over sub-blocks each led by its length, up to the zero terminator.
    while (at < gif.size() && gif[at] == '\x21') {
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += size_t(uint8_t(gif[at])) + 1;
        ++at;
    }
    std::string frame = gif.substr(at, 10);
    // The image descriptor is 10 bytes. Its packed byte 9 now flags a local colour table the size
    // of the global one, which is inserted right after the descriptor.
    frame[9] = char(0x80 | (packed & 7));
    // The image data follows, without the file's last byte, the trailer.
    return frame + table + gif.substr(at + 10, gif.size() - 1 - (at + 10));
}

TEST(PictureDecoding, GifGivesItsFirstFrame) {
    const std::string first = encodedImage(solidImage(4, 4, QColor(0, 255, 0)), PictureDecoder::Gif);
    const std::string second = encodedImage(solidImage(4, 4, QColor(255, 0, 0)), PictureDecoder::Gif);
    // Drops the first file's trailer, appends the red image as a second frame and closes with a
    // new trailer.
    const std::string animated = first.substr(0, first.size() - 1) + asLaterFrame(second) + ";";
    const std::optional<QImage> image = decodeDownloadedPicture(animated, PictureDecoder::Gif);
    ASSERT_TRUE(image);
    EXPECT_GT(image->pixelColor(2, 2).green(), 200);
    EXPECT_LT(image->pixelColor(2, 2).red(), 50);
    // The file is a real animation: the second frame is red.
    QByteArray data(animated.data(), qsizetype(animated.size()));
    QBuffer buffer(&data);
    // Qt's reader proves the second frame exists and is red, so the green result above comes from
    // choosing the first frame.
    QImageReader reader(&buffer, "gif");
    ASSERT_FALSE(reader.read().isNull());
    const QImage later = reader.read();
    ASSERT_FALSE(later.isNull());
    EXPECT_GT(later.pixelColor(2, 2).red(), 200);
}

} // namespace
