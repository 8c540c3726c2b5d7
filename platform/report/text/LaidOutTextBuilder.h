#pragma once

#include "report/text/TextLayout.h"

#include <vector>

namespace velkaro::report::text {

// Collects lines, glyph runs and decorations while a text is laid out, then packs them into
// one LaidOutText.
class LaidOutTextBuilder {
public:
    std::string text;
    std::vector<TextLine> lines;
    std::vector<DecorationLine> decorations;
    int rotation = 0;
    float frameWidth = 0, frameHeight = 0;
    float gapX = 0, gapY = 0;
    float ruleTop = 0, rulePitch = 0;

    // Starts a run of the current line (the last one in lines).
    void beginRun(FaceId face, float emSize, bool rightToLeft);
    void addGlyph(uint16_t glyph, float x, float yOffset, uint32_t cluster);

    // Packs what was collected; the builder keeps its buffers for the next text.
    [[nodiscard]] LaidOutText build();
    void clear();

private:
    struct Run {
        FaceId face;
        float emSize;
        bool rightToLeft;
        uint32_t firstGlyph, glyphCount;
    };
    std::vector<Run> runs_;
    std::vector<uint16_t> glyphs_;
    std::vector<float> positions_;
    std::vector<float> yOffsets_;
    std::vector<uint32_t> clusters_;
    bool hasYOffsets_ = false;
};

} // namespace velkaro::report::text
