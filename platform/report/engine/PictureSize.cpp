/*
 * Reads the format and pixel size of PNG, JPEG, BMP and GIF files straight from fixed header
 * offsets or, for JPEG, by walking segments to the first start-of-frame marker.
 * pictureDrawRectangle then maps that pixel size onto a layout box.
 */
#include "report/engine/PictureSize.h"

#include <algorithm>
#include <cstdint>

namespace velkaro::report {

namespace {

// Reads `count` bytes from `at`, most significant first; callers check bounds beforehand, and
// `count` of at most 4 fits the result.
uint32_t bigEndian(std::string_view bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// Same as bigEndian, but walks from the last byte so the first byte ends up least significant.
uint32_t littleEndian(std::string_view bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i > 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i - 1]);
    return value;
}

// Starts after the FF D8 start marker; each segment is FF, a marker byte and a two-byte length
// that counts itself. Keeping `at + 9` inside the data lets a frame header's size bytes at `at +
// 5..8` be read.
PictureSize jpegSize(std::string_view bytes) {
    size_t at = 2;
    while (at + 9 < bytes.size()) {
        if (uint8_t(bytes[at]) != 0xFF)
            return {};
        const uint8_t marker = uint8_t(bytes[at + 1]);
        // A repeated FF is fill; skip it and retry from the next byte.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const uint32_t length = bigEndian(bytes, at + 2, 2);
        // Start-of-frame markers carry the size (C4, C8 and CC are not frames).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {"jpeg", int(bigEndian(bytes, at + 7, 2)), int(bigEndian(bytes, at + 5, 2))};
        // A length under 2 cannot advance past its own length field, so the walk gives up.
        if (length < 2)
            return {};
        // For example, a segment at 2 with length 16 leaves `at` at 20, the next FF.
        at += 2 + length;
    }
    return {};
}

} // namespace

PictureSize pictureSize(std::string_view bytes) {
    // The IHDR width and height sit at bytes 16 and 20, big-endian.
    if (bytes.size() >= 24 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n")
        return {"png", int(bigEndian(bytes, 16, 4)), int(bigEndian(bytes, 20, 4))};
    if (bytes.size() >= 4 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8)
        return jpegSize(bytes);
    if (bytes.size() >= 26 && bytes.substr(0, 2) == "BM") {
        // A negative BMP height marks a top-down bitmap; only its magnitude is the height.
        const auto height = int32_t(littleEndian(bytes, 22, 4));
        return {"bmp", int(int32_t(littleEndian(bytes, 18, 4))), height < 0 ? -height : height};
    }
    if (bytes.size() >= 10 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a"))
        return {"gif", int(littleEndian(bytes, 6, 2)), int(littleEndian(bytes, 8, 2))};
    return {};
}

// Non-positive sizes give the whole box. For a 200×100 box and a 400×100 stretched picture keeping
// its aspect ratio, the scale is min(0.5, 1) = 0.5, giving 200×50, placed 25 down when centred.
// Unstretched, the pixel count is used as the size, which may exceed the box.
Box pictureDrawRectangle(const Box& box, int pixelWidth, int pixelHeight, bool stretched,
                         bool keepAspectRatio, bool center) {
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return box;
    float width = float(pixelWidth);
    float height = float(pixelHeight);
    if (stretched) {
        if (!keepAspectRatio)
            return box;
        const float scale = std::min(box.width / width, box.height / height);
        width *= scale;
        height *= scale;
    }
    Box result{box.left, box.top, width, height};
    if (center) {
        result.left = box.left + (box.width - width) / 2;
        result.top = box.top + (box.height - height) / 2;
    }
    return result;
}

} // namespace velkaro::report
