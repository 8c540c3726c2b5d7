/*
 * Reads, decodes and encodes JPEG pictures with libjpeg. readJpeg walks only the marker segments
 * to find the frame header, checks its dimensions and component count, and returns the bytes
 * unchanged so they can be passed through. decodeJpegToSamples calls readJpeg first to validate
 * the file and check its size, then decodes it fully to RGB samples; encodeJpeg compresses samples
 * back into JPEG. Both libjpeg paths send library errors through setjmp and longjmp, so a failure
 * comes back as false instead of ending the process.
 */
#include "base/Error.h"
#include "report/pdf/PictureDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace velkaro::report::pdf {

namespace {

// Big-endian 16-bit value, the byte order JPEG uses for lengths and dimensions. The caller must
// ensure offset + 1 is in range.
unsigned readWord(std::string_view bytes, size_t offset) {
    return (unsigned(uint8_t(bytes[offset])) << 8) | uint8_t(bytes[offset + 1]);
}

[[noreturn]] void damaged() {
    throw Error("La imagen JPEG está dañada");
}

} // namespace

// Reads the frame header and the Adobe marker; the bytes are passed through as they are.
DecodedPicture readJpeg(std::string_view bytes) {
    // The file must be at least 4 bytes long and begin with the SOI marker.
    if (bytes.size() < 4 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xD8)
        damaged();
    DecodedPicture picture;
    picture.kind = DecodedPicture::Kind::Jpeg;
    bool adobe = false;
    size_t position = 2;
    // Each pass needs room for a marker and a length word. Running out of bytes before a frame
    // header is treated as damage.
    while (position + 4 <= bytes.size()) {
        if (uint8_t(bytes[position]) != 0xFF)
            damaged();
        const uint8_t marker = uint8_t(bytes[position + 1]);
        // A run of 0xFF bytes before a marker is padding. Stepping one byte makes the next 0xFF
        // the start of the marker.
        if (marker == 0xFF) { // fill byte
            ++position;
            continue;
        }
        // SOI, the restart markers and TEM stand alone, with no length field.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            position += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, so the payload is length − 2
        // bytes after them. A length that runs past the end is damage.
        const unsigned length = readWord(bytes, position + 2);
        if (length < 2 || position + 2 + length > bytes.size())
            damaged();
        const std::string_view segment = bytes.substr(position + 4, length - 2);
        // An Adobe APP14 segment met before the frame sets the flag used for four-component
        // pictures below.
        if (marker == 0xEE && segment.substr(0, 5) == "Adobe")
            adobe = true;
        // Start-of-frame markers are C0–CF, excluding C4 (Huffman tables), C8 and CC (arithmetic
        // conditioning), which share that range.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (segment.size() < 6)
                damaged();
            // The frame payload holds a precision byte, then height, width and component count, so
            // they sit at offsets 1, 3 and 5.
            picture.height = int(readWord(segment, 1));
            picture.width = int(readWord(segment, 3));
            picture.components = uint8_t(segment[5]);
            if (picture.width <= 0 || picture.height <= 0 ||
                (picture.components != 1 && picture.components != 3 && picture.components != 4))
                damaged();
            // Only Adobe-marked four-component pictures are flagged as inverted CMYK.
            picture.invertedCmyk = picture.components == 4 && adobe;
            picture.data.assign(bytes);
            return picture;
        }
        // A start of scan or end of image before any frame header means the dimensions cannot be
        // found.
        if (marker == 0xDA || marker == 0xD9)
            break;
        position += 2 + length;
    }
    damaged();
}

namespace {
// manager must be the first member, because exitByJump casts libjpeg's err pointer back to the
// enclosing struct.
struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's error_exit must not return. Jumping back to the setjmp in the decode or compress
// function abandons the libjpeg call.
void exitByJump(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}
// Discards libjpeg's message text instead of printing it.
void quietMessage(j_common_ptr) {}

// Decodes to RGB samples (only needed when a colour of the picture becomes transparent).
// Kept free of C++ objects with destructors between setjmp and longjmp.
bool decodeJpegSamples(std::string_view bytes, DecodedPicture& picture) {
    jpeg_decompress_struct info;
    ErrorExit error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = exitByJump;
    error.manager.output_message = quietMessage;
    // setjmp returns nonzero here when exitByJump jumps back; the struct is then destroyed and
    // failure is reported.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // RGB output is requested whatever the source colour space. The check below refuses any output
    // that does not have three components.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // This check uses the output dimensions from libjpeg's own header parse, not the ones found by
    // readJpeg.
    if (int64_t(info.output_width) * info.output_height > kMaximumPicturePixels ||
        info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    picture.width = int(info.output_width);
    picture.height = int(info.output_height);
    // Each row is decoded straight into the buffer: width × 3 bytes at its scanline's offset.
    picture.data.resize(size_t(picture.width) * size_t(picture.height) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.data.data()) +
                       size_t(info.output_scanline) * size_t(picture.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

DecodedPicture decodeJpegToSamples(std::string_view bytes) {
    // The header pass rejects damaged files and lets the pixel limit be checked before any sample
    // buffer is allocated.
    DecodedPicture header = readJpeg(bytes); // validates the frame first
    if (int64_t(header.width) * header.height > kMaximumPicturePixels)
        throw Error("La imagen JPEG es demasiado grande");
    DecodedPicture picture;
    picture.kind = DecodedPicture::Kind::Samples;
    picture.components = 3;
    // Any libjpeg failure or limit hit during decoding is reported as damage.
    if (!decodeJpegSamples(bytes, picture))
        damaged();
    return picture;
}

} // namespace velkaro::report::pdf

namespace velkaro::report::pdf {

namespace {
// Kept free of C++ objects with destructors between setjmp and longjmp; the caller frees buffer.
bool compressJpeg(const DecodedPicture& picture, int quality, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct info;
    ErrorExit error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = exitByJump;
    error.manager.output_message = quietMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates the output buffer with malloc and may grow it; *buffer and *size
    // receive the result.
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = picture.components;
    // Only one or three components reach this point, because encodeJpeg rejects anything else.
    info.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(picture.width) * size_t(picture.components);
    // libjpeg takes non-const rows, but it only reads them while compressing.
    auto* samples = reinterpret_cast<JSAMPLE*>(const_cast<char*>(picture.data.data()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples + size_t(info.next_scanline) * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
} // namespace

std::string encodeJpeg(const DecodedPicture& picture, int quality) {
    // Accepts only sample pictures with one or three components, positive dimensions and exactly
    // width × height × components bytes of data.
    if (picture.kind != DecodedPicture::Kind::Samples ||
        (picture.components != 1 && picture.components != 3) || picture.width <= 0 || picture.height <= 0 ||
        picture.data.size() != size_t(picture.width) * size_t(picture.height) * size_t(picture.components))
        throw Error("La imagen no se puede comprimir como JPEG");
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Quality is clamped to libjpeg's range of 1 to 100.
    const bool compressed = compressJpeg(picture, std::clamp(quality, 1, 100), &buffer, &size);
    std::string bytes = compressed ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
    // The buffer is freed on both paths; it may still be null after an early failure, which free
    // accepts.
    std::free(buffer);
    if (!compressed)
        throw Error("La imagen no se puede comprimir como JPEG");
    return bytes;
}

} // namespace velkaro::report::pdf
