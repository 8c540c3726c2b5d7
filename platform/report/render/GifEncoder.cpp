/*
 * Writes an image as a single-frame GIF89a file with a 256-entry global colour table. encodeGif
 * first tries an exact palette and falls back to a fixed cube-and-grey palette when the image has
 * more than 256 colours. It then writes the header, colour table and image descriptor, and passes
 * the palette indexes to the LZW compressor. The compressor's CodeWriter packs variable-width
 * codes into the length-prefixed sub-blocks the format requires.
 */
#include "report/render/GifEncoder.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace velkaro::report::render {

namespace {

// Eight-bit indexes, so the clear code is 256, end-of-information is 257, and new table entries
// start at 258; GIF codes never exceed 12 bits, hence 4095.
constexpr int kMinimumCodeSize = 8;
constexpr int kClearCode = 1 << kMinimumCodeSize;
constexpr int kMaximumCode = 4095;

struct Palette {
    std::vector<QRgb> colors;     // at most 256
    std::vector<uint8_t> indexes; // one per pixel
};

Palette exactPalette(const QImage& image, bool& fits) {
    Palette palette;
    QHash<QRgb, uint8_t> lookup;
    palette.indexes.reserve(size_t(image.width()) * size_t(image.height()));
    fits = true;
    for (int y = 0; y < image.height() && fits; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked off, so colours differing only in alpha share one entry.
            const QRgb color = row[x] & 0xFFFFFF;
            auto found = lookup.constFind(color);
            if (found == lookup.constEnd()) {
                // A 257th distinct colour ends the scan of both loops; the partial palette is then
                // discarded by the caller.
                if (palette.colors.size() == 256) {
                    fits = false;
                    break;
                }
                found = lookup.insert(color, uint8_t(palette.colors.size()));
                palette.colors.push_back(color);
            }
            palette.indexes.push_back(*found);
        }
    }
    return palette;
}

Palette fixedPalette(const QImage& image) {
    Palette palette;
    // The cube is pushed red-outer, so the colour (r, g, b) sits at index r*36 + g*6 + b, the
    // formula used for coloured pixels below.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.colors.push_back(qRgb(r * 51, g * 51, b * 51));
    // Greys between the cube's own six, so that smoothed text edges keep their shades.
    std::array<int, 256> nearestGrey{};
    std::vector<int> greyLevels;
    for (int level = 0; level < 256; level += 51)
        greyLevels.push_back(level);
    for (int i = 0; i < 40; ++i) {
        // Example: i = 8 gives 5 + 2000/40 = 55. Levels that land on a cube step are skipped
        // because the cube already holds that grey.
        const int level = 5 + i * 250 / 40;
        if (level % 51 != 0) {
            greyLevels.push_back(level);
            palette.colors.push_back(qRgb(level, level, level));
        }
    }
    for (int value = 0; value < 256; ++value) {
        int best = 0;
        for (int level : greyLevels) {
            // A strict comparison means a value exactly between two levels keeps the lower one.
            if (std::abs(level - value) < std::abs(best - value))
                best = level;
        }
        nearestGrey[size_t(value)] = best;
    }
    QHash<QRgb, uint8_t> greyIndex;
    for (size_t i = 0; i < palette.colors.size(); ++i) {
        const QRgb color = palette.colors[i];
        if (qRed(color) == qGreen(color) && qGreen(color) == qBlue(color) && !greyIndex.contains(color))
            greyIndex.insert(color, uint8_t(i));
    }
    palette.indexes.reserve(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            // Pixels whose channels differ by at most 8 count as grey and take the nearest of all
            // grey levels, by their mean value.
            if (std::max({r, g, b}) - std::min({r, g, b}) <= 8) {
                const int level = nearestGrey[size_t((r + g + b) / 3)];
                palette.indexes.push_back(greyIndex.value(qRgb(level, level, level)));
            } else {
                // Rounds to the nearest cube step: 200 gives 225/51 = 4, which is level 204.
                const auto step = [](int value) { return (value + 25) / 51; };
                palette.indexes.push_back(uint8_t(step(r) * 36 + step(g) * 6 + step(b)));
            }
        }
    }
    return palette;
}

// Codes packed least significant bit first into sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : out_(out) {}
    void write(int code, int size) {
        // Before each write fewer than 8 bits are pending, so a code of up to 12 bits always fits
        // in the 32-bit buffer.
        bits_ |= uint32_t(code) << bitCount_;
        bitCount_ += size;
        while (bitCount_ >= 8) {
            put(uint8_t(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }
    void finish() {
        if (bitCount_ > 0)
            put(uint8_t(bits_ & 0xFF));
        flushBlock();
        // A zero-length sub-block ends the image data.
        out_.append('\0');
    }

private:
    void put(uint8_t byte) {
        block_[blockSize_++] = byte;
        if (blockSize_ == 255)
            flushBlock();
    }
    void flushBlock() {
        if (blockSize_ == 0)
            return;
        out_.append(char(blockSize_));
        out_.append(reinterpret_cast<const char*>(block_.data()), blockSize_);
        blockSize_ = 0;
    }
    QByteArray& out_;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::array<uint8_t, 255> block_{};
    int blockSize_ = 0;
};

void compress(const std::vector<uint8_t>& indexes, QByteArray& out) {
    CodeWriter writer(out);
    // next[code * 256 + byte]: the code of string(code) + byte, 0 when not yet known.
    std::vector<uint16_t> next(size_t(kMaximumCode + 1) * 256, 0);
    int codeSize = kMinimumCodeSize + 1;
    int lastCode = kClearCode + 1;
    writer.write(kClearCode, codeSize);
    int current = -1;
    for (uint8_t value : indexes) {
        if (current < 0) {
            current = value;
            continue;
        }
        uint16_t& known = next[size_t(current) * 256 + value];
        if (known != 0) {
            current = known;
            continue;
        }
        writer.write(current, codeSize);
        // The string current + value is new: emit current, give the new string the next code, and
        // restart matching from value.
        known = uint16_t(++lastCode);
        // The code width grows by one bit once the codes assigned reach the next power of two.
        if (lastCode >= (1 << codeSize))
            ++codeSize;
        // When the table is full, a clear code resets it and the width returns to 9 bits.
        if (lastCode == kMaximumCode) {
            writer.write(kClearCode, codeSize);
            std::fill(next.begin(), next.end(), 0);
            codeSize = kMinimumCodeSize + 1;
            lastCode = kClearCode + 1;
        }
        current = value;
    }
    if (current >= 0)
        writer.write(current, codeSize);
    // The end-of-information code, 257, written at the current width.
    writer.write(kClearCode + 1, codeSize);
    writer.finish();
}

void append16(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

} // namespace

QByteArray encodeGif(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    bool fits = false;
    Palette palette = exactPalette(image, fits);
    if (!fits)
        palette = fixedPalette(image);
    // Padding with black fills the table to the 256 entries that the header's size field declares.
    palette.colors.resize(256, 0);

    QByteArray out("GIF89a");
    append16(out, image.width());
    append16(out, image.height());
    out.append(char(0xF7)); // global table of 256 colours, 8 bits per primary
    out.append('\0');       // background colour index
    out.append('\0');       // square pixels
    for (QRgb color : palette.colors) {
        out.append(char(qRed(color)));
        out.append(char(qGreen(color)));
        out.append(char(qBlue(color)));
    }
    // The image descriptor: at 0,0, the full image size, no local colour table and no interlace,
    // followed by the LZW minimum code size.
    out.append(char(0x2C));
    append16(out, 0);
    append16(out, 0);
    append16(out, image.width());
    append16(out, image.height());
    out.append('\0');
    out.append(char(kMinimumCodeSize));
    compress(palette.indexes, out);
    // The GIF trailer byte ends the file.
    out.append(char(0x3B));
    return out;
}

} // namespace velkaro::report::render
