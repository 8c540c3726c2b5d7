/*
 * Builds the sample pictures that the picture tests feed to the decoder and the hook. These are
 * plain images of one colour, those images encoded in each decoder's format, and a hand-made PNG
 * whose header claims far more pixels than its data holds.
 */
#include "PictureSamples.h"

#include "report/render/GifEncoder.h"

#include <QBuffer>
#include <QByteArray>

#include <zlib.h>

namespace velkaro::hooks::testing {

QImage solidImage(int width, int height, QColor color, bool halfTransparent) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    if (halfTransparent) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    } else {
        // Opaque samples lose the alpha channel, so formats able to carry one, such as BMP, write
        // none.
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

std::string encodedImage(const QImage& image, PictureDecoder format) {
    QByteArray bytes;
    if (format == PictureDecoder::Gif) {
        bytes = report::render::encodeGif(image);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const char* name = format == PictureDecoder::Jpeg     ? "JPG"
                           : format == PictureDecoder::Bitmap ? "BMP"
                                                              : "PNG";
        // JPEG gets quality 95 to keep colours within the tests' tolerance; -1 leaves the other
        // formats at Qt's default.
        image.save(&buffer, name, format == PictureDecoder::Jpeg ? 95 : -1);
    }
    return bytes.toStdString();
}

namespace {

// Writes the value most significant byte first, the order PNG uses for lengths, sizes and
// checksums.
void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    // The CRC covers the chunk type and data but not the length, as the PNG format requires.
    putBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

} // namespace

std::string pngClaiming(int width, int height) {
    std::string header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    // Only 64 zero bytes of pixel data, far fewer than the claimed rows need, so the file stays
    // tiny whatever size the header claims.
    const std::string raw(64, '\0');
    // compressBound sizes the buffer for the worst case; compress writes the real size back and
    // the string is trimmed to it.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

} // namespace velkaro::hooks::testing
