// A detail's fields read in its master's band: each master row shows the first row of its own
// details, not the end where the previous row's walk left the detail.
#include "EngineFixture.h"

#include "report/pages/TextDump.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// Master rows have ids 1 and 2, and the detail holds a and b for id 1 and c for id 2. The master
// band's memo reads both datasets, so it shows which detail row is current while the master band
// prints.
TEST(DetailRows, TheMastersBandSeesTheFirstRowOfItsDetails) {
    PreparedFixture fixture(reportXml(
        R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="m">
             <TfrxMemoView Name="Primera" Left="0" Top="0" Width="200" Height="20" Text="[m.&#34;id&#34;]: [d.&#34;x&#34;]"/>
           </TfrxMasterData>
           <TfrxDetailData Name="DetailData1" Left="0" Top="100" Width="718" Height="20" DataSetName="d">
             <TfrxMemoView Name="Linea" Left="0" Top="0" Width="200" Height="20" Text="[d.&#34;x&#34;]"/>
           </TfrxDetailData>)"));
    TableDataset& master = fixture.addDataset(std::make_unique<TableDataset>(
        "m", std::vector<std::string>{"id"},
        std::vector<TableDataset::Row>{{Variant(int64_t(1))}, {Variant(int64_t(2))}}));
    TableDataset& detail = fixture.addDataset(
        std::make_unique<TableDataset>("d", std::vector<std::string>{"id", "x"},
                                       std::vector<TableDataset::Row>{{Variant(int64_t(1)), Variant("a")},
                                                                      {Variant(int64_t(1)), Variant("b")},
                                                                      {Variant(int64_t(2)), Variant("c")}}));
    // The filter reads the master's current row on every call. The detail's walk therefore follows
    // whichever master row is current when first() or next() runs.
    detail.filter = [&master](const TableDataset::Row& row) {
        return row[0].asInteger() == master.currentRow()[0].asInteger();
    };
    const PreparationResult result = fixture.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    std::vector<std::string> texts;
    for (const DumpLine& line : parseDump(dumpText(result.report)))
        texts.push_back(line.text);
    // The master lines are "1: a" and "2: c", not "1: b" or an empty value past the end. After
    // each master line, the detail band prints only that master's rows.
    EXPECT_EQ(texts, (std::vector<std::string>{"1: a", "a", "b", "2: c", "c"}));
}

} // namespace
} // namespace velkaro::report::testing
