/*
 * Chooses a decoder for picture bytes, preferring a recognised file signature over the format name
 * the caller gives, and afterwards cuts a chosen colour out of sampled pictures by building or
 * editing their alpha plane. JPEG data stays compressed unless a transparent colour is asked for,
 * because only samples can carry a per-pixel alpha.
 */
#include "report/pdf/PictureDecoding.h"

#include "base/Error.h"

namespace velkaro::report::pdf {

namespace {

enum class Format { Png, Jpeg, Bmp, Gif, Unknown };

Format bySignature(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG"))
        return Format::Png;
    if (bytes.starts_with("\xFF\xD8"))
        return Format::Jpeg;
    if (bytes.starts_with("BM"))
        return Format::Bmp;
    if (bytes.starts_with("GIF8"))
        return Format::Gif;
    return Format::Unknown;
}

// Pixels equal to colour get alpha 0; an opaque picture first gets a full plane of 255. A grey
// picture matches only when colour itself is grey and equals the sample.
void makeTransparent(DecodedPicture& picture, uint32_t colour) {
    const char red = char(colour & 0xFF), green = char((colour >> 8) & 0xFF),
               blue = char((colour >> 16) & 0xFF);
    const size_t count = size_t(picture.width) * size_t(picture.height);
    if (picture.alpha.empty())
        picture.alpha.assign(count, char(255));
    for (size_t i = 0; i < count; ++i) {
        const char* pixel = picture.data.data() + i * size_t(picture.components);
        const bool match = picture.components == 1 ? pixel[0] == red && red == green && green == blue
                                                   : pixel[0] == red && pixel[1] == green && pixel[2] == blue;
        if (match)
            picture.alpha[i] = 0;
    }
}

} // namespace

DecodedPicture decodePicture(std::string_view format, std::string_view bytes,
                             std::optional<uint32_t> transparentColor) {
    Format kind = bySignature(bytes);
    // The format name is consulted only when no signature matched, so PNG bytes named "jpg" still
    // decode as PNG.
    if (kind == Format::Unknown) {
        if (format == "png")
            kind = Format::Png;
        else if (format == "jpeg" || format == "jpg")
            kind = Format::Jpeg;
        else if (format == "bmp")
            kind = Format::Bmp;
        else if (format == "gif")
            kind = Format::Gif;
    }
    DecodedPicture picture;
    switch (kind) {
    case Format::Png:
        picture = decodePng(bytes);
        break;
    case Format::Jpeg:
        picture = transparentColor ? decodeJpegToSamples(bytes) : readJpeg(bytes);
        break;
    case Format::Bmp:
        picture = decodeBmp(bytes);
        break;
    case Format::Gif:
        picture = decodeGif(bytes);
        break;
    case Format::Unknown:
        throw Error("Formato de imagen no admitido" +
                    (format.empty() ? std::string() : " (" + std::string(format) + ")"));
    }
    // Only samples can take an alpha plane; a picture that stays JPEG is returned as read.
    if (transparentColor && picture.kind == DecodedPicture::Kind::Samples)
        makeTransparent(picture, *transparentColor);
    return picture;
}

} // namespace velkaro::report::pdf
