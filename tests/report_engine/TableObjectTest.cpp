// Table objects print their cells as texts in the grid of the table's columns and rows; a cell
// spanning columns or rows covers the cells under it.
#include "EngineFixture.h"

#include "report/pages/TextDump.h"

#include <gtest/gtest.h>

#include <string>

namespace velkaro::report::testing {
namespace {

TEST(TableObject, CellsFillTheGridOfColumnsAndRowsWithTheirSpans) {
    const std::string page = R"(<TfrxReportTitle Name="Titulo" Left="0" Top="20" Width="718" Height="200">
        <TfrxTableObject Name="Tabla" Left="10" Top="5">
          <TfrxTableColumn Name="C1" Width="100"/>
          <TfrxTableColumn Name="C2" Width="50,5"/>
          <TfrxTableColumn Name="C3" Width="30"/>
          <TfrxTableRow Name="F1" Height="20">
            <TfrxTableCell Name="A1" ColSpan="2" Frame.Typ="15" Text="Cabecera"/>
            <TfrxTableCell Name="B1" Text="oculta"/>
            <TfrxTableCell Name="C1x" RowSpan="2" Text="[1+1]"/>
          </TfrxTableRow>
          <TfrxTableRow Name="F2" Height="15">
            <TfrxTableCell Name="A2" HAlign="haRight" Text="12,50"/>
            <TfrxTableCell Name="B2" Text="b"/>
            <TfrxTableCell Name="C2x" Text="cubierta"/>
          </TfrxTableRow>
        </TfrxTableObject>
      </TfrxReportTitle>)";
    PreparedFixture fixture(reportXml(page));
    const PreparationResult result = fixture.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();
    const std::vector<DumpLine> lines = parseDump(dumpText(result.report));
    struct Cell {
        const char* name;
        const char* text;
        double x, y, width, height; // from the table's top-left corner
    };
    const Cell cells[] = {
        {"A1", "Cabecera", 0, 0, 150.5, 20}, {"C1x", "2", 150.5, 0, 30, 35},
        {"A2", "12,50", 0, 20, 100, 15},     {"B2", "b", 100, 20, 50.5, 15},
    };
    const std::vector<DumpLine> first = linesNamed(lines, "A1");
    ASSERT_EQ(first.size(), 1u);
    const double left = first[0].x, top = first[0].y;
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.name);
        const std::vector<DumpLine> found = linesNamed(lines, cell.name);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].text, cell.text);
        EXPECT_NEAR(found[0].x - left, cell.x, 0.01);
        EXPECT_NEAR(found[0].y - top, cell.y, 0.01);
        EXPECT_NEAR(found[0].width, cell.width, 0.01);
        EXPECT_NEAR(found[0].height, cell.height, 0.01);
    }
    EXPECT_TRUE(linesNamed(lines, "B1").empty());  // under A1's column span
    EXPECT_TRUE(linesNamed(lines, "C2x").empty()); // under C1x's row span
    // The table sits 10 right and 5 down of the band's corner, which is the 10 mm margins' corner.
    const double margin = 10 * 96 / 25.4;
    EXPECT_NEAR(left, margin + 10, 0.01);
    EXPECT_NEAR(top, margin + 5, 0.01);
}

} // namespace
} // namespace velkaro::report::testing
