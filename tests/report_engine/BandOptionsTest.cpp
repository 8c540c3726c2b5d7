// Band and page options asserted on the dump: child bands that fill rows (ToNRows, ToNRowsMode),
// report pages that go on below the previous one (PrintOnPreviousPage), bands kept off paper
// (Printable).
#include "EngineFixture.h"

#include "report/model/Component.h"
#include "report/model/Picture.h"
#include "report/pages/TextDump.h"

#include <gtest/gtest.h>

#include <string>

namespace velkaro::report::testing {
namespace {

// Dataset "filas" with one column "n" holding 1 to count; a count of 0 gives no rows.
std::unique_ptr<TableDataset> numbers(int count) {
    std::vector<TableDataset::Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant(int64_t(i))});
    return std::make_unique<TableDataset>("filas", std::vector<std::string>{"n"}, std::move(rows));
}

// Prepares the report, turns every diagnostic into a test failure, and returns the dump parsed
// back into lines.
std::vector<DumpLine> prepared(PreparedFixture& fixture) {
    const PreparationResult result = fixture.prepare();
    EXPECT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();
    return parseDump(dumpText(result.report));
}

// Names of the text lines, in dump order.
std::vector<std::string> textNames(const std::vector<DumpLine>& lines) {
    std::vector<std::string> names;
    for (const DumpLine& line : lines)
        if (line.kind == "text")
            names.push_back(line.name);
    return names;
}

// Page body with MasterData1 linked to the child band Relleno, plus Footer1. childOptions is
// spliced into Relleno's tag, so an empty string leaves it a plain child.
std::string fillingPage(std::string_view childOptions) {
    return R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="filas" Child="Relleno">
                <TfrxMemoView Name="Fila" Left="0" Top="0" Width="200" Height="20" Text="[filas.&#34;n&#34;]"/>
              </TfrxMasterData>
              <TfrxFooter Name="Footer1" Left="0" Top="100" Width="718" Height="20">
                <TfrxMemoView Name="Pie" Left="0" Top="0" Width="200" Height="20" Text="fin"/>
              </TfrxFooter>
              <TfrxChild Name="Relleno" Left="0" Top="75" Width="718" Height="20" )" +
           std::string(childOptions) + R"(>
                <TfrxMemoView Name="Hueco" Left="0" Top="0" Width="200" Height="20" Text="-"/>
              </TfrxChild>)";
}

TEST(BandOptions, ChildBandsFillRowsAfterTheLastRow) {
    struct Case {
        const char* options;
        int rows;
        int fillers;
    };
    // Worked: ToNRows 5 with 3 rows adds 2 fillers to reach 5 in all; rmAddToCount 2 adds 2
    // whatever the row count.
    const Case cases[] = {
        {"", 3, 3},                                          // a plain child follows every row
        {R"(ToNRows="5")", 3, 2},                            // up to five rows in all
        {R"(ToNRows="5" ToNRowsMode="rmCount")", 6, 0},      // already more rows than that
        {R"(ToNRows="2" ToNRowsMode="rmAddToCount")", 3, 2}, // two more, whatever the rows
        {R"(ToNRows="4" ToNRowsMode="rmAddToCount")", 0, 0}, // no rows: the band does not print
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.options);
        PreparedFixture fixture(reportXml(fillingPage(testCase.options)));
        fixture.addDataset(numbers(testCase.rows));
        const std::vector<std::string> names = textNames(prepared(fixture));
        std::vector<std::string> expected;
        for (int row = 0; row < testCase.rows; ++row) {
            expected.push_back("Fila");
            // A plain child prints after each row; with options, the fillers all come after the
            // last row.
            if (std::string_view(testCase.options).empty())
                expected.push_back("Hueco");
        }
        if (!std::string_view(testCase.options).empty())
            expected.insert(expected.end(), size_t(testCase.fillers), "Hueco");
        // With no rows, neither rows, fillers nor footer print.
        if (testCase.rows > 0)
            expected.push_back("Pie");
        EXPECT_EQ(names, expected);
    }
}

// A page 100 mm high with 10 mm margins: 302.36 units for bands; three rows and the footer kept
// below the fillers take 80, so eleven 20-unit fillers fit and a twelfth would not.
TEST(BandOptions, ChildBandFillsTheRestOfThePage) {
    // The third argument of reportXml carries the page's attributes: 100 mm paper with 10 mm
    // margins.
    PreparedFixture fixture(reportXml(fillingPage(R"(ToNRowsMode="rmTillPageEnds")"), {},
                                      R"(PaperWidth="210" PaperHeight="100" PaperSize="256" LeftMargin="10"
                                         RightMargin="10" TopMargin="10" BottomMargin="10")"));
    fixture.addDataset(numbers(3));
    const std::vector<DumpLine> lines = prepared(fixture);
    const std::vector<DumpLine> fillers = linesNamed(lines, "Hueco");
    EXPECT_EQ(fillers.size(), 11u);
    for (const DumpLine& line : fillers)
        EXPECT_EQ(line.page, 1);
    const std::vector<DumpLine> footer = linesNamed(lines, "Pie");
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(footer[0].page, 1);
    // The footer follows 3 rows and 11 fillers: the 37.80 top margin plus 14 bands of 20.
    EXPECT_NEAR(footer[0].y, 37.80 + 14 * 20, 0.01);
}

// Two report pages; Page2 has a 30-high title and a one-row master data band, with
// PrintOnPreviousPage added when asked.
std::string twoPages(bool onPreviousPage) {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
  <TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="filas">
    <TfrxMemoView Name="Fila" Left="0" Top="0" Width="200" Height="20" Text="[filas.&#34;n&#34;]"/>
  </TfrxMasterData>
</TfrxReportPage>
<TfrxReportPage Name="Page2" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" )") +
           (onPreviousPage ? R"(PrintOnPreviousPage="True")" : "") + R"(>
  <TfrxReportTitle Name="Titulo2" Left="0" Top="0" Width="718" Height="30">
    <TfrxMemoView Name="Segunda" Left="0" Top="0" Width="200" Height="20" Text="segunda"/>
  </TfrxReportTitle>
  <TfrxMasterData Name="MasterData2" Left="0" Top="50" Width="718" Height="20" RowCount="1">
    <TfrxMemoView Name="Fila2" Left="0" Top="0" Width="200" Height="20" Text="x"/>
  </TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)";
}

TEST(BandOptions, PrintOnPreviousPageGoesOnBelowThePreviousReportPage) {
    struct Case {
        bool onPreviousPage;
        int page;
        double titleY;
    };
    // Worked: without the option, Page2 starts page 2 at the 37.80 top margin; with it, Page2 goes
    // on page 1 below Page1's two 20-high rows, at 37.80 + 40 = 77.80.
    for (const Case& testCase : {Case{false, 2, 37.80}, Case{true, 1, 77.80}}) {
        SCOPED_TRACE(testCase.onPreviousPage);
        PreparedFixture fixture(twoPages(testCase.onPreviousPage));
        fixture.addDataset(numbers(2));
        const std::vector<DumpLine> lines = prepared(fixture);
        const std::vector<DumpLine> title = linesNamed(lines, "Segunda");
        const std::vector<DumpLine> row = linesNamed(lines, "Fila2");
        ASSERT_EQ(title.size(), 1u);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(title[0].page, testCase.page);
        EXPECT_NEAR(title[0].y, testCase.titleY, 0.01);
        EXPECT_EQ(row[0].page, testCase.page);
        // The row follows the 30-high title.
        EXPECT_NEAR(row[0].y, testCase.titleY + 30, 0.01);
        // The last line lands on that page, so no extra page was started.
        EXPECT_EQ(lines.back().page, testCase.page);
    }
}

TEST(BandOptions, ABandThatIsNotPrintableShowsButStaysOffPaper) {
    PreparedFixture fixture(reportXml(
        R"(<TfrxReportTitle Name="Titulo" Left="0" Top="0" Width="718" Height="20" Printable="False">
             <TfrxMemoView Name="Borrador" Left="0" Top="0" Width="200" Height="20" Text="borrador"/>
           </TfrxReportTitle>
           <TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="filas">
             <TfrxMemoView Name="Fila" Left="0" Top="0" Width="200" Height="20" Text="[filas.&#34;n&#34;]"/>
           </TfrxMasterData>)"));
    fixture.addDataset(numbers(2));
    const std::vector<DumpLine> lines = prepared(fixture);
    std::vector<std::pair<std::string, bool>> printable;
    for (const DumpLine& line : lines)
        printable.emplace_back(line.name, line.printable);
    // The non-printable title still appears in the dump, marked false, while the rows print.
    EXPECT_EQ(printable, (std::vector<std::pair<std::string, bool>>{
                             {"Borrador", false}, {"Fila", true}, {"Fila", true}}));
}

TEST(BandOptions, ABandsOwnFrameAndFillPrintBehindItsObjects) {
    PreparedFixture fixture(reportXml(
        R"(<TfrxColumnHeader Name="Cabecera" Left="0" Top="0" Width="718" Height="30" FillType="ftBrush"
               Fill.BackColor="-16777194">
             <TfrxMemoView Name="Titulo" Left="5" Top="4" Width="200" Height="20" Text="ID"/>
           </TfrxColumnHeader>
           <TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="filas"
               Frame.Typ="8">
             <TfrxMemoView Name="Fila" Left="0" Top="0" Width="200" Height="20" Text="[filas.&#34;n&#34;]"/>
           </TfrxMasterData>)"));
    fixture.addDataset(numbers(2));
    const std::vector<DumpLine> lines = prepared(fixture);
    std::vector<std::pair<std::string, std::string>> order;
    for (const DumpLine& line : lines)
        order.emplace_back(line.kind, line.name);
    // Each band's frame line comes before its objects, once for each printed instance of
    // MasterData1.
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::string>>{{"frame", "Cabecera"},
                                                                       {"text", "Titulo"},
                                                                       {"frame", "MasterData1"},
                                                                       {"text", "Fila"},
                                                                       {"frame", "MasterData1"},
                                                                       {"text", "Fila"}}));
    const std::vector<DumpLine> header = linesNamed(lines, "Cabecera");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_NEAR(header[0].width, 190 * 96 / 25.4, 0.01); // across the page between the margins
    EXPECT_NEAR(header[0].height, 30, 0.01);
}

TEST(BandOptions, ThePagesFrameAndBackgroundPictureAreOnEveryPageBehindEverything) {
    PreparedFixture fixture(reportXml(
        R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="600" DataSetName="filas">
             <TfrxMemoView Name="Fila" Left="0" Top="0" Width="200" Height="20" Text="[filas.&#34;n&#34;]"/>
           </TfrxMasterData>)",
        {}, R"(Frame.Typ="15" BackPicturePrintable="False")"));
    // A 40 x 30 PNG: its header is all the engine reads.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x28\0\0\0\x1e\x08\x02\0\0\0\0\0\0\0", 33);
    // The background picture is written into the page component before preparation.
    Component* page = fixture.report.root().findByName("Page1");
    ASSERT_NE(page, nullptr);
    writePicture(*page, pictureFromImage(png), "BackPicture.PropData");
    fixture.addDataset(numbers(2));
    const PreparationResult result = fixture.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    ASSERT_EQ(result.report.pages.size(), 2u); // a 600-high row a page
    // A 10 mm margin in units of 1/96 inch, about 37.80.
    const double margin = 10 * 96 / 25.4;
    for (const PreparedPage& prepared : result.report.pages) {
        ASSERT_GE(prepared.items.size(), 3u);
        // The picture comes first and covers the whole paper, then the page frame, so both sit
        // behind the band content.
        const auto* picture = std::get_if<PictureItem>(&prepared.items[0]);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->box, (Box{0, 0, float(prepared.paperWidth), float(prepared.paperHeight)}));
        // Not printable, as set by BackPicturePrintable False.
        EXPECT_FALSE(picture->printable);
        // The pixel width of 40 is read from the PNG header.
        EXPECT_EQ(result.report.pictures.at(picture->picture).pixelWidth, 40);
        const auto* frame = std::get_if<FrameFillItem>(&prepared.items[1]);
        ASSERT_NE(frame, nullptr);
        // The frame spans the area inside the margins.
        EXPECT_NEAR(frame->box.left, margin, 0.01);
        EXPECT_NEAR(frame->box.bottom(), prepared.paperHeight - margin, 0.01);
        // The frame's sides value is the 15 set by Frame.Typ.
        EXPECT_EQ(result.report.appearances.at(frame->appearance).frame.sides, 15u);
    }
}

} // namespace
} // namespace velkaro::report::testing
