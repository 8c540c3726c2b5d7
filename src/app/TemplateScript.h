#pragma once

#include "report/engine/PreparationControl.h"
#include "report/engine/ScriptGlobals.h"
#include "report/language/Diagnostics.h"
#include "report/language/FunctionRegistry.h"
#include "report/language/ReportEvents.h"
#include "report/model/Report.h"
#include "report/script/Script.h"
#include "report/script/ScriptEvents.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The loaded template's script as the program runs it. The form keeps it among the report's event
// listeners from the start; it does nothing until compile() has read the template's script text.
// Each preparation then starts with start() (the main block) and runs on an engine made with
// functions(), globals() and controlListener(), so report texts call the script's functions and
// name its globals, and handlers reach the running pass (Engine.NewPage, Report.Terminated).
//
// The report must outlive this object. Failures never leave it as exceptions: compile problems and
// a failing main block go to the diagnostics that start() fills, for the report's own error box.
class TemplateScript final : public velkaro::report::ReportEvents {
public:
    // showMessage: what the script's ShowMessage says, shown to the user at once.
    TemplateScript(velkaro::report::Report& report, std::function<void(const std::string&)> showMessage);
    ~TemplateScript() override;
    TemplateScript(const TemplateScript&) = delete;
    TemplateScript& operator=(const TemplateScript&) = delete;

    // Compiles the report's script text as the report holds it now (template and data loaded); an
    // earlier script goes. A template without script text leaves no script.
    void compile();
    // Before a preparation: runs the main block. Adds the compile problems to `diagnostics`; false
    // (with the reason there) when the script did not compile or its main block failed.
    bool start(velkaro::report::DiagnosticList& diagnostics);

    // nullptr when there is no script or it did not compile.
    [[nodiscard]] velkaro::report::Script* script() { return script_.get(); }
    // The report language's functions, plus the script's own when there is a script.
    [[nodiscard]] const velkaro::report::FunctionRegistry& functions() const;
    // What texts name of the script (its globals, objects' properties as in [Edit1.Text]); nullptr
    // when there is no script.
    [[nodiscard]] const velkaro::report::ScriptGlobals* globals() const;
    // Answers the script's Engine members from the running pass; nullptr when there is no script.
    [[nodiscard]] velkaro::report::PreparationControlListener* controlListener();

    // The engine's events go to the handlers the template wires by name.
    void raise(velkaro::report::ReportEvent event, velkaro::report::Component& component,
               std::string_view handlerName) override;

private:
    class Objects;
    struct Parts;

    velkaro::report::Report& report_;
    std::function<void(const std::string&)> showMessage_;
    const velkaro::report::FunctionRegistry standard_ = velkaro::report::standardFunctions();
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<velkaro::report::Script> script_;
    std::unique_ptr<velkaro::report::ScriptEvents> events_;
    std::unique_ptr<velkaro::report::ScriptGlobals> globals_;
    velkaro::report::DiagnosticList compileProblems_;
    bool compileFailed_ = false;
};
