#include "TextFixture.h"

#include <algorithm>

namespace velkaro::report::text {
namespace {

using LaidOutTextTest = testing::TextFixture;

TEST_F(LaidOutTextTest, QuarterTurnsLayOutAlongTheBoxHeight) {
    // A box 30 wide and 200 high: turned, the text runs along the 200 and does not wrap.
    struct Case {
        int rotation;
        LaidOutText::Point origin; // where the frame's top-left corner lands in the box
    };
    const Case cases[] = {{90, {0, 200}}, {270, {30, 0}}, {180, {30, 200}}, {0, {0, 0}}, {-90, {30, 0}}};
    for (const Case& test : cases) {
        TextStyle style = monospace();
        style.gapX = 2;
        style.gapY = 1;
        style.rotation = test.rotation;
        const LaidOutText laidOut = layouter.layout("abcdefghijklmno", style, 30, 200);
        const bool quarter = laidOut.rotation() == 90 || laidOut.rotation() == 270;
        EXPECT_EQ(laidOut.lineCount(), quarter ? 1u : 8u) << test.rotation; // upright: two letters a line
        EXPECT_DOUBLE_EQ(laidOut.frameWidth(), quarter ? 200 : 30);
        EXPECT_DOUBLE_EQ(laidOut.frameHeight(), quarter ? 30 : 200);
        const LaidOutText::Point origin = laidOut.boxPoint(0, 0);
        EXPECT_DOUBLE_EQ(origin.x, test.origin.x) << test.rotation;
        EXPECT_DOUBLE_EQ(origin.y, test.origin.y) << test.rotation;
        if (quarter) { // the box needs the line's length along its height
            EXPECT_NEAR(laidOut.neededHeight(), 150 + 4, 1e-3);
        }
    }
}

TEST_F(LaidOutTextTest, UnderlineAndStrikeOutFollowTheFaceMetrics) {
    TextStyle style = this->style(arial, 20);
    style.styleBits = kFontUnderline | kFontStrikeOut;
    const LaidOutText laidOut = layouter.layout("Total\nSuma", style, 300, 100);
    const FaceMetrics& metrics = fonts.face(arial).metrics;
    const double scale = 20.0 / metrics.unitsPerEm;
    ASSERT_EQ(laidOut.decorations().size(), 4u);
    for (const DecorationLine& decoration : laidOut.decorations()) {
        const TextLine& line = laidOut.line(&decoration - laidOut.decorations().data() < 2 ? 0 : 1);
        EXPECT_NEAR(decoration.x, line.x, 1e-4);
        EXPECT_NEAR(decoration.width, line.width, 1e-4);
        if (decoration.kind == DecorationLine::Kind::Underline) {
            EXPECT_NEAR(decoration.thickness, metrics.underlineThickness * scale, 1e-4);
            EXPECT_NEAR(
                decoration.y,
                line.baseline - (metrics.underlinePosition - metrics.underlineThickness / 2.0) * scale, 1e-3);
            EXPECT_GT(decoration.y, line.baseline);
        } else {
            EXPECT_NEAR(decoration.thickness, metrics.strikeoutThickness * scale, 1e-4);
            EXPECT_LT(decoration.y, line.baseline);
        }
    }
    EXPECT_TRUE(layouter.layout("Total", this->style(arial, 20), 300, 100).decorations().empty());
}

TEST_F(LaidOutTextTest, UnderlinesRuleTheWholeFrameAtTheLinePitch) {
    TextStyle style = this->style(arial, 13);
    style.underlines = true;
    const LaidOutText laidOut = layouter.layout("one", style, 200, 100);
    const std::vector<float> rules = laidOut.underlineRules();
    const double pitch = layouter.lineHeight(arial, 13) + style.lineSpacing;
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
    EXPECT_NEAR(slice.line(0).baseline, whole.line(0).baseline, 1e-4);
    EXPECT_NEAR(slice.line(1).baseline - slice.line(0).baseline,
                whole.line(3).baseline - whole.line(2).baseline, 1e-4);
    EXPECT_EQ(slice.decorations().size(), 2u);
    const std::vector<PlacedGlyph> glyphs = glyphsOf(slice);
    ASSERT_EQ(glyphs.size(), 10u);
    EXPECT_EQ(slice.text().substr(glyphs[4].cluster, 1), "c");
    EXPECT_NEAR(slice.neededHeight(), 2 * layouter.lineHeight(arial, 13) + style.lineSpacing + 2 * style.gapY,
                1e-3);
    EXPECT_EQ(whole.sliceLines(4, 10).lineCount(), 1u);
    EXPECT_EQ(whole.sliceLines(7, 1).lineCount(), 0u);
}

TEST_F(LaidOutTextTest, CopiesHoldTheSameLayoutAndAMovedFromTextIsEmpty) {
    TextStyle style = this->style(arial, 13);
    style.styleBits = kFontStrikeOut;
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
    // One block: a header of a few dozen bytes, then per character its glyph, its advance and
    // its byte; the object itself is a pointer.
    EXPECT_LE(laidOut.heapBytes(), 64u + 8 * 5 + 1);
    EXPECT_EQ(sizeof(LaidOutText), sizeof(void*));
    LaidOutText moved = std::move(laidOut);
    EXPECT_EQ(moved.text(), "1,234.50");
    EXPECT_EQ(moved.text().data()[moved.text().size()], '\0');
    EXPECT_EQ(moved.run(0).glyphs.size(), 8u);
}

} // namespace
} // namespace velkaro::report::text
