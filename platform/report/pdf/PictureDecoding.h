#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkaro::report::pdf {

// A picture ready to become an image object: JPEG bytes passed through, or 8-bit samples.
struct DecodedPicture {
    enum class Kind { Jpeg, Samples } kind = Kind::Samples;
    int width = 0, height = 0;
    int components = 3;        // 1 grey, 3 RGB, 4 CMYK (JPEG only)
    bool invertedCmyk = false; // Adobe JPEG CMYK, stored inverted
    std::string data;          // JPEG file or rows of samples, top row first
    std::string alpha;         // one byte per pixel; empty when opaque
};

// Pictures larger than this many pixels are refused rather than allocated.
constexpr int64_t kMaximumPicturePixels = int64_t(1) << 26;

// Each throws velkaro::Error (Spanish text) on damaged or unsupported data; never reads past
// the bytes given.
[[nodiscard]] DecodedPicture readJpeg(std::string_view bytes);
[[nodiscard]] DecodedPicture decodeJpegToSamples(std::string_view bytes);
[[nodiscard]] DecodedPicture decodePng(std::string_view bytes);
[[nodiscard]] DecodedPicture decodeBmp(std::string_view bytes);
[[nodiscard]] DecodedPicture decodeGif(std::string_view bytes);

// Grey or RGB samples as a baseline JPEG file at `quality` (1-100); throws velkaro::Error.
[[nodiscard]] std::string encodeJpeg(const DecodedPicture& samples, int quality);

// By format name ("png", "jpeg"/"jpg", "bmp", "gif"; otherwise by the bytes' signature), with
// the pixels of transparentColor (0x00BBGGRR) made transparent. A JPEG with a transparent
// colour is decoded to samples first.
[[nodiscard]] DecodedPicture decodePicture(std::string_view format, std::string_view bytes,
                                           std::optional<uint32_t> transparentColor = std::nullopt);

} // namespace velkaro::report::pdf
