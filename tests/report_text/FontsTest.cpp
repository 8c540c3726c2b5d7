/*
 * Checks how FontLibrary resolves fonts. resolve maps a Windows font name, style bits and an
 * optional third argument to a FaceId, and face() turns that id into a Face whose file path,
 * synthetic-style flags and metrics the tests inspect. fallbackFor and glyph are checked together:
 * whatever face fallbackFor returns must map the character to a nonzero glyph.
 */
#include "report/text/Fonts.h"
#include "report/model/Appearance.h"

#include <gtest/gtest.h>

#include <string>

namespace velkaro::report::text {
namespace {

// One table row: the name a template asks for, the style bits, and the file name expected at the
// end of the resolved face's path.
struct ResolveCase {
    const char* windowsName;
    uint32_t styleBits;
    const char* fileName;
};

TEST(FontsTest, WindowsNamesResolveToMetricCompatibleFaces) {
    const ResolveCase cases[] = {
        {"Arial", 0, "LiberationSans-Regular.ttf"},
        {"Arial", kFontBold, "LiberationSans-Bold.ttf"},
        {"Arial", kFontItalic, "LiberationSans-Italic.ttf"},
        {"Arial", kFontBold | kFontItalic, "LiberationSans-BoldItalic.ttf"},
        {"arial", kFontUnderline | kFontStrikeOut, "LiberationSans-Regular.ttf"},
        {"Times New Roman", 0, "LiberationSerif-Regular.ttf"},
        {"Times New Roman", kFontBold, "LiberationSerif-Bold.ttf"},
        {"Courier New", 0, "LiberationMono-Regular.ttf"},
        {"Courier New", kFontItalic, "LiberationMono-Italic.ttf"},
        {"MS Sans Serif", 0, "LiberationSans-Regular.ttf"},
        {"Verdana", 0, "DejaVuSans.ttf"},
        {"Lucida Console", 0, "DejaVuSansMono.ttf"},
        {"Calibri Light", 0, "Carlito-Regular.ttf"},
        {"Clarendon BT", 0, "LiberationSans-Regular.ttf"}, // not installed: Arial's widths
        {"", 0, "LiberationSans-Regular.ttf"},
    };
    FontLibrary fonts;
    for (const ResolveCase& test : cases) {
        // Only the part after the last slash is compared, so the test does not depend on where the
        // fonts are installed; if there is no slash, rfind's npos plus one wraps to 0 and the
        // whole path is compared.
        const Face& face = fonts.face(fonts.resolve(test.windowsName, test.styleBits));
        const std::string path = face.filePath;
        EXPECT_EQ(path.substr(path.rfind('/') + 1), test.fileName)
            << test.windowsName << " " << test.styleBits;
        // Each family in the table has real bold and italic files, so none of these faces may be
        // styled synthetically.
        EXPECT_FALSE(face.syntheticBold) << test.windowsName;
        EXPECT_FALSE(face.syntheticItalic) << test.windowsName;
    }
}

TEST(FontsTest, AFamilyWithoutBoldOrItalicGetsSyntheticStyles) {
    FontLibrary fonts;
    const FaceId regular = fonts.resolve("DejaVu Math TeX Gyre", 0);
    const FaceId boldItalic = fonts.resolve("DejaVu Math TeX Gyre", kFontBold | kFontItalic);
    // The family has a single file, so the bold-italic request reuses the regular file and sets
    // both synthetic flags instead.
    EXPECT_EQ(fonts.face(boldItalic).filePath, fonts.face(regular).filePath);
    EXPECT_TRUE(fonts.face(boldItalic).syntheticBold);
    EXPECT_TRUE(fonts.face(boldItalic).syntheticItalic);
    EXPECT_FALSE(fonts.face(regular).syntheticBold);
    // The same face asked for twice is one face.
    EXPECT_EQ(fonts.resolve("DejaVu Math TeX Gyre", kFontBold | kFontItalic | kFontUnderline), boldItalic);
}

TEST(FontsTest, MetricsAreTheFacesWindowsMetrics) {
    // Liberation Sans carries Arial's: usWinAscent 1854, usWinDescent 434 on a 2048 em.
    FontLibrary fonts;
    const FaceMetrics& metrics = fonts.face(fonts.resolve("Arial", 0)).metrics;
    EXPECT_EQ(metrics.unitsPerEm, 2048);
    EXPECT_EQ(metrics.ascent, 1854);
    EXPECT_EQ(metrics.descent, 434);
    // The signs follow the font's convention: the underline sits below the baseline (negative) and
    // the strikeout above it.
    EXPECT_LT(metrics.underlinePosition, 0);
    EXPECT_GT(metrics.underlineThickness, 0);
    EXPECT_GT(metrics.strikeoutPosition, 0);
    EXPECT_GT(metrics.strikeoutThickness, 0);
}

TEST(FontsTest, FallbackFindsAFaceCoveringTheCharacter) {
    FontLibrary fonts;
    // Arial is resolved with a third argument here; the cases then check which characters that
    // face covers itself.
    const FaceId arial = fonts.resolve("Arial", 0, 178);
    struct Case {
        char32_t character;
        bool inArial;
    };
    const Case cases[] = {{U'A', true}, {U'\u0416', true}, {U'\u0645', false}};
    for (const Case& test : cases) {
        const FaceId face = fonts.fallbackFor(arial, test.character);
        // fallbackFor returns the same id when the face covers the character and another id
        // otherwise; either way the returned face must give a real glyph, not 0.
        EXPECT_EQ(face == arial, test.inArial) << uint32_t(test.character);
        EXPECT_NE(fonts.glyph(face, test.character), 0) << uint32_t(test.character);
    }
    // Nothing covers an unassigned code point: the face itself answers.
    EXPECT_EQ(fonts.fallbackFor(arial, U'\u0378'), arial);
}

} // namespace
} // namespace velkaro::report::text
