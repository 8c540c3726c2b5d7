// The packed laid-out text gives back exactly what the layout put in, whichever form it picks.
#include "report/text/LaidOutTextBuilder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace velkaro::report::text {
namespace {

// One glyph as handed to addGlyph: its glyph id, its advance in font units (scaled by kScale), the
// byte offset in the text that its cluster starts at, and a vertical offset.
struct GlyphIn {
    uint16_t glyph;
    int32_t units; // -1: unknown
    uint32_t cluster;
    float yOffset = 0;
};

// One line of the case, which pack turns into exactly one run; x is both the line's left edge and
// the pen's starting point.
struct LineIn {
    float x;
    uint32_t textBegin, textEnd;
    std::vector<GlyphIn> glyphs;
    bool rightToLeft = false;
    // -1 means no glyph is nudged, since pack only compares this value with each glyph index.
    int nudged = -1; // this glyph's position one step off its advances
};

struct PackingCase {
    const char* name;
    std::string text;
    std::vector<LineIn> lines;
    // When set, pack adds one underline per line, so expectSame expects as many decorations as
    // lines, and none otherwise.
    bool decorated = false;
};

// Turns font units into the 13-unit em size of every run: an advance of 1139 units becomes 1139 *
// 13 / 2048, about 7.23.
constexpr double kScale = 13.0 / 2048;

struct Packed {
    LaidOutText text;
    // Kept as the exact floats given to addGlyph, so expectSame can compare them bit for bit.
    std::vector<std::vector<float>> positions; // per run, as put in
};

// Positions as the line placement makes them: a pen moved by each glyph's scaled advance.
Packed pack(const PackingCase& test) {
    LaidOutTextBuilder builder;
    builder.text = test.text;
    builder.frameWidth = 300;
    builder.frameHeight = 40;
    builder.gapX = 2;
    builder.gapY = 1;
    Packed packed;
    // The first baseline is at 12, and each later line sits 15 lower.
    float baseline = 12;
    for (const LineIn& line : test.lines) {
        TextLine& placed = builder.lines.emplace_back();
        placed.baseline = baseline;
        placed.x = line.x;
        placed.width = 50;
        placed.ascent = 11;
        placed.descent = 3;
        placed.textBegin = line.textBegin;
        placed.textEnd = line.textEnd;
        baseline += 15;
        // The pen adds up in double, and each glyph's x is rounded to float from it, so rounding
        // error never builds up along the line.
        double pen = line.x;
        // Opens one run per line with face 1 and em 13, which is why expectSame checks that line
        // n's first run is n and that it has a single run.
        builder.beginRun(1, 13.0f, line.rightToLeft, pen, kScale);
        std::vector<float>& positions = packed.positions.emplace_back();
        for (size_t index = 0; index < line.glyphs.size(); ++index) {
            const GlyphIn& glyph = line.glyphs[index];
            float x = float(pen);
            // nextafter towards a large value moves x up by one float step, so this position no
            // longer follows the advances; the heap-size test relies on that costing more room.
            if (int(index) == line.nudged)
                x = std::nextafter(x, 1e9f);
            positions.push_back(x);
            builder.addGlyph(glyph.glyph, x, glyph.yOffset, glyph.cluster, glyph.units);
            // An unknown advance (-1) counts as 0. For abc at 4.25, the positions are 4.25, about
            // 11.48 and about 18.71.
            pen += float(std::max(glyph.units, 0) * kScale);
        }
        if (test.decorated)
            builder.decorations.push_back({line.x, baseline - 13, 50, 1, DecorationLine::Kind::Underline});
    }
    packed.text = builder.build();
    return packed;
}

// Checks everything the builder was given against what the packed text returns, comparing floats
// by their bits, so any compact form must rebuild each position exactly.
void expectSame(const PackingCase& test, const LaidOutText& text,
                const std::vector<std::vector<float>>& positions) {
    EXPECT_EQ(text.text(), test.text);
    // The text must also end in a NUL just past its last byte.
    EXPECT_EQ(text.text().data()[text.text().size()], '\0');
    ASSERT_EQ(text.lineCount(), test.lines.size());
    ASSERT_EQ(text.runCount(), test.lines.size());
    EXPECT_EQ(text.decorations().size(), test.decorated ? test.lines.size() : 0u);
    for (size_t index = 0; index < test.lines.size(); ++index) {
        const LineIn& expected = test.lines[index];
        const TextLine line = text.line(index);
        // 10/3 and the nudged positions are not exact in float, so only an equal bit pattern
        // counts as the same.
        EXPECT_EQ(std::bit_cast<uint32_t>(line.x), std::bit_cast<uint32_t>(expected.x));
        EXPECT_EQ(line.textBegin, expected.textBegin);
        EXPECT_EQ(line.textEnd, expected.textEnd);
        EXPECT_EQ(line.firstRun, index);
        EXPECT_EQ(line.runCount, 1u);
        const GlyphRun run = text.run(index);
        EXPECT_EQ(run.face, 1);
        EXPECT_EQ(run.emSize, 13.0f);
        EXPECT_EQ(run.rightToLeft, expected.rightToLeft);
        ASSERT_EQ(run.glyphs.size(), expected.glyphs.size());
        ASSERT_EQ(run.positions.size(), expected.glyphs.size());
        ASSERT_EQ(run.clusters.size(), expected.glyphs.size());
        // An empty yOffsets is allowed and then reads as 0 for every glyph.
        const bool offsets = !run.yOffsets.empty();
        for (size_t glyph = 0; glyph < expected.glyphs.size(); ++glyph) {
            EXPECT_EQ(run.glyphs[glyph], expected.glyphs[glyph].glyph);
            EXPECT_EQ(std::bit_cast<uint32_t>(run.positions[glyph]),
                      std::bit_cast<uint32_t>(positions[index][glyph]))
                << glyph;
            EXPECT_EQ(run.clusters[glyph], expected.glyphs[glyph].cluster) << glyph;
            EXPECT_EQ(offsets ? run.yOffsets[glyph] : 0.0f, expected.glyphs[glyph].yOffset);
        }
    }
}

TEST(PackingTest, EveryFormGivesBackWhatWasLaidOut) {
    const std::vector<GlyphIn> abc = {{68, 1139, 0}, {69, 1139, 1}, {70, 1024, 2}};
    // "Muñoz": the ñ takes two bytes.
    const std::vector<GlyphIn> munoz = {
        {48, 1706, 0}, {88, 1139, 1}, {81, 1139, 2}, {82, 1139, 4}, {93, 1024, 5}};
    // Shifts clusters to where a later line starts in the shared text: "abc\r\n" is 5 bytes, so
    // Muñoz's clusters 0,1,2,4,5 become 5,6,7,9,10.
    const auto movedBy = [](std::vector<GlyphIn> glyphs, uint32_t bytes) {
        for (GlyphIn& glyph : glyphs)
            glyph.cluster += bytes;
        return glyphs;
    };
    // The cases cover an advance of -1, one above 65535, reversed cluster order, a zero-advance
    // glyph that shares cluster 0 and has a y offset, two lines, and a line with no glyphs.
    const PackingCase cases[] = {
        {"one line whose glyphs follow their advances", "abc", {{4.25f, 0, 3, abc}}},
        {"a glyph off its advance", "abc", {{4.25f, 0, 3, abc, false, 2}}},
        {"two-byte character", "Mu\xC3\xB1oz", {{10.0f / 3, 0, 6, munoz}}},
        {"an advance not known", "abc", {{4.25f, 0, 3, {{68, 1139, 0}, {69, -1, 1}, {70, 1024, 2}}}}},
        {"an advance past 16 bits", "abc", {{4.25f, 0, 3, {{68, 1139, 0}, {69, 70000, 1}, {70, 1024, 2}}}}},
        {"right to left", "abc", {{4.25f, 0, 3, {{70, 1024, 2}, {69, 1139, 1}, {68, 1139, 0}}, true}}},
        {"a cluster of two glyphs",
         "abc",
         {{4.25f, 0, 3, {{68, 1139, 0}, {900, 0, 0, 2.5f}, {70, 1024, 2}}}}},
        {"two lines with strokes",
         "abc\r\nMu\xC3\xB1oz",
         {{4.25f, 0, 3, abc}, {7.5f, 5, 11, movedBy(munoz, 5)}},
         true},
        {"two lines", "abc Mu\xC3\xB1oz", {{4.25f, 0, 3, abc}, {0.0f, 4, 10, movedBy(munoz, 4)}}},
        {"no glyphs", "", {{2.0f, 0, 0, {}}}},
    };
    for (const PackingCase& test : cases) {
        SCOPED_TRACE(test.name);
        const Packed packed = pack(test);
        expectSame(test, packed.text, packed.positions);
        // A copy, and a slice of all lines, must give back the same content as the text they came
        // from.
        const LaidOutText copy = packed.text;
        expectSame(test, copy, packed.positions);
        const LaidOutText whole = packed.text.sliceLines(0, test.lines.size());
        expectSame(test, whole, packed.positions);
    }
}

TEST(PackingTest, PositionsThatFollowTheAdvancesTakeLessRoom) {
    const std::vector<GlyphIn> abc = {{68, 1139, 0}, {69, 1139, 1}, {70, 1024, 2}};
    const PackingCase follows{"follows", "abc", {{4.25f, 0, 3, abc}}};
    const PackingCase nudged{"nudged", "abc", {{4.25f, 0, 3, abc, false, 1}}};
    // The only difference is that glyph 1 is one float step off its advance.
    EXPECT_LT(pack(follows).text.heapBytes(), pack(nudged).text.heapBytes());
}

} // namespace
} // namespace velkaro::report::text
