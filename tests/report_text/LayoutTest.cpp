#include "report/model/Appearance.h"
#include "report/text/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro::report::text {
namespace {

class LayoutTest : public ::testing::Test {
protected:
    FontLibrary fonts;
    TextLayouter layouter{fonts};
    FaceId arial = fonts.resolve("Arial", 0);

    TextStyle style(double emSize = 13.0) {
        TextStyle result;
        result.face = arial;
        result.emSize = emSize;
        return result;
    }

    // The text of each line, as its byte range gives it.
    static std::vector<std::string> lineTexts(const LaidOutText& laidOut) {
        std::vector<std::string> texts;
        for (size_t index = 0; index < laidOut.lineCount(); ++index) {
            const TextLine& line = laidOut.line(index);
            texts.push_back(laidOut.text().substr(line.textBegin, line.textEnd - line.textBegin));
        }
        return texts;
    }
};

TEST_F(LayoutTest, WidthIsTheSumOfAdvancesWithoutKerning) {
    // Arial 10 pt is an em of 10 * 96 / 72 template units. "AV" and "To" are pairs the face kerns.
    const double emSize = 10.0 * 96.0 / 72.0;
    const double unitsPerEm = fonts.face(arial).metrics.unitsPerEm;
    TextLayouter shapingEveryText(fonts, Caching::Disabled);
    for (const std::string text : {"1,234,567.89", "AV", "To", "AVATAR Ty"}) {
        double expected = 0;
        for (char c : text)
            expected += fonts.advance(arial, fonts.glyph(arial, char32_t(c))) * emSize / unitsPerEm;
        EXPECT_NEAR(layouter.measureWidth(text, arial, emSize), expected, 1e-4) << text;
        EXPECT_NEAR(shapingEveryText.measureWidth(text, arial, emSize), expected, 1e-4) << text;
    }
}

TEST_F(LayoutTest, ParagraphBreaksAtTheSameWordsAtEveryScale) {
    const std::string text = "El importe total de la factura incluye el impuesto sobre el valor añadido.";
    std::vector<std::string> reference;
    for (double scale : {1.0, 1.5, 2.0, 3.7, 0.5}) {
        TextStyle scaled = style(13.0 * scale);
        scaled.gapX = 2 * scale;
        scaled.gapY = 1 * scale;
        const LaidOutText laidOut = layouter.layout(text, scaled, 150 * scale, 200 * scale);
        const std::vector<std::string> lines = lineTexts(laidOut);
        if (reference.empty())
            reference = lines;
        EXPECT_EQ(lines, reference) << "scale " << scale;
    }
    EXPECT_GT(reference.size(), 2u);
}

} // namespace
} // namespace velkaro::report::text
