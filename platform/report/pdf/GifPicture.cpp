/*
 * Decodes the first image of a GIF file into 8-bit RGB with an optional alpha channel. Reader
 * walks the bytes with bounds checks, and any shortfall throws through damaged. decodeGif reads
 * the header and global palette, skips extensions but remembers a graphic-control transparent
 * index, and reads the first image descriptor. It then runs decompress on the joined sub-blocks
 * and writes the palette colours into a canvas covering both the logical screen and the image.
 * Rows of interlaced images are put back in display order, and the alpha channel is dropped when
 * every pixel ends up opaque.
 */
#include "base/Error.h"
#include "report/pdf/PictureDecoding.h"

#include <array>
#include <vector>

namespace velkaro::report::pdf {

namespace {

[[noreturn]] void damaged() {
    throw Error("La imagen GIF está dañada");
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    uint8_t byte() {
        if (position_ >= bytes_.size())
            damaged();
        return uint8_t(bytes_[position_++]);
    }
    // GIF stores 16-bit values low byte first.
    unsigned word() {
        const unsigned low = byte();
        return low | (unsigned(byte()) << 8);
    }
    std::string_view take(size_t count) {
        // position_ never exceeds the size, so the subtraction cannot wrap, and a count past the
        // end throws.
        if (count > bytes_.size() - position_)
            damaged();
        const std::string_view part = bytes_.substr(position_, count);
        position_ += count;
        return part;
    }
    // The data sub-blocks that follow, joined.
    std::string blocks() {
        std::string joined;
        for (uint8_t size = byte(); size != 0; size = byte())
            joined.append(take(size));
        return joined;
    }
    void skipBlocks() {
        for (uint8_t size = byte(); size != 0; size = byte())
            take(size);
    }

private:
    std::string_view bytes_;
    size_t position_ = 0;
};

// Variable-width LZW as GIF uses it; stops quietly at the end code or when the data runs out.
std::vector<uint8_t> decompress(const std::string& data, int minimumCodeSize, size_t pixelCount) {
    // Accepts initial code sizes 2 to 11. For a code size of 8, clear is 256, end is 257, the
    // first new code is 258, and codes start 9 bits wide.
    if (minimumCodeSize < 2 || minimumCodeSize > 11)
        damaged();
    const unsigned clear = 1u << minimumCodeSize, end = clear + 1;
    // Codes are at most 12 bits, so the table holds 4096 entries. Each entry stores its prefix
    // code, its last byte and the first byte of its whole string. Root codes get prefix 0xFFFF,
    // which the walk below never follows.
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), first(4096);
    for (unsigned i = 0; i < clear; ++i)
        suffix[i] = uint8_t(i), first[i] = uint8_t(i), prefix[i] = 0xFFFF;
    std::vector<uint8_t> out;
    out.reserve(pixelCount);
    std::vector<uint8_t> stack;
    unsigned codeSize = unsigned(minimumCodeSize) + 1, next = end + 1;
    int previous = -1;
    uint32_t bits = 0;
    unsigned bitCount = 0;
    size_t position = 0;
    while (out.size() < pixelCount) {
        // Bits are taken least significant first. Data that runs out mid-code returns what has
        // been decoded so far.
        while (bitCount < codeSize) {
            if (position >= data.size())
                return out;
            bits |= uint32_t(uint8_t(data[position++])) << bitCount;
            bitCount += 8;
        }
        const unsigned code = bits & ((1u << codeSize) - 1);
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            codeSize = unsigned(minimumCodeSize) + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        unsigned current = code;
        stack.clear();
        // The first code after a clear must be a root code. It is output as it is and adds no
        // entry.
        if (previous < 0) {
            if (code >= clear)
                damaged();
            out.push_back(uint8_t(code));
            previous = int(code);
            continue;
        }
        // A code may be at most the next one to be defined. At 4096 the table is full, so that
        // code cannot be valid.
        if (code > next || (code == next && next >= 4096))
            damaged();
        if (code == next) { // the code being defined: previous string plus its first byte
            stack.push_back(first[unsigned(previous)]);
            current = unsigned(previous);
        }
        // The walk from the last byte back to the root collects the string in reverse. current
        // ends as the string's first byte, which then becomes the new entry's suffix.
        while (current >= clear) {
            stack.push_back(suffix[current]);
            current = prefix[current];
        }
        stack.push_back(uint8_t(current));
        for (auto it = stack.rbegin(); it != stack.rend() && out.size() < pixelCount; ++it)
            out.push_back(*it);
        // The new entry is the previous string plus the first byte of this one. The code width
        // grows when next reaches a power of two (for example 512 at 9 bits) and stops at 12 bits.
        // Once the table is full, no more entries are added until a clear.
        if (next < 4096) {
            prefix[next] = uint16_t(previous);
            suffix[next] = uint8_t(current);
            first[next] = first[unsigned(previous)];
            ++next;
            if (next == (1u << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = int(code);
    }
    return out;
}

} // namespace

// The first image of the file, placed on its logical screen.
DecodedPicture decodeGif(std::string_view bytes) {
    Reader reader(bytes);
    const std::string_view signature = reader.take(6);
    if (signature != "GIF87a" && signature != "GIF89a")
        damaged();
    // Screen sizes are widened to 64 bits so that sums and products with image offsets cannot
    // overflow.
    const int64_t screenWidth = reader.word(), screenHeight = reader.word();
    const uint8_t screenFlags = reader.byte();
    reader.byte(); // background colour index
    reader.byte(); // aspect ratio
    std::vector<std::array<char, 3>> globalPalette;
    if (screenFlags & 0x80)
        for (int i = 0, n = 2 << (screenFlags & 7); i < n; ++i) {
            const std::string_view entry = reader.take(3);
            globalPalette.push_back({entry[0], entry[1], entry[2]});
        }
    int transparentIndex = -1;
    for (;;) {
        const uint8_t introducer = reader.byte();
        if (introducer == 0x3B)
            damaged(); // no image
        if (introducer == 0x21) {
            const uint8_t label = reader.byte();
            if (label == 0xF9) {
                const std::string control = reader.blocks();
                // A graphic control block holds its flags in byte 0, where bit 1 means
                // transparency, and the transparent index in byte 3. Only a block that comes
                // before the first image is seen.
                if (control.size() >= 4 && (uint8_t(control[0]) & 1))
                    transparentIndex = uint8_t(control[3]);
            } else {
                reader.skipBlocks();
            }
            continue;
        }
        if (introducer != 0x2C)
            damaged();
        const int64_t left = reader.word(), top = reader.word();
        const int64_t width = reader.word(), height = reader.word();
        const uint8_t flags = reader.byte();
        std::vector<std::array<char, 3>> palette = globalPalette;
        if (flags & 0x80) {
            palette.clear();
            for (int i = 0, n = 2 << (flags & 7); i < n; ++i) {
                const std::string_view entry = reader.take(3);
                palette.push_back({entry[0], entry[1], entry[2]});
            }
        }
        // An image reaching past the logical screen widens the canvas. For example, a screen 100
        // wide with an image at left 90 and 20 wide gives a canvas 110 wide.
        const int64_t canvasWidth = std::max(screenWidth, left + width);
        const int64_t canvasHeight = std::max(screenHeight, top + height);
        if (width <= 0 || height <= 0 || canvasWidth * canvasHeight > kMaximumPicturePixels)
            damaged();
        const int minimumCodeSize = reader.byte();
        const std::vector<uint8_t> indices =
            decompress(reader.blocks(), minimumCodeSize, size_t(width) * size_t(height));

        DecodedPicture picture;
        picture.width = int(canvasWidth);
        picture.height = int(canvasHeight);
        picture.components = 3;
        picture.data.assign(size_t(canvasWidth * canvasHeight) * 3, char(255));
        // Outside the image and at the transparent index the screen shows through.
        picture.alpha.assign(size_t(canvasWidth * canvasHeight), char(0));
        const bool interlaced = flags & 0x40;
        std::vector<int64_t> rows;
        if (interlaced) {
            // The passes take rows 0, 8, 16 and so on, then 4, 12 and so on, then 2, 6 and so on,
            // then the odd rows. For a height of 5, the decoded rows land at 0, 4, 2, 1 and 3.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int64_t row = start; row < height; row += step)
                    rows.push_back(row);
        } else {
            for (int64_t row = 0; row < height; ++row)
                rows.push_back(row);
        }
        // indices holds at most width × height entries, so every row lookup is in range. Pixels
        // the data did not reach keep their white colour with alpha 0.
        for (size_t i = 0; i < indices.size(); ++i) {
            const int64_t row = rows[i / size_t(width)], column = int64_t(i % size_t(width));
            const unsigned index = indices[i];
            // Indices past the palette, or any index when there is no palette at all, are left
            // transparent like the transparent index.
            if (int(index) == transparentIndex || index >= palette.size())
                continue;
            const size_t pixel = size_t((top + row) * canvasWidth + left + column);
            picture.data[pixel * 3] = palette[index][0];
            picture.data[pixel * 3 + 1] = palette[index][1];
            picture.data[pixel * 3 + 2] = palette[index][2];
            picture.alpha[pixel] = char(255);
        }
        // The alpha channel is kept only when at least one canvas pixel is not opaque.
        bool opaque = true;
        for (const char value : picture.alpha)
            opaque = opaque && value == char(255);
        if (opaque)
            picture.alpha.clear();
        return picture;
    }
}

} // namespace velkaro::report::pdf
