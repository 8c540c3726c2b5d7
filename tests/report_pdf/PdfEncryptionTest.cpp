// Permissions: restricted files are encrypted so that readers honour them, yet open without a
// password; read back with qpdf and poppler-utils.
#include "PdfTestSupport.h"

#include "base/Error.h"
#include "report/pdf/Encryption.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velkaro::report::pdf {
namespace {

using testing::run;
using testing::temporaryPath;

// Turns each byte into two lowercase hex digits, high nibble first; the cast to uint8_t stops
// bytes of 0x80 and above from indexing with a negative value, so '\xA5' becomes 165, giving
// kDigits[10] 'a' and then kDigits[5] '5'.
std::string hexOf(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes)
        out += {kDigits[uint8_t(c) >> 4], kDigits[uint8_t(c) & 15]};
    return out;
}

TEST(PdfEncryption, DigestAndCipherGiveThePublishedVectors) {
    const std::pair<std::string, std::string> digests[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}, // more than one block
    };
    // Each digest is compared as hex, and the message is printed on failure so the cases can be
    // told apart.
    for (const auto& [message, expected] : digests) {
        const auto digest = md5Digest(message);
        EXPECT_EQ(hexOf(std::string(digest.begin(), digest.end())), expected) << message;
    }
    const std::tuple<std::string, std::string, std::string> ciphers[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& [key, plain, expected] : ciphers) {
        std::string bytes = plain;
        // rc4 works on the string in place and its keystream depends only on the key, so the
        // second call on the ciphertext must give back the plaintext.
        rc4(key, bytes);
        EXPECT_EQ(hexOf(bytes), expected) << key;
        rc4(key, bytes);
        EXPECT_EQ(bytes, plain) << key;
    }
    // Reads two hex digits per byte; an odd trailing digit is dropped because the loop needs both
    // characters of a pair.
    const auto bytesOf = [](const std::string& hex) {
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    };
    const auto block = aes128EncryptBlock(bytesOf("000102030405060708090a0b0c0d0e0f"),
                                          bytesOf("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(hexOf(std::string(block.begin(), block.end())), "69c4e0d86a7b0430d8cdb78070b4c55a");
    // CBC: the vector first, the first block chained to it, then a whole block of padding.
    const std::string iv = bytesOf("000102030405060708090a0b0c0d0e0f");
    // The output starts with the vector itself, then the ciphertext; a 16-byte plaintext is
    // already a whole number of blocks, so the padding adds a full block: 16 + 16 + 16 = 48 bytes.
    const std::string chained = aes128CbcEncrypt(bytesOf("2b7e151628aed2a6abf7158809cf4f3c"), iv,
                                                 bytesOf("6bc1bee22e409f96e93d7e117393172a"));
    ASSERT_EQ(chained.size(), 48u);
    EXPECT_EQ(chained.substr(0, 16), iv);
    EXPECT_EQ(hexOf(chained.substr(16, 16)), "7649abac8119b246cee98e9b12e9197d");
    // A five-byte first argument, where the call above passes 16 bytes, throws Error.
    EXPECT_THROW((void)aes128CbcEncrypt("short", iv, "x"), Error);
}

// A 2x2 24-bit BMP, all red (rows padded to 8 bytes).
std::string redBmp() {
    // Every byte not set below stays zero from this initialisation.
    std::string bytes(70, '\0');
    bytes[0] = 'B', bytes[1] = 'M', bytes[2] = 70, bytes[10] = 54, bytes[14] = 40, bytes[18] = 2,
    bytes[22] = 2;
    bytes[26] = 1, bytes[28] = 24;
    for (const size_t pixel : {54, 57, 62, 65})
        bytes[pixel + 2] = char(0xFF); // blue, green, red
    return bytes;
}

// One page with a text, a picture, a title with characters a literal string escapes, and a
// bookmark.
std::string writeDocument(const std::string& name, const Permissions& permissions,
                          StandardEncryption::Cipher cipher = StandardEncryption::Cipher::Aes) {
    // faces hands out the reference held in face, so it is kept alive until the document is
    // finished.
    FontFaces faces;
    const FontFace& face = faces.face(testing::kSans, 0);
    const testing::Shaped shaped = testing::shape(testing::kSans, 0, "Cobro (pendiente) Ñandú", 16);
    const std::string path = temporaryPath(name);
    // The stream closes when the function returns, so the file is complete on disk before callers
    // read path.
    std::ofstream out(path, std::ios::binary);
    PdfDocument document(out);
    // Permissions have to be set before any page is added; the last test shows that a later call
    // throws.
    document.setPermissions(permissions, cipher);
    // The title mixes parentheses and a backslash with non-ASCII characters, and pdfinfo must read
    // it back unchanged after decryption.
    document.setInfo({"Recibo (copia) \\ nº 5", "Ana", "", "Velkaro", "Velkaro"});
    document.setOutline({{"Resumen", 0, 10, {}}});
    PageContent page(400, 300);
    page.drawGlyphs(testing::runOf(face, shaped, 16, 20, 50));
    // At 72 dpi a page unit becomes 0.75 pixel, so this rectangle covers x 15 to 52.5 and y 75 to
    // 112.5, and the probe at (30, 90) lands on it.
    page.fillRectangle(20, 100, 50, 50, {0, 0, 1});
    const std::string picture = redBmp();
    // By the same scale the picture covers x and y 75 to 112.5, where the probe at (90, 90)
    // expects red.
    page.drawPicture({"bmp", picture, std::nullopt}, 100, 100, 50, 50);
    document.addPage(page.finish(Compression::Fast));
    document.finish();
    return path;
}

TEST(PdfEncryption, RestrictedFilesOpenWithoutPasswordAndShowTheirPermissions) {
    // Only extract and annotate are checked as text; the print and modify strings just label the
    // trace, while the checks for those two are built from the booleans.
    struct Case {
        Permissions permissions;
        const char* print;
        const char* modify;
        const char* extract;
        const char* annotate;
    };
    const Case cases[] = {
        {{false, true, true, true}, "none", "all", "allowed", "allowed"},
        {{true, false, false, true}, "full", "annotate", "not allowed", "allowed"},
        {{true, true, true, false}, "full", "assembly", "allowed", "not allowed"},
        {{false, false, false, false}, "none", "none", "not allowed", "not allowed"},
    };
    // qpdf names the method only for revision 4.
    using Cipher = StandardEncryption::Cipher;
    // Each cipher runs every permission case; for RC4 the method is empty, and find of an empty
    // string returns 0, so that check always passes.
    for (const auto& [cipher, revision, method] :
         {std::tuple{Cipher::Aes, "R = 4", "stream encryption method: AESv2"},
          std::tuple{Cipher::Rc4, "R = 3", ""}})
        for (const Case& c : cases) {
            // Every case writes over the same file before reading it back.
            const std::string path = writeDocument("restricted.pdf", c.permissions, cipher);
            SCOPED_TRACE(revision);
            SCOPED_TRACE(std::string("print ") + c.print + ", modify " + c.modify);
            EXPECT_NE(run("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"),
                      std::string::npos);
            const std::string shown = run("qpdf --show-encryption '" + path + "' 2>&1");
            EXPECT_NE(shown.find(revision), std::string::npos) << shown;
            EXPECT_NE(shown.find(method), std::string::npos) << shown;
            // The empty user password is what lets a restricted file open without one.
            EXPECT_NE(shown.find("User password = \n"), std::string::npos) << shown;
            EXPECT_NE(shown.find(std::string("print low resolution: ") +
                                 (c.permissions.print ? "allowed" : "not allowed")),
                      std::string::npos)
                << shown;
            EXPECT_NE(shown.find(std::string("extract for any purpose: ") + c.extract), std::string::npos)
                << shown;
            EXPECT_NE(shown.find(std::string("modify annotations: ") + c.annotate), std::string::npos)
                << shown;
            EXPECT_NE(shown.find(std::string("modify other: ") +
                                 (c.permissions.modify ? "allowed" : "not allowed")),
                      std::string::npos)
                << shown;
            // Streams and strings decrypt: the text, the title, the bookmark and the picture read back.
            EXPECT_NE(run("pdftotext '" + path + "' -").find("Cobro (pendiente) Ñandú"), std::string::npos);
            EXPECT_NE(run("pdfinfo '" + path + "'").find("Recibo (copia) \\ nº 5"), std::string::npos);
            EXPECT_NE(run("qpdf --json --json-key=outlines '" + path + "'").find("\"title\": \"Resumen\""),
                      std::string::npos);
            // tail keeps the last three bytes of the one-pixel PPM, its red, green and blue
            // samples; here they come from the blue rectangle.
            EXPECT_EQ(run("pdftoppm -r 72 -x 30 -y 90 -W 1 -H 1 '" + path + "' | tail -c 3"),
                      std::string("\0\0\xFF", 3));
            EXPECT_EQ(run("pdftoppm -r 72 -x 90 -y 90 -W 1 -H 1 '" + path + "' | tail -c 3"),
                      std::string("\xFF\0\0", 3))
                << "the picture";
        }
}

TEST(PdfEncryption, EverythingAllowedLeavesTheFilePlain) {
    // Default Permissions allow everything, so no encryption is written; grep -c prints the number
    // of matching lines, "0" when none.
    const std::string path = writeDocument("plain.pdf", Permissions{});
    EXPECT_NE(run("qpdf --show-encryption '" + path + "' 2>&1").find("File is not encrypted"),
              std::string::npos);
    EXPECT_EQ(run("grep -c -a /Encrypt '" + path + "'"), "0\n");
    EXPECT_NE(run("pdftotext '" + path + "' -").find("Cobro (pendiente) Ñandú"), std::string::npos);
}

TEST(PdfEncryption, PermissionsComeBeforeThePages) {
    std::ostringstream out;
    PdfDocument document(out);
    PageContent page(100, 100);
    document.addPage(page.finish(Compression::Fast));
    // Called with only the permissions after a page was added, setPermissions throws Error.
    EXPECT_THROW(document.setPermissions({false, true, true, true}), Error);
}

} // namespace
} // namespace velkaro::report::pdf
