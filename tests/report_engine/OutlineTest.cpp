// The outline made from the OutlineText of bands: groups hold the entries of their rows.
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// Checks that preparing a report builds an outline tree from each band's OutlineText expression.
// The title band gives a top-level entry, each group header gives one entry per group value, and
// each master data row adds a child under the group it prints in. Each entry also carries the page
// index and the vertical place where its band starts.
constexpr std::string_view kContent =
    R"xml(<TfrxReportTitle Name="ReportTitle1" Left="0" Top="5" Width="718" Height="20" OutlineText="'Ventas'"/>
       <TfrxGroupHeader Name="GroupHeader1" Left="0" Top="30" Width="718" Height="20"
                        Condition="ventas.&quot;ciudad&quot;" OutlineText="&lt;ventas.&quot;ciudad&quot;&gt;"/>
       <TfrxMasterData Name="MasterData1" Left="0" Top="60" Width="718" Height="600" DataSetName="ventas"
                       OutlineText="'Importe ' + IntToStr(&lt;ventas.&quot;importe&quot;&gt;)"/>
       <TfrxGroupFooter Name="GroupFooter1" Left="0" Top="500" Width="718" Height="20"/>)xml";

TEST(EngineOutline, GroupsHoldTheirRowsWithPageAndPlace) {
    PreparedFixture fixture(reportXml(kContent));
    // The rows are in city order, so the group condition changes once, between Bilbao and Vigo,
    // and two groups result.
    std::vector<TableDataset::Row> rows = {{Variant("Bilbao"), Variant(int64_t(10))},
                                           {Variant("Bilbao"), Variant(int64_t(5))},
                                           {Variant("Vigo"), Variant(int64_t(1))}};
    fixture.addDataset(std::make_unique<TableDataset>("ventas", std::vector<std::string>{"ciudad", "importe"},
                                                      std::move(rows)));
    const PreparationResult result = fixture.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    const auto& outline = result.report.outline;
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[0].title, "Ventas");
    EXPECT_TRUE(outline[0].children.empty());
    EXPECT_EQ(outline[1].title, "Bilbao");
    ASSERT_EQ(outline[1].children.size(), 2u);
    // The row's OutlineText joins 'Importe ' with IntToStr of the importe field, so the row
    // holding 10 gives "Importe 10".
    EXPECT_EQ(outline[1].children[0].title, "Importe 10");
    EXPECT_EQ(outline[1].children[1].title, "Importe 5");
    EXPECT_EQ(outline[2].title, "Vigo");
    ASSERT_EQ(outline[2].children.size(), 1u);
    // Rows of 600 on A4: the second Bilbao row is on page 2 where it starts.
    EXPECT_EQ(outline[1].children[0].page, 0u);
    EXPECT_EQ(outline[1].children[1].page, 1u);
    // 37.795 px is 10 mm at 96 px per inch, so the second row starts right at the top margin of
    // the new page.
    EXPECT_NEAR(outline[1].children[1].top, 37.795, 0.01);
    EXPECT_EQ(outline[2].page, 1u);
}

} // namespace
} // namespace velkaro::report::testing
