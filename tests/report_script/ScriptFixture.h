#pragma once

#include "report/language/FunctionRegistry.h"
#include "report/language/Host.h"
#include "report/model/Report.h"
#include "report/script/Script.h"
#include "report/script/TemplateObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velkaro::report::testing {

// A small template with a band, texts, a child band, a query component of another application
// and a dialog page: what scripts in real templates touch.
inline constexpr const char* kScriptTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16" ScriptLanguage="PascalScript">
  <TfrxDataPage Name="Data" Height="1000" Width="1000">
    <TfrxFIBQuery Name="dsLPU"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="MasterData1" Height="20">
      <TfrxMemoView Name="Memo1" Left="10" Width="100" Height="18" Text="uno"/>
      <TfrxMemoView Name="Memo2" Left="120" Width="100" Height="18" Memo.Text="dos"/>
    </TfrxMasterData>
    <TfrxChild Name="Child1" Height="10"/>
  </TfrxReportPage>
  <TfrxDialogPage Name="DialogPage1">
    <TfrxEditControl Name="Edit1" Text="abc"/>
    <TfrxCheckBoxControl Name="CheckBox1" Checked="True"/>
    <TfrxComboBoxControl Name="ComboBox1" ItemIndex="-1"/>
  </TfrxDialogPage>
</TfrxReport>)";

// The report language's functions, the template's objects and no fields: scripts run as they
// would before the engine starts.
class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture() {
        EXPECT_TRUE(report_.load(std::string(kScriptTemplate)));
        objects_ = std::make_unique<TemplateObjects>(report_);
    }

    std::unique_ptr<Script> compile(std::string_view source) {
        return std::make_unique<Script>(source, ScriptEnvironment{host_, functions_, *objects_, system_});
    }

    // Runs F from a script whose body is `body`, declared as `function F: Variant;` with the
    // given declarations before it.
    Variant runFunction(const std::string& declarations, const std::string& body) {
        const auto script = compile(declarations + "\nfunction F: Variant;\n" + body + ";\nbegin end.");
        for (const ScriptError& error : script->compileErrors())
            ADD_FAILURE() << error.what();
        return script->call("F", {});
    }

    Component& component(std::string_view name) { return *report_.root().findByName(name); }

    Report report_;
    std::unique_ptr<TemplateObjects> objects_;
    EmptyHost host_;
    FunctionRegistry functions_ = standardFunctions();
    FixedSystemVariables system_;
};

} // namespace velkaro::report::testing
