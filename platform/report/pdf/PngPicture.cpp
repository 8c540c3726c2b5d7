/*
 * Decodes PNG with libpng's simplified API into 8-bit grey or RGB samples plus a separate alpha
 * plane, which is dropped when every pixel is fully opaque.
 */
#include "base/Error.h"
#include "report/pdf/PictureDecoding.h"

#include <png.h>

#include <cstring>

namespace velkaro::report::pdf {

DecodedPicture decodePng(std::string_view bytes) {
    png_image image;
    // The simplified API needs a zeroed struct with only version set before reading.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw Error("La imagen PNG está dañada");
    // The size limit is checked before allocating: at most 2^26 pixels, so the four-channel buffer
    // stays within 256 MiB.
    if (image.width == 0 || image.height == 0 ||
        int64_t(image.width) * int64_t(image.height) > kMaximumPicturePixels) {
        png_image_free(&image);
        throw Error("La imagen PNG es demasiado grande o está vacía");
    }
    const bool grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
    // Asking libpng for an alpha channel in every case lets one loop split colour from alpha,
    // whatever the file itself stores.
    image.format = grey ? PNG_FORMAT_GA : PNG_FORMAT_RGBA;
    const int channels = grey ? 2 : 4;
    std::string pixels(size_t(image.width) * image.height * size_t(channels), '\0');
    // A row stride of 0 means rows packed at width times channels, which matches the buffer sized
    // above.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        throw Error("La imagen PNG está dañada");
    }
    DecodedPicture picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.components = channels - 1;
    const size_t count = size_t(image.width) * image.height;
    picture.data.resize(count * size_t(picture.components));
    picture.alpha.resize(count);
    bool opaque = true;
    for (size_t i = 0, out = 0; i < count; ++i) {
        const char* pixel = pixels.data() + i * size_t(channels);
        for (int c = 0; c < picture.components; ++c)
            picture.data[out++] = pixel[c];
        picture.alpha[i] = pixel[channels - 1];
        opaque = opaque && uint8_t(pixel[channels - 1]) == 255;
    }
    if (opaque)
        picture.alpha.clear();
    return picture;
}

} // namespace velkaro::report::pdf
