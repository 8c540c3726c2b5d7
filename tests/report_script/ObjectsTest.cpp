/*
 * Compiles scripts against the fixture's template and checks what they do to its objects and
 * report state: properties set through names, Sender, typecasts and with blocks, report variables,
 * dialog controls and datasets walked from script code. The last tests go the other way, calling
 * script functions from report expressions and checking that an error inside one names the
 * routine. Tests that need datasets or report variables by bare name build a ReportScriptHost over
 * the fixture's report in place of the empty host.
 */
#include "ScriptFixture.h"

#include "../report_engine/EngineFixture.h"
#include "report/script/ReportScriptHost.h"

#include "report/language/Compiler.h"
#include "report/language/LanguageError.h"
#include "report/language/Values.h"

namespace velkaro::report::testing {
namespace {

using ObjectsTest = ScriptFixture;

TEST_F(ObjectsTest, HandlerSetsPropertiesOfTemplateComponents) {
    const auto script = compile(R"(
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Memo1.Visible := False;
  Memo1.Font.Color := clRed;
  Memo2.Color := clBtnFace;
  Memo1.Left := Memo1.Left + 5;
  Memo2.Memo.Text := 'nuevo';
  MasterData1.Height := 40;
end;
begin end.)");
    // Runs the handler with MasterData1 as Sender; what it sets is written into the template's
    // components, which the checks below read back.
    script->runHandler("MasterData1OnBeforePrint", "MasterData1");
    EXPECT_FALSE(component("Memo1").visible());
    EXPECT_EQ(component("Memo1").attribute("Font.Color"), "255");
    EXPECT_EQ(component("Memo2").attribute("Color"), "-16777201"); // a system colour, as templates store it
    // Memo1 starts at Left 10 in the template, so Memo1.Left + 5 gives 15.
    EXPECT_EQ(component("Memo1").left(), 15);
    EXPECT_EQ(component("Memo2").text(), "nuevo");
    EXPECT_EQ(component("Memo2").attribute("Memo.Text"), "nuevo");
    EXPECT_EQ(component("MasterData1").height(), 40);
}

TEST_F(ObjectsTest, LoadFromFileReadsNothingAndTheHandlerGoesOn) {
    // Keeps the picture data as it was before the script runs, so the check can show LoadFromFile
    // left it untouched.
    const std::string before(component("Memo1").attribute("Picture.PropData"));
    const auto script = compile(R"(
procedure P;
begin
  Memo1.Picture.LoadFromFile('/etc/passwd');
  Memo2.Memo.Text := 'sigue';
end;
begin end.)");
    script->runHandler("P", "Memo1");
    EXPECT_EQ(component("Memo1").attribute("Picture.PropData"), before);
    EXPECT_EQ(component("Memo2").text(), "sigue");
}

TEST_F(ObjectsTest, SenderAndTypecastsReachTheObject) {
    const auto script = compile(R"(
procedure MemoOnBeforePrint(Sender: TfrxComponent);
begin
  TfrxMemoView(Sender).Text := Sender.Name + '!';
  if TfrxMemoView(Sender).Width > 50 then
    Sender.Visible := False;
end;
begin end.)");
    // Memo2 is 100 wide, so the width test is true and only Memo2 is hidden; Memo1 stays visible.
    script->runHandler("MemoOnBeforePrint", "Memo2");
    EXPECT_EQ(component("Memo2").text(), "Memo2!");
    EXPECT_FALSE(component("Memo2").visible());
    EXPECT_TRUE(component("Memo1").visible());
}

TEST_F(ObjectsTest, WithNamesMembersOfTheObject) {
    const auto script = compile(R"(
procedure P;
begin
  with Memo1 do
  begin
    Visible := False;
    Text := Text + '-' + Name;
  end;
end;
begin end.)");
    script->call("P", {});
    EXPECT_FALSE(component("Memo1").visible());
    // Inside the with block, Text and Name resolve to Memo1's members: 'uno' + '-' + 'Memo1'.
    EXPECT_EQ(component("Memo1").text(), "uno-Memo1");
}

TEST_F(ObjectsTest, VariablesThroughSetGetAndReportVariables) {
    const auto script = compile(R"(
function F: String;
begin
  Set('Periodo', '''enero''');
  Report.Variables['Otro'] := 'x';
  Result := Get('Periodo') + Report.Variables['Otro'];
end;
begin end.)");
    // A doubled quote inside a script string is one quote, so Set stores the text 'enero' with its
    // quotes; Get returns that text and the x read through Report.Variables follows it.
    EXPECT_EQ(script->call("F", {}).asString(), "'enero'x");
    ASSERT_NE(report_.variables().find("Periodo"), nullptr);
    EXPECT_EQ(report_.variables().find("Periodo")->asString(), "'enero'");
}

TEST_F(ObjectsTest, DialogControlsAreReadAndItemsChanged) {
    const auto script = compile(R"(
function F: String;
begin
  ComboBox1.Items.Clear;
  ComboBox1.Items.Add('uno');
  ComboBox1.Items.Add('dos');
  ComboBox1.ItemIndex := ComboBox1.Items.IndexOf('dos');
  if CheckBox1.Checked and (ComboBox1.ItemIndex > -1) then
    Result := Edit1.Text + IntToStr(ComboBox1.Items.Count);
end;
begin end.)");
    // Clearing and adding two items makes IndexOf('dos') 1; CheckBox1 is checked in the template,
    // so the result is Edit1's abc followed by the item count 2.
    EXPECT_EQ(script->call("F", {}).asString(), "abc2");
    EXPECT_EQ(component("ComboBox1").attribute("ItemIndex"), "1");
}

TEST_F(ObjectsTest, DatasetsAreWalkedAndReadFromScripts) {
    TableDataset table(
        "clientes", {"nombre", "saldo"},
        {{Variant("a"), Variant(1.5)}, {Variant("b"), Variant(-2.0)}, {Variant("c"), Variant(4.5)}});
    report_.usedDatasets().add(table);
    // Builds a host over the report so the script can reach the clientes dataset; the same host
    // fills both the host and system slots of the environment.
    ReportScriptHost fields(report_, *objects_);
    const auto script = std::make_unique<Script>(R"(
function F: String;
var total: Extended;
begin
  clientes.First;
  while not clientes.Eof do
  begin
    total := total + clientes.FieldByName('saldo').AsFloat;
    Result := Result + clientes.Value['nombre'] + IntToStr(clientes.RecNo);
    clientes.Next;
  end;
  Result := Result + FloatToStr(total) + <clientes."nombre">;
end;
begin end.)",
                                                 ScriptEnvironment{fields, functions_, *objects_, fields});
    EXPECT_TRUE(script->compileErrors().empty());
    // Each row adds its name and record number, giving a1b2c3, and the saldo values 1.5 - 2 + 4.5
    // add up to the 4 that follows.
    EXPECT_EQ(script->call("F", {}).asString(), "a1b2c34");
    try {
        (void)compile("function G: Variant;\nbegin\n  Result := "
                      "clientes.FieldByName('falta').AsString\nend;\nbegin end.")
            ->call("G", {});
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find("falta"), std::string::npos) << error.what();
    }
}

TEST_F(ObjectsTest, ReportVariablesAreAssignedByName) {
    report_.variables().set("Titulo", Variant("'viejo'"));
    ReportScriptHost names(report_, *objects_);
    // Titulo is a report variable, not a script variable, so the bare assignment must reach it
    // through the host; the doubled quotes store the quoted text 'nuevo'.
    Script script("procedure P;\nbegin\n  Titulo := '''nuevo''';\nend;\nbegin end.",
                  ScriptEnvironment{names, functions_, *objects_, names});
    EXPECT_TRUE(script.compileErrors().empty());
    script.call("P", {});
    EXPECT_EQ(report_.variables().find("Titulo")->asString(), "'nuevo'");
}

TEST_F(ObjectsTest, MainBlockRunsAndGlobalsAreVisibleOutside) {
    const auto script = compile(R"(
var Total: Integer;
    Title: String;
begin
  Total := 40 + 2;
  Title := Memo1.Text;
end.)");
    script->runMain();
    // Looks the global up in lower case although it is declared as Total, so global lookup ignores
    // case.
    const auto total = script->findGlobal("total");
    ASSERT_TRUE(total);
    EXPECT_EQ(script->globalValue(*total).asInteger(), 42);
    EXPECT_EQ(script->globalValue(*script->findGlobal("Title")).asString(), "uno");
}

TEST_F(ObjectsTest, ScriptFunctionsAreCallableFromReportTexts) {
    const auto script = compile(R"(
function Words(n: Integer): String;
begin
  case n of
    1: Result := 'uno';
    2: Result := 'dos';
  else
    Result := 'muchos';
  end;
end;
begin end.)");
    // Passing the script's functions into the compile environment lets report expressions call
    // them; Words(7) matches no case label and falls to the else branch.
    const CompileEnvironment environment{host_, script->functions()};
    const CompiledExpression expression = compileExpression("Words(2) + ' ' + Words(7)", environment);
    EvaluationContext context(host_, system_);
    EXPECT_EQ(expression.evaluate(context).asString(), "dos muchos");
}

TEST_F(ObjectsTest, FailureInsideAFunctionCalledFromATextNamesTheRoutine) {
    const auto script =
        compile("function Bad(x: Integer): Integer;\nbegin\n  Result := x div 0\nend;\nbegin end.");
    const CompileEnvironment environment{host_, script->functions()};
    const CompiledExpression expression = compileExpression("Bad(1)", environment);
    EvaluationContext context(host_, system_);
    // Dividing by zero inside Bad must come back from the expression as an EvaluationError whose
    // message names Bad.
    try {
        (void)expression.evaluate(context);
        ADD_FAILURE() << "no error";
    } catch (const EvaluationError& error) {
        EXPECT_NE(std::string(error.what()).find("Bad"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace velkaro::report::testing
