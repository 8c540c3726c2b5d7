// The decoding entry for downloaded pictures. The first byte picks the decoder, as an address's
// extension would; the rest is the body.
#include "hooks/PictureDecoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const PictureDecoder decoders[] = {PictureDecoder::Jpeg, PictureDecoder::Gif, PictureDecoder::Bitmap,
                                       PictureDecoder::Png};
    const PictureDecoder decoder = decoders[data[0] % 4];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    // A small limit keeps each run quick; the checks are the same at any limit.
    if (const std::optional<QImage> image = decodeDownloadedPicture(body, decoder, std::int64_t(1) << 20))
        (void)bitmapFile(*image);
    return 0;
}
