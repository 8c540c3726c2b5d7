#include "hooks/PictureDecoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdlib>

namespace {

const char* formatName(PictureDecoder decoder) {
    switch (decoder) {
    case PictureDecoder::Jpeg:
        return "jpeg";
    case PictureDecoder::Gif:
        return "gif";
    case PictureDecoder::Bitmap:
        return "bmp";
    case PictureDecoder::Png:
        return "png";
    case PictureDecoder::None:
        break;
    }
    return nullptr;
}

std::uint32_t readLittleEndian(std::string_view bytes, size_t at, int byteCount) {
    std::uint32_t value = 0;
    for (int i = byteCount - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

// An uncompressed bitmap holds every row it declares after its pixel offset.
bool bitmapComplete(std::string_view bytes) {
    if (bytes.size() < 30)
        return false;
    const std::uint32_t offset = readLittleEndian(bytes, 10, 4);
    const std::int64_t width = std::int32_t(readLittleEndian(bytes, 18, 4));
    const std::int64_t height = std::int32_t(readLittleEndian(bytes, 22, 4));
    const std::uint32_t bitsPerPixel = readLittleEndian(bytes, 28, 2);
    const std::uint32_t compression = bytes.size() >= 34 ? readLittleEndian(bytes, 30, 4) : 0;
    if (compression != 0 && compression != 3)
        return true; // run-length data has no fixed size; the decoder checks it
    // Far beyond any pixel limit; also keeps the size arithmetic below in range.
    if (std::abs(width) > (std::int64_t(1) << 24) || std::abs(height) > (std::int64_t(1) << 24) ||
        bitsPerPixel > 64)
        return false;
    const std::int64_t stride = (std::abs(width) * bitsPerPixel + 31) / 32 * 4;
    return std::int64_t(offset) + stride * std::abs(height) <= std::int64_t(bytes.size());
}

// The JPEG and bitmap decoders fill what is cut off and call it a success. A whole JPEG file ends
// its scans with an end-of-image marker, which cannot occur inside entropy-coded data.
bool looksComplete(std::string_view bytes, PictureDecoder decoder) {
    if (decoder == PictureDecoder::Jpeg)
        return bytes.find("\xFF\xD9") != std::string_view::npos;
    if (decoder == PictureDecoder::Bitmap)
        return bitmapComplete(bytes);
    return true;
}

void putLittleEndian(std::string& out, std::uint32_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

} // namespace

std::optional<QImage> decodeDownloadedPicture(std::string_view bytes, PictureDecoder decoder,
                                              std::int64_t maximumPixels) {
    const char* format = formatName(decoder);
    if (!format || bytes.empty() || !looksComplete(bytes, decoder))
        return std::nullopt;
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || std::int64_t(size.width()) * size.height() > maximumPixels)
        return std::nullopt;
    // Decoders may hold a few copies of the picture at 4 bytes a pixel; more than that is a bomb.
    const std::int64_t limitBytes = maximumPixels * 4 * 2;
    reader.setAllocationLimit(int(limitBytes >> 20) + 1);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (std::int64_t(image.width()) * image.height() > maximumPixels)
        return std::nullopt;
    return image;
}

std::string bitmapFile(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const auto width = std::uint32_t(image.width());
    const auto height = std::uint32_t(image.height());
    const std::uint32_t bytesPerPixel = alpha ? 4 : 3;
    const std::uint32_t rowBytes = (width * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t headerBytes = alpha ? 108 : 40;
    const std::uint32_t offset = 14 + headerBytes;
    const std::uint32_t imageBytes = rowBytes * height;

    std::string out;
    out.reserve(size_t(offset) + imageBytes);
    out += "BM";
    putLittleEndian(out, offset + imageBytes, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, offset, 4);
    putLittleEndian(out, headerBytes, 4);
    putLittleEndian(out, width, 4);
    putLittleEndian(out, height, 4); // positive: rows bottom-up
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, bytesPerPixel * 8, 2);
    putLittleEndian(out, alpha ? 3 : 0, 4); // bit fields for the alpha mask, else plain RGB
    putLittleEndian(out, imageBytes, 4);
    putLittleEndian(out, 3780, 4); // 96 pixels per inch
    putLittleEndian(out, 3780, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    if (alpha) {
        putLittleEndian(out, 0x00FF0000, 4);
        putLittleEndian(out, 0x0000FF00, 4);
        putLittleEndian(out, 0x000000FF, 4);
        putLittleEndian(out, 0xFF000000, 4);
        putLittleEndian(out, 0x73524742, 4); // "sRGB"
        out.append(48, '\0');                // end points and gamma, unused with sRGB
    }
    for (std::uint32_t row = height; row > 0; --row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(int(row - 1)));
        const size_t rowStart = out.size();
        for (std::uint32_t x = 0; x < width; ++x) {
            out += char(qBlue(pixels[x]));
            out += char(qGreen(pixels[x]));
            out += char(qRed(pixels[x]));
            if (alpha)
                out += char(qAlpha(pixels[x]));
        }
        out.append(rowStart + rowBytes - out.size(), '\0');
    }
    return out;
}
