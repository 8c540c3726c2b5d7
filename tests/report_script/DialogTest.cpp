/*
 * Drives the parameter dialog page of an inline template through DialogForm, and checks its
 * controls, its answers and the script handlers they run. The fixture loads the template and
 * compiles its script against the template objects. It then builds a DialogForm from the only
 * visible dialog page, with a pointer to that script. Opening runs the page's OnActivate handler,
 * and a click runs the button's OnClick; the form closes when the button ends with a modal result.
 * Set calls in handlers land in the report's variables, and ScriptEvents later reaches report-page
 * handlers with the component as Sender.
 */
#include "report/language/FunctionRegistry.h"
#include "report/script/DialogForm.h"
#include "report/script/ScriptEvents.h"
#include "report/script/TemplateObjects.h"

#include <gtest/gtest.h>

namespace velkaro::report {
namespace {

// A parameter dialog as real templates have it: a date edit filled on activation, a check box,
// an OK button whose handler stores the answers and closes, a cancel button with ModalResult=2.
constexpr const char* kDialogTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16" ScriptLanguage="PascalScript" ScriptText.Text="var AllLines: Boolean;&#13;&#10;procedure fMainOnActivate(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  dtBegin.Date := EncodeDate(2024, 3, 1);&#13;&#10;end;&#13;&#10;procedure Button1OnClick(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  AllLines := chkAll.Checked;&#13;&#10;  Set('Desde', '''' + DateToStr(dtBegin.Date) + '''');&#13;&#10;  Set('Filtro', '''' + Edit1.Text + '''');&#13;&#10;  if Edit1.Text &#60;&#62; '' then Button1.ModalResult := mrOk;&#13;&#10;end;&#13;&#10;procedure Memo1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  TfrxMemoView(Sender).Visible := AllLines;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="MasterData1" Height="20">
      <TfrxMemoView Name="Memo1" Width="100" Height="18" Text="x" OnBeforePrint="Memo1OnBeforePrint"/>
      <TfrxMemoView Name="Memo2" Width="100" Height="18" Text="y" OnBeforePrint="Missing"/>
    </TfrxMasterData>
  </TfrxReportPage>
  <TfrxDialogPage Name="fMain" Caption="Parámetros" Width="300" Height="200" OnActivate="fMainOnActivate">
    <TfrxGroupBoxControl Name="Group1" Left="8" Top="8" Width="200" Height="80">
      <TfrxDateEditControl Name="dtBegin" Left="8" Top="20" Width="100" Height="21"/>
      <TfrxCheckBoxControl Name="chkAll" Left="8" Top="50" Width="100" Height="17" Checked="False"/>
    </TfrxGroupBoxControl>
    <TfrxEditControl Name="Edit1" Left="8" Top="100" Width="100" Height="21"/>
    <TfrxButtonControl Name="Button1" Left="8" Top="140" Width="75" Height="25" Caption="OK" OnClick="Button1OnClick"/>
    <TfrxButtonControl Name="Button2" Left="100" Top="140" Width="75" Height="25" Caption="Cancelar" ModalResult="2"/>
  </TfrxDialogPage>
  <TfrxDialogPage Name="Hidden" Visible="False"/>
</TfrxReport>)";

class DialogTest : public ::testing::Test {
protected:
    // form_ is declared last, so it is destroyed first, before the script whose pointer it keeps;
    // script_ comes after the members its environment was built from.
    DialogTest() {
        EXPECT_TRUE(report_.load(std::string(kDialogTemplate)));
        objects_ = std::make_unique<TemplateObjects>(report_);
        script_ = std::make_unique<Script>(report_.scriptText(),
                                           ScriptEnvironment{host_, functions_, *objects_, system_});
        EXPECT_TRUE(script_->compileErrors().empty());
        // The page named Hidden has Visible="False", so only fMain is expected.
        const auto pages = visibleDialogPages(report_);
        EXPECT_EQ(pages.size(), 1u);
        form_ = std::make_unique<DialogForm>(*pages.front(), script_.get());
    }

    Component& component(std::string_view name) { return *report_.root().findByName(name); }

    Report report_;
    std::unique_ptr<TemplateObjects> objects_;
    EmptyHost host_;
    FunctionRegistry functions_ = standardFunctions();
    FixedSystemVariables system_;
    std::unique_ptr<Script> script_;
    std::unique_ptr<DialogForm> form_;
};

// Controls come depth first in template order: Group1 comes before the two controls it holds, then
// the page's own controls follow.
TEST_F(DialogTest, ControlsComeInOrderWithTheirContainers) {
    std::vector<std::pair<std::string, DialogControlKind>> seen;
    for (const auto& control : form_->controls())
        seen.emplace_back(std::string(control.component->name()), control.kind);
    const std::vector<std::pair<std::string, DialogControlKind>> expected{
        {"Group1", DialogControlKind::GroupBox}, {"dtBegin", DialogControlKind::DateEdit},
        {"chkAll", DialogControlKind::CheckBox}, {"Edit1", DialogControlKind::Edit},
        {"Button1", DialogControlKind::Button},  {"Button2", DialogControlKind::Button}};
    EXPECT_EQ(seen, expected);
    // dtBegin, the second entry, records Group1 as its container.
    EXPECT_EQ(form_->controls()[1].container, &component("Group1"));
    EXPECT_EQ(form_->caption(), "Parámetros");
}

TEST_F(DialogTest, AnsweredDialogSetsVariablesAndTheHandlersSeeTheAnswers) {
    // open runs fMainOnActivate, which fills dtBegin before any answer is given.
    form_->open();
    EXPECT_EQ(component("dtBegin").number("Date"), 45352); // 2024-03-01, set by OnActivate
    // What the window writes when the user types and ticks.
    component("Edit1").setText("Norte");
    component("chkAll").setBoolean("Checked", true);
    // Edit1 is not empty, so Button1OnClick sets ModalResult to mrOk and the click closes the form
    // with kModalOk.
    EXPECT_EQ(form_->click("Button1"), kModalOk);
    EXPECT_TRUE(form_->accepted());
    ASSERT_NE(report_.variables().find("Filtro"), nullptr);
    // The handler wraps Edit1's text in quote characters, so the stored string includes them.
    EXPECT_EQ(report_.variables().find("Filtro")->asString(), "'Norte'");
    EXPECT_NE(report_.variables().find("Desde"), nullptr);

    // The engine's events reach the handlers with the component as Sender.
    ScriptEvents events(*script_);
    // Memo1OnBeforePrint sets Visible from AllLines, which Button1OnClick copied from the ticked
    // chkAll, so the memo stays visible.
    raiseEvent(events, ReportEvent::BeforePrint, component("Memo1"));
    EXPECT_TRUE(component("Memo1").visible());
}

TEST_F(DialogTest, ButtonThatDoesNotCloseKeepsTheDialogOpen) {
    form_->open();
    EXPECT_EQ(form_->click("Button1"), std::nullopt); // Edit1 empty: the handler does not close
    EXPECT_FALSE(form_->closed());
    // Button2 has no handler; its ModalResult attribute alone closes the form, with kModalCancel,
    // so the dialog is not accepted.
    EXPECT_EQ(form_->click("Button2"), kModalCancel);
    EXPECT_FALSE(form_->accepted());
}

TEST_F(DialogTest, ClosingTheWindowCancels) {
    form_->open();
    // Closing without a button gives no modal result: the form is closed but not accepted.
    form_->close();
    EXPECT_TRUE(form_->closed());
    EXPECT_FALSE(form_->accepted());
}

TEST_F(DialogTest, EventNamingAMissingHandlerRunsNothingAndIsNoted) {
    ScriptEvents events(*script_);
    // Memo2 names Missing, a handler the script lacks; raising its event runs nothing and does not
    // throw.
    EXPECT_NO_THROW(raiseEvent(events, ReportEvent::BeforePrint, component("Memo2")));
    raiseEvent(events, ReportEvent::AfterPrint, component("Memo2")); // nothing wired: nothing runs

    DiagnosticList notes;
    // Only Memo2 is noted, because Memo1's handler exists; the message names the object, its event
    // and the routine it names.
    addMissingHandlerNotes(report_.root(), *script_, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.entries()[0].objectName, "Memo2");
    EXPECT_NE(notes.entries()[0].message.find("Memo2.OnBeforePrint nombra Missing"), std::string::npos)
        << notes.entries()[0].message;
}

} // namespace
} // namespace velkaro::report
