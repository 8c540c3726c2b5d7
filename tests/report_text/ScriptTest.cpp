/*
 * Lays out text in many scripts through the fixture's font library and layouter, and checks the
 * result by reading glyphs back in drawing order with glyphsOf and lineTexts. The cases cover
 * fallback faces, direction under the bidirectional rules, combining marks, characters no face
 * has, invalid UTF-8, and whether a layouter built with caching disabled gives the same glyphs and
 * lines. Each test lays out into a fixed box, and only the box width decides where lines break.
 */
#include "TextFixture.h"

#include <algorithm>

namespace velkaro::report::text {
namespace {

using ScriptTest = testing::TextFixture;

TEST_F(ScriptTest, EveryScriptGetsGlyphsFromAFaceThatHasThem) {
    struct Case {
        const char* text;
        int64_t charset;
        bool rightToLeft;
    };
    // Each text goes with the charset number asked of resolve and the paragraph direction to lay
    // it out in.
    const Case cases[] = {
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80", 204,
         false}, // Привет, мир
        {"\xC4\xB1\xC4\x9F\xC3\xBC\xC5\x9F\xC3\xB6\xC3\xA7 \xC4\xB0stanbul", 162, false}, // ığüşöç İstanbul
        {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1", 161, false}, // Καλημέρα
        {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85", 178, true}, // مرحبا بكم
        {"Total: \xD8\xA7\xD9\x84\xD9\x85\xD8\xAC\xD9\x85\xD9\x88\xD8\xB9 120", 178, false},
    };
    for (const Case& test : cases) {
        TextStyle style = this->style(fonts.resolve("Arial", 0, test.charset), 13);
        style.rightToLeft = test.rightToLeft;
        const LaidOutText laidOut = layouter.layout(test.text, style, 1000, 100);
        ASSERT_EQ(laidOut.lineCount(), 1u) << test.text;
        const std::vector<PlacedGlyph> glyphs = glyphsOf(laidOut);
        ASSERT_FALSE(glyphs.empty());
        // Glyph 0 is the missing glyph, as the unassigned-character test below expects, so every
        // character must come from some face that has it.
        for (const PlacedGlyph& glyph : glyphs)
            EXPECT_NE(glyph.glyph, 0)
                << test.text << " at byte " << glyph.cluster << " in " << fonts.face(glyph.face).familyName;
    }
}

TEST_F(ScriptTest, ArabicComesFromAnotherFaceRightToLeft) {
    const std::string word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"; // مرحبا
    const LaidOutText laidOut = layouter.layout(word, style(arial, 13), 500, 50);
    const std::vector<PlacedGlyph> glyphs = glyphsOf(laidOut);
    ASSERT_FALSE(glyphs.empty());
    // Arial, resolved without a charset, does not supply these glyphs, so they come from a
    // fallback face.
    EXPECT_NE(glyphs.front().face, arial);
    // The style did not ask for right to left; the run's direction comes from the text.
    EXPECT_TRUE(laidOut.run(0).rightToLeft);
    // Drawn right to left: the first letter (byte 0) is the rightmost glyph.
    const auto rightmost = std::max_element(
        glyphs.begin(), glyphs.end(), [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
    EXPECT_EQ(rightmost->cluster, 0u);
}

TEST_F(ScriptTest, MixedDirectionsFollowTheBidirectionalRules) {
    // "abc אבג 123" in a left-to-right paragraph shows as "abc 123 גבא": the number after Hebrew
    // stays to the left of it.
    const std::string text = "abc \xD7\x90\xD7\x91\xD7\x92 123";
    const LaidOutText laidOut = layouter.layout(text, style(arial, 13), 500, 50);
    // Maps byte offsets to x; bytes that start no cluster, such as the second byte of each Hebrew
    // letter, stay at -1.
    std::vector<float> xOfByte(text.size(), -1);
    for (const PlacedGlyph& glyph : glyphsOf(laidOut))
        xOfByte[glyph.cluster] = glyph.x;
    // "abc " is 4 bytes and each Hebrew letter is 2, so alef is at 4, gimel at 8, the space at 10
    // and "1" at 11.
    const size_t a = 0, alef = 4, gimel = 8, one = 11;
    ASSERT_GE(xOfByte[alef], 0);
    ASSERT_GE(xOfByte[one], 0);
    EXPECT_LT(xOfByte[a], xOfByte[one]);
    EXPECT_LT(xOfByte[one], xOfByte[gimel]);
    EXPECT_LT(xOfByte[gimel], xOfByte[alef]);

    // The same in a right-to-left paragraph: "abc" goes to the right end.
    TextStyle rightToLeft = style(arial, 13);
    rightToLeft.rightToLeft = true;
    std::fill(xOfByte.begin(), xOfByte.end(), -1.0f);
    for (const PlacedGlyph& glyph : glyphsOf(layouter.layout(text, rightToLeft, 500, 50)))
        xOfByte[glyph.cluster] = glyph.x;
    // In a right-to-left paragraph, only these two orderings are checked.
    EXPECT_GT(xOfByte[a], xOfByte[alef]);
    EXPECT_LT(xOfByte[one], xOfByte[gimel]);
}

TEST_F(ScriptTest, CombiningMarksStayWithTheirLetters) {
    // "e" + COMBINING ACUTE, four times, in a box two letters wide: lines end after a mark.
    std::string text;
    for (int index = 0; index < 4; ++index)
        text += "e\xCC\x81";
    TextStyle style = monospace();
    // Each character is 10 wide and the box is 25, so two letters fit per line, and a break may
    // not fall between a letter and its zero-width mark.
    const LaidOutText laidOut = layouter.layout(text, style, 25, 500);
    const std::vector<std::string> lines = lineTexts(laidOut);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_EQ(line, "e\xCC\x81"
                        "e\xCC\x81");
}

TEST_F(ScriptTest, AMarkIsPlacedOnItsLetter) {
    // "q" + COMBINING ACUTE: the face's mark positioning moves the accent over the letter and
    // lowers it from capital height, so the run carries offsets.
    const LaidOutText laidOut = layouter.layout("q\xCC\x81x", style(arial, 20), 500, 50);
    const GlyphRun run = laidOut.run(0);
    ASSERT_EQ(run.glyphs.size(), 3u);
    ASSERT_EQ(run.yOffsets.size(), 3u);
    EXPECT_EQ(run.yOffsets[0], 0.0f);
    EXPECT_NE(run.yOffsets[1], 0.0f);
    EXPECT_EQ(run.clusters[1], 0u); // the mark belongs to the letter's cluster
    // The letter's advance in font units scaled to em 20, the x the next letter must start at.
    const double letterAdvance =
        fonts.advance(arial, run.glyphs[0]) * 20 / fonts.face(arial).metrics.unitsPerEm;
    EXPECT_GE(run.positions[1], run.positions[0]);
    EXPECT_LT(run.positions[1], run.positions[0] + letterAdvance);
    EXPECT_NEAR(run.positions[2], run.positions[0] + letterAdvance, 1e-3); // the mark takes no room
}

TEST_F(ScriptTest, ACharacterNoFaceHasKeepsTheMissingGlyphAndItsPlace) {
    // U+0378 is unassigned: no face maps it.
    const std::string text = "a\xCD\xB8"
                             "b";
    const LaidOutText laidOut = layouter.layout(text, style(arial, 13), 500, 50);
    EXPECT_EQ(laidOut.text(), text);
    const std::vector<PlacedGlyph> glyphs = glyphsOf(laidOut);
    // The unassigned character is two bytes, so its glyph has cluster 1 and "b" has cluster 3.
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].glyph, 0);
    EXPECT_EQ(glyphs[1].cluster, 1u);
    EXPECT_EQ(glyphs[2].cluster, 3u);
    EXPECT_GT(glyphs[2].x, glyphs[1].x); // the missing glyph takes its room
}

TEST_F(ScriptTest, InvalidBytesReadAsReplacementCharacters) {
    struct Case {
        std::string input;
        std::string text;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    // Each byte that cannot start or continue a valid sequence becomes one replacement: a cut
    // three-byte sequence gives two, a surrogate three, and a code point above U+10FFFF four. A
    // NUL is kept.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a" + replacement + "b"},
        {"\xC3(", replacement + "("},
        {"\xE2\x82", replacement + replacement},
        {"\xC0\xAF", replacement + replacement},                   // overlong "/"
        {"\xED\xA0\x80", replacement + replacement + replacement}, // a surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
    };
    for (const Case& test : cases) {
        const LaidOutText laidOut = layouter.layout(test.input, style(arial, 13), 500, 50);
        EXPECT_EQ(laidOut.text(), test.text);
        ASSERT_EQ(laidOut.lineCount(), 1u);
        // Line ranges index the repaired text, not the input.
        EXPECT_EQ(laidOut.line(0).textEnd, test.text.size());
    }
}

TEST_F(ScriptTest, SimpleTextTakesTheSameGlyphsWithAndWithoutTheCharacterPath) {
    // Built with caching disabled, this layouter is compared below with the fixture's default one.
    TextLayouter shapingEveryText(fonts, Caching::Disabled);
    const char* texts[] = {
        "Factura 0001-00012345 del 31/12/2024",
        "1,234,567.89 \xE2\x82\xAC",
        "\xC3\x91o\xC3\xB1o \xC2\xBF\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA? \xC2\xAB\xC3\x87"
        "a\xC2\xBB",
        "\xD0\xA1\xD1\x87\xD1\x91\xD1\x82 \xE2\x84\x96 15",
        "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE2\x80\x94 fi fl ffi",
    };
    const FaceId faces[] = {arial, courier, fonts.resolve("Times New Roman", kFontBold),
                            fonts.resolve("Tahoma", kFontItalic), fonts.resolve("Calibri", 0)};
    for (FaceId face : faces) {
        for (const char* text : texts) {
            // A width of 120 makes the longer texts wrap, so line breaks are compared as well as
            // glyphs.
            const LaidOutText cached = layouter.layout(text, style(face, 13), 120, 100);
            const LaidOutText shaped = shapingEveryText.layout(text, style(face, 13), 120, 100);
            const std::vector<PlacedGlyph> a = glyphsOf(cached), b = glyphsOf(shaped);
            ASSERT_EQ(a.size(), b.size()) << text << " in " << fonts.face(face).familyName;
            for (size_t index = 0; index < a.size(); ++index) {
                EXPECT_EQ(a[index].glyph, b[index].glyph) << text << " #" << index;
                EXPECT_EQ(a[index].cluster, b[index].cluster);
                EXPECT_NEAR(a[index].x, b[index].x, 1e-3) << text << " #" << index;
            }
            EXPECT_EQ(lineTexts(cached), lineTexts(shaped));
        }
    }
}

} // namespace
} // namespace velkaro::report::text
