#pragma once

#include "hooks/PictureAddress.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The decoding entry for downloaded pictures: the bytes are read only as the format the address's
// extension names (a PNG sent under ".JPG" is refused), a GIF gives its first frame, a PNG keeps
// its transparency. Memory stays bounded whatever the bytes claim: the pixel count is checked
// from the header before anything is decoded, and the decoder may not allocate beyond it.
// Damaged, truncated and oversized images give nullopt; nothing throws.

// 16 Mi pixels: a 4096 x 4096 picture, 64 MB as a 32-bit bitmap.
inline constexpr std::int64_t kMaximumPicturePixels = std::int64_t(16) << 20;

[[nodiscard]] std::optional<QImage>
decodeDownloadedPicture(std::string_view bytes, PictureDecoder decoder,
                        std::int64_t maximumPixels = kMaximumPicturePixels);

// The image as a Windows bitmap file, as a picture holding a bitmap stores it: 24 bits per pixel,
// or 32 bits with an alpha mask when the image has transparency.
[[nodiscard]] std::string bitmapFile(const QImage& image);
