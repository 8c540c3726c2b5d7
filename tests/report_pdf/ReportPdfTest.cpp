// Prepared pages written with writePdf: texts where the layout put them, frames, fills, shapes,
// barcodes, check boxes, rotated text, outline, and the same file from one thread or several.
#include "PdfTestSupport.h"

#include "report/pdf/ReportPdf.h"
#include "report/text/TextLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velkaro::report::pdf {
namespace {

using testing::run;
using testing::temporaryPath;
using testing::wordsOf;

// Each test gets a fresh font library, layouter and report. The report keeps a pointer to fonts,
// so the fixture must outlive every write.
class ReportPdf : public ::testing::Test {
protected:
    text::FontLibrary fonts;
    // Members are initialised in declaration order, so fonts exists before the layouter receives
    // it.
    text::TextLayouter layouter{fonts};
    PreparedReport report;

    ReportPdf() { report.fonts = &fonts; }

    // Items refer to an appearance by its position, so this returns the index of the entry just
    // appended.
    uint32_t appearance(const Frame& frame, const Fill& fill) {
        report.appearances.push_back({frame, fill});
        return uint32_t(report.appearances.size() - 1);
    }

    // Lays the text out at the box's own width and height with a fixed font height. The rotation
    // goes both to the style the layout uses and to the item that is drawn.
    TextItem textItem(const std::string& content, Box box, HorizontalAlign align = HorizontalAlign::Left,
                      int rotation = 0, const char* font = "Arial") {
        text::TextStyle style;
        style.face = fonts.resolve(font, 0);
        style.emSize = fonts.emSizeFromFontHeight(style.face, -13);
        style.horizontal = align;
        style.rotation = rotation;
        TextItem item;
        item.box = box;
        item.text = layouter.layout(content, style, box.width, box.height);
        item.rotation = int16_t(rotation);
        return item;
    }

    // The stream is destroyed before the caller gets the path back, so the file is complete when
    // pdftoppm or pdftotext opens it. Warnings from the last write replace earlier ones.
    std::string write(const std::string& name, PdfOptions options = {}) {
        const std::string path = temporaryPath(name);
        std::ofstream out(path, std::ios::binary);
        warnings = writePdf(report, options, out);
        return path;
    }

    std::vector<std::string> warnings;
};

// Pixel (r, g, b) of a page rendered at 96 dpi, so that one template unit is one pixel.
std::array<int, 3> pixel(const std::string& path, int page, int x, int y) {
    // Crops a single pixel at (x, y). The PPM header comes first, so the pixel's three RGB bytes
    // are the last three of the output.
    const std::string ppm =
        run("pdftoppm -r 96 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -x " +
            std::to_string(x) + " -y " + std::to_string(y) + " -W 1 -H 1 '" + path + "'");
    // Output shorter than one pixel means poppler produced nothing, and {-1, -1, -1} then fails
    // any colour match.
    if (ppm.size() < 3)
        return {-1, -1, -1};
    const size_t at = ppm.size() - 3;
    return {uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
}

// Pixels darker than mid-grey in a rectangle of the page rendered at 96 dpi.
int darkPixels(const std::string& path, int x, int y, int width, int height) {
    // With -gray each pixel is one byte after the header, so the last width × height bytes are the
    // crop. No page is chosen, so the callers use one-page files.
    const std::string ppm =
        run("pdftoppm -r 96 -gray -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " +
            std::to_string(width) + " -H " + std::to_string(height) + " '" + path + "'");
    const size_t pixels = size_t(width * height);
    if (ppm.size() < pixels)
        return -1;
    int dark = 0;
    for (size_t i = ppm.size() - pixels; i < ppm.size(); ++i)
        dark += uint8_t(ppm[i]) < 128;
    return dark;
}

// Matches an {r, g, b} pixel when every channel lies within 40 of the expected value. A {-1, -1,
// -1} from a failed render stays far from any real colour.
MATCHER_P(IsColour, expected, "") {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(arg[i] - expected[i]) > 40)
            return false;
    return true;
}

// pdftotext should read five words: "Cliente:", "Núñez", "1.234,56", "Total" and "general".
// Multiplying by 0.75 turns template units (96 per inch) into points (72 per inch).
TEST_F(ReportPdf, TextsStandWhereTheLayoutPutThem) {
    PreparedPage page;
    const Box left{40, 40, 200, 20}, right{300, 40, 150, 20}, centred{40, 100, 400, 20};
    page.items.push_back(textItem("Cliente: Núñez", left));
    page.items.push_back(textItem("1.234,56", right, HorizontalAlign::Right));
    page.items.push_back(textItem("Total general", centred, HorizontalAlign::Center));
    report.pages.push_back(page);
    const std::string path = write("report-texts.pdf");

    const auto words = wordsOf(path);
    ASSERT_EQ(words.size(), 5u) << run("pdftotext -bbox '" + path + "' -");
    const auto& first = std::get<TextItem>(page.items[0]).text;
    // The first glyph's origin: box left plus the layout's position, in points.
    EXPECT_NEAR(words[0].xMin, (left.left + first.run(0).positions[0]) * 0.75, 0.5);
    EXPECT_EQ(words[1].text, "Núñez");
    // A right-aligned amount ends where its box ends, less the gap.
    EXPECT_EQ(words[2].text, "1.234,56");
    // The right box ends at 450 units, so the amount must end at (450 − 2) × 0.75 = 336 pt.
    EXPECT_NEAR(words[2].xMax, (right.right() - 2) * 0.75, 0.5);
    // Centred: equal room on both sides.
    const double centre = (words[3].xMin + words[4].xMax) / 2;
    // The centred box spans 40 to 440, so its middle is at 240 units, which is 180 pt.
    EXPECT_NEAR(centre, (centred.left + centred.width / 2) * 0.75, 0.5);
    // On its baseline: the word's box holds the baseline.
    const double baseline = (left.top + first.line(0).baseline) * 0.75;
    EXPECT_LT(words[0].yMin, baseline);
    EXPECT_GT(words[0].yMax, baseline);
    EXPECT_TRUE(warnings.empty());
}

// A centred memo wraps and has an empty fourth line. Each line that holds text must start, in the
// PDF, at the box left plus the line's x, on the line's own baseline.
TEST_F(ReportPdf, EveryLineOfAMemoOnItsBaseline) {
    PreparedPage page;
    const Box box{100, 100, 150, 200};
    page.items.push_back(
        textItem("Primera línea del texto, segunda línea\nTercera\n\nQuinta", box, HorizontalAlign::Center));
    report.pages.push_back(page);
    const std::string path = write("report-memo.pdf");
    const text::LaidOutText& laidOut = std::get<TextItem>(page.items[0]).text;
    ASSERT_GE(laidOut.lineCount(), 4u);
    const auto words = wordsOf(path);
    for (size_t index = 0; index < laidOut.lineCount(); ++index) {
        const text::TextLine& line = laidOut.line(index);
        // The empty line between "Tercera" and "Quinta" has no word to look for.
        if (line.textEnd == line.textBegin)
            continue;
        const double baseline = (box.top + line.baseline) * 0.75;
        const double left = (box.left + line.x) * 0.75;
        // Takes the first word in pdftotext's order whose box straddles this line's baseline; for
        // a centred line that is its leftmost word.
        const auto first = std::find_if(words.begin(), words.end(), [&](const testing::Word& word) {
            return word.yMin < baseline && word.yMax > baseline;
        });
        ASSERT_NE(first, words.end()) << "line " << index;
        EXPECT_NEAR(first->xMin, left, 0.5) << "line " << index;
        // The word found must be the text that the line begins with, which shows the right line
        // was matched.
        EXPECT_EQ(laidOut.text().substr(line.textBegin, first->text.size()), first->text);
    }
}

// Three items are turned by 90, 270 and 180 degrees. Each must be read as one word lying inside
// its own box.
TEST_F(ReportPdf, RotatedTextReadsAlongItsBox) {
    PreparedPage page;
    page.items.push_back(textItem("Vertical", Box{100, 100, 20, 200}, HorizontalAlign::Left, 90));
    page.items.push_back(textItem("Abajo", Box{300, 100, 20, 200}, HorizontalAlign::Left, 270));
    page.items.push_back(textItem("Invertido", Box{100, 400, 200, 20}, HorizontalAlign::Left, 180));
    report.pages.push_back(page);
    const std::string path = write("report-rotated.pdf");
    const auto words = wordsOf(path);
    ASSERT_EQ(words.size(), 3u) << run("pdftotext -bbox '" + path + "' -");
    const Box boxes[] = {{100, 100, 20, 200}, {300, 100, 20, 200}, {100, 400, 200, 20}};
    for (size_t i = 0; i < 3; ++i) {
        const auto match = std::find_if(words.begin(), words.end(), [&](const testing::Word& word) {
            return word.xMin >= boxes[i].left * 0.75 - 1 && word.xMax <= boxes[i].right() * 0.75 + 1 &&
                   word.yMin >= boxes[i].top * 0.75 - 1 && word.yMax <= boxes[i].bottom() * 0.75 + 1;
        });
        EXPECT_NE(match, words.end()) << "nothing inside box " << i;
    }
    // Left-aligned text turned by 90 degrees starts at the bottom of its box, by 270 at the top.
    EXPECT_GT(darkPixels(path, 100, 220, 20, 80), 20);
    EXPECT_EQ(darkPixels(path, 100, 100, 20, 100), 0);
    EXPECT_GT(darkPixels(path, 300, 100, 20, 80), 20);
    EXPECT_EQ(darkPixels(path, 300, 200, 20, 100), 0);
}

TEST_F(ReportPdf, FramesFillsAndShadowsAreDrawnOnTheirEdges) {
    Frame frame;
    frame.sides = kFrameLeft | kFrameTop | kFrameRight | kFrameBottom;
    // The top side is four units wide and centred on the box edge, so it covers y 98 to 102; that
    // is why both y 100 and y 98 are expected red.
    frame.top = {0x0000FF, LineStyle::Solid, 4};     // red (BGR)
    frame.bottom = {0xFF0000, LineStyle::Double, 2}; // blue, double
    frame.left = frame.right = {0x000000, LineStyle::Solid, 2};
    frame.dropShadow = true;
    frame.shadowWidth = 6;
    frame.shadowColor = 0x808080;
    Fill fill;
    fill.backColor = 0x00FF00; // green
    PreparedPage page;
    // The box ends at y 200. The double bottom line shows at y 198 and y 202, and the gap at y 200
    // shows the grey shadow. The shadow is six units wide, so x 304 and y 205 fall inside it.
    page.items.push_back(FrameFillItem{{100, 100, 200, 100}, appearance(frame, fill)});
    Fill glass;
    glass.kind = FillKind::Glass;
    glass.backColor = 0x000080; // dark red
    page.items.push_back(FrameFillItem{{400, 100, 100, 100}, appearance(Frame{}, glass)});
    report.pages.push_back(page);
    const std::string path = write("report-frames.pdf");

    EXPECT_THAT(pixel(path, 1, 200, 150), IsColour(std::array<int, 3>{0, 255, 0})) << "fill";
    EXPECT_THAT(pixel(path, 1, 200, 100), IsColour(std::array<int, 3>{255, 0, 0})) << "top side";
    EXPECT_THAT(pixel(path, 1, 200, 98), IsColour(std::array<int, 3>{255, 0, 0})) << "top side, outer half";
    EXPECT_THAT(pixel(path, 1, 200, 198), IsColour(std::array<int, 3>{0, 0, 255}))
        << "inner line of the double";
    EXPECT_THAT(pixel(path, 1, 200, 202), IsColour(std::array<int, 3>{0, 0, 255}))
        << "outer line of the double";
    EXPECT_THAT(pixel(path, 1, 200, 200), IsColour(std::array<int, 3>{128, 128, 128}))
        << "gap of the double, where the shadow shows through";
    EXPECT_THAT(pixel(path, 1, 100, 150), IsColour(std::array<int, 3>{0, 0, 0})) << "left side";
    EXPECT_THAT(pixel(path, 1, 304, 150), IsColour(std::array<int, 3>{128, 128, 128}))
        << "shadow at the right";
    EXPECT_THAT(pixel(path, 1, 200, 205), IsColour(std::array<int, 3>{128, 128, 128})) << "shadow below";
    EXPECT_THAT(pixel(path, 1, 450, 180), IsColour(std::array<int, 3>{128, 0, 0})) << "glass, lower half";
    // The glass fill is expected to show the plain back colour in its lower half and a lighter
    // colour in its upper half.
    EXPECT_THAT(pixel(path, 1, 450, 120), IsColour(std::array<int, 3>{191, 127, 127})) << "glass, upper half";
}

// Draws shapes, a line, a barcode and three check boxes, then checks pixels. Each colour is given
// in the reverse byte order noted in the fixture's frame test, so 0xFF0000 is expected as blue.
TEST_F(ReportPdf, ShapesLinesBarcodesAndCheckBoxes) {
    Frame outline;
    outline.color = 0x000000;
    outline.width = 2;
    Fill yellow;
    yellow.backColor = 0x00FFFF;
    PreparedPage page;
    page.items.push_back(ShapeItem{{50, 50, 100, 60}, ShapeKind::Ellipse, 0, appearance(outline, yellow)});
    page.items.push_back(ShapeItem{{200, 50, 100, 60}, ShapeKind::Diamond, 0, appearance(outline, yellow)});
    LineItem line;
    line.from = {50, 200};
    line.to = {300, 200};
    line.width = 2;
    line.color = 0xFF0000;
    line.arrows = kArrowAtEnd;
    line.arrowLength = 20;
    line.arrowWidth = 8;
    page.items.push_back(line);
    BarcodeItem barcode;
    barcode.box = {50, 300, 200, 60};
    auto bars = std::make_shared<BarcodeDrawing>();
    for (int i = 0; i < 10; ++i)
        bars->bars.push_back({float(50 + i * 20), 300, 10, 40});
    bars->textBox = {50, 340, 200, 20};
    bars->humanText = textItem("12345678", bars->textBox, HorizontalAlign::Center).text;
    barcode.drawing = bars;
    page.items.push_back(barcode);
    CheckBoxItem check;
    check.box = {400, 300, 40, 40};
    check.checked = true;
    check.kind = CheckKind::Cross;
    page.items.push_back(check);
    CheckBoxItem unticked; // a line mark while unticked
    unticked.box = {500, 300, 40, 40};
    unticked.uncheckedKind = CheckKind::LineMark;
    page.items.push_back(unticked);
    CheckBoxItem empty; // no mark while unticked
    empty.box = {600, 300, 40, 40};
    empty.kind = CheckKind::LineMark;
    page.items.push_back(empty);
    report.pages.push_back(page);
    const std::string path = write("report-shapes.pdf");

    EXPECT_THAT(pixel(path, 1, 100, 80), IsColour(std::array<int, 3>{255, 255, 0})) << "ellipse inside";
    // (53, 53) and (205, 55) lie inside the shapes' bounding boxes but outside the curve and the
    // slanted sides, so they must stay white.
    EXPECT_THAT(pixel(path, 1, 53, 53), IsColour(std::array<int, 3>{255, 255, 255})) << "ellipse's corner";
    EXPECT_THAT(pixel(path, 1, 250, 80), IsColour(std::array<int, 3>{255, 255, 0})) << "diamond inside";
    EXPECT_THAT(pixel(path, 1, 205, 55), IsColour(std::array<int, 3>{255, 255, 255})) << "diamond's corner";
    EXPECT_THAT(pixel(path, 1, 150, 200), IsColour(std::array<int, 3>{0, 0, 255})) << "line";
    // The line runs along y = 200 and is two units wide, so y 203 is touched only where the
    // eight-unit-wide arrow head spans x 280 to 300.
    EXPECT_THAT(pixel(path, 1, 290, 203), IsColour(std::array<int, 3>{0, 0, 255})) << "arrow head";
    EXPECT_THAT(pixel(path, 1, 250, 203), IsColour(std::array<int, 3>{255, 255, 255})) << "beside the line";
    EXPECT_THAT(pixel(path, 1, 55, 320), IsColour(std::array<int, 3>{0, 0, 0})) << "bar";
    EXPECT_THAT(pixel(path, 1, 65, 320), IsColour(std::array<int, 3>{255, 255, 255})) << "space";
    EXPECT_THAT(pixel(path, 1, 420, 320), IsColour(std::array<int, 3>{0, 0, 0})) << "cross";
    // Each check-box mark is sampled at its box's centre. The last box is unticked and has only a
    // ticked kind set, so its centre must stay white.
    EXPECT_THAT(pixel(path, 1, 520, 320), IsColour(std::array<int, 3>{0, 0, 0})) << "unticked mark";
    EXPECT_THAT(pixel(path, 1, 510, 310), IsColour(std::array<int, 3>{255, 255, 255})) << "beside it";
    EXPECT_THAT(pixel(path, 1, 620, 320), IsColour(std::array<int, 3>{255, 255, 255})) << "unticked, no mark";
    EXPECT_NE(run("pdftotext '" + path + "' -").find("12345678"), std::string::npos);
}

// The text mixes scripts that the first face lacks, so the writer must use a fallback face, and
// the text must still extract unchanged.
TEST_F(ReportPdf, CharactersTheFaceLacksComeFromAFallbackAndExtract) {
    PreparedPage page;
    page.items.push_back(textItem("Pedido 注文 Заказ Παραγγελία", Box{40, 40, 500, 20}));
    report.pages.push_back(page);
    const std::string path = write("report-fallback.pdf");
    EXPECT_NE(run("pdftotext -raw '" + path + "' -").find("Pedido 注文 Заказ Παραγγελία"), std::string::npos)
        << run("pdftotext -raw '" + path + "' -");
    const std::string fonts = run("pdffonts '" + path + "'");
    // Embedded subset fonts have a '+' in their name, so two '+' means the page uses exactly two
    // subset fonts: the face and one fallback.
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '+'), 2) << fonts;
}

// Writes 40 pages with outline entries using one, two and five threads. Each file must have the
// same metadata and outline and pass qpdf's check, and all three must give the same text.
TEST_F(ReportPdf, ManyPagesInOrderFromAnyNumberOfThreads) {
    report.information.name = "Listado de clientes";
    report.information.author = "Contabilidad";
    for (int i = 0; i < 40; ++i) {
        PreparedPage page;
        if (i % 3 == 1)
            std::swap(page.paperWidth, page.paperHeight);
        page.items.push_back(textItem("Página " + std::to_string(i + 1), Box{40, 40, 300, 20}));
        report.pages.push_back(std::move(page));
        report.outline.push_back({"Grupo " + std::to_string(i + 1), uint32_t(i), 40, {}});
    }
    PdfOptions options;
    options.outline = true;
    options.subject = "Exportación";
    std::vector<std::string> texts;
    for (const unsigned threads : {1u, 2u, 5u}) {
        options.threads = threads;
        const std::string path = write("report-pages-" + std::to_string(threads) + ".pdf", options);
        texts.push_back(run("pdftotext -layout '" + path + "' -"));
        const std::string info = run("pdfinfo -f 2 -l 2 '" + path + "'");
        EXPECT_NE(info.find("Pages:           40"), std::string::npos) << info;
        EXPECT_NE(info.find("Page    2 size:  841.875 x 595.275 pts"), std::string::npos) << info;
        EXPECT_NE(info.find("Title:           Listado de clientes"), std::string::npos) << info;
        EXPECT_NE(info.find("Author:          Contabilidad"), std::string::npos) << info;
        EXPECT_NE(info.find("Subject:         Exportación"), std::string::npos) << info;
        EXPECT_NE(run("qpdf --json --json-key=outlines '" + path + "'").find("Grupo 40"), std::string::npos);
        EXPECT_NE(run("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"),
                  std::string::npos);
    }
    size_t position = 0;
    for (int i = 0; i < 40; ++i) {
        // The search resumes after the last match, so the pages must appear in order. The trailing
        // newline keeps "Página 1" from matching "Página 10".
        position = texts[0].find("Página " + std::to_string(i + 1) + "\n", position);
        ASSERT_NE(position, std::string::npos) << "page " << i + 1 << " out of order";
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[0], texts[2]);

    options.outline = false;
    EXPECT_EQ(run("qpdf --json --json-key=outlines '" + write("report-no-outline.pdf", options) + "'")
                  .find("Grupo"),
              std::string::npos);
}

// One picture is in an unsupported format and one is broken. Items use picture 0, then 1, then 0
// again, and exactly two warnings are expected. The file must still be valid.
TEST_F(ReportPdf, PicturesItCannotDrawAreReported) {
    report.pictures.push_back({"emf", std::string("\x01\0\0\0", 4), 10, 10});
    report.pictures.push_back({"png", "not a png", 10, 10});
    PreparedPage page;
    for (uint32_t picture : {0u, 1u, 0u}) {
        PictureItem item;
        item.box = {40, 40, 100, 100};
        item.setDrawRectangle(item.box);
        item.picture = picture;
        page.items.push_back(item);
    }
    report.pages.push_back(page);
    const std::string path = write("report-bad-pictures.pdf");
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_NE(run("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
}

} // namespace
} // namespace velkaro::report::pdf
