// Scripts through the preparation engine: handlers wired by the template run on the engine's
// events and what they change prints; texts call the script's functions.
#include "../report_engine/EngineFixture.h"

#include "report/language/FunctionRegistry.h"
#include "report/script/DialogForm.h"
#include "report/script/ReportScriptHost.h"
#include "report/script/ScriptEvents.h"
#include "report/script/TemplateObjects.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// Three memos per ventas row: Nombre and Imp print fields, while Lado calls the script's own
// function Lado on the amount. MasterData1 and Imp name handlers.
constexpr std::string_view kPage =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="ventas"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="Nombre" Left="0" Top="0" Width="200" Height="20" Text="[ventas.&#34;nombre&#34;]"/>
         <TfrxMemoView Name="Imp" Left="200" Top="0" Width="100" Height="20" Text="[ventas.&#34;importe&#34;]"
                       OnBeforePrint="ImpOnBeforePrint"/>
         <TfrxMemoView Name="Lado" Left="300" Top="0" Width="100" Height="20" Text="[Lado(&#60;ventas.&#34;importe&#34;&#62;)]"/>
       </TfrxMasterData>)";

// The script hides rows whose amount is zero, colours Imp by sign and counts Imp's handler calls;
// the main block resets the counter.
constexpr const char* kScript = R"(
var Printed: Integer;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  MasterData1.Visible := <ventas."importe"> <> 0;
end;
procedure ImpOnBeforePrint(Sender: TfrxComponent);
begin
  if <ventas."importe"> < 0 then
    TfrxMemoView(Sender).Font.Color := clRed
  else
    TfrxMemoView(Sender).Font.Color := clBlack;
  Printed := Printed + 1;
end;
function Lado(x: Extended): String;
begin
  if x < 0 then Result := 'debe' else Result := 'haber';
end;
begin
  Printed := 0;
end.)";

// One printed text, with the name of the object that placed it.
struct Printed {
    std::string name;
    std::string text;
};

TEST(EngineScript, HandlersHideRowsAndTextsCallScriptFunctions) {
    PreparedFixture fixture(reportXml(kPage));
    // Three rows, with positive, zero and negative amounts.
    fixture.addDataset(std::make_unique<TableDataset>(
        "ventas", std::vector<std::string>{"nombre", "importe"},
        std::vector<TableDataset::Row>{
            {Variant("a"), Variant(5.0)}, {Variant("b"), Variant(0.0)}, {Variant("c"), Variant(-3.0)}}));
    TemplateObjects objects(fixture.report);
    ReportScriptHost host(fixture.report, objects);
    const FunctionRegistry standard = standardFunctions();
    Script script(kScript, ScriptEnvironment{host, standard, objects, host});
    ASSERT_TRUE(script.compileErrors().empty());
    // runMain runs the script's main begin..end block, which sets Printed to 0, before any event
    // handler runs.
    script.runMain();
    ScriptEvents events(script);

    text::FontLibrary fonts;
    // The engine gets script.functions() so text expressions can call Lado; setEvents lets the
    // handlers the template names run on its events.
    ReportEngine engine(fixture.report, fonts, script.functions());
    engine.setEvents(&events);
    const PreparationResult result = engine.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    for (const auto& diagnostic : result.diagnostics.entries())
        ADD_FAILURE() << diagnostic.describe();

    std::vector<Printed> printed;
    for (const PreparedPage& page : result.report.pages) {
        for (const PageItem& item : page.items) {
            if (const auto* text = std::get_if<TextItem>(&item))
                printed.push_back({result.report.nameOf(text->name), text->text.text()});
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Nombre", "a"}, {"Imp", "5"}, {"Lado", "haber"}, {"Nombre", "c"}, {"Imp", "-3"}, {"Lado", "debe"}};
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(printed[i].name, expected[i].first);
        EXPECT_EQ(printed[i].text, expected[i].second);
    }
    // The template's component carries the colour the handler set for the last row.
    EXPECT_EQ(fixture.report.root().findByName("Imp")->attribute("Font.Color"), "255");
    // The hidden row's objects get no OnBeforePrint.
    EXPECT_EQ(script.globalValue(*script.findGlobal("Printed")).asInteger(), 2);
}

// The filter dialog: what the user types in Edit1 decides which rows print.
constexpr std::string_view kFilteredPage =
    R"(<TfrxMasterData Name="MasterData1" Left="0" Top="50" Width="718" Height="20" DataSetName="ventas"
                       OnBeforePrint="MasterData1OnBeforePrint">
         <TfrxMemoView Name="Nombre" Left="0" Top="0" Width="200" Height="20" Text="[ventas.&#34;nombre&#34;]"/>
       </TfrxMasterData>)";

// Button1OnClick keeps Edit1's trimmed text in Wanted and closes with mrOk only when that text is
// not empty; each row is then visible only when its name contains Wanted.
constexpr const char* kFilterScript = R"(
var Wanted: String;
procedure Button1OnClick(Sender: TfrxComponent);
begin
  Wanted := Trim(Edit1.Text);
  if Wanted <> '' then Button1.ModalResult := mrOk;
end;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  MasterData1.Visible := Pos(Wanted, <ventas."nombre">) > 0;
end;
begin
end.)";

TEST(EngineScript, DialogAnswerFiltersWhatPrints) {
    std::string xml = reportXml(kFilteredPage);
    // The dialog page is inserted just before the closing TfrxReport tag of the generated
    // template.
    xml.insert(xml.find("</TfrxReport>"),
               R"(<TfrxDialogPage Name="Dialogo" Width="200" Height="100">
                    <TfrxEditControl Name="Edit1" Left="8" Top="8" Width="100" Height="21"/>
                    <TfrxButtonControl Name="Button1" Left="8" Top="40" Width="75" Height="25" OnClick="Button1OnClick"/>
                  </TfrxDialogPage>
)");
    PreparedFixture fixture(xml);
    fixture.addDataset(std::make_unique<TableDataset>(
        "ventas", std::vector<std::string>{"nombre"},
        std::vector<TableDataset::Row>{{Variant("Norte 1")}, {Variant("Sur 1")}, {Variant("Norte 2")}}));
    TemplateObjects objects(fixture.report);
    ReportScriptHost host(fixture.report, objects);
    const FunctionRegistry standard = standardFunctions();
    Script script(kFilterScript, ScriptEnvironment{host, standard, objects, host});
    ASSERT_TRUE(script.compileErrors().empty());
    script.runMain();

    // The user's answer, as the dialog window would write it.
    const auto pages = visibleDialogPages(fixture.report);
    ASSERT_EQ(pages.size(), 1u);
    // The form runs its handlers on the same script the engine later uses, so Wanted, set by the
    // click, is what the band handler reads.
    DialogForm form(*pages.front(), &script);
    form.open();
    // " Norte " trims to "Norte", which Pos finds in "Norte 1" and "Norte 2" but not in "Sur 1".
    fixture.report.root().findByName("Edit1")->setText(" Norte ");
    ASSERT_EQ(form.click("Button1"), kModalOk);

    ScriptEvents events(script);
    text::FontLibrary fonts;
    ReportEngine engine(fixture.report, fonts, script.functions());
    engine.setEvents(&events);
    const PreparationResult result = engine.prepare();
    ASSERT_EQ(result.outcome, PreparationOutcome::Prepared);
    std::vector<std::string> printed;
    for (const PreparedPage& page : result.report.pages) {
        for (const PageItem& item : page.items) {
            if (const auto* text = std::get_if<TextItem>(&item))
                printed.push_back(text->text.text());
        }
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"Norte 1", "Norte 2"}));
}

} // namespace
} // namespace velkaro::report::testing
