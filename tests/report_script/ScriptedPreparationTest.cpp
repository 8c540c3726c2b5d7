// A report prepared with its template's script: texts name the script's global variables and
// read the value the script left at the moment they print.
#include "../report_engine/EngineFixture.h"

#include "report/script/ScriptedPreparation.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// One master band over ventas whose OnBeforePrint runs the script's handler, then a footer;
// Acumulado prints Total on each row and Pie prints Etiqueta and total once after the rows.
constexpr std::string_view kPage =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="ventas"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="Acumulado" Left="0" Top="0" Width="200" Height="20" Text="[Total]"/>
       </TfrxMasterData>
       <TfrxFooter Name="Footer1" Left="0" Top="90" Width="718" Height="20">
         <TfrxMemoView Name="Pie" Left="0" Top="0" Width="200" Height="20" Text="[Etiqueta] [total]"/>
       </TfrxFooter>)";

// The main block resets Total and sets Etiqueta; the handler adds each row's importe to Total
// through a local Parcial that texts must not see.
constexpr const char* kScript = R"(
var Total: Extended;
    Etiqueta: String;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
var Parcial: Extended;
begin
  Parcial := <ventas."importe">;
  Total := Total + Parcial;
end;
begin
  Total := 0;
  Etiqueta := 'Suma:';
end.)";

// Collects the printed text of every text item with the given name across all pages, in print
// order.
std::vector<std::string> textsOf(const PreparedReport& report, std::string_view name) {
    std::vector<std::string> texts;
    for (const PreparedPage& page : report.pages) {
        for (const PageItem& item : page.items) {
            if (const auto* text = std::get_if<TextItem>(&item); text && report.nameOf(text->name) == name)
                texts.push_back(text->text.text());
        }
    }
    return texts;
}

// Three rows, 5, 2.5 and -1, so the running total prints as 5, 7.5 and 6.5.
std::unique_ptr<TableDataset> sales() {
    return std::make_unique<TableDataset>(
        "ventas", std::vector<std::string>{"importe"},
        std::vector<TableDataset::Row>{{Variant(5.0)}, {Variant(2.5)}, {Variant(-1.0)}});
}

TEST(ScriptedPreparation, TextsReadTheScriptsGlobalsAsTheyPrint) {
    PreparedFixture fixture(reportXml(kPage));
    fixture.addDataset(sales());
    fixture.report.setScriptText(kScript);
    text::FontLibrary fonts;
    ScriptedPreparation preparation(fixture.report, fonts);
    // Twice: the main block starts the total again for each preparation.
    for (int run = 0; run < 2; ++run) {
        const PreparationResult result = preparation.prepare();
        ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
        for (const auto& diagnostic : result.diagnostics.entries())
            ADD_FAILURE() << diagnostic.describe();
        EXPECT_EQ(textsOf(result.report, "Acumulado"), (std::vector<std::string>{"5", "7.5", "6.5"}));
        // The footer's [total] is written in lower case yet reads Total, so names in texts reach
        // script globals regardless of case.
        EXPECT_EQ(textsOf(result.report, "Pie"), (std::vector<std::string>{"Suma: 6.5"}));
    }
}

TEST(ScriptedPreparation, ARoutinesLocalIsNoNameForTexts) {
    std::string page(kPage);
    // [Total] is 7 characters long, so the replace swaps exactly that field for [Parcial].
    page.replace(page.find("[Total]"), 7, "[Parcial]");
    PreparedFixture fixture(reportXml(page));
    fixture.addDataset(sales());
    fixture.report.setScriptText(kScript);
    text::FontLibrary fonts;
    ScriptedPreparation preparation(fixture.report, fonts);
    const PreparationResult result = preparation.prepare();
    // Parcial exists only inside the handler, so the text cannot resolve it and preparation
    // reports a diagnostic naming the object and the unresolved name.
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_EQ(result.diagnostics.entries().front().objectName, "Acumulado");
    EXPECT_NE(result.diagnostics.entries().front().message.find("Parcial"), std::string::npos);
}

// A text names a dialog control's property ([Edit1.Text]): it prints what the script would read.
TEST(ScriptedPreparation, TextsNameTheObjectsPropertiesTheScriptSees) {
    std::string xml = reportXml(
        R"(<TfrxReportTitle Name="Titulo" Left="0" Top="0" Width="718" Height="20">
             <TfrxMemoView Name="Filtro" Left="0" Top="0" Width="300" Height="20" Text="[Edit1.Text] [Check1.Checked]"/>
           </TfrxReportTitle>)");
    // Adds a dialog page holding Edit1 and Check1 just before the report's closing tag.
    xml.insert(xml.find("</TfrxReport>"), R"(<TfrxDialogPage Name="Dialogo" Width="200" Height="100">
                    <TfrxEditControl Name="Edit1" Left="8" Top="8" Width="100" Height="21" Text="norte"/>
                    <TfrxCheckBoxControl Name="Check1" Left="8" Top="40" Width="100" Height="21" Checked="True"/>
                  </TfrxDialogPage>
)");
    PreparedFixture fixture(xml);
    // The main block is empty: the printed values come from the dialog controls' own properties,
    // not from anything the script sets.
    fixture.report.setScriptText("begin\nend.");
    text::FontLibrary fonts;
    ScriptedPreparation preparation(fixture.report, fonts);
    const PreparationResult result = preparation.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();
    EXPECT_EQ(textsOf(result.report, "Filtro"), (std::vector<std::string>{"norte True"}));
}

} // namespace
} // namespace velkaro::report::testing
