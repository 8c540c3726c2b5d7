// Fuzz target: a template's script is outside input. Compiles it against a small template and
// runs the main block and every routine with tight limits. Failures must be velkaro::Error;
// anything else (a crash, a hang, another exception) is a finding.
#include "base/Error.h"
#include "report/language/FunctionRegistry.h"
#include "report/model/Report.h"
#include "report/script/Script.h"
#include "report/script/TemplateObjects.h"

#include <cstdint>
#include <string>

namespace {

using namespace velkaro::report;

constexpr const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16">
  <TfrxDataPage Name="Data"><TfrxFIBQuery Name="Query1"/></TfrxDataPage>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="MasterData1" Height="20">
      <TfrxMemoView Name="Memo1" Width="100" Text="a"/>
    </TfrxMasterData>
  </TfrxReportPage>
  <TfrxDialogPage Name="DialogPage1"><TfrxEditControl Name="Edit1" Text="x"/></TfrxDialogPage>
</TfrxReport>)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    static const FunctionRegistry functions = standardFunctions();
    Report report;
    report.load(std::string(kTemplate));
    TemplateObjects objects(report);
    EmptyHost host;
    FixedSystemVariables system;
    system.setNow(45306.5);
    try {
        Script script(source, ScriptEnvironment{host, functions, objects, system});
        script.setStatementLimit(20000);
        script.setCallDepthLimit(50);
        try {
            script.runMain();
        } catch (const velkaro::Error&) {
        }
        for (const std::string& name : script.routineNames()) {
            try {
                script.runHandler(name, "Memo1");
            } catch (const velkaro::Error&) {
            }
        }
    } catch (const velkaro::Error&) {
        // A clear error is the expected outcome for bad input.
    }
    return 0;
}
