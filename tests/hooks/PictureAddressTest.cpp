/*
 * Checks the address helpers the picture hook relies on: the extension taken from a picture
 * address and the decoder it selects, the test for an address with no visible character, and
 * whether an address asks for the TLS transport.
 */
#include "hooks/PictureAddress.h"

#include <gtest/gtest.h>

namespace {

struct ExtensionCase {
    const char* address;
    const char* extension;
    PictureDecoder decoder;
};

TEST(PictureAddress, ExtensionIsEverythingFromTheLastDot) {
    const ExtensionCase cases[] = {
        {"http://server/img/logo.png", ".PNG", PictureDecoder::Png},
        {"http://server/img/photo.Jpg", ".JPG", PictureDecoder::Jpeg},
        {"http://server/a.gif", ".GIF", PictureDecoder::Gif},
        {"http://server/a.bmp", ".BMP", PictureDecoder::Bitmap},
        {"http://server/photo.jpeg", ".JPEG", PictureDecoder::None},
        {"http://server/img/logo.png?v=2", ".PNG?V=2", PictureDecoder::None},
        {"http://server/img/logo.png ", ".PNG ", PictureDecoder::None},
        // No dot in the file name: an earlier dot counts, "/" included...
        {"http://www.server/picture", ".SERVER/PICTURE", PictureDecoder::None},
        // ...unless a ":" or "\" follows it.
        {"http://127.0.0.1:8080/picture", "", PictureDecoder::None},
        {"http://server.x/a\\b", "", PictureDecoder::None},
        {"picture", "", PictureDecoder::None},
        // Only a-z change case.
        {"http://s/a.pñg",
         ".Pñ"
         "G",
         PictureDecoder::None},
    };
    // Only the exact extensions .PNG, .JPG, .GIF and .BMP pick a decoder. ".JPEG" and anything
    // with a query or a blank behind the extension pick none.
    for (const ExtensionCase& c : cases) {
        EXPECT_EQ(pictureAddressExtension(c.address), c.extension) << c.address;
        EXPECT_EQ(decoderForExtension(pictureAddressExtension(c.address)), c.decoder) << c.address;
    }
}

TEST(PictureAddress, BlankMeansNothingAboveCode32) {
    // Every byte up to code 32 counts as blank, control characters included; 0x80 does not.
    EXPECT_TRUE(isBlankPictureAddress(""));
    EXPECT_TRUE(isBlankPictureAddress(" \t\r\n\x01 "));
    EXPECT_FALSE(isBlankPictureAddress("  x "));
    EXPECT_FALSE(isBlankPictureAddress("\x80"));
}

TEST(PictureAddress, OnlyLowerCaseHttpsAsksForTls) {
    EXPECT_TRUE(pictureAddressWantsTls("https://server/a.png"));
    // Only the lowercase prefix counts. "httpsx" asks for TLS, while capitals or a leading blank
    // do not.
    EXPECT_TRUE(pictureAddressWantsTls("httpsx"));
    EXPECT_FALSE(pictureAddressWantsTls("HTTPS://server/a.png"));
    EXPECT_FALSE(pictureAddressWantsTls("Https://server/a.png"));
    EXPECT_FALSE(pictureAddressWantsTls(" https://server/a.png"));
    EXPECT_FALSE(pictureAddressWantsTls("http://server/a.png"));
    EXPECT_FALSE(pictureAddressWantsTls("http"));
}

} // namespace
