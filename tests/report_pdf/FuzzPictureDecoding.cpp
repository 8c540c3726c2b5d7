// Fuzz target: the picture decoders the PDF writer runs on template pictures.
#include "base/Error.h"
#include "report/pdf/PictureDecoding.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro::report::pdf;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* format : {"png", "jpeg", "bmp", "gif"}) {
        for (const bool keyed : {false, true}) {
            try {
                const DecodedPicture picture =
                    decodePicture(format, bytes, keyed ? std::optional<uint32_t>(0xFFFFFF) : std::nullopt);
                const size_t pixels = size_t(picture.width) * size_t(picture.height);
                // Samples and mask must cover the picture exactly, or the PDF would be corrupt.
                if (picture.kind == DecodedPicture::Kind::Samples &&
                    picture.data.size() != pixels * size_t(picture.components))
                    std::abort();
                if (!picture.alpha.empty() && picture.alpha.size() != pixels)
                    std::abort();
            } catch (const velkaro::Error&) {
            }
        }
    }
    return 0;
}
