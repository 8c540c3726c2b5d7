// What a page's content stream says: lines of one pen joined, texts of a table in one text object,
// and painting order kept wherever a text and a line overlap.
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace velkaro::report::pdf {
namespace {

using testing::run;
using testing::temporaryPath;

size_t countOf(const std::string& content, const std::string& pattern) {
    const std::regex expression(pattern);
    return size_t(std::distance(std::sregex_iterator(content.begin(), content.end(), expression),
                                std::sregex_iterator()));
}

const Pen kGrey{{0.5f, 0.5f, 0.5f}, 0.33, {}};

// A table: three rows of three cells, each cell a text with a line under it, as bands print them.
void drawTable(PageContent& page, const FontFace& face, std::vector<testing::Shaped>& texts) {
    const double cells[] = {40, 140, 300, 420};
    for (int row = 0; row < 3; ++row) {
        const double top = 50 + row * 18.67;
        for (int cell = 0; cell < 3; ++cell) {
            texts.push_back(testing::shape(
                testing::kSans, 0, "Fila" + std::to_string(row) + "c" + std::to_string(cell) + "gy", 13.33));
            page.drawGlyphs(testing::runOf(face, texts.back(), 13.33, cells[cell] + 4, top + 12));
            page.line(cells[cell], top + 16, cells[cell + 1], top + 16, kGrey);
        }
    }
}

TEST(PageContent, TableTextsShareOneTextObjectAndRowLinesJoin) {
    FontFaces faces;
    const FontFace& face = faces.face(testing::kSans, 0);
    std::vector<testing::Shaped> texts;
    texts.reserve(9);
    PageContent page(600, 300);
    drawTable(page, face, texts);
    FinishedPage finished = page.finish(Compression::None);
    const std::string content = finished.content;
    EXPECT_EQ(countOf(content, "BT\n"), 1u) << content;
    EXPECT_EQ(countOf(content, "\\bS\n"), 1u) << content;
    EXPECT_EQ(countOf(content, " m\n"), 3u) << content; // one line a row, from 40 to 420
    EXPECT_EQ(countOf(content, "\n420 [-0-9.]+ l\n"), 3u) << content;
    // Pen settings come before the path, never between its points and its stroke.
    EXPECT_TRUE(std::regex_search(content, std::regex("RG\n0.33 w\n(?:[^\n]*\n)*?[-0-9. ]+ m\n"))) << content;
    EXPECT_EQ(countOf(content, " l\n[^\n]*(RG|w|d|J)\n"), 0u) << content;

    // Read back: every text where it was drawn, the line where it was drawn.
    const std::string path = temporaryPath("table.pdf");
    {
        std::ofstream out(path, std::ios::binary);
        PdfDocument document(out);
        document.addPage(std::move(finished));
        document.finish();
    }
    const auto words = testing::wordsOf(path);
    ASSERT_EQ(words.size(), 9u);
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto word = std::find_if(words.begin(), words.end(),
                                       [&](const testing::Word& w) { return w.text == texts[i].text; });
        ASSERT_NE(word, words.end()) << texts[i].text;
        EXPECT_NEAR(word->xMin, (std::array{44.0, 144.0, 304.0}[i % 3]) * 0.75, 0.5) << word->text;
        EXPECT_NEAR(word->yMax, (50 + double(i / 3) * 18.67 + 12) * 0.75, 4) << word->text;
    }
    const std::string pixel = run("pdftoppm -r 288 -x 400 -y " + std::to_string(int((50 + 16) * 3)) +
                                  " -W 1 -H 1 '" + path + "' | tail -c 3");
    ASSERT_EQ(pixel.size(), 3u);
    EXPECT_NEAR(uint8_t(pixel[0]), 128, 40) << "the first row's line at x 133 pt";
}

TEST(PageContent, TextOverALineIsDrawnAfterItAndALineOverATextAfterIt) {
    FontFaces faces;
    const FontFace& face = faces.face(testing::kSans, 0);
    const testing::Shaped word = testing::shape(testing::kSans, 0, "Tachado", 20);
    PageContent page(400, 200);
    page.line(10, 50, 300, 50, kGrey);                        // crosses the text's middle
    page.drawGlyphs(testing::runOf(face, word, 20, 20, 57));  // so the line goes first
    page.line(10, 57, 300, 57, Pen{{1, 0, 0}, 1, {}});        // over the text: after it
    page.drawGlyphs(testing::runOf(face, word, 20, 20, 120)); // far below: may go before it
    const std::string content = page.finish(Compression::None).content;
    // y runs up in the stream: the line at 50 is "10 150 m", the red one "10 143 m".
    const size_t crossing = content.find("10 150 m"), firstText = content.find("BT");
    ASSERT_NE(crossing, std::string::npos) << content;
    EXPECT_LT(crossing, firstText) << content;
    const size_t redLine = content.find("10 143 m");
    ASSERT_NE(redLine, std::string::npos) << content;
    EXPECT_GT(redLine, firstText) << content;
    EXPECT_GT(redLine, content.find("ET\n")) << content;
    EXPECT_EQ(countOf(content, "BT\n"), 1u) << content; // the far text joined the first one's object
}

TEST(PageContent, OnlyStraightContinuationsOfSolidLinesJoin) {
    const Pen dashed{{0, 0, 0}, 1, {4, 2}};
    const struct {
        const char* what;
        Pen first, second;
        double x2, y2, x3, y3; // the second line from the first one's end (100, 10)
        size_t moves, strokes;
    } cases[] = {
        {"straight on", kGrey, kGrey, 100, 10, 200, 10, 1, 1},
        {"a corner keeps both ends", kGrey, kGrey, 100, 10, 100, 90, 2, 1},
        {"doubling back", kGrey, kGrey, 100, 10, 50, 10, 2, 1},
        {"apart", kGrey, kGrey, 120, 10, 200, 10, 2, 1},
        {"another pen", kGrey, Pen{{0, 0, 0}, 0.33, {}}, 100, 10, 200, 10, 2, 2},
        {"dashes start afresh", dashed, dashed, 100, 10, 200, 10, 2, 2},
    };
    for (const auto& c : cases) {
        PageContent page(300, 300);
        page.line(10, 10, 100, 10, c.first);
        page.line(c.x2, c.y2, c.x3, c.y3, c.second);
        const std::string content = page.finish(Compression::None).content;
        EXPECT_EQ(countOf(content, " m\n"), c.moves) << c.what << "\n" << content;
        EXPECT_EQ(countOf(content, "\\bS\n"), c.strokes) << c.what << "\n" << content;
    }
}

} // namespace
} // namespace velkaro::report::pdf
