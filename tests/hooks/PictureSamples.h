#pragma once

#include "hooks/PictureAddress.h"

#include <QColor>
#include <QImage>

#include <string>

namespace velkaro::hooks::testing {

// A width x height picture of one colour; with a transparent left half when `halfTransparent`.
[[nodiscard]] QImage solidImage(int width, int height, QColor color, bool halfTransparent = false);

// The image encoded as a file of that decoder's format (JPEG at high quality, GIF through the
// renderer's encoder).
[[nodiscard]] std::string encodedImage(const QImage& image, PictureDecoder format);

// A PNG whose header claims width x height while its pixel data is only a few bytes.
[[nodiscard]] std::string pngClaiming(int width, int height);

} // namespace velkaro::hooks::testing
