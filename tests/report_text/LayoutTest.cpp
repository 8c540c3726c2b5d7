/*
 * Tests TextLayouter's line building: measured widths, where lines break, alignment between the
 * gaps, line pitch and vertical placement, em sizes from template font heights, paragraph indents,
 * character spacing and per-range faces. Most cases use the fixture's monospace style, whose
 * characters are 10 wide, so expected positions can be worked out by hand; the Arial cases derive
 * their expectations from the face's advances and metrics. Some tests run both the default
 * layouter and one built with Caching::Disabled, and the two must agree.
 */
#include "TextFixture.h"

#include <cmath>

namespace velkaro::report::text {
namespace {

using LayoutTest = testing::TextFixture;

TEST_F(LayoutTest, WidthIsTheSumOfAdvancesWithoutKerning) {
    // Arial 10 pt is an em of 10 * 96 / 72 template units. "AV" and "To" are pairs the face kerns.
    const double emSize = 10.0 * 96.0 / 72.0;
    const double unitsPerEm = fonts.face(arial).metrics.unitsPerEm;
    // A second layouter with caching off, so the cached and the uncached path must give the same
    // width.
    TextLayouter shapingEveryText(fonts, Caching::Disabled);
    for (const std::string text : {"1,234,567.89", "AV", "To", "AVATAR Ty"}) {
        double expected = 0;
        for (char c : text)
            expected += fonts.advance(arial, fonts.glyph(arial, char32_t(c))) * emSize / unitsPerEm;
        EXPECT_NEAR(layouter.measureWidth(text, arial, emSize), expected, 1e-4) << text;
        EXPECT_NEAR(shapingEveryText.measureWidth(text, arial, emSize), expected, 1e-4) << text;
    }
}

TEST_F(LayoutTest, LinesBreakAtBlanksAfterHyphensAndInsideOverlongWords) {
    struct Case {
        const char* text;
        double boxWidth; // characters are 10 wide, no gaps
        bool wordWrap;
        std::vector<std::string> lines;
    };
    // Worked cases: "aaa bbb" is 70 and fits 75 but adding " ccc" does not; an overlong word
    // breaks at the box width, 4 letters in 45; a break may follow a hyphen; blanks at a break
    // vanish; CR, LF and CRLF each end a line, a final break adds no line, and an empty line
    // between breaks is kept; with wrapping off only hard breaks split; an empty text has no
    // lines; a 0-wide box still shows one character.
    const Case cases[] = {
        {"aaa bbb ccc", 75, true, {"aaa bbb", "ccc"}},
        {"abcdefghij", 45, true, {"abcd", "efgh", "ij"}},
        {"well-known fact", 75, true, {"well-", "known", "fact"}},
        {"aaa    bbb", 45, true, {"aaa", "bbb"}},
        {"exactly", 70, true, {"exactly"}},
        {"one\r\ntwo\nthree\rfour", 1000, true, {"one", "two", "three", "four"}},
        {"trailing break\r\n", 1000, true, {"trailing break"}},
        {"a\r\n\r\nb", 1000, true, {"a", "", "b"}},
        {"aaa bbb ccc", 30, false, {"aaa bbb ccc"}},
        {"aaa bbb\r\nccc ddd", 30, false, {"aaa bbb", "ccc ddd"}},
        {"", 100, true, {}},
        {"x", 0, true, {"x"}},
    };
    const TextStyle monospaced = monospace();
    for (const Case& test : cases) {
        TextStyle style = monospaced;
        style.wordWrap = test.wordWrap;
        const LaidOutText laidOut = layouter.layout(test.text, style, test.boxWidth, 500);
        EXPECT_EQ(lineTexts(laidOut), test.lines) << test.text << " in " << test.boxWidth;
    }
}

TEST_F(LayoutTest, TextWrapsOnlyPastTheRightGap) {
    // Nine characters (90) in a box of 93 with gaps of 2: 89 between the gaps, but the text may
    // reach into the right gap as on the systems the templates come from; a tenth does not fit.
    TextStyle style = monospace();
    style.gapX = 2;
    EXPECT_EQ(lineTexts(layouter.layout("aaaaaaaaa", style, 93, 100)),
              (std::vector<std::string>{"aaaaaaaaa"}));
    EXPECT_EQ(lineTexts(layouter.layout("aaaaaaaaa b", style, 93, 100)),
              (std::vector<std::string>{"aaaaaaaaa", "b"}));
    // An overlong word breaks after the ninth letter, the same limit as for wrapping at a blank.
    EXPECT_EQ(lineTexts(layouter.layout("aaaaaaaaaa", style, 93, 100)),
              (std::vector<std::string>{"aaaaaaaaa", "a"}));
}

TEST_F(LayoutTest, ParagraphBreaksAtTheSameWordsAtEveryScale) {
    const std::string text = "El importe total de la factura incluye el impuesto sobre el valor añadido.";
    std::vector<std::string> reference;
    // The font, gaps and box all scale together, including scales below 1 and uneven ones, so the
    // breaks must fall at the same words every time.
    for (double scale : {1.0, 1.5, 2.0, 3.7, 0.5, 0.37}) {
        TextStyle scaled = style(arial, 13.0 * scale);
        scaled.gapX = 2 * scale;
        scaled.gapY = 1 * scale;
        const LaidOutText laidOut = layouter.layout(text, scaled, 150 * scale, 200 * scale);
        const std::vector<std::string> lines = lineTexts(laidOut);
        // The first scale's lines become the reference for all the others.
        if (reference.empty())
            reference = lines;
        EXPECT_EQ(lines, reference) << "scale " << scale;
    }
    // More than two lines, so the comparison covers real wrapping and not just one short line.
    EXPECT_GT(reference.size(), 2u);
}

TEST_F(LayoutTest, HorizontalAlignmentPlacesTheLineBetweenTheGaps) {
    struct Case {
        HorizontalAlign align;
        double x;
    };
    // "abc" is 30 wide in a box of 100 with gaps of 5: 90 between the gaps.
    const Case cases[] = {
        {HorizontalAlign::Left, 5},
        {HorizontalAlign::Right, 65},
        {HorizontalAlign::Center, 35},
        {HorizontalAlign::Block, 5},
    };
    // Right puts the line at 100 - 5 - 30 = 65, Center at 5 + (90 - 30) / 2 = 35; Block treats the
    // single line as a paragraph's last and leaves it at the left.
    for (const Case& test : cases) {
        TextStyle style = monospace();
        style.gapX = 5;
        style.horizontal = test.align;
        const LaidOutText laidOut = layouter.layout("abc", style, 100, 50);
        ASSERT_EQ(laidOut.lineCount(), 1u);
        EXPECT_NEAR(laidOut.line(0).x, test.x, 1e-3) << int(test.align);
        EXPECT_NEAR(laidOut.line(0).width, 30, 1e-3);
        const GlyphRun run = laidOut.run(0);
        EXPECT_NEAR(run.positions.front(), test.x, 1e-3);
        // The last of the three glyphs starts two advances, 20, after the first.
        EXPECT_NEAR(run.positions.back(), test.x + 20, 1e-3);
    }
}

TEST_F(LayoutTest, RightAlignedAmountsEndAtTheColumnEdge) {
    TextStyle style = this->style(arial, 13);
    style.horizontal = HorizontalAlign::Right;
    for (const char* amount : {"1,234,567.89", "0.00", "-98,765.4"}) {
        const LaidOutText laidOut = layouter.layout(amount, style, 120, 18);
        const TextLine& line = laidOut.line(0);
        // Both the line's right edge and the last glyph's start plus its scaled advance must end
        // exactly at the box width less the right gap.
        EXPECT_NEAR(line.x + line.width, 120 - style.gapX, 1e-4) << amount;
        const GlyphRun run = laidOut.run(0);
        const double lastAdvance =
            fonts.advance(arial, run.glyphs.back()) * 13 / fonts.face(arial).metrics.unitsPerEm;
        EXPECT_NEAR(run.positions.back() + lastAdvance, 120 - style.gapX, 1e-4) << amount;
    }
}

TEST_F(LayoutTest, BlockAlignmentFillsEachLineButTheLastOfAParagraph) {
    TextStyle style = monospace();
    style.horizontal = HorizontalAlign::Block;
    // Eight characters fit in 85: "aa bb cc" fills to 85, "dd" stays left; the hard break ends a
    // paragraph, so "ee ff" stays as it is too.
    const LaidOutText laidOut = layouter.layout("aa bb cc dd\r\nee ff", style, 85, 200);
    ASSERT_EQ(lineTexts(laidOut), (std::vector<std::string>{"aa bb cc", "dd", "ee ff"}));
    // Eight characters are 80 wide; the 5 left over in 85 are shared by the two blanks, 2.5 each.
    EXPECT_NEAR(laidOut.line(0).width, 85, 1e-3);
    const GlyphRun first = laidOut.run(laidOut.line(0).firstRun);
    EXPECT_NEAR(first.positions.back() + 10, 85, 1e-3);
    EXPECT_NEAR(first.positions[3], 32.5, 1e-3); // "bb" after one blank stretched by 2.5
    EXPECT_NEAR(laidOut.line(1).x, 0, 1e-3);
    EXPECT_NEAR(laidOut.line(1).width, 20, 1e-3);
    EXPECT_NEAR(laidOut.line(2).width, 50, 1e-3);
}

TEST_F(LayoutTest, VerticalAlignmentAndLinePitch) {
    TextStyle style = this->style(arial, 13);
    style.gapY = 3;
    style.lineSpacing = 4;
    const FaceMetrics& metrics = fonts.face(arial).metrics;
    // Ascent and descent in pixels, from the face's Windows metrics scaled to 13.
    const double ascent = 13.0 * metrics.ascent / metrics.unitsPerEm;
    const double descent = 13.0 * metrics.descent / metrics.unitsPerEm;
    EXPECT_NEAR(layouter.lineHeight(arial, 13), ascent + descent, 1e-9);
    struct Case {
        VerticalAlign align;
        double firstTop;
    };
    // Two lines of ascent plus descent, with one line spacing of 4 between them.
    const double content = 2 * (ascent + descent) + 4;
    // The box is 100 high with gaps of 3: Top starts at 3, Bottom ends at 97, and Center centres
    // the content in the 94 between the gaps.
    const Case cases[] = {
        {VerticalAlign::Top, 3},
        {VerticalAlign::Bottom, 100 - 3 - content},
        {VerticalAlign::Center, 3 + (94 - content) / 2},
    };
    for (const Case& test : cases) {
        style.vertical = test.align;
        const LaidOutText laidOut = layouter.layout("one\ntwo", style, 200, 100);
        ASSERT_EQ(laidOut.lineCount(), 2u);
        EXPECT_NEAR(laidOut.line(0).baseline - ascent, test.firstTop, 1e-3);
        EXPECT_NEAR(laidOut.line(1).baseline - laidOut.line(0).baseline, ascent + descent + 4, 1e-3);
        EXPECT_NEAR(laidOut.contentHeight(), content, 1e-3);
        // neededHeight is the content plus both vertical gaps of 3.
        EXPECT_NEAR(laidOut.neededHeight(), content + 6, 1e-3);
    }
}

TEST_F(LayoutTest, OneLineObjectsAsTemplatesSizeThemShowTheirLine) {
    // Font.Height and Height (1/96 inch) as the corpus pairs them for a single line, GapY 1.
    struct Case {
        const char* font;
        int64_t fontHeight;
        double boxHeight;
    };
    // Each pair gives a box height together with the font height, and fittingLineCount must count
    // the single line as fitting in each box, however little room it leaves over the line.
    const Case cases[] = {
        {"Arial", -13, 18.0},
        {"Arial", -13, 18.89765},
        {"Arial", -12, 15.11812},
        {"Times New Roman", -12, 15.11812},
        {"Times New Roman", -9, 11.33859},
        {"Arial", -16, 18.89765},
        {"Times New Roman", -7, 9.448819},
        {"Courier New", -13, 18.0},
    };
    for (const Case& test : cases) {
        TextStyle style;
        style.face = fonts.resolve(test.font, 0);
        // emSizeFromFontHeight turns the template's font height into the em size the layout uses.
        style.emSize = fonts.emSizeFromFontHeight(style.face, test.fontHeight);
        const LaidOutText laidOut = layouter.layout("Total 1,234.50", style, 300, test.boxHeight);
        ASSERT_EQ(laidOut.lineCount(), 1u);
        EXPECT_EQ(laidOut.fittingLineCount(test.boxHeight), 1u) << test.font << " " << test.fontHeight;
    }
    // The usual 13-pixel text in an 18-pixel box needs no stretching.
    TextStyle usual = style(arial, fonts.emSizeFromFontHeight(arial, -13));
    EXPECT_LE(layouter.layout("Cliente", usual, 100, 18).neededHeight(), 18.0);
    // A second line does not fit in the same 18-pixel box.
    EXPECT_EQ(layouter.layout("one\ntwo", usual, 100, 18).fittingLineCount(18), 1u);
}

TEST_F(LayoutTest, FontHeightGivesTheEmSize) {
    const FaceMetrics& metrics = fonts.face(arial).metrics;
    // A negative height is the em size itself in pixels, so -13 gives exactly 13.
    EXPECT_DOUBLE_EQ(fonts.emSizeFromFontHeight(arial, -13), 13.0);
    // A positive height is the cell: ascent + descent.
    EXPECT_NEAR(fonts.emSizeFromFontHeight(arial, 16) * (metrics.ascent + metrics.descent) /
                    metrics.unitsPerEm,
                16.0, 1e-9);
}

TEST_F(LayoutTest, ParagraphGapIndentsTheFirstLineOfEachParagraph) {
    TextStyle style = monospace();
    style.paragraphGap = 20;
    // Seven characters a line, five on a first line.
    const LaidOutText laidOut = layouter.layout("aa bb cc dd\nee ff gg hh", style, 75, 200);
    EXPECT_EQ(lineTexts(laidOut), (std::vector<std::string>{"aa bb", "cc dd", "ee ff", "gg hh"}));
    // The first line of each of the two paragraphs starts at the indent, and the lines after it
    // start at 0.
    const float expected[] = {20, 0, 20, 0};
    for (size_t index = 0; index < laidOut.lineCount(); ++index)
        EXPECT_NEAR(laidOut.line(index).x, expected[index], 1e-3) << index;
    // Right alignment keeps the right edge; the line pitch does not change.
    style.horizontal = HorizontalAlign::Right;
    const LaidOutText right = layouter.layout("aa\nbb", style, 75, 200);
    EXPECT_NEAR(right.line(0).x + right.line(0).width, 75, 1e-3);
    EXPECT_NEAR(right.line(1).baseline - right.line(0).baseline,
                layouter.lineHeight(courier, style.emSize) + style.lineSpacing, 1e-3);
}

TEST_F(LayoutTest, NaturalWidthIsTheWidestLineWithTheGaps) {
    TextStyle style = monospace();
    style.gapX = 3;
    style.charSpacing = 1;
    style.horizontal = HorizontalAlign::Right;
    // "abcdef" is the widest line: 6 characters of 10 + 1, and both gaps.
    EXPECT_NEAR(layouter.naturalWidth("abc\r\nabcdef\nab", style), 6 * 11 + 6, 1e-3);
    // An empty text is only the two gaps of 3.
    EXPECT_NEAR(layouter.naturalWidth("", style), 6, 1e-9);
}

TEST_F(LayoutTest, CharacterSpacingFollowsEveryCharacter) {
    TextStyle style = monospace();
    style.charSpacing = 3;
    const LaidOutText laidOut = layouter.layout("abcd", style, 1000, 100);
    // Each of the four characters takes its 10 advance plus 3 spacing, the last one too.
    EXPECT_NEAR(laidOut.line(0).width, 4 * 13, 1e-3);
    // The third glyph starts after two steps of 13.
    EXPECT_NEAR(laidOut.run(0).positions[2], 26, 1e-3);
    // Spacing counts when wrapping: three characters of 13 do not fit in 38.
    EXPECT_EQ(lineTexts(layouter.layout("abc", style, 38, 100)), (std::vector<std::string>{"ab", "c"}));
}

TEST_F(LayoutTest, FaceRangesDrawTheirBytesWithTheirFaceAndWidths) {
    const FaceId bold = fonts.resolve("Arial", kFontBold);
    const TextStyle plain = style(arial, 13);
    const std::string text = "Pre\xC3\xA7o: 12,50 \xE2\x82\xAC"; // "Preço: 12,50 €"
    // Bytes 0 to 7 cover "Preço:", whose ç takes two bytes; the range counts bytes while glyphs
    // count characters, so 6 glyphs are bold.
    const FaceRange ranges[] = {{0, 7, bold}};
    // Shaped by HarfBuzz too, and a fallback character (U+2620) inside the bold range.
    const std::string mixed = "A\xE2\x98\xA0" "B c";
    // Bytes 0 to 5 cover A, the three-byte character and B.
    const FaceRange mixedRanges[] = {{0, 5, bold}};
    for (const Caching caching : {Caching::Enabled, Caching::Disabled}) {
        TextLayouter layouter(fonts, caching);
        const LaidOutText laidOut = layouter.layout(text, plain, 400, 40, ranges);
        ASSERT_EQ(laidOut.runCount(), 2u);
        const std::vector<PlacedGlyph> glyphs = glyphsOf(laidOut);
        // The 14 characters give 14 glyphs, in two runs split where the range ends.
        ASSERT_EQ(glyphs.size(), 14u);
        double boldWidth = 0;
        for (char32_t c : std::u32string(U"Pre\u00E7o:"))
            boldWidth += fonts.advance(bold, fonts.glyph(bold, c)) * 13 / fonts.face(bold).metrics.unitsPerEm;
        for (size_t index = 0; index < glyphs.size(); ++index)
            EXPECT_EQ(glyphs[index].face, index < 6 ? bold : arial) << index;
        // The seventh glyph starts after the bold advances of "Preço:", so the bold face's widths
        // were used for them.
        EXPECT_NEAR(glyphs[6].x - glyphs[0].x, boldWidth, 1e-3);
        EXPECT_EQ(glyphs[0].glyph, fonts.glyph(bold, 'P'));
        // The same text without ranges is narrower: bold letters are wider.
        EXPECT_LT(layouter.layout(text, plain, 400, 40).line(0).width, laidOut.line(0).width);

        const LaidOutText withFallback = layouter.layout(mixed, plain, 400, 40, mixedRanges);
        const std::vector<PlacedGlyph> placed = glyphsOf(withFallback);
        ASSERT_EQ(placed.size(), 5u);
        EXPECT_EQ(placed[0].face, bold);
        EXPECT_NE(placed[1].face, bold); // a face that has the character
        // Bold resumes after the fallback character, and the last glyph, c, lies outside the range
        // and stays in arial.
        EXPECT_EQ(placed[2].face, bold);
        EXPECT_EQ(placed[4].face, arial);
    }
}

} // namespace
} // namespace velkaro::report::text
