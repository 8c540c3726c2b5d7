#pragma once

#include "report/model/Appearance.h"
#include "report/text/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro::report::text::testing {

// A font library with the usual faces, and ways to read a laid-out text back.
class TextFixture : public ::testing::Test {
protected:
    FontLibrary fonts;
    TextLayouter layouter{fonts};
    FaceId arial = fonts.resolve("Arial", 0);
    FaceId courier = fonts.resolve("Courier New", 0);

    TextStyle style(FaceId face, double emSize) const {
        TextStyle result;
        result.face = face;
        result.emSize = emSize;
        return result;
    }

    // Courier New at the em size that makes every character exactly 10 units wide.
    TextStyle monospace() {
        TextStyle result = style(courier, 0);
        const double advance = fonts.advance(courier, fonts.glyph(courier, 'a'));
        result.emSize = 10.0 * fonts.face(courier).metrics.unitsPerEm / advance;
        result.gapX = 0;
        result.gapY = 0;
        return result;
    }

    static std::vector<std::string> lineTexts(const LaidOutText& laidOut) {
        std::vector<std::string> texts;
        for (size_t index = 0; index < laidOut.lineCount(); ++index) {
            const TextLine& line = laidOut.line(index);
            texts.emplace_back(laidOut.text().substr(line.textBegin, line.textEnd - line.textBegin));
        }
        return texts;
    }

    // Every glyph of the text in drawing order with its run's face.
    struct PlacedGlyph {
        FaceId face;
        uint16_t glyph;
        float x;
        uint32_t cluster;
    };
    static std::vector<PlacedGlyph> glyphsOf(const LaidOutText& laidOut) {
        std::vector<PlacedGlyph> glyphs;
        for (size_t runIndex = 0; runIndex < laidOut.runCount(); ++runIndex) {
            const GlyphRun run = laidOut.run(runIndex);
            for (size_t index = 0; index < run.glyphs.size(); ++index)
                glyphs.push_back({run.face, run.glyphs[index], run.positions[index], run.clusters[index]});
        }
        return glyphs;
    }
};

} // namespace velkaro::report::text::testing
