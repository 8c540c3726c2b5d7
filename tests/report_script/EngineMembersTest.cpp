// The script's Engine object, report variables and system variables while the engine prepares:
// what handlers read is the running pass's state, and what they ask for (a new page, a band
// shown, the end of the report) happens in the prepared pages.
#include "../report_engine/EngineFixture.h"

#include "report/pages/TextDump.h"
#include "report/script/ScriptedPreparation.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// Builds dataset "filas" with one column n holding 1 to count, so n and <Line#> agree row by row.
std::unique_ptr<TableDataset> numbers(int count) {
    std::vector<TableDataset::Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant(int64_t(i))});
    return std::make_unique<TableDataset>("filas", std::vector<std::string>{"n"}, std::move(rows));
}

// Holds the preparation result together with the dump lines parsed from its report, so tests can
// check both the outcome and the placed items.
struct Prepared {
    PreparationResult result;
    std::vector<DumpLine> lines;
};

// The script text must be set on the report before ScriptedPreparation is built from it; the
// prepared report is then dumped and parsed.
Prepared prepareWithScript(PreparedFixture& fixture, const char* script) {
    fixture.report.setScriptText(script);
    text::FontLibrary fonts;
    ScriptedPreparation preparation(fixture.report, fonts);
    Prepared prepared{preparation.prepare(), {}};
    prepared.lines = parseDump(dumpText(prepared.result.report));
    return prepared;
}

// Collects, in dump order, the text of every line whose object has the given name.
std::vector<std::string> textsOf(const std::vector<DumpLine>& lines, std::string_view name) {
    std::vector<std::string> texts;
    for (const DumpLine& line : linesNamed(lines, name))
        texts.push_back(line.text);
    return texts;
}

// Fails on an outcome other than Prepared and on each diagnostic, printing its description, so any
// diagnostic fails the test.
void expectClean(const PreparationResult& result) {
    EXPECT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();
}

// Twenty-unit rows on MasterData1, whose handler fills the Info variable; the summary prints
// Contadas once after the rows.
constexpr std::string_view kRows =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="filas"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="Info" Left="0" Top="0" Width="400" Height="20" Text="[Info]"/>
       </TfrxMasterData>
       <TfrxReportSummary Name="Summary" Left="0" Top="100" Width="718" Height="20">
         <TfrxMemoView Name="Cuenta" Left="0" Top="0" Width="400" Height="20" Text="[Contadas]"/>
       </TfrxReportSummary>)";

// A4 with 10 mm margins: 277 mm of printable height, 1046.93 units.
TEST(EngineMembers, HandlersReadThePassAndStartPages) {
    // DoublePass makes the engine prepare twice: the handler counts only when Engine.FinalPass is
    // false, and the lines kept are those of the final pass, when both total-page forms already
    // give 2.
    PreparedFixture fixture(reportXml(kRows, R"(EngineOptions.DoublePass="True")"));
    fixture.addDataset(numbers(4));
    const Prepared prepared = prepareWithScript(fixture, R"(
var Info: String;
    Contadas: Integer;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  if not Engine.FinalPass then Contadas := Contadas + 1;
  if <Line#> = 3 then Engine.NewPage;
  Info := IntToStr(<Page#>) + ' ' + IntToStr(Engine.PageNo) + ' ' + IntToStr(<Line#>) + ' ' +
    IntToStr(Round(Engine.CurY)) + ' ' + IntToStr(Round(Engine.FreeSpace)) + ' ' +
    IntToStr(Engine.TotalPages) + ' ' + IntToStr(<TotalPages#>);
end;
begin
  Contadas := 0;
end.)");
    expectClean(prepared.result);
    // Row 1 starts page 1 at CurY 0 with round(1046.93) = 1047 free, and row 2 sits 20 lower with
    // 1027 free. Row 3 calls NewPage first, so it reports page 2, CurY 0 and 1047 free again.
    // <Page#> and Engine.PageNo agree on every row.
    EXPECT_EQ(textsOf(prepared.lines, "Info"),
              (std::vector<std::string>{"1 1 1 0 1047 2 2", "1 1 2 20 1027 2 2", "2 2 3 0 1047 2 2",
                                        "2 2 4 20 1027 2 2"}));
    const std::vector<DumpLine> rows = linesNamed(prepared.lines, "Info");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].page, 2);
    // 37.80 is the 10 mm top margin: 1046.93 units over 277 mm is about 3.78 units per mm.
    EXPECT_NEAR(rows[2].y, 37.80, 0.01);
    // Only the counting pass counted.
    EXPECT_EQ(textsOf(prepared.lines, "Cuenta"), (std::vector<std::string>{"4"}));
}

TEST(EngineMembers, StopReportEndsThePreparationWithWhatPrinted) {
    PreparedFixture fixture(reportXml(kRows));
    fixture.addDataset(numbers(5));
    const Prepared prepared = prepareWithScript(fixture, R"(
var Info: String;
    Contadas: Integer;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Info := IntToStr(<Line#>);
  if <Line#> = 3 then Report.Terminated := True;
end;
begin
end.)");
    // Ending the report from a handler is not a failure: the outcome stays Prepared with no
    // diagnostic.
    expectClean(prepared.result);
    // The band whose handler ends the report is not placed; neither is the summary.
    EXPECT_EQ(textsOf(prepared.lines, "Info"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(textsOf(prepared.lines, "Cuenta").empty());
}

// Two 95 mm columns: NewColumn moves the flow to the top of the next column, CurX says where.
TEST(EngineMembers, NewColumnGoesOnAtTheTopOfTheNextColumn) {
    // A4 with 10 mm margins and two 95 mm columns, given as page attributes.
    PreparedFixture fixture(reportXml(kRows, {},
                                      R"(PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10"
                                         RightMargin="10" TopMargin="10" BottomMargin="10" Columns="2"
                                         ColumnWidth="95")"));
    fixture.addDataset(numbers(3));
    const Prepared prepared = prepareWithScript(fixture, R"(
var Info: String;
    Contadas: Integer;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  if <Line#> = 2 then Engine.NewColumn;
  Info := IntToStr(Round(Engine.CurX)) + ' ' + IntToStr(Round(Engine.CurY));
end;
begin
end.)");
    expectClean(prepared.result);
    // Row 1 starts at x 0, y 0. Row 2 calls NewColumn first, so it starts at the next column, 95
    // mm ≈ 359 units, back at y 0. Row 3 follows it 20 units lower in that column.
    EXPECT_EQ(textsOf(prepared.lines, "Info"), (std::vector<std::string>{"0 0", "359 0", "359 20"}));
    const std::vector<DumpLine> rows = linesNamed(prepared.lines, "Info");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].page, 1);
    // The dump's x adds the 37.80 left margin to the column offset 359.06, which is 95 mm at about
    // 3.78 units per mm; the row stays on page 1.
    EXPECT_NEAR(rows[1].x, 37.80 + 359.06, 0.01);
    EXPECT_NEAR(rows[1].y, 37.80, 0.01);
}

// A child band no band names: only Engine.ShowBand prints it, as often as asked, where the flow is.
constexpr std::string_view kShownChild =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="filas">
         <TfrxMemoView Name="Fila" Left="0" Top="0" Width="400" Height="20" Text="[filas.&#34;n&#34;]"/>
       </TfrxMasterData>
       <TfrxReportSummary Name="Summary" Left="0" Top="100" Width="718" Height="20" OnBeforePrint="SummaryOnBeforePrint">
         <TfrxMemoView Name="Fin" Left="0" Top="0" Width="400" Height="20" Text="fin"/>
       </TfrxReportSummary>
       <TfrxChild Name="Relleno" Left="0" Top="150" Width="718" Height="10">
         <TfrxMemoView Name="Hueco" Left="0" Top="0" Width="400" Height="10" Text="-"/>
       </TfrxChild>)";

TEST(EngineMembers, ShowBandPrintsAChildBandWhereTheFlowIs) {
    PreparedFixture fixture(reportXml(kShownChild));
    fixture.addDataset(numbers(2));
    const Prepared prepared = prepareWithScript(fixture, R"(
procedure SummaryOnBeforePrint(Sender: TfrxComponent);
var i: Integer;
begin
  for i := 1 to 3 do Engine.ShowBand(Relleno);
end;
begin
end.)");
    expectClean(prepared.result);
    // Only text items are kept, with their name and y, in the order the dump lists them.
    std::vector<std::pair<std::string, double>> placed;
    for (const DumpLine& line : prepared.lines) {
        if (line.kind == "text")
            placed.emplace_back(line.name, line.y);
    }
    // The two rows sit at 37.80 and 57.80. The summary's handler shows Relleno three times before
    // the summary itself is placed, each copy 10 units below the last, so "fin" lands at 107.80.
    const std::vector<std::pair<std::string, double>> expected{{"Fila", 37.80},  {"Fila", 57.80},
                                                               {"Hueco", 77.80}, {"Hueco", 87.80},
                                                               {"Hueco", 97.80}, {"Fin", 107.80}};
    ASSERT_EQ(placed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(placed[i].first, expected[i].first) << i;
        EXPECT_NEAR(placed[i].second, expected[i].second, 0.01) << i;
    }
}

// Each case is a summary handler body that must fail the preparation. Hueco is a memo, not a band,
// and Summary is the band whose handler is running. CurX can only be read, and Recalcular is no
// Engine member. The last diagnostic must give the reason and name the handler routine.
TEST(EngineMembers, BadEngineCallsEndThePreparationWithAReason) {
    struct Case {
        const char* handler;
        const char* reason;
    };
    const Case cases[] = {
        {"Engine.ShowBand(Hueco);", "no existe la banda"},
        {"Engine.ShowBand(Summary);", "sin fin"},
        {"Engine.CurX := 3;", "no se puede asignar"},
        {"Engine.Recalcular;", "no está disponible"},
    };
    for (const Case& testCase : cases) {
        // A fresh fixture for each case, so one failed preparation leaves nothing behind for the
        // next.
        PreparedFixture fixture(reportXml(kShownChild));
        fixture.addDataset(numbers(1));
        // The body is wrapped in SummaryOnBeforePrint, the routine the summary band in kShownChild
        // names.
        const std::string script =
            std::string("procedure SummaryOnBeforePrint(Sender: TfrxComponent);\nbegin\n  ") +
            testCase.handler + "\nend;\nbegin\nend.";
        const Prepared prepared = prepareWithScript(fixture, script.c_str());
        EXPECT_EQ(prepared.result.outcome, PreparationOutcome::Failed) << testCase.handler;
        ASSERT_FALSE(prepared.result.diagnostics.empty()) << testCase.handler;
        const std::string described = prepared.result.diagnostics.entries().back().describe();
        EXPECT_NE(described.find(testCase.reason), std::string::npos) << described;
        EXPECT_NE(described.find("SummaryOnBeforePrint"), std::string::npos) << described;
    }
}

// Set in a handler is what later expressions of the same preparation read.
TEST(EngineMembers, VariablesSetByHandlersReachLaterExpressions) {
    // Decenas is a report variable read by both memos; Leida is a script global read by the row
    // memo.
    constexpr std::string_view page =
        R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="filas"
                           OnBeforePrint="MasterData1OnBeforePrint">
             <TfrxMemoView Name="Decenas" Left="0" Top="0" Width="400" Height="20" Text="[Decenas] [Leida]"/>
           </TfrxMasterData>
           <TfrxReportSummary Name="Summary" Left="0" Top="100" Width="718" Height="20">
             <TfrxMemoView Name="Ultima" Left="0" Top="0" Width="400" Height="20" Text="[Decenas + 1]"/>
           </TfrxReportSummary>)";
    PreparedFixture fixture(reportXml(page));
    fixture.addDataset(numbers(3));
    fixture.report.variables().set("Decenas", Variant(int64_t(0)));
    const Prepared prepared = prepareWithScript(fixture, R"(
var Leida: Integer;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Set('Decenas', <filas."n"> * 10);
  Leida := Get('Decenas') + Report.Variables['Decenas'];
end;
begin
end.)");
    expectClean(prepared.result);
    // Row n sets Decenas to 10n, and Leida reads it twice, through Get and Report.Variables,
    // giving 20n; row 2 therefore prints "20 40". The summary reads the last value, 30, plus 1.
    EXPECT_EQ(textsOf(prepared.lines, "Decenas"), (std::vector<std::string>{"10 20", "20 40", "30 60"}));
    EXPECT_EQ(textsOf(prepared.lines, "Ultima"), (std::vector<std::string>{"31"}));
}

} // namespace
} // namespace velkaro::report::testing
