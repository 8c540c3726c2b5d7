// Text written through the page builder, read back the way a reader reads it.
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

namespace velkaro::report::pdf {
namespace {

using testing::kCjk;
using testing::kSans;
using testing::kSerif;
using testing::run;
using testing::runOf;
using testing::shape;
using testing::temporaryPath;
using testing::wordsOf;

constexpr double kA4Width = 793.7, kA4Height = 1122.5; // 1/96 inch

void writePages(const std::string& path, const std::vector<FinishedPage>& pages) {
    std::ofstream out(path, std::ios::binary);
    PdfDocument document(out);
    document.setInfo({"Listado", "Ana", "Ventas", "Velkaro", "Velkaro"});
    for (FinishedPage page : pages)
        document.addPage(std::move(page));
    document.finish();
}

TEST(PdfText, ExtractsEveryScriptExactly) {
    const std::vector<std::string> texts = {
        "Añadir cigüeña: ¿Qué año? ¡Sí! ÁÉÍÓÚ ñÑ €1.234,56",
        "Işık ğüşöç İĞÜŞÖÇ ıi",
        "Съешь же ещё этих мягких булок",
        "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία",
    };
    FontFaces faces;
    const FontFace& face = faces.face(kSans, 0);
    PageContent page(kA4Width, kA4Height);
    std::vector<testing::Shaped> shaped;
    for (const std::string& text : texts)
        shaped.push_back(shape(kSans, 0, text, 16));
    for (size_t i = 0; i < shaped.size(); ++i)
        page.drawGlyphs(runOf(face, shaped[i], 16, 40, 60 + 30 * double(i)));
    const std::string path = temporaryPath("scripts.pdf");
    writePages(path, {page.finish(Compression::Fast)});

    const std::string extracted = run("pdftotext -raw '" + path + "' -");
    for (const std::string& text : texts)
        EXPECT_NE(extracted.find(text + "\n"), std::string::npos) << text << "\nextracted:\n" << extracted;
}

TEST(PdfText, WordsStandWhereTheyWereDrawn) {
    FontFaces faces;
    const FontFace& face = faces.face(kSans, 0);
    PageContent page(kA4Width, kA4Height);
    struct Case {
        const char* text;
        double x, baseline, emSize;
    };
    const Case cases[] = {{"Izquierda", 40, 100, 13}, {"1.234,56", 500, 100, 13}, {"Grande", 200, 400, 40}};
    std::vector<testing::Shaped> shaped;
    for (const Case& c : cases)
        shaped.push_back(shape(kSans, 0, c.text, c.emSize));
    for (size_t i = 0; i < std::size(cases); ++i)
        page.drawGlyphs(runOf(face, shaped[i], cases[i].emSize, cases[i].x, cases[i].baseline));
    const std::string path = temporaryPath("positions.pdf");
    writePages(path, {page.finish(Compression::Fast)});

    const auto words = wordsOf(path);
    ASSERT_EQ(words.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(words[i].text, cases[i].text);
        EXPECT_NEAR(words[i].xMin, cases[i].x * 0.75, 0.5);
        // The word ends where its advances end: what right alignment relies on.
        EXPECT_NEAR(words[i].xMax, (cases[i].x + shaped[i].width) * 0.75, 0.5);
        EXPECT_LT(words[i].yMin, cases[i].baseline * 0.75);
        EXPECT_GT(words[i].yMax, cases[i].baseline * 0.75);
    }
}

TEST(PdfText, SyntheticStylesKeepTheirPlace) {
    // A face without its own bold or italic: stroked and slanted, on the same origin and advances.
    FontFaces faces;
    const FontFace& face = faces.face(kSans, 0);
    const auto shaped = shape(kSans, 0, "Negrita", 20);
    // Drawn one after another (one text object): upright after slanted must not stay slanted.
    const std::pair<bool, bool> styles[] = {
        {false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
    PageContent page(kA4Width, kA4Height);
    for (size_t i = 0; i < std::size(styles); ++i) {
        GlyphRun run = runOf(face, shaped, 20, 100, 100 + 50 * double(i));
        run.syntheticBold = styles[i].first;
        run.syntheticItalic = styles[i].second;
        page.drawGlyphs(run);
    }
    const std::string path = temporaryPath("synthetic.pdf");
    writePages(path, {page.finish(Compression::Fast)});
    const auto words = wordsOf(path);
    ASSERT_EQ(words.size(), std::size(styles));
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, "Negrita");
        EXPECT_NEAR(words[i].xMin, 100 * 0.75, 0.5) << i;
        EXPECT_NEAR(words[i].xMax, (100 + shaped.width) * 0.75, 0.5) << i;
    }
    // Stroked glyphs cover more of the page than filled ones.
    const auto ink = [&](int top) {
        const std::string gray =
            run("pdftoppm -r 96 -gray -x 100 -y " + std::to_string(top) + " -W 80 -H 30 '" + path + "'");
        int dark = 0;
        for (size_t i = gray.size() - 80 * 30; i < gray.size(); ++i)
            dark += uint8_t(gray[i]) < 128;
        return dark;
    };
    EXPECT_GT(ink(130), ink(80) * 11 / 10);
}

TEST(PdfText, LaidOutPositionsOverrideNaturalAdvances) {
    // Letter spacing as a layout applies it: each glyph moved further than its advance.
    FontFaces faces;
    const FontFace& face = faces.face(kSans, 0);
    testing::Shaped spaced = shape(kSans, 0, "ABC DEF", 20);
    for (size_t i = 0; i < spaced.xs.size(); ++i)
        spaced.xs[i] += float(i) * 1.5f;
    PageContent page(kA4Width, kA4Height);
    page.drawGlyphs(runOf(face, spaced, 20, 100, 100));
    const std::string path = temporaryPath("spacing.pdf");
    writePages(path, {page.finish(Compression::None)});
    const auto words = wordsOf(path);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1].text, "DEF");
    EXPECT_NEAR(words[1].xMin, (100 + spaced.xs[4]) * 0.75, 0.5);
}

TEST(PdfText, EachFaceEmbeddedOnceAndSubset) {
    FontFaces faces;
    const FontFace& sans = faces.face(kSans, 0);
    const FontFace& serif = faces.face(kSerif, 0);
    const FontFace& cjk = faces.face(kCjk, 0);
    const auto latin = shape(kSans, 0, "Factura 2024", 13);
    const auto latinSerif = shape(kSerif, 0, "Factura 2024", 13);
    const auto chinese = shape(kCjk, 0, "发票 日本語", 13);
    std::vector<FinishedPage> pages;
    for (int i = 0; i < 3; ++i) {
        PageContent page(kA4Width, kA4Height);
        page.drawGlyphs(runOf(sans, latin, 13, 40, 40));
        page.drawGlyphs(runOf(serif, latinSerif, 13, 40, 80));
        page.drawGlyphs(runOf(cjk, chinese, 13, 40, 120));
        pages.push_back(page.finish(Compression::Fast));
    }
    const std::string path = temporaryPath("fonts.pdf");
    writePages(path, pages);

    const std::string fonts = run("pdffonts '" + path + "'");
    const std::regex row(
        R"re(([A-Z]{6})\+(\S+)\s+(CID TrueType|CID Type 0C \(OT\))\s+(?:Identity-H|Custom)\s+(yes|no)\s+(yes|no)\s+(yes|no))re");
    std::map<std::string, int> names;
    for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), row); it != std::sregex_iterator();
         ++it) {
        ++names[(*it)[2].str()];
        EXPECT_EQ((*it)[4].str(), "yes") << "embedded: " << (*it)[0].str();
        EXPECT_EQ((*it)[5].str(), "yes") << "subset: " << (*it)[0].str();
        EXPECT_EQ((*it)[6].str(), "yes") << "ToUnicode: " << (*it)[0].str();
    }
    EXPECT_EQ(names, (std::map<std::string, int>{
                         {"LiberationSans", 1}, {"LiberationSerif", 1}, {"NotoSansCJKjp-Regular", 1}}))
        << fonts;
    const std::string text = run("pdftotext -raw '" + path + "' -");
    EXPECT_NE(text.find("发票 日本語"), std::string::npos) << text;
    // Three subset faces, not three whole ones (the CJK face alone is over 15 MB).
    EXPECT_LT(std::filesystem::file_size(path), 200u * 1024);
}

TEST(PdfText, MissingGlyphsDoNotExtractAsOtherCharacters) {
    // Liberation has no CJK: those characters shape to glyph 0, which must not read back as the
    // first character that happened to use it.
    FontFaces faces;
    const FontFace& face = faces.face(kSans, 0);
    const auto shaped = shape(kSans, 0, "ab漢字cd", 16);
    ASSERT_EQ(shaped.glyphs[2], 0);
    PageContent page(kA4Width, kA4Height);
    page.drawGlyphs(runOf(face, shaped, 16, 40, 40));
    const auto other = shape(kSans, 0, "x", 16);
    page.drawGlyphs(runOf(face, other, 16, 40, 80));
    const std::string path = temporaryPath("missing.pdf");
    writePages(path, {page.finish(Compression::Fast)});
    const std::string text = run("pdftotext -raw '" + path + "' -");
    EXPECT_EQ(text.find("漢"), std::string::npos);
    EXPECT_NE(text.find("ab"), std::string::npos) << text;
    EXPECT_NE(text.find("cd"), std::string::npos) << text;
    EXPECT_EQ(text.find("aba"), std::string::npos) << text;
}

TEST(PdfText, SpacesExtractAsSpacesAfterANoBreakSpaceSharedTheirGlyph) {
    // A face that draws U+00A0 with the space's glyph (Liberation has a glyph of its own, so the
    // run is made so here); amounts with no-break spaces come first, on this page and an earlier one.
    FontFaces faces;
    const FontFace& face = faces.face(kSans, 0);
    auto amount = shape(kSans, 0, "1 234,50", 16);
    amount.text = "1\xC2\xA0"
                  "234,50";
    for (size_t i = 2; i < amount.clusters.size(); ++i)
        ++amount.clusters[i]; // the no-break space takes two bytes
    const auto words = shape(kSans, 0, "Total saldo", 16);
    ASSERT_EQ(amount.glyphs[1], words.glyphs[5]);
    std::vector<FinishedPage> pages;
    PageContent first(kA4Width, kA4Height);
    first.drawGlyphs(runOf(face, amount, 16, 40, 40));
    pages.push_back(first.finish(Compression::Fast));
    PageContent second(kA4Width, kA4Height);
    second.drawGlyphs(runOf(face, amount, 16, 40, 40));
    second.drawGlyphs(runOf(face, words, 16, 40, 80));
    pages.push_back(second.finish(Compression::Fast));
    const std::string path = temporaryPath("spaces.pdf");
    writePages(path, pages);
    // pdftotext prints U+00A0 as a blank, so read the map itself: the glyph stands for U+0020.
    // Its code is one byte (glyph ids below 0x80) or two, 0x8000 + id.
    char entry[16];
    if (words.glyphs[5] < 0x80)
        std::snprintf(entry, sizeof entry, "<%02X>", unsigned(words.glyphs[5]));
    else
        std::snprintf(entry, sizeof entry, "<%04X>", 0x8000u | words.glyphs[5]);
    const std::string map =
        run("qpdf --qdf --object-streams=disable '" + path + "' - | grep -a '^" + entry + "'");
    EXPECT_EQ(map, std::string(entry) + "<0020>\n");
    EXPECT_NE(run("pdftotext -raw '" + path + "' -").find("Total saldo"), std::string::npos);
}

TEST(PdfText, LigatureClustersExtractAsTheirCharacters) {
    // Combining marks and ligatures: several characters on one glyph, several glyphs on one character.
    FontFaces faces;
    const FontFace& face = faces.face(kSerif, 0);
    const std::string texts[] = {"oficina fluye", "Cafe\xCC\x81 n\xCC\x83"};
    PageContent page(kA4Width, kA4Height);
    std::vector<testing::Shaped> shaped;
    for (const std::string& text : texts)
        shaped.push_back(shape(kSerif, 0, text, 16));
    for (size_t i = 0; i < shaped.size(); ++i)
        page.drawGlyphs(runOf(face, shaped[i], 16, 40, 40 + 40 * double(i)));
    const std::string path = temporaryPath("clusters.pdf");
    writePages(path, {page.finish(Compression::Fast)});
    const std::string text = run("pdftotext -raw '" + path + "' -");
    EXPECT_NE(text.find("oficina fluye"), std::string::npos) << text;
    EXPECT_NE(text.find("Caf"), std::string::npos) << text;
}

TEST(PdfText, MalformedRunsAndGeometryStillGiveAValidFile) {
    // What a careless caller might pass: ids past the face's glyphs, clusters past the text,
    // fewer positions than glyphs, sizes and coordinates that are not numbers.
    FontFaces faces;
    const FontFace& face = faces.face(kSans, 0);
    const std::vector<uint16_t> glyphs = {36, 65535, 0, 40, 41};
    const std::vector<float> xs = {0, 10, 20};
    const std::vector<uint32_t> clusters = {0, 100, 2, 3, 1000};
    const double notANumber = std::nan(""), infinite = HUGE_VAL;
    PageContent page(kA4Width, kA4Height);
    const double sizes[] = {16, 0, -5, notANumber};
    for (const double emSize : sizes) {
        GlyphRun run;
        run.face = &face;
        run.emSize = emSize;
        run.glyphs = glyphs;
        run.xs = xs;
        run.clusters = clusters;
        run.text = "ABCD";
        run.textEnd = 50;
        run.originX = 40;
        run.baselineY = 40;
        page.drawGlyphs(run);
    }
    page.fillRectangle(notANumber, infinite, -infinite, 10, {0, 0, 0});
    page.line(0, 0, notANumber, 5, Pen{{1, 0, 0}, infinite, {notANumber, -1}});
    page.rotate(notANumber, 10, 10);
    page.ellipse(10, 10, 0, 0);
    page.restore(); // unbalanced
    page.save();    // left open
    const std::string path = temporaryPath("malformed.pdf");
    writePages(path, {page.finish(Compression::Fast)});
    EXPECT_NE(run("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos)
        << run("qpdf --check '" + path + "' 2>&1");
    EXPECT_NE(run("pdftotext '" + path + "' -").find("A"), std::string::npos);
    // Readers refuse a dash array of zeros; the nonsense pen must have become solid.
    const std::string content = run("qpdf --qdf --object-streams=disable '" + path + "' - | grep -a ' d$'");
    EXPECT_EQ(content.find("[0"), std::string::npos) << content;
}

} // namespace
} // namespace velkaro::report::pdf
