// Subreport objects: the bands of another report page flow from the object's place.
#include "EngineFixture.h"

#include "report/pages/TextDump.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// Page1 prints two master rows, each holding a memo and a subreport object that points at Page2.
// Page2's master band prints two 15 px rows, and a summary follows on Page1. The test checks that
// Page2 yields no page of its own and that every text lands at the expected place. The subreport's
// bands start at the object's left and top within the row, and whatever follows is pushed down
// past them.
constexpr std::string_view kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10"
                  TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Left="0" Top="10" Width="718" Height="30" RowCount="2">
      <TfrxMemoView Name="Row" Left="0" Top="0" Width="100" Height="20" Text="fila [Line#]"/>
      <TfrxSubreport Name="Subreport1" Left="100" Top="20" Width="300" Height="10" Page="Page2"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="ReportSummary1" Left="0" Top="60" Width="718" Height="20">
      <TfrxMemoView Name="End" Left="0" Top="0" Width="100" Height="20" Text="fin"/>
    </TfrxReportSummary>
  </TfrxReportPage>
  <TfrxReportPage Name="Page2" PaperWidth="210" PaperHeight="297">
    <TfrxMasterData Name="MasterData2" Left="0" Top="10" Width="300" Height="15" RowCount="2">
      <TfrxMemoView Name="Sub" Left="5" Top="0" Width="100" Height="15" Text="sub [Line#]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)";

TEST(EngineSubreport, ItsBandsFlowFromTheObjectAndPushWhatFollows) {
    PreparedFixture fixture(kTemplate);
    const PreparationResult result = fixture.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    EXPECT_EQ(result.report.pages.size(), 1u) << "the subreport's page is not a page of its own";
    const double margin = 37.795;
    // Worked positions: sub x is the object's left of 100 plus the memo's left of 5. In row 1, sub
    // 1 is at 20, the object's top, and sub 2 at 35, after one 15 px row. The subreport ends at
    // 50, past the 30 px band, so row 2 starts at 50. The summary starts at 100, after row 2's
    // subreport ends.
    const struct {
        const char* text;
        double x, y;
    } expected[] = {
        {"fila 1", margin, margin},           {"sub 1", margin + 105, margin + 20},
        {"sub 2", margin + 105, margin + 35}, {"fila 2", margin, margin + 50},
        {"sub 1", margin + 105, margin + 70}, {"sub 2", margin + 105, margin + 85},
        {"fin", margin, margin + 100},
    };
    const auto lines = parseDump(dumpText(result.report));
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_NEAR(lines[i].x, expected[i].x, 0.01) << expected[i].text;
        EXPECT_NEAR(lines[i].y, expected[i].y, 0.01) << expected[i].text;
    }
}

} // namespace
} // namespace velkaro::report::testing
