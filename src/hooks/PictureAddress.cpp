/*
 * Reads a picture address without changing it: a blank test, the extension tail copied out and
 * upper-cased, the decoder that tail picks, and a prefix test for TLS; the upper-cased tail from
 * pictureAddressExtension is the form decoderForExtension compares against.
 */
#include "hooks/PictureAddress.h"

bool isBlankPictureAddress(std::string_view address) {
    for (const char character : address) {
        if (static_cast<unsigned char>(character) > 32)
            return false;
    }
    return true;
}

std::string pictureAddressExtension(std::string_view address) {
    const size_t dot = address.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(address.substr(dot));
    // For "C:\pics.old\logo" the last dot is followed by "\", so the result is empty rather than
    // ".OLD\LOGO".
    if (extension.find_first_of("\\:") != std::string::npos)
        return {};
    for (char& character : extension) {
        if (character >= 'a' && character <= 'z')
            character = char(character - 'a' + 'A');
    }
    return extension;
}

PictureDecoder decoderForExtension(std::string_view extension) {
    if (extension == ".JPG")
        return PictureDecoder::Jpeg;
    if (extension == ".GIF")
        return PictureDecoder::Gif;
    if (extension == ".BMP")
        return PictureDecoder::Bitmap;
    if (extension == ".PNG")
        return PictureDecoder::Png;
    return PictureDecoder::None;
}

bool pictureAddressWantsTls(std::string_view address) {
    return address.substr(0, 5) == "https";
}
