/*
 * Tests the LaidOutText that TextLayouter::layout returns: how rotation maps the layout frame into
 * the box, where underline and strike-out strokes and ruled underlines fall, how sliceLines moves
 * lines to the top, copy and move semantics, and a compact form for one-line texts that must read
 * back exactly like the full form. The layouter, font library, arial face, style helpers,
 * lineTexts and glyphsOf come from the TextFixture, and every check reads results through them.
 */
#include "TextFixture.h"

#include <algorithm>
#include <bit>

namespace velkaro::report::text {
namespace {

using LaidOutTextTest = testing::TextFixture;

TEST_F(LaidOutTextTest, QuarterTurnsLayOutAlongTheBoxHeight) {
    // A box 30 wide and 200 high: turned, the text runs along the 200 and does not wrap.
    struct Case {
        int rotation;
        LaidOutText::Point origin; // where the frame's top-left corner lands in the box
    };
    // At 90 the frame's top-left corner lands at the box's bottom-left (0, 200), at 270 at its
    // top-right (30, 0), and at 180 at its bottom-right; -90 behaves as 270.
    const Case cases[] = {{90, {0, 200}}, {270, {30, 0}}, {180, {30, 200}}, {0, {0, 0}}, {-90, {30, 0}}};
    for (const Case& test : cases) {
        TextStyle style = monospace();
        style.gapX = 2;
        style.gapY = 1;
        style.rotation = test.rotation;
        const LaidOutText laidOut = layouter.layout("abcdefghijklmno", style, 30, 200);
        const bool quarter = laidOut.rotation() == 90 || laidOut.rotation() == 270;
        // Upright, the 30-wide box with gaps of 2 takes two 10-wide letters but not three, so 15
        // letters take 8 lines; turned, the 200 side holds all 15.
        EXPECT_EQ(laidOut.lineCount(), quarter ? 1u : 8u) << test.rotation; // upright: two letters a line
        EXPECT_DOUBLE_EQ(laidOut.frameWidth(), quarter ? 200 : 30);
        EXPECT_DOUBLE_EQ(laidOut.frameHeight(), quarter ? 30 : 200);
        const LaidOutText::Point origin = laidOut.boxPoint(0, 0);
        EXPECT_DOUBLE_EQ(origin.x, test.origin.x) << test.rotation;
        EXPECT_DOUBLE_EQ(origin.y, test.origin.y) << test.rotation;
        if (quarter) { // the box needs the line's length along its height
            // 15 letters of 10 plus both x gaps of 2, because the line now runs along the box
            // height.
            EXPECT_NEAR(laidOut.neededHeight(), 150 + 4, 1e-3);
        }
    }
}

TEST_F(LaidOutTextTest, UnderlineAndStrikeOutFollowTheFaceMetrics) {
    TextStyle style = this->style(arial, 20);
    style.styleBits = kFontUnderline | kFontStrikeOut;
    const LaidOutText laidOut = layouter.layout("Total\nSuma", style, 300, 100);
    const FaceMetrics& metrics = fonts.face(arial).metrics;
    // Font units become pixels by multiplying by emSize / unitsPerEm.
    const double scale = 20.0 / metrics.unitsPerEm;
    ASSERT_EQ(laidOut.decorations().size(), 4u);
    for (const DecorationLine& decoration : laidOut.decorations()) {
        const TextLine& line = laidOut.line(&decoration - laidOut.decorations().data() < 2 ? 0 : 1);
        EXPECT_NEAR(decoration.x, line.x, 1e-4);
        EXPECT_NEAR(decoration.width, line.width, 1e-4);
        if (decoration.kind == DecorationLine::Kind::Underline) {
            EXPECT_NEAR(decoration.thickness, metrics.underlineThickness * scale, 1e-4);
            // The expected y treats the underline position as the stroke's upper edge in y-up font
            // units and moves half a thickness to its centre, then flips into the box's y-down
            // coordinates below the baseline.
            EXPECT_NEAR(
                decoration.y,
                line.baseline - (metrics.underlinePosition - metrics.underlineThickness / 2.0) * scale, 1e-3);
            EXPECT_GT(decoration.y, line.baseline);
        } else {
            EXPECT_NEAR(decoration.thickness, metrics.strikeoutThickness * scale, 1e-4);
            EXPECT_LT(decoration.y, line.baseline);
        }
    }
    // Without underline or strike-out bits, layout produces no decorations.
    EXPECT_TRUE(layouter.layout("Total", this->style(arial, 20), 300, 100).decorations().empty());
}

TEST_F(LaidOutTextTest, UnderlinesRuleTheWholeFrameAtTheLinePitch) {
    TextStyle style = this->style(arial, 13);
    style.underlines = true;
    const LaidOutText laidOut = layouter.layout("one", style, 200, 100);
    const std::vector<float> rules = laidOut.underlineRules();
    // Rules repeat at one line height plus the line spacing.
    const double pitch = layouter.lineHeight(arial, 13) + style.lineSpacing;
    // Rules start at the first line's bottom (baseline plus descent) and repeat down to the box
    // height of 100, so their count is the whole pitches that fit after the first rule, plus one.
    ASSERT_EQ(rules.size(), size_t((100 - rules.front()) / pitch) + 1);
    EXPECT_NEAR(rules.front(), laidOut.line(0).baseline + laidOut.line(0).descent, 1e-3);
    EXPECT_NEAR(rules[1] - rules[0], pitch, 1e-3);
    EXPECT_LE(rules.back(), 100);
    style.underlines = false;
    EXPECT_TRUE(layouter.layout("one", style, 200, 100).underlineRules().empty());
}

TEST_F(LaidOutTextTest, SlicedLinesStartAtTheTopWithTheirOwnText) {
    TextStyle style = this->style(arial, 13);
    style.styleBits = kFontUnderline;
    const LaidOutText whole = layouter.layout("uno\ndos\ntres\ncuatro\ncinco", style, 200, 200);
    ASSERT_EQ(whole.lineCount(), 5u);
    const LaidOutText slice = whole.sliceLines(2, 2);
    EXPECT_EQ(lineTexts(slice), (std::vector<std::string>{"tres", "cuatro"}));
    // The slice moves up to the top: its first line sits where the whole text's first line was,
    // and the pitch between its lines is unchanged.
    EXPECT_NEAR(slice.line(0).baseline, whole.line(0).baseline, 1e-4);
    EXPECT_NEAR(slice.line(1).baseline - slice.line(0).baseline,
                whole.line(3).baseline - whole.line(2).baseline, 1e-4);
    EXPECT_EQ(slice.decorations().size(), 2u);
    // 10 glyphs, 4 from tres and 6 from cuatro; glyph 4 is the c of cuatro, and its cluster
    // indexes the slice's own text, not the whole one.
    const std::vector<PlacedGlyph> glyphs = glyphsOf(slice);
    ASSERT_EQ(glyphs.size(), 10u);
    EXPECT_EQ(slice.text().substr(glyphs[4].cluster, 1), "c");
    // Two line heights, one line spacing between them, and both vertical gaps.
    EXPECT_NEAR(slice.neededHeight(), 2 * layouter.lineHeight(arial, 13) + style.lineSpacing + 2 * style.gapY,
                1e-3);
    EXPECT_EQ(whole.sliceLines(4, 10).lineCount(), 1u);
    EXPECT_EQ(whole.sliceLines(7, 1).lineCount(), 0u);
}

TEST_F(LaidOutTextTest, CopiesHoldTheSameLayoutAndAMovedFromTextIsEmpty) {
    TextStyle style = this->style(arial, 13);
    style.styleBits = kFontStrikeOut;
    // The literal is split so that the hex escape before it does not swallow the following letter
    // d, which is a hex digit.
    LaidOutText original = layouter.layout("Cliente: Mu\xC3\xB1oz\nCiudad: C\xC3\xA1"
                                           "diz",
                                           style, 200, 60);
    LaidOutText copy = original;
    LaidOutText assigned;
    assigned = copy;
    for (const LaidOutText* text : {&copy, &assigned}) {
        EXPECT_EQ(text->text(), original.text());
        EXPECT_EQ(lineTexts(*text), lineTexts(original));
        EXPECT_EQ(text->decorations().size(), original.decorations().size());
        ASSERT_EQ(text->runCount(), original.runCount());
        for (size_t index = 0; index < text->runCount(); ++index) {
            const GlyphRun run = text->run(index), expected = original.run(index);
            EXPECT_TRUE(std::ranges::equal(run.glyphs, expected.glyphs));
            EXPECT_TRUE(std::ranges::equal(run.positions, expected.positions));
            EXPECT_TRUE(std::ranges::equal(run.clusters, expected.clusters));
        }
    }
    LaidOutText moved = std::move(original);
    EXPECT_EQ(lineTexts(moved), lineTexts(copy));
    EXPECT_EQ(original.lineCount(), 0u); // a moved-from text is empty, not broken
    EXPECT_EQ(original.runCount(), 0u);
    EXPECT_TRUE(original.decorations().empty());
}

TEST_F(LaidOutTextTest, AShortTextIsCompact) {
    LaidOutText laidOut = layouter.layout("1,234.50", style(arial, 13), 80, 18);
    // A header of a few dozen bytes and the text: glyphs and advances come from the face.
    EXPECT_LE(laidOut.heapBytes(), 40u + 8 + 1);
    // LaidOutText is one pointer wide, with its contents held behind that pointer.
    EXPECT_EQ(sizeof(LaidOutText), sizeof(void*));
    LaidOutText moved = std::move(laidOut);
    EXPECT_EQ(moved.text(), "1,234.50");
    // The stored text keeps a zero byte after its end, and the move preserves it.
    EXPECT_EQ(moved.text().data()[moved.text().size()], '\0');
    EXPECT_EQ(moved.run(0).glyphs.size(), 8u);
}

// A one-line text kept in its shortest form reads back bit for bit as the same line kept with
// its own glyphs and advances (the first line of the text written twice, sliced off).
TEST_F(LaidOutTextTest, TheShortestFormReadsBackAsTheFullOne) {
    struct Case {
        const char* text;
        HorizontalAlign align;
        int rotation;
        double emSize, gapX, gapY;
    };
    // A fractional em size, so the short form is tried with a size that is not a whole number of
    // pixels.
    const double tenPoints = FontLibrary::emSizeFromPoints(10);
    // Cases vary alignment, rotation, em size and gaps; the last uses a gap of 1.3, for which the
    // check below expects no saving over the full form.
    const Case cases[] = {
        {"1,234.50", HorizontalAlign::Right, 0, 13, 2, 1},
        {"Mu\xC3\xB1oz Z\xC3\xBA\xC3\xB1iga, Mar\xC3\xAD" "a", HorizontalAlign::Left, 0, tenPoints, 3, 3},
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xCE\xB1\xCE\xB2", HorizontalAlign::Center, 0, 16, 0, 0},
        {"Precio \xE2\x80\x93 12 \xE2\x82\xAC\tfin", HorizontalAlign::Center, 90, 11, 2, 1},
        {"Total  ", HorizontalAlign::Right, 180, 14.5, 1.5, 0.5},
        {"gap not in halves", HorizontalAlign::Left, 0, 13, 1.3, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        TextStyle style = this->style(arial, test.emSize);
        style.horizontal = test.align;
        style.rotation = test.rotation;
        style.gapX = test.gapX;
        style.gapY = test.gapY;
        const LaidOutText single = layouter.layout(test.text, style, 300, 300);
        const LaidOutText full =
            layouter.layout(std::string(test.text) + "\n" + test.text, style, 300, 300).sliceLines(0, 1);
        ASSERT_EQ(single.lineCount(), 1u);
        ASSERT_EQ(full.lineCount(), 1u);
        const TextLine a = single.line(0), b = full.line(0);
        EXPECT_EQ(single.text(), std::string_view(test.text));
        // The trailing blanks of "Total  " stay in single's text but not in the slice's, so only
        // the first textEnd bytes are compared.
        EXPECT_EQ(single.text().substr(0, a.textEnd), full.text()); // a slice drops trailing blanks
        // bit_cast to uint32_t requires these fields to be 4 bytes wide, and comparing their bit
        // patterns demands exact equality rather than a tolerance.
        EXPECT_EQ(std::bit_cast<uint32_t>(a.baseline), std::bit_cast<uint32_t>(b.baseline));
        EXPECT_EQ(std::bit_cast<uint32_t>(a.x), std::bit_cast<uint32_t>(b.x));
        EXPECT_EQ(std::bit_cast<uint32_t>(a.width), std::bit_cast<uint32_t>(b.width));
        EXPECT_EQ(std::bit_cast<uint32_t>(a.ascent), std::bit_cast<uint32_t>(b.ascent));
        EXPECT_EQ(std::bit_cast<uint32_t>(a.descent), std::bit_cast<uint32_t>(b.descent));
        EXPECT_EQ(a.textEnd, b.textEnd);
        EXPECT_EQ(single.rotation(), full.rotation());
        EXPECT_EQ(single.frameWidth(), full.frameWidth());
        EXPECT_EQ(single.frameHeight(), full.frameHeight());
        EXPECT_EQ(single.neededHeight(), full.neededHeight());
        ASSERT_EQ(single.runCount(), 1u);
        const GlyphRun run = single.run(0), expected = full.run(0);
        EXPECT_EQ(run.face, expected.face);
        EXPECT_EQ(run.emSize, expected.emSize);
        EXPECT_TRUE(std::ranges::equal(run.glyphs, expected.glyphs));
        EXPECT_TRUE(std::ranges::equal(run.positions, expected.positions));
        EXPECT_TRUE(std::ranges::equal(run.clusters, expected.clusters));
        // single must take less heap than full in every case except the 1.3 gap.
        EXPECT_EQ(single.heapBytes() < full.heapBytes(), test.gapX != 1.3);
        const GlyphRun sliced = single.sliceLines(0, 1).run(0); // a band split keeps the short form
        EXPECT_TRUE(std::ranges::equal(sliced.glyphs, expected.glyphs));
        EXPECT_TRUE(std::ranges::equal(sliced.positions, expected.positions));
    }
}

// The glyphs of short texts come from tables every font library shares: a text stays readable
// after the library that laid it out is gone.
TEST_F(LaidOutTextTest, ShortTextsOutliveTheirFontLibrary) {
    std::vector<uint16_t> glyphs;
    LaidOutText laidOut;
    {
        // A library and layouter that end with this block; laidOut is assigned out of it and read
        // after they are destroyed.
        FontLibrary own;
        TextLayouter ownLayouter(own);
        TextStyle style = this->style(own.resolve("Arial", 0), 13);
        laidOut = ownLayouter.layout("Ca\xC3\xB1" "ete", style, 100, 20);
        const GlyphRun run = laidOut.run(0);
        glyphs.assign(run.glyphs.begin(), run.glyphs.end());
    }
    const GlyphRun run = laidOut.run(0);
    EXPECT_TRUE(std::ranges::equal(run.glyphs, glyphs));
    // The glyph for U+00F1, written as two UTF-8 bytes, matches the fixture library's glyph, so
    // the id does not depend on which library produced it.
    EXPECT_EQ(run.glyphs[2], fonts.glyph(arial, U'\u00F1'));
}

} // namespace
} // namespace velkaro::report::text
