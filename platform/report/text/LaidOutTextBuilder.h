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
    // The CharTable of the text's face (FontLibrary::charTable), for the micro form.
    uint16_t charTable = 0xFFFF;
    FaceId charTableFace = 0;

    // Starts a run of the current line (the last one in lines). pen is where the run's first
    // glyph starts and scale turns font units into template units: with them a run whose glyphs
    // sit one after the other keeps advances instead of positions.
    void beginRun(FaceId face, float emSize, bool rightToLeft, double pen = 0, double scale = 0);
    // advanceUnits: the glyph's advance in font units, or -1 when unknown.
    void addGlyph(uint16_t glyph, float x, float yOffset, uint32_t cluster, int32_t advanceUnits = -1);

    // Packs what was collected; the builder keeps its buffers for the next text.
    [[nodiscard]] LaidOutText build();
    void clear();

private:
    struct Run {
        FaceId face;
        float emSize;
        bool rightToLeft;
        uint32_t firstGlyph, glyphCount;
        double pen, scale;
    };
    [[nodiscard]] bool positionsFollowAdvances() const;
    [[nodiscard]] bool clustersFollowText() const;
    [[nodiscard]] bool fitsMicro() const;
    [[nodiscard]] LaidOutText buildMicro() const;

    std::vector<Run> runs_;
    std::vector<uint16_t> glyphs_;
    std::vector<float> positions_;
    std::vector<float> yOffsets_;
    std::vector<uint32_t> clusters_;
    std::vector<int32_t> units_;
    bool hasYOffsets_ = false;
};

} // namespace velkaro::report::text
