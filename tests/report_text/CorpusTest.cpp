/*
 * Loads every .fr3 template in the corpus directory and lays out each text object with the style
 * the object itself declares. One test checks that every byte except breaks and trailing blanks
 * lands on some line and that each glyph points inside its line. Another checks that a caching
 * layouter draws the same glyphs as one with caching disabled. The last checks that one-line texts
 * measuring narrow enough stay on one line and fit the box's height; styleOf is the shared path
 * from an object's properties to a TextStyle.
 */
#include "report/model/Appearance.h"
#include "report/model/Report.h"
#include "report/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velkaro::report::text {
namespace {

// Keeps only files ending in .fr3 and sorts them, so the tests visit templates in the same order
// on every run.
std::vector<std::filesystem::path> corpusTemplates() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR))
        if (entry.path().extension() == ".fr3")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the whole file in binary mode, so the bytes reach the loader without line-ending
// translation.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Treats any component whose class name ends in MemoView as a text object.
bool isTextObject(const Component& component) {
    return component.className().ends_with("MemoView");
}

// The style a text object asks for, read from its own properties.
TextStyle styleOf(FontLibrary& fonts, const Component& object) {
    const Font font = readFont(object);
    TextStyle style;
    // Resolves the face from name, style and charset, then converts the template's font height to
    // an em size for that face.
    style.face = fonts.resolve(font.name, font.style, font.charset);
    style.emSize = fonts.emSizeFromFontHeight(style.face, font.height);
    style.styleBits = font.style;
    style.horizontal = readHorizontalAlign(object);
    style.vertical = readVerticalAlign(object);
    // The second argument of each read is the value used when the object lacks the property; word
    // wrap defaults to on.
    style.wordWrap = object.boolean("WordWrap", true);
    style.gapX = object.number("GapX", 2);
    style.gapY = object.number("GapY", 1);
    style.lineSpacing = object.number("LineSpacing", 2);
    style.paragraphGap = object.number("ParagraphGap", 0);
    style.charSpacing = object.number("CharSpacing", 0);
    style.rotation = int(object.integer("Rotation", 0));
    style.underlines = object.boolean("Underlines", false);
    return style;
}

// Every byte of the text that is not a break or a trailing blank lies on some line, and every
// glyph points at a character inside its line.
void expectConsistent(const LaidOutText& laidOut) {
    const std::string_view text = laidOut.text();
    // One flag per byte of the text, set for every byte that falls inside some line's range.
    std::vector<bool> covered(text.size(), false);
    for (size_t lineIndex = 0; lineIndex < laidOut.lineCount(); ++lineIndex) {
        const TextLine& line = laidOut.line(lineIndex);
        ASSERT_LE(line.textBegin, line.textEnd);
        ASSERT_LE(line.textEnd, text.size());
        ASSERT_TRUE(std::isfinite(line.baseline) && std::isfinite(line.x) && std::isfinite(line.width));
        // Relies on the two assertions above, which stop the check before a backwards or
        // out-of-range line could reach this fill.
        std::fill(covered.begin() + line.textBegin, covered.begin() + line.textEnd, true);
        // A line's runs are the consecutive indices from firstRun up to firstRun + runCount - 1.
        for (uint32_t runIndex = line.firstRun; runIndex < line.firstRun + line.runCount; ++runIndex) {
            const GlyphRun run = laidOut.run(runIndex);
            ASSERT_EQ(run.glyphs.size(), run.positions.size());
            ASSERT_EQ(run.glyphs.size(), run.clusters.size());
            for (size_t glyph = 0; glyph < run.glyphs.size(); ++glyph) {
                EXPECT_GE(run.clusters[glyph], line.textBegin);
                EXPECT_LT(run.clusters[glyph], line.textEnd);
                EXPECT_TRUE(std::isfinite(run.positions[glyph]));
            }
        }
    }
    for (size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (covered[index] || c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        ADD_FAILURE() << "byte " << index << " of \"" << text << "\" is on no line";
        // Stops at the first uncovered byte, so one bad text reports one failure.
        return;
    }
}

TEST(CorpusText, EveryTextObjectLaysOutWithEveryCharacterPlaced) {
    const auto files = corpusTemplates();
    ASSERT_FALSE(files.empty()) << "no templates in " << VELKARO_CORPUS_DIR;
    FontLibrary fonts;
    TextLayouter layouter(fonts);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        Report report;
        ASSERT_TRUE(report.load(readFile(file)));
        walkTree(report.root(), [&](const Component& component, size_t) {
            if (!isTextObject(component))
                return true;
            SCOPED_TRACE(std::string(component.attribute("Name")));
            const TextStyle style = styleOf(fonts, component);
            const LaidOutText laidOut =
                layouter.layout(component.text(), style, component.width(), component.height());
            expectConsistent(laidOut);
            return true;
        });
    }
}

// Runs may split differently (by script on the full path); the glyphs drawn must be the same.
struct Drawn {
    uint16_t glyph;
    uint32_t cluster;
    float x;
};

// Flattens all runs in order into glyph, cluster and x, so two layouts can be compared even when
// their runs split differently.
std::vector<Drawn> drawnGlyphs(const LaidOutText& text) {
    std::vector<Drawn> drawn;
    for (size_t run = 0; run < text.runCount(); ++run) {
        const GlyphRun glyphs = text.run(run);
        for (size_t index = 0; index < glyphs.glyphs.size(); ++index)
            drawn.push_back({glyphs.glyphs[index], glyphs.clusters[index], glyphs.positions[index]});
    }
    return drawn;
}

void expectSameGlyphs(const LaidOutText& a, const LaidOutText& b) {
    ASSERT_EQ(a.lineCount(), b.lineCount()) << a.text();
    const std::vector<Drawn> x = drawnGlyphs(a), y = drawnGlyphs(b);
    ASSERT_EQ(x.size(), y.size()) << a.text();
    for (size_t index = 0; index < x.size(); ++index) {
        EXPECT_EQ(x[index].glyph, y[index].glyph) << a.text();
        EXPECT_EQ(x[index].cluster, y[index].cluster) << a.text();
        // Positions are compared within 1e-3 to allow rounding; glyph ids and clusters must match
        // exactly.
        EXPECT_NEAR(x[index].x, y[index].x, 1e-3) << a.text();
    }
}

TEST(CorpusText, CachedLayoutEqualsShapingEveryText) {
    FontLibrary fonts;
    TextLayouter cached(fonts);
    TextLayouter shapingEveryText(fonts, Caching::Disabled);
    for (const auto& file : corpusTemplates()) {
        SCOPED_TRACE(file.filename().string());
        Report report;
        ASSERT_TRUE(report.load(readFile(file)));
        walkTree(report.root(), [&](const Component& component, size_t) {
            if (!isTextObject(component))
                return true;
            const TextStyle style = styleOf(fonts, component);
            // Twice through the cache: the second time answers from it.
            cached.layout(component.text(), style, component.width(), component.height());
            const LaidOutText a =
                cached.layout(component.text(), style, component.width(), component.height());
            const LaidOutText b =
                shapingEveryText.layout(component.text(), style, component.width(), component.height());
            expectSameGlyphs(a, b);
            return true;
        });
    }
}

// Trailing blanks hang past the line's end and take no room.
std::string_view withoutTrailingBlanks(std::string_view text) {
    // Drops spaces and tabs from the end only; leading and inner blanks stay.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

TEST(CorpusText, OneLineTextsStayOnOneLineWhereTheyFitAndShowIt) {
    FontLibrary fonts;
    TextLayouter layouter(fonts);
    for (const auto& file : corpusTemplates()) {
        SCOPED_TRACE(file.filename().string());
        Report report;
        ASSERT_TRUE(report.load(readFile(file)));
        walkTree(report.root(), [&](const Component& component, size_t) {
            const std::string_view text = withoutTrailingBlanks(component.text());
            // Skips non-text objects, texts that are empty after trimming and any text with a line
            // break, leaving only single-line texts.
            if (!isTextObject(component) || text.empty() ||
                text.find_first_of("\r\n") != std::string_view::npos)
                return true;
            const TextStyle style = styleOf(fonts, component);
            if (style.rotation != 0)
                return true;
            SCOPED_TRACE(std::string(component.attribute("Name")));
            const LaidOutText laidOut = layouter.layout(text, style, component.width(), component.height());
            // Expects one line only with no character spacing and a measured width within the
            // box's width less gapX; for example a 60-wide text in a 100-wide box with gapX 2
            // qualifies because 60 <= 98.
            if (style.charSpacing == 0 &&
                layouter.measureWidth(text, style.face, style.emSize) <= component.width() - style.gapX) {
                EXPECT_EQ(laidOut.lineCount(), 1u) << text;
            }
            // When the box is at least one line high plus gapY above and below, that single line
            // must also count as fitting within the height.
            if (laidOut.lineCount() == 1 &&
                component.height() >= layouter.lineHeight(style.face, style.emSize) + 2 * style.gapY) {
                EXPECT_EQ(laidOut.fittingLineCount(component.height()), 1u) << text;
            }
            return true;
        });
    }
}

} // namespace
} // namespace velkaro::report::text
