// Rich text objects print their paragraphs one under the other, each in its own font, with the
// report's expressions evaluated, cut at the object's bottom or stretched, and move as one object.
#include "EngineFixture.h"

#include "report/model/Component.h"
#include "report/model/Picture.h"
#include "report/pages/TextDump.h"

#include <gtest/gtest.h>

#include <string>

namespace velkaro::report::testing {
namespace {

constexpr const char* kRtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                             "\\pard\\qc\\b\\f0\\fs24 Fila [filas.\"n\"]\\b0\\par\n"
                             "\\pard\\fs16 Segunda l\\'ednea\\par\n\\fs16 Tercera\\par\n}";

std::string page(std::string_view richOptions, std::string_view bandOptions) {
    return R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="60" DataSetName="filas" )" +
           std::string(bandOptions) + R"(>
                <TfrxMemoView Name="Arriba" Left="0" Top="0" Width="100" Height="10" StretchMode="smActualHeight" Text="[filas.&#34;texto&#34;]"/>
                <TfrxRichView Name="Rico" Left="0" Top="12" Width="300" Height="30" GapX="2" GapY="1" )" +
           std::string(richOptions) + R"(/>
              </TfrxMasterData>)";
}

std::vector<DumpLine> prepare(std::string_view richOptions, std::string_view bandOptions, const char* text) {
    PreparedFixture fixture(reportXml(page(richOptions, bandOptions)));
    Component* rich = fixture.report.root().findByName("Rico");
    EXPECT_NE(rich, nullptr);
    if (rich)
        writeRichText(*rich, kRtf);
    fixture.addDataset(std::make_unique<TableDataset>(
        "filas", std::vector<std::string>{"n", "texto"},
        std::vector<TableDataset::Row>{{Variant(int64_t(7)), Variant(std::string(text))}}));
    const PreparationResult result = fixture.prepare();
    EXPECT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();
    return linesNamed(parseDump(dumpText(result.report)), "Rico");
}

TEST(RichText, ParagraphsStackCutAtTheBottomOrStretchAndMoveTogether) {
    // Cut: 30 high holds the first two paragraphs (16 and 11 px fonts) only.
    std::vector<DumpLine> lines = prepare("", "", "a");
    ASSERT_EQ(lines.size(), 3u); // frame, two paragraphs
    EXPECT_EQ(lines[1].text, "Fila 7");
    EXPECT_EQ(lines[2].text, "Segunda l\xC3\xADnea");
    const double top = lines[0].y;
    EXPECT_NEAR(lines[1].y, top + 1, 0.01); // the object's top gap
    EXPECT_NEAR(lines[2].y, lines[1].y + lines[1].height, 0.01);
    EXPECT_NEAR(lines[2].y + lines[2].height, top + 30, 0.01); // cut at the object's bottom
    EXPECT_LT(lines[2].height, 13);

    // Stretched in a stretched band, with the memo above grown by two lines: all three paragraphs,
    // the frame as tall as they need, everything moved down together.
    lines = prepare(R"(StretchMode="smActualHeight")", R"(Stretched="True")", "uno\ndos\ntres");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].text, "Tercera");
    EXPECT_GT(lines[0].y, top + 20);
    EXPECT_NEAR(lines[1].y, lines[0].y + 1, 0.01);
    EXPECT_NEAR(lines[0].height, lines[3].y + lines[3].height + 1 - lines[0].y, 0.01);
}

} // namespace
} // namespace velkaro::report::testing
