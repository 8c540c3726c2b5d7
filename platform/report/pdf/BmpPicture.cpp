/*
 * Decodes BMP files into 8-bit RGB pixels in top-to-bottom row order, with an optional alpha
 * plane. decodeBmp reads the file header and either an OS/2 core header or an info header of 40
 * bytes or more. It then picks channel masks for 16- and 32-bit pixels, or loads a palette for 1-,
 * 4- and 8-bit pixels. Each row is converted through the palette or through the Channel scalers.
 * Truncated or unsupported input makes it throw Error through damaged().
 */
#include "base/Error.h"
#include "report/pdf/PictureDecoding.h"

#include <array>
#include <vector>

namespace velkaro::report::pdf {

namespace {

[[noreturn]] void damaged() {
    throw Error("La imagen BMP está dañada o no es de un tipo admitido");
}

// Little-endian reads that throw rather than read past the end of the data.
uint32_t read32(std::string_view bytes, size_t offset) {
    if (offset + 4 > bytes.size())
        damaged();
    return uint32_t(uint8_t(bytes[offset])) | (uint32_t(uint8_t(bytes[offset + 1])) << 8) |
           (uint32_t(uint8_t(bytes[offset + 2])) << 16) | (uint32_t(uint8_t(bytes[offset + 3])) << 24);
}

uint16_t read16(std::string_view bytes, size_t offset) {
    if (offset + 2 > bytes.size())
        damaged();
    return uint16_t(uint8_t(bytes[offset]) | (uint8_t(bytes[offset + 1]) << 8));
}

// A channel of a bit-field pixel scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;
    // shift is the position of the lowest set bit and maximum is the mask shifted down, e.g.
    // 0x7C00 gives shift 10 and maximum 31.
    explicit Channel(uint32_t bits) : mask(bits) {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        maximum = mask >> shift;
    }
    [[nodiscard]] char value(uint32_t pixel) const {
        // A channel with no mask reads as 255, so a missing alpha mask means opaque.
        if (!maximum)
            return char(255);
        // Scales to 0..255 using 64-bit arithmetic, e.g. a 5-bit value of 31 gives 255 and 16
        // gives 131.
        return char(uint64_t((pixel & mask) >> shift) * 255 / maximum);
    }
};

} // namespace

DecodedPicture decodeBmp(std::string_view bytes) {
    // 26 bytes cover every field the core header path reads.
    if (bytes.size() < 26 || bytes.substr(0, 2) != "BM")
        damaged();
    const uint32_t dataOffset = read32(bytes, 10);
    const uint32_t headerSize = read32(bytes, 14);
    int64_t width = 0, height = 0;
    unsigned bitCount = 0;
    uint32_t compression = 0, coloursUsed = 0;
    size_t paletteEntrySize = 4;
    if (headerSize == 12) { // OS/2 core header
        width = read16(bytes, 18);
        // Height is signed; a negative height means the rows are stored top-down.
        height = int16_t(read16(bytes, 20));
        bitCount = read16(bytes, 24);
        paletteEntrySize = 3;
    } else if (headerSize >= 40) {
        width = int32_t(read32(bytes, 18));
        height = int32_t(read32(bytes, 22));
        bitCount = read16(bytes, 28);
        compression = read32(bytes, 30);
        coloursUsed = read32(bytes, 46);
    } else {
        damaged();
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    // The pixel count is capped before anything is allocated; both factors fit in 32 bits, so the
    // 64-bit product cannot overflow.
    if (width <= 0 || height <= 0 || width * height > kMaximumPicturePixels)
        damaged();
    // Bit fields: in the header (V4/V5) or right after a 40-byte header.
    uint32_t redMask = 0x00FF0000, greenMask = 0x0000FF00, blueMask = 0x000000FF, alphaMask = 0;
    // Uncompressed 16-bit pixels use 5 bits per channel.
    if (bitCount == 16 && compression == 0) {
        redMask = 0x7C00, greenMask = 0x03E0, blueMask = 0x001F;
    }
    // Bit-field compressions 3 and 6 read their masks; the alpha mask is read only with a header
    // of 56 bytes or more, or with compression 6. Any other non-zero compression throws.
    if (compression == 3 || compression == 6) {
        const size_t masks = 54; // after the 40-byte part of every header kind
        redMask = read32(bytes, masks);
        greenMask = read32(bytes, masks + 4);
        blueMask = read32(bytes, masks + 8);
        if (headerSize >= 56 || compression == 6)
            alphaMask = read32(bytes, masks + 12);
    } else if (compression != 0) {
        damaged(); // run-length and embedded JPEG/PNG bitmaps are not used by templates
    }
    // A header of 108 bytes or more supplies an alpha mask, at offset 14 + 52, even for
    // uncompressed 32-bit pixels.
    if (headerSize >= 108 && compression == 0 && bitCount == 32)
        alphaMask = read32(bytes, 14 + 52);

    std::vector<std::array<char, 3>> palette;
    if (bitCount <= 8) {
        if (bitCount != 1 && bitCount != 4 && bitCount != 8)
            damaged();
        // A colour count of zero means the full 2^bitCount palette; more than 256 entries is
        // rejected.
        size_t entries = coloursUsed ? coloursUsed : (size_t(1) << bitCount);
        if (entries > 256)
            damaged();
        // The palette follows the header, plus 12 bytes of masks when compression is 3.
        const size_t paletteStart = 14 + headerSize + (compression == 3 ? 12 : 0);
        for (size_t i = 0; i < entries; ++i) {
            const size_t at = paletteStart + i * paletteEntrySize;
            if (at + 3 > bytes.size())
                damaged();
            // Entries are stored blue, green, red and are reversed to RGB here.
            palette.push_back({bytes[at + 2], bytes[at + 1], bytes[at]});
        }
    } else if (bitCount != 16 && bitCount != 24 && bitCount != 32) {
        damaged();
    }

    // Rows are padded to a multiple of 4 bytes, e.g. 3 pixels at 24 bits give (72 + 31) / 32 * 4 =
    // 12 bytes.
    const size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
    // dataOffset is checked against the size before it is subtracted, so the subtraction cannot
    // wrap.
    if (dataOffset > bytes.size() || stride * size_t(height) > bytes.size() - dataOffset)
        damaged();
    DecodedPicture picture;
    picture.width = int(width);
    picture.height = int(height);
    picture.components = 3;
    picture.data.resize(size_t(width) * size_t(height) * 3);
    if (alphaMask)
        picture.alpha.resize(size_t(width) * size_t(height));
    const Channel red(redMask), green(greenMask), blue(blueMask), alpha(alphaMask);
    bool anyAlpha = false;
    for (int64_t row = 0; row < height; ++row) {
        // Bottom-up files store the last output row first.
        const char* source = bytes.data() + dataOffset + stride * size_t(topDown ? row : height - 1 - row);
        char* target = picture.data.data() + size_t(row) * size_t(width) * 3;
        for (int64_t x = 0; x < width; ++x, target += 3) {
            if (bitCount <= 8) {
                const size_t bitIndex = size_t(x) * bitCount;
                const unsigned byte = uint8_t(source[bitIndex / 8]);
                // Pixels below 8 bits are packed high bits first, e.g. a 4-bit pixel at x = 1 is
                // the low nibble of byte 0.
                const unsigned index = (byte >> (8 - bitCount - bitIndex % 8)) & ((1u << bitCount) - 1);
                const std::array<char, 3> colour =
                    index < palette.size() ? palette[index] : std::array<char, 3>{};
                target[0] = colour[0], target[1] = colour[1], target[2] = colour[2];
                continue;
            }
            uint32_t pixel = 0;
            const size_t bytesPerPixel = bitCount / 8;
            // Pixel bytes are assembled little-endian, so the masks apply to the value as stored.
            for (size_t b = 0; b < bytesPerPixel; ++b)
                pixel |= uint32_t(uint8_t(source[size_t(x) * bytesPerPixel + b])) << (8 * b);
            target[0] = red.value(pixel), target[1] = green.value(pixel), target[2] = blue.value(pixel);
            if (alphaMask) {
                const char value = alpha.value(pixel);
                picture.alpha[size_t(row) * size_t(width) + size_t(x)] = value;
                anyAlpha = anyAlpha || value != char(0);
            }
        }
    }
    // Many writers leave a 32-bit alpha channel at zero: such a picture is opaque.
    bool translucent = false;
    for (const char value : picture.alpha)
        translucent = translucent || value != char(255);
    // Alpha is kept only if some pixel's alpha is non-zero and some pixel's is not 255; an alpha
    // plane that is all zero or all 255 is dropped.
    if (!anyAlpha || !translucent)
        picture.alpha.clear();
    return picture;
}

} // namespace velkaro::report::pdf
