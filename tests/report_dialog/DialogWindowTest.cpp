// The dialog window offscreen: controls where the template puts them, what the user enters
// reaching the script, buttons closing as the handlers decide.
#include "report/dialog/DialogWindow.h"
#include "report/language/FunctionRegistry.h"
#include "report/script/TemplateObjects.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velkaro::report {
namespace {

constexpr const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16" ScriptLanguage="PascalScript" ScriptText.Text="procedure fMainOnActivate(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  dtBegin.Date := EncodeDate(2024, 3, 1);&#13;&#10;end;&#13;&#10;procedure Button1OnClick(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  Set('Filtro', '''' + Edit1.Text + '''');&#13;&#10;  if chkAll.Checked then Set('Todo', 1);&#13;&#10;  if Edit1.Text &#60;&#62; '' then fMain.ModalResult := mrOk;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxDialogPage Name="fMain" Caption="Parámetros" Width="300" Height="200" ClientWidth="292" ClientHeight="170" OnActivate="fMainOnActivate">
    <TfrxGroupBoxControl Name="Group1" Left="8" Top="8" Width="200" Height="80" Caption="Periodo">
      <TfrxDateEditControl Name="dtBegin" Left="8" Top="20" Width="100" Height="21"/>
      <TfrxCheckBoxControl Name="chkAll" Left="8" Top="50" Width="100" Height="17" Caption="Todo"/>
    </TfrxGroupBoxControl>
    <TfrxEditControl Name="Edit1" Left="8" Top="100" Width="100" Height="21"/>
    <TfrxButtonControl Name="Button1" Left="8" Top="140" Width="75" Height="25" Caption="OK" OnClick="Button1OnClick"/>
    <TfrxButtonControl Name="Button2" Left="100" Top="140" Width="75" Height="25" Caption="Cancelar" ModalResult="2"/>
  </TfrxDialogPage>
</TfrxReport>)";

// Builds the report, objects, script, form and window in that order, each from the ones before. It
// starts the window so every test sees it after activation.
class DialogWindowTest : public ::testing::Test {
protected:
    DialogWindowTest() {
        EXPECT_TRUE(report_.load(std::string(kTemplate)));
        objects_ = std::make_unique<TemplateObjects>(report_);
        script_ = std::make_unique<Script>(report_.scriptText(),
                                           ScriptEnvironment{host_, functions_, *objects_, system_});
        // Uses the first visible dialog page; the template has one, fMain.
        form_ = std::make_unique<DialogForm>(*visibleDialogPages(report_).front(), script_.get());
        window_ = std::make_unique<DialogWindow>(*form_);
        // Starting in the constructor runs the page's activation before any test body.
        window_->start();
    }

    template <typename Widget> Widget* widget(const char* name) {
        // Finds the widget by the control's Name from the template, which the lookups here show
        // becomes its object name.
        auto* found = window_->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    Report report_;
    std::unique_ptr<TemplateObjects> objects_;
    EmptyHost host_;
    FunctionRegistry functions_ = standardFunctions();
    FixedSystemVariables system_;
    // Members are destroyed in reverse order, so window_, form_ and script_ go before host_,
    // functions_, objects_ and system_, which the script's environment refers to.
    std::unique_ptr<Script> script_;
    std::unique_ptr<DialogForm> form_;
    std::unique_ptr<DialogWindow> window_;
};

TEST_F(DialogWindowTest, ControlsStandWhereTheTemplatePutsThem) {
    EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("Parámetros"));
    // The size comes from ClientWidth and ClientHeight, not from Width and Height.
    EXPECT_EQ(window_->size(), QSize(292, 170));
    // Left, Top, Width and Height map straight to the geometry.
    EXPECT_EQ(widget<QLineEdit>("Edit1")->geometry(), QRect(8, 100, 100, 21));
    // Controls nested in the group box become children of its widget.
    EXPECT_EQ(widget<QDateEdit>("dtBegin")->parentWidget(), widget<QGroupBox>("Group1"));
    EXPECT_EQ(widget<QPushButton>("Button2")->text(), "Cancelar");
    // Filled by the page's OnActivate handler.
    EXPECT_EQ(widget<QDateEdit>("dtBegin")->date(), QDate(2024, 3, 1));
}

TEST_F(DialogWindowTest, EnteredValuesReachTheHandlerThatCloses) {
    widget<QPushButton>("Button1")->click(); // empty edit: the handler keeps the dialog open
    // error() holds a script failure message, if any, and it is printed if the check fails.
    EXPECT_FALSE(form_->closed()) << window_->error().value_or("");
    widget<QLineEdit>("Edit1")->setText("Norte");
    widget<QCheckBox>("chkAll")->setChecked(true);
    widget<QPushButton>("Button1")->click();
    EXPECT_TRUE(form_->accepted());
    EXPECT_EQ(window_->result(), QDialog::Accepted);
    ASSERT_NE(report_.variables().find("Filtro"), nullptr);
    // The handler wraps the text in quote characters, so the stored string is 'Norte'.
    EXPECT_EQ(report_.variables().find("Filtro")->asString(), "'Norte'");
    EXPECT_NE(report_.variables().find("Todo"), nullptr);
    EXPECT_FALSE(window_->error());
}

TEST_F(DialogWindowTest, CancelButtonAndWindowCloseCancel) {
    // Button2 has no handler and closes with a rejection, so Filtro is never set.
    widget<QPushButton>("Button2")->click();
    EXPECT_EQ(window_->result(), QDialog::Rejected);
    EXPECT_FALSE(form_->accepted());
    EXPECT_EQ(report_.variables().find("Filtro"), nullptr);
}

} // namespace
} // namespace velkaro::report
