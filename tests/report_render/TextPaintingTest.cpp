/*
 * Tests for TextPainter. Text is laid out with the fixture's TextLayouter and painted through
 * paintAt at screen and printer resolutions. The ink is then measured against the layout's own
 * lines, glyph positions, decorations and rules. The fixture shares one FontLibrary between layout
 * and painting, plus one RawFontCache, so both sides resolve the same faces. Helpers find the
 * horizontal extent, mean position and count of dark pixels.
 */
#include "report/render/TextPainting.h"
#include "RenderTestSupport.h"
#include "report/render/RawFontCache.h"
#include "report/text/TextLayout.h"

#include <gtest/gtest.h>

#include <optional>

namespace velkaro::report::render {
namespace {

using testing::paintAt;
using testing::shareOf;

// Long enough to wrap into at least three lines in a 160-unit-wide box.
constexpr const char* kParagraph =
    "Las cuentas del mes se cierran con saldo a favor y el informe queda listo para la "
    "firma del gerente general";

struct InkSpan {
    double left = 0, right = 0; // page units
};

// Horizontal extent of dark pixels in the band [top, bottom) (page units) of an image at `dpi`.
std::optional<InkSpan> inkIn(const QImage& image, double dpi, double top, double bottom, double left = 0,
                             double right = 1e9) {
    const double s = dpi / 96.0;
    std::optional<InkSpan> span;
    const int firstRow = int(std::max(0.0, top * s)),
              endRow = int(std::min<double>(image.height(), bottom * s));
    const int firstColumn = int(std::max(0.0, left * s)),
              endColumn = int(std::min<double>(image.width(), right * s));
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = firstColumn; x < endColumn; ++x) {
            // Only pixels with grey level at most 128 count as ink.
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            const double px = x / s;
            // The first ink pixel opens the span one device pixel wide. At 300 dpi, where s =
            // 3.125, pixel 100 gives [32, 32.32).
            if (!span)
                span = InkSpan{px, px + 1 / s};
            span->left = std::min(span->left, px);
            span->right = std::max(span->right, px + 1 / s);
        }
    }
    return span;
}

class TextPaintingTest : public ::testing::Test {
protected:
    text::LaidOutText layout(std::string_view utf8, double width, double height, uint32_t style = 0,
                             int rotation = 0, bool wordWrap = true, std::string_view family = "Arial") {
        text::TextStyle textStyle;
        // Only the bold and italic bits pick the face. The remaining bits, such as underline,
        // travel in styleBits.
        textStyle.face = fonts.resolve(family, style & (kFontBold | kFontItalic));
        textStyle.emSize = 13;
        textStyle.styleBits = style;
        textStyle.rotation = rotation;
        textStyle.wordWrap = wordWrap;
        return layouter.layout(utf8, textStyle, width, height);
    }
    QImage paint(double dpi, const QRectF& box, const text::LaidOutText& laidOut,
                 int32_t color = colors::kBlack, bool clip = true) {
        return paintAt(dpi, 300, 200, [&](QPainter& painter) {
            // A painter is built for each paint from the fixture's shared font library and
            // raw-font cache.
            TextPainter(fonts, rawFonts).paint(painter, box, laidOut, color, clip);
        });
    }

    text::FontLibrary fonts;
    // The layouter is built from fonts, so fonts must stay declared above it: members are
    // initialised in declaration order.
    text::TextLayouter layouter{fonts};
    RawFontCache rawFonts;
};

TEST_F(TextPaintingTest, LinesBreakAtTheSameWordsAtEveryResolution) {
    const QRectF box(20, 10, 160, 150);
    const text::LaidOutText laidOut = layout(kParagraph, box.width(), box.height());
    ASSERT_GE(laidOut.lineCount(), 3u);
    const QImage screen = paint(96, box, laidOut);
    const QImage paper = paint(300, box, laidOut);
    for (size_t i = 0; i < laidOut.lineCount(); ++i) {
        SCOPED_TRACE(i);
        const text::TextLine& line = laidOut.line(i);
        // The line's band runs from ascent above the baseline to descent below it, offset by the
        // box top.
        const double top = box.top() + line.baseline - line.ascent,
                     bottom = box.top() + line.baseline + line.descent;
        const auto atScreen = inkIn(screen, 96, top, bottom);
        const auto onPaper = inkIn(paper, 300, top, bottom);
        ASSERT_TRUE(atScreen && onPaper);
        // Each line's ink runs where the layout put the line, at both resolutions alike.
        EXPECT_NEAR(onPaper->left, box.left() + line.x, 1.5);
        EXPECT_NEAR(onPaper->right, box.left() + line.x + line.width, 1.5);
        // Screen and paper ink must agree to within one page unit, so neither resolution reflows
        // or shifts the line.
        EXPECT_NEAR(atScreen->left, onPaper->left, 1.0);
        EXPECT_NEAR(atScreen->right, onPaper->right, 1.0);
    }
}

TEST_F(TextPaintingTest, GlyphsSitAtTheLaidOutPositions) {
    const QRectF box(10, 10, 280, 40);
    const text::LaidOutText laidOut = layout("mano una lana", box.width(), box.height());
    ASSERT_EQ(laidOut.lineCount(), 1u);
    const QImage paper = paint(300, box, laidOut);
    const text::TextLine& line = laidOut.line(0);
    const double top = box.top() + line.baseline - line.ascent,
                 bottom = box.top() + line.baseline + line.descent;
    size_t blanks = 0;
    for (uint32_t r = line.firstRun; r < line.firstRun + line.runCount; ++r) {
        const text::GlyphRun run = laidOut.run(r);
        for (size_t g = 0; g < run.glyphs.size(); ++g) {
            const double start = box.left() + run.positions[g];
            // The last glyph has no next position, so its cell is taken as 6 units wide.
            const double end = g + 1 < run.glyphs.size() ? box.left() + run.positions[g + 1] : start + 6;
            // The cluster maps the glyph back to its offset in the text, which tells blanks from
            // letters.
            if (laidOut.text()[run.clusters[g]] == ' ') {
                ++blanks; // the blank's advance holds no ink
                // The blank's cell is narrowed by 0.6 units on each side, so antialiasing from
                // neighbouring letters is not counted.
                EXPECT_FALSE(inkIn(paper, 300, top, bottom, start + 0.6, end - 0.6).has_value()) << g;
            } else {
                EXPECT_TRUE(inkIn(paper, 300, top, bottom, start, end).has_value()) << g;
            }
        }
    }
    // "mano una lana" holds exactly two blanks.
    EXPECT_EQ(blanks, 2u);
}

TEST_F(TextPaintingTest, RotatedTextRunsAlongTheBox) {
    const QRectF box(100, 20, 30, 170);
    for (int rotation : {90, 270}) {
        SCOPED_TRACE(rotation);
        const text::LaidOutText laidOut = layout("Total general", box.width(), box.height(), 0, rotation);
        const QImage image = paint(150, box, laidOut);
        // The band 0–200 spans the whole 200-unit image height.
        const auto across = inkIn(image, 150, 0, 200);
        ASSERT_TRUE(across.has_value());
        EXPECT_GE(across->left, box.left() - 0.5);
        EXPECT_LE(across->right, box.right() + 0.5);
        EXPECT_LT(across->right - across->left, 20); // one line of text, turned: narrow...
        int inkedRows = 0;
        for (int y = 0; y < image.height(); ++y)
            inkedRows += inkIn(image, 150, y * 96.0 / 150, (y + 1) * 96.0 / 150).has_value();
        // Counted rows are converted back to page units. For example, 72 rows give 72 × 0.64 =
        // 46.08 units.
        EXPECT_GT(inkedRows * 96.0 / 150, 45); // ...and long
    }
}

TEST_F(TextPaintingTest, DecorationsComeFromTheLayout) {
    const QRectF box(10, 10, 200, 40);
    const text::LaidOutText laidOut =
        layout("subrayado y tachado", box.width(), box.height(), kFontUnderline | kFontStrikeOut);
    // Underline and strike-out give one decoration line each.
    ASSERT_EQ(laidOut.decorations().size(), 2u);
    // The blue-byte colour 0x0000FF is expected to paint red, like fills.
    const QImage image = paint(300, box, laidOut, 0x0000FF);
    for (const text::DecorationLine& stroke : laidOut.decorations()) {
        const double y = box.top() + stroke.y;
        EXPECT_GT(
            shareOf(image,
                    testing::deviceRegion(300, box.left() + stroke.x + 1, y - 0.1, stroke.width - 2, 0.2),
                    QColor(255, 0, 0), 90),
            0.95);
    }
}

TEST_F(TextPaintingTest, RuledLinesRunAcrossTheWholeBox) {
    const QRectF box(10, 10, 200, 80);
    text::TextStyle style;
    style.face = fonts.resolve("Arial", 0);
    style.underlines = true;
    const text::LaidOutText laidOut = layouter.layout("corto", style, box.width(), box.height());
    const std::vector<float> rules = laidOut.underlineRules();
    // Ruling continues below the only text line, so one short word still yields at least three
    // rules.
    ASSERT_GE(rules.size(), 3u); // the box is ruled below its only line too
    QPen pen(Qt::blue);
    pen.setWidthF(1);
    const QImage image = paintAt(
        300, 300, 200, [&](QPainter& painter) { TextPainter::paintRules(painter, box, laidOut, pen); });
    for (float y : rules) {
        SCOPED_TRACE(y);
        EXPECT_GT(
            shareOf(image,
                    testing::deviceRegion(300, box.left() + 1, box.top() + y - 0.2, box.width() - 2, 0.4),
                    QColor(0, 0, 255), 60),
            0.95);
    }
}

TEST_F(TextPaintingTest, ClippedTextStaysInItsBox) {
    const QRectF box(10, 10, 60, 20);
    const text::LaidOutText laidOut =
        layout("Una línea que no cabe en su caja", box.width(), box.height(), 0, 0, false);
    const auto beyond = [&](bool clip) {
        // Ink is looked for from one unit right of the box to the image's edge.
        return inkIn(paint(150, box, laidOut, colors::kBlack, clip), 150, 0, 200, box.right() + 1)
            .has_value();
    };
    EXPECT_FALSE(beyond(true));
    EXPECT_TRUE(beyond(false));
    // inkBounds reports the full unclipped extent, reaching more than 50 units beyond the box.
    const QRectF ink = TextPainter::inkBounds(box, laidOut);
    EXPECT_GT(ink.right(), box.right() + 50);
}

// Mean x of the ink in the rows [top, bottom) of the image (page units).
double inkCentre(const QImage& image, double dpi, double top, double bottom) {
    const double s = dpi / 96.0;
    double sum = 0;
    int count = 0;
    for (int y = int(top * s); y < int(bottom * s); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                sum += x / s;
                ++count;
            }
    // With no ink in the band, the centre is reported as 0.
    return count ? sum / count : 0;
}

int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    return count;
}

TEST_F(TextPaintingTest, SyntheticStylesSlantAndEmbolden) {
    // Families installed without an italic face (the CJK one) or without a bold one (the script one).
    const text::FaceId italic = fonts.resolve("Noto Sans CJK JP", kFontItalic);
    const text::FaceId bold = fonts.resolve("Z003", kFontBold);
    // The test needs both families to be synthesised. Otherwise slant and boldness cannot be
    // measured this way.
    if (!fonts.face(italic).syntheticItalic || !fonts.face(bold).syntheticBold)
        GTEST_SKIP() << "no family without an italic or a bold face installed";
    const QRectF box(10, 10, 200, 60);
    const double dpi = 300;

    const auto lean = [&](uint32_t style) {
        const text::LaidOutText laidOut =
            layout("lllll", box.width(), box.height(), style, 0, true, "Noto Sans CJK JP");
        const text::TextLine& line = laidOut.line(0);
        const QImage image = paint(dpi, box, laidOut);
        const double baseline = box.top() + line.baseline;
        // The mean x of the band 0.4–0.6 ascent above the baseline minus that of the band 0–0.2. A
        // rightward lean at the top gives a positive value.
        return inkCentre(image, dpi, baseline - line.ascent * 0.6, baseline - line.ascent * 0.4) -
               inkCentre(image, dpi, baseline - line.ascent * 0.2, baseline);
    };
    // Upright strokes put both bands at the same centre, within 0.3 units.
    EXPECT_NEAR(lean(0), 0, 0.3);
    EXPECT_GT(lean(kFontItalic), 0.8);

    const auto ink = [&](uint32_t style) {
        return inkedPixels(
            paint(dpi, box, layout("Recibo", box.width(), box.height(), style, 0, true, "Z003")));
    };
    // Synthetic bold must add at least 15% more dark pixels than the regular face.
    EXPECT_GT(ink(kFontBold), ink(0) * 1.15);
}

TEST_F(TextPaintingTest, FontColourAndNoColour) {
    const QRectF box(10, 10, 200, 40);
    const text::LaidOutText laidOut = layout("Importe", box.width(), box.height(), kFontBold);
    const QImage green = paint(150, box, laidOut, 0x008000);
    const QRect ink = testing::deviceRegion(150, 10, 10, 50, 15);
    EXPECT_GT(shareOf(green, ink, QColor(0, 128, 0), 30), 0.1);
    // With a tolerance of 60, no pixel anywhere is near black, so the colour replaces the default
    // black.
    EXPECT_EQ(shareOf(green, green.rect(), Qt::black, 60), 0.0);
    const QImage none = paint(150, box, laidOut, colors::kNone);
    // kNone paints nothing: every pixel stays exact white.
    EXPECT_EQ(shareOf(none, none.rect(), Qt::white, 0), 1.0);
}

} // namespace
} // namespace velkaro::report::render
