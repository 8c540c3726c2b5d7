#pragma once

#include "report/engine/Engine.h"
#include "report/script/PreparationObjects.h"
#include "report/script/ReportScriptHost.h"
#include "report/script/Script.h"
#include "report/script/ScriptEvents.h"
#include "report/script/ScriptTextNames.h"
#include "report/script/TemplateObjects.h"

#include <memory>

namespace velkaro::report {

// Whether a template's script is empty or blanks only: nothing to compile or run.
[[nodiscard]] bool isBlankScript(std::string_view text);
// A script failure as the report's error box shows it: the routine it happened in, else "Guion".
[[nodiscard]] ReportDiagnostic scriptFailure(const ScriptError& error, DiagnosticStage stage);

// A report prepared with its template's script: the script is compiled when this is made (after
// the report is loaded), its main block runs at the start of each prepare(), its handlers get the
// engine's events and report texts can call its functions and name its global variables. A template without
// script text prepares as without this. The report and the fonts must outlive it.
//
// A script whose structure does not compile, or a main block that fails, ends prepare() as
// Failed with the message in the diagnostics; routines whose bodies do not compile are listed in
// the diagnostics of every preparation and only fail when something runs them.
class ScriptedPreparation {
public:
    ScriptedPreparation(Report& report, text::FontLibrary& fonts);
    ~ScriptedPreparation();
    ScriptedPreparation(const ScriptedPreparation&) = delete;
    ScriptedPreparation& operator=(const ScriptedPreparation&) = delete;

    // Not owned; nullptr for none.
    void setProgressSink(ProgressSink* sink) { progress_ = sink; }
    [[nodiscard]] PreparationResult prepare();

    // What ShowMessage was given and Report.Terminated, as the script left them.
    [[nodiscard]] const TemplateObjects& objects() const { return objects_; }
    // nullptr when the template has no script or it did not compile.
    [[nodiscard]] Script* script() { return script_.get(); }

private:
    Report& report_;
    text::FontLibrary& fonts_;
    FunctionRegistry standard_;
    ReportScriptHost host_;
    PreparationObjects objects_;
    std::unique_ptr<Script> script_;
    std::unique_ptr<ScriptEvents> events_;
    std::unique_ptr<ScriptGlobals> globals_;
    DiagnosticList compileDiagnostics_;
    bool compileFailed_ = false;
    ProgressSink* progress_ = nullptr;
};

} // namespace velkaro::report
