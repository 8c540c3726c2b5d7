#pragma once

#include "report/pages/PreparedPage.h"

#include <string>
#include <string_view>

namespace velkaro::report {

struct PictureSize {
    std::string format; // "png", "jpeg", "bmp", "gif"; empty when not recognised
    int width = 0;      // pixels
    int height = 0;
};

// Format and pixel size read from the file's header, without decoding the image.
[[nodiscard]] PictureSize pictureSize(std::string_view bytes);

// Where a picture of that pixel size goes in its box: the whole box (stretched), the largest
// rectangle of the picture's proportions (keeping the aspect ratio), or its own size at 96 pixels
// per inch; centred in the box or at its top-left corner.
[[nodiscard]] Box pictureDrawRectangle(const Box& box, int pixelWidth, int pixelHeight, bool stretched,
                                       bool keepAspectRatio, bool center);

} // namespace velkaro::report
