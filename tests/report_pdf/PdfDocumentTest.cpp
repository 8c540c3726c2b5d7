// Whole documents: pages, pictures, graphics, outline, information, read back with poppler-utils.
#include "PdfTestSupport.h"

#include "base/Error.h"
#include "report/pdf/PictureDecoding.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>

namespace velkaro::report::pdf {
namespace {

using testing::run;
using testing::temporaryPath;

// A BMP of solid colour: 24-bit, bottom-up.
std::string solidBmp(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    // Each row is padded to a multiple of 4 bytes: width 3 needs 9 bytes and gets 12, while width
    // 4 needs 12 and keeps 12.
    const int stride = (width * 3 + 3) / 4 * 4;
    // 54 bytes of headers precede the pixel rows: the 14-byte file header, then the 40-byte info
    // header.
    std::string bytes(size_t(54 + stride * height), '\0');
    // Stores a 32-bit value little-endian, the byte order BMP headers use.
    const auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B', bytes[1] = 'M';
    // Offset 2 holds the total file size, offset 10 the offset of the pixels, and offset 14 the
    // info header's size.
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    // A positive height means the rows are stored bottom-up.
    put32(22, uint32_t(height));
    // One colour plane at 24 bits per pixel; the compression field stays zero, meaning
    // uncompressed rows.
    bytes[26] = 1, bytes[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(54 + y * stride + x * 3);
            // BMP stores each pixel in blue, green, red order.
            bytes[at] = char(blue), bytes[at + 1] = char(green), bytes[at + 2] = char(red);
        }
    return bytes;
}

// An RGBA PNG: left half opaque blue, right half fully transparent.
std::string halfTransparentPng(int width, int height) {
    // Every pixel starts as transparent black, all four channels zero.
    std::vector<uint8_t> pixels(size_t(width * height * 4), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) {
            uint8_t* pixel = &pixels[size_t((y * width + x) * 4)];
            // In RGBA order channel 2 is blue and channel 3 is alpha, so the left half becomes
            // opaque blue.
            pixel[2] = 255, pixel[3] = 255;
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = unsigned(width);
    image.height = unsigned(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size the encoded PNG needs. The second call
    // writes into a buffer of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    // Trims the string to the byte count the write reports.
    bytes.resize(size);
    return bytes;
}

// Builds a JPEG of one colour in memory with libjpeg, at quality 95.
std::string solidJpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before the call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One RGB row is reused for every scanline, since all rows are identical.
    std::vector<uint8_t> row(size_t(width * 3));
    for (int x = 0; x < width; ++x)
        row[size_t(x * 3)] = red, row[size_t(x * 3 + 1)] = green, row[size_t(x * 3 + 2)] = blue;
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the compressor is destroyed, and the memory destination's
    // buffer is then released with free.
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// A 2x2 GIF (palette: red, green, blue, white; index 3 transparent), LZW of minimum code size 2.
std::string smallGif() {
    const unsigned char
        bytes[] = {'G', 'I',  'F',  '8',  '9',  'a',  2,    0,    2, 0, 0xF1, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0,
                   0,   0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4,    1, 0, 0,    3, 0, 0x2C, 0, 0, 0, 0,    2, 0,
                   2,   0,    0,    2,    3,    0x44, 0x34, 0x05, 0, // codes: clear, 0, 1, 2, 3, end
                   0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Pixel (r, g, b) of a page rendered at 72 dpi, so that 1 point is 1 pixel.
std::array<int, 3> pixelAt(const std::string& pdfPath, int page, double xPoints, double yPoints) {
    // pdftoppm renders only the one pixel at the given point of one page, so its PPM output ends
    // with that pixel's three bytes.
    const std::string ppm = run("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " -x " + std::to_string(int(xPoints)) + " -y " +
                                std::to_string(int(yPoints)) + " -W 1 -H 1 '" + pdfPath + "'");
    // With too little output every channel reads −1, far outside any expectColour tolerance, so
    // the check fails instead of reading past the string.
    if (ppm.size() < 3)
        return {-1, -1, -1};
    const size_t start = ppm.size() - 3;
    return {uint8_t(ppm[start]), uint8_t(ppm[start + 1]), uint8_t(ppm[start + 2])};
}

// Each channel may differ by up to 8 from the expected value, leaving room for small differences
// in rendering.
void expectColour(const std::array<int, 3>& actual, const std::array<int, 3>& expected, const char* where) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 8) << where;
}

TEST(PdfPictures, DecodersGiveTheirPixels) {
    const std::string bmp = solidBmp(3, 2, 200, 10, 20);
    const DecodedPicture fromBmp = decodePicture("bmp", bmp);
    EXPECT_EQ(fromBmp.width, 3);
    EXPECT_EQ(fromBmp.height, 2);
    // The samples come out as red, green, blue (200, 10, 20 written in hex), even though the file
    // stores blue first.
    EXPECT_EQ(fromBmp.data.substr(0, 3), std::string("\xC8\x0A\x14", 3));
    EXPECT_TRUE(fromBmp.alpha.empty());

    const DecodedPicture fromGif = decodePicture("gif", smallGif());
    ASSERT_EQ(fromGif.width, 2);
    // Pixels at indices 0, 1 and 2 give pure red, green and blue; only these first three are
    // compared.
    EXPECT_EQ(fromGif.data.substr(0, 9), std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9));
    // Index 3 is the transparent one, so the fourth pixel's alpha is 0 and the first three are
    // opaque.
    EXPECT_EQ(fromGif.alpha, std::string("\xFF\xFF\xFF\0", 4));

    const DecodedPicture fromPng = decodePicture("png", halfTransparentPng(4, 1));
    // One alpha byte per pixel: the two left pixels of the 4x1 image are opaque and the two right
    // ones transparent.
    EXPECT_EQ(fromPng.alpha, std::string("\xFF\xFF\0\0", 4));

    const DecodedPicture fromJpeg = decodePicture("jpeg", solidJpeg(8, 4, 0, 0, 255));
    // A JPEG stays JPEG data instead of being decoded to samples, yet still reports its size and
    // component count.
    EXPECT_EQ(fromJpeg.kind, DecodedPicture::Kind::Jpeg);
    EXPECT_EQ(fromJpeg.components, 3);
    EXPECT_EQ(fromJpeg.width, 8);

    // A transparent colour turns the matching pixels transparent, others stay.
    const DecodedPicture keyed = decodePicture("bmp", bmp, 0x140AC8);
    // From its low byte up, the key holds 0xC8, 0x0A, 0x14, which are the bitmap's red 200, green
    // 10 and blue 20. All six pixels match, so all become transparent.
    EXPECT_EQ(keyed.alpha, std::string(6, '\0'));
}

TEST(PdfPictures, FilesOfOtherWritersDecodeAsAnotherDecoderSeesThem) {
    // The fuzz seeds are small files of many kinds (palette, 32-bit, interlaced, 16-bit PNG);
    // ImageMagick's reading is the reference.
    const std::string folder = std::string(VELKARO_SOURCE_DIR) + "/tests/report_pdf/seeds/";
    for (const char* name : {"seed-24.bmp", "seed-32.bmp", "seed-palette.bmp", "seed-interlaced.gif",
                             "seed-rgb.png", "seed-alpha.png"}) {
        SCOPED_TRACE(name);
        std::ifstream in(folder + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The format is left empty, so the decoder has to tell the file's kind from its bytes.
        const DecodedPicture picture = decodePicture("", bytes);
        // ImageMagick writes raw 8-bit RGB with no header, the same layout as the decoder's
        // samples. Each byte may differ by at most 1.
        const std::string reference = run("/usr/bin/convert '" + folder + name + "' -depth 8 rgb:-");
        ASSERT_EQ(picture.components, 3);
        ASSERT_EQ(reference.size(), picture.data.size());
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_NEAR(uint8_t(reference[i]), uint8_t(picture.data[i]), 1) << "byte " << i;
    }
    std::ifstream in(folder + "seed-cmyk.jpg", std::ios::binary);
    const std::string cmyk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A CMYK JPEG passes through with four components and its bytes unchanged.
    const DecodedPicture jpeg = decodePicture("jpeg", cmyk);
    EXPECT_EQ(jpeg.components, 4);
    EXPECT_EQ(jpeg.data, cmyk);
}

TEST(PdfPictures, DamagedDataIsRefusedWithAMessage) {
    const std::string bmp = solidBmp(3, 2, 1, 2, 3);
    const std::string gif = smallGif();
    const std::string jpeg = solidJpeg(8, 8, 1, 2, 3);
    // Each input is cut short or is not a picture of its label; every case must throw Error,
    // including the one labelled emf.
    const std::pair<const char*, std::string> cases[] = {
        {"bmp", bmp.substr(0, 60)},    // rows cut off
        {"gif", gif.substr(0, 20)},    // palette cut off
        {"jpeg", jpeg.substr(0, 100)}, // no frame header
        {"png", "\x89PNG\r\n\x1a\n garbage"}, {"emf", "\x01\0\0\0 not a bitmap"},
    };
    for (const auto& [format, bytes] : cases)
        EXPECT_THROW((void)decodePicture(format, bytes), Error) << format;
}

// Four pages each draw 25 red bitmaps, a half-transparent PNG, a JPEG and a broken bitmap. Equal
// picture bytes must share one image object, the broken one must warn once, and each picture must
// show its colours.
TEST(PdfPictures, PrintedOftenStoredOnceAndDrawnWithTheirColours) {
    const std::string red = solidBmp(4, 4, 255, 0, 0);
    const std::string redCopy = red; // same picture from another place: still one object
    const std::string png = halfTransparentPng(10, 10);
    const std::string jpeg = solidJpeg(16, 16, 0, 160, 0);
    const std::string broken = "BM broken";
    const std::string path = temporaryPath("pictures.pdf");
    {
        std::ofstream out(path, std::ios::binary);
        PdfDocument document(out);
        for (int pageNumber = 0; pageNumber < 4; ++pageNumber) {
            PageContent page(400, 400);
            for (int i = 0; i < 25; ++i)
                page.drawPicture({"bmp", i % 2 ? red : redCopy, std::nullopt}, 10 + i * 2, 10, 20, 20);
            page.drawPicture({"png", png, std::nullopt}, 100, 100, 80, 80);
            page.drawPicture({"jpeg", jpeg, std::nullopt}, 200, 100, 80, 80);
            page.drawPicture({"bmp", broken, std::nullopt}, 300, 100, 80, 80);
            document.addPage(page.finish(Compression::Fast));
        }
        document.finish();
        // Although the broken bitmap is drawn on all four pages, it gives exactly one warning.
        EXPECT_EQ(document.warnings().size(), 1u);
    }
    const std::string list = run("pdfimages -list '" + path + "'");
    std::set<std::string> objects;
    int uses = 0;
    // Picks rows from pdfimages -list, capturing type, width, height, encoding and object number;
    // group 5, the object number, identifies the stored image.
    const std::regex row(
        R"re(\n\s*\d+\s+\d+\s+(image|smask)\s+(\d+)\s+(\d+)\s+\S+\s+\d+\s+\d+\s+(\S+)\s+\S+\s+(\d+)\s+0)re");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), row); it != std::sregex_iterator(); ++it) {
        objects.insert((*it)[5].str());
        ++uses;
    }
    // Per page 25 bitmaps, the PNG with its mask, the JPEG; over four pages three image objects
    // (a mask is listed under its image's object).
    EXPECT_EQ(objects.size(), 3u) << list;
    // Each page lists 28 uses: 25 bitmaps, the PNG and its soft mask, and the JPEG. The broken
    // bitmap is not listed.
    EXPECT_EQ(uses, 4 * 28) << list;
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list;

    // Page coordinates are in 1/96 inch; multiplying by 0.75 gives points, which equal pixels at
    // 72 dpi.
    const double scale = 0.75;
    // (15, 20) lies inside the first bitmap, drawn at (10, 10) at 20 by 20.
    expectColour(pixelAt(path, 2, 15 * scale, 20 * scale), {255, 0, 0}, "bitmap");
    // The PNG spans x 100..180. x 110 falls in its opaque left half; x 170 falls in the
    // transparent right half, where the white page shows through.
    expectColour(pixelAt(path, 2, 110 * scale, 140 * scale), {0, 0, 255}, "opaque half of the PNG");
    expectColour(pixelAt(path, 2, 170 * scale, 140 * scale), {255, 255, 255}, "transparent half of the PNG");
    // The JPEG spans x 200..280, so x 240 is its middle.
    expectColour(pixelAt(path, 2, 240 * scale, 140 * scale), {0, 160, 0}, "JPEG");
    EXPECT_NE(run("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
}

// A 24-bit BMP of smooth gradients with a little noise, as a scanned photograph.
std::string photographBmp(int width, int height) {
    // Starts from a black BMP to reuse its headers and row padding, then overwrites every pixel.
    std::string bytes = solidBmp(width, height, 0, 0, 0);
    const int stride = (width * 3 + 3) / 4 * 4;
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A linear congruential step. Bits 16 and up, taken modulo 16, give a noise value of
            // 0..15 for the red channel.
            noise = noise * 1103515245u + 12345u;
            const size_t at = size_t(54 + y * stride + x * 3);
            // Bytes are blue, green, red: blue rises with x, green with the stored row, and red
            // stays between 128 and 143.
            bytes[at] = char(x * 255 / width);
            bytes[at + 1] = char(y * 255 / height);
            bytes[at + 2] = char(128 + int((noise >> 16) % 16));
        }
    return bytes;
}

// The encoding and byte size pdfimages lists for the one picture of a one-page document.
std::pair<std::string, long> storedPicture(const std::string& bytes, int quality) {
    // Every call overwrites the same file, so the most recent call decides what quality.pdf holds.
    const std::string path = temporaryPath("quality.pdf");
    {
        std::ofstream out(path, std::ios::binary);
        PdfDocument document(out);
        document.setJpegQuality(quality);
        PageContent page(300, 300);
        page.drawPicture({"bmp", bytes, std::nullopt}, 10, 10, 200, 200);
        document.addPage(page.finish(Compression::Fast));
        document.finish();
    }
    const std::string list = run("pdfimages -list '" + path + "'");
    std::smatch row;
    // Matches the list row for page 1, image 0, skips five fields (width, height, colour,
    // components, bits) and captures the encoding. Without a match, the whole listing is returned
    // with size −1 so the failure shows it.
    if (!std::regex_search(list, row, std::regex(R"re(\n\s*1\s+0\s+image(?:\s+\S+){5}\s+(\S+)\s)re")))
        return {list, -1};
    // The size is that of the whole PDF, which is what the quality comparison relies on.
    return {row[1].str(), long(std::filesystem::file_size(path))};
}

TEST(PdfPictures, OpaquePicturesBecomeJpegAtTheQualityWhenThatIsSmaller) {
    const std::string photograph = photographBmp(96, 96);
    // Quality 95 and quality 30 both yield JPEG; the coarse file must be smaller, and the fine one
    // smaller than the raw BMP.
    const auto [fine, fineSize] = storedPicture(photograph, 95);
    const auto [coarse, coarseSize] = storedPicture(photograph, 30);
    EXPECT_EQ(fine, "jpeg");
    EXPECT_EQ(coarse, "jpeg");
    EXPECT_LT(coarseSize, fineSize);
    EXPECT_LT(fineSize, long(photograph.size()));
    // A flat drawing is smaller and exact in Flate.
    EXPECT_EQ(storedPicture(solidBmp(96, 96, 10, 200, 30), 95).first, "image");
    // The JPEG shows the picture: the gradient's corners keep their colours.
    const std::string path = temporaryPath("quality.pdf");
    // The flat drawing was the last picture written, so the photograph is stored again to put it
    // back into quality.pdf.
    storedPicture(photograph, 95);
    // The picture fills (10, 10) to (210, 210), so (12, 208) lies 2 units inside its bottom-left
    // corner. The BMP is bottom-up, so its first row (green 0) is at the bottom, x near 0 gives
    // blue near 0, and red is 128 plus noise, about 135.
    const auto corner = pixelAt(path, 1, 12 * 0.75, 208 * 0.75);
    EXPECT_NEAR(corner[0], 135, 12);
    EXPECT_NEAR(corner[1], 0, 12);
    EXPECT_NEAR(corner[2], 0, 12);
}

// Builds one document with accented metadata, the fit-window preference, a two-level outline and
// three pages of different sizes. Each page gets a fill, a dashed line, clipped shading and a
// filled ellipse.
TEST(PdfDocument, PagesInformationOutlineAndViewer) {
    const std::string path = temporaryPath("document.pdf");
    {
        std::ofstream out(path, std::ios::binary);
        PdfDocument document(out);
        // The fields are title, author, subject, creator and producer in that order, as the
        // pdfinfo lines checked below show.
        document.setInfo({"Factura nº 7", "José Núñez", "Ventas (año)", "Velkaro 0.1", "Velkaro PDF"});
        ViewerPreferences preferences;
        preferences.fitWindow = true;
        document.setViewerPreferences(preferences);
        // "Fuera" refers to 9 while only three pages are added; the outline check below expects it
        // to be left out.
        document.setOutline({{"Clientes", 0, 100, {{"Álvarez", 1, 200, {}}, {"Fuera", 9, 0, {}}}}});
        // Sizes are in 1/96 inch: 793.7 × 0.75 = 595.275 and 1122.5 × 0.75 = 841.875 pt, an A4
        // page and its landscape turn. 400 × 300 becomes 300 × 225.
        const std::pair<double, double> sizes[] = {{793.7, 1122.5}, {1122.5, 793.7}, {400, 300}};
        for (const auto& [width, height] : sizes) {
            PageContent page(width, height);
            page.fillRectangle(10, 10, 50, 50, {0, 0, 1});
            Pen dashed{{1, 0, 0}, 2, {6, 3}};
            page.line(10, 100, 200, 100, dashed);
            // save and restore bracket the clip, so it limits only the shading and not the ellipse
            // drawn afterwards.
            page.save();
            page.clipRectangle(100, 10, 40, 40);
            page.shade({100, 10, 140, 10, {1, 1, 1}, {0, 0, 0}});
            page.restore();
            page.ellipse(200, 10, 60, 40);
            page.fillAndStroke({0, 1, 0}, Pen{{0, 0, 0}, 1, {}});
            document.addPage(page.finish(Compression::Fast));
        }
        document.finish();
    }
    // With -f 1 -l 3, pdfinfo also prints each page's size.
    const std::string info = run("pdfinfo -f 1 -l 3 '" + path + "'");
    for (const char* expected :
         {"Title:           Factura nº 7", "Author:          José Núñez", "Subject:         Ventas (año)",
          "Creator:         Velkaro 0.1", "Producer:        Velkaro PDF", "Pages:           3",
          "Page    1 size:  595.275 x 841.875 pts", "Page    2 size:  841.875 x 595.275 pts",
          "Page    3 size:  300 x 225 pts"})
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;

    const std::string json = run("qpdf --json --json-key=outlines '" + path + "'");
    EXPECT_NE(json.find("\"title\": \"Clientes\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"title\": \"Álvarez\""), std::string::npos) << json;
    EXPECT_EQ(json.find("Fuera"), std::string::npos) << json;
    // qpdf --qdf with object streams disabled writes the catalogue as plain text, so grep can find
    // /FitWindow.
    const std::string catalog =
        run("qpdf --qdf --object-streams=disable '" + path + "' - | grep -a FitWindow");
    EXPECT_NE(catalog.find("/FitWindow true"), std::string::npos);

    expectColour(pixelAt(path, 1, 30 * 0.75, 30 * 0.75), {0, 0, 255}, "filled rectangle");
    // White to black over x 100..140.
    expectColour(pixelAt(path, 1, 110 * 0.75, 30 * 0.75), {191, 191, 191}, "gradient, first quarter");
    // The shading runs from white to black over x 100..140. At 110, a quarter of the way in, it is
    // about 255 × 0.75 ≈ 191; at 130, three quarters in, about 64.
    expectColour(pixelAt(path, 1, 130 * 0.75, 30 * 0.75), {64, 64, 64}, "gradient, last quarter");
    // The clip ends at x 140, so at 150 the white page shows.
    expectColour(pixelAt(path, 1, 150 * 0.75, 30 * 0.75), {255, 255, 255}, "outside the clip");
    // The ellipse at (200, 10), 60 by 40, centres on (230, 30), where its green fill shows.
    expectColour(pixelAt(path, 1, 230 * 0.75, 30 * 0.75), {0, 255, 0}, "ellipse");
    EXPECT_NE(run("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
}

} // namespace
} // namespace velkaro::report::pdf
