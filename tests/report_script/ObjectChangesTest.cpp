// What handlers change on the template's objects prints from that row on: colours, font style,
// frame, visibility, a band's height. The template object keeps the change, so it carries to the
// next rows until a handler sets it again.
#include "../report_engine/EngineFixture.h"

#include "report/script/ScriptedPreparation.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

constexpr std::string_view kPage =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="ventas"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="Imp" Left="0" Top="0" Width="200" Height="20" Text="[ventas.&#34;v&#34;]"
                       OnBeforePrint="ImpOnBeforePrint"/>
         <TfrxMemoView Name="Nota" Left="200" Top="0" Width="200" Height="20" Text="debe"/>
       </TfrxMasterData>)";

// Imp turns red, bold, yellow and framed at the first negative row and is never set back; Nota and
// the band's height are set on every row.
constexpr const char* kScript = R"(
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Nota.Visible := <ventas."v"> < 0;
  if <ventas."v"> < 0 then MasterData1.Height := 30 else MasterData1.Height := 20;
end;
procedure ImpOnBeforePrint(Sender: TfrxComponent);
begin
  if <ventas."v"> < 0 then
  begin
    TfrxMemoView(Sender).Font.Color := clRed;
    Imp.Font.Style := 1;
    Imp.Color := clYellow;
    Imp.Frame.Typ := 15;
  end;
end;
begin
end.)";

struct Row {
    std::string text;
    double y;
    int32_t fontColor;
    uint32_t fontStyle;
    int32_t backColor;
    uint32_t frameSides;
};

TEST(ObjectChanges, HandlerChangesPrintAndCarryToTheNextRows) {
    PreparedFixture fixture(reportXml(kPage));
    fixture.addDataset(std::make_unique<TableDataset>("ventas", std::vector<std::string>{"v"},
                                                      std::vector<TableDataset::Row>{{Variant(int64_t(5))},
                                                                                     {Variant(int64_t(-3))},
                                                                                     {Variant(int64_t(7))}}));
    fixture.report.setScriptText(kScript);
    text::FontLibrary fonts;
    ScriptedPreparation preparation(fixture.report, fonts);
    const PreparationResult result = preparation.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();

    const PreparedReport& report = result.report;
    std::vector<Row> rows;
    std::vector<double> notes;
    ASSERT_EQ(report.pages.size(), 1u);
    for (const PageItem& item : report.pages[0].items) {
        const auto* text = std::get_if<TextItem>(&item);
        if (!text)
            continue;
        if (report.nameOf(text->name) == "Nota") {
            notes.push_back(text->box.top);
            continue;
        }
        const ItemAppearance& appearance = report.appearances.at(text->appearance);
        rows.push_back({text->text.text(), text->box.top, text->fontColor,
                        report.textFormats.at(text->format).font.style, appearance.fill.backColor,
                        appearance.frame.sides});
    }
    constexpr int32_t red = 0x0000FF, yellow = 0x00FFFF, black = 0;
    // Rows at 10 mm; the negative row's band is 30 high, the others 20.
    const std::vector<Row> expected{{"5", 37.80, black, 0, colors::kNone, 0},
                                    {"-3", 57.80, red, 1, yellow, 15},
                                    {"7", 87.80, red, 1, yellow, 15}};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].text, expected[i].text);
        EXPECT_NEAR(rows[i].y, expected[i].y, 0.01);
        EXPECT_EQ(rows[i].fontColor, expected[i].fontColor);
        EXPECT_EQ(rows[i].fontStyle, expected[i].fontStyle);
        EXPECT_EQ(rows[i].backColor, expected[i].backColor);
        EXPECT_EQ(rows[i].frameSides, expected[i].frameSides);
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0], 57.80, 0.01);
    // The template keeps what the handler left.
    EXPECT_EQ(fixture.report.root().findByName("Imp")->attribute("Font.Color"), "255");
}

} // namespace
} // namespace velkaro::report::testing
