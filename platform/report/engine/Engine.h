#pragma once

#include "report/engine/PreparationControl.h"
#include "report/engine/ProgressSink.h"
#include "report/engine/ScriptGlobals.h"
#include "report/language/Diagnostics.h"
#include "report/language/FunctionRegistry.h"
#include "report/language/ReportEvents.h"
#include "report/model/Report.h"
#include "report/pages/PreparedPage.h"
#include "report/text/Fonts.h"

namespace velkaro::report {

enum class PreparationOutcome {
    Prepared,  // every page made; diagnostics may still list texts that printed with problems
    Cancelled, // the progress sink asked to stop; the pages made so far are kept
    Failed,    // an error ended the preparation (see diagnostics); the pages so far are kept
};

struct PreparationResult {
    PreparedReport report;
    DiagnosticList diagnostics;
    PreparationOutcome outcome = PreparationOutcome::Prepared;
    int passes = 0; // 1, or 2 with DoublePass
};

// Turns a loaded report (template, variables, datasets) into prepared pages. One engine per
// report; prepare() may be called again (each call starts from nothing). The datasets are found
// by the names the template gives, through the report's own lookups, when prepare() starts.
//
// With EngineOptions.DoublePass the report is prepared twice: the first pass counts pages (so
// that TotalPages# is known) and records the final values of aggregates that are printed before
// their rows; only the second pass keeps its pages.
//
// The engine raises no message box: failures end up in the result's diagnostics, which the
// caller shows in the report's own error box.
class ReportEngine {
public:
    // The report, the font library and the functions must outlive the engine; the prepared
    // report refers to the font library.
    ReportEngine(Report& report, text::FontLibrary& fonts, const FunctionRegistry& functions);
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Not owned; nullptr for none.
    void setProgressSink(ProgressSink* sink) { progress_ = sink; }
    // The listener of the template's events (OnBeforePrint...): the report component's hook and
    // the script. Not owned; nullptr for none, which also spares reading objects back per row.
    void setEvents(ReportEvents* events) { events_ = events; }
    // The script's global variables, for texts that name them. Not owned; nullptr for none.
    void setScriptGlobals(const ScriptGlobals* globals) { scriptGlobals_ = globals; }
    // Told when each pass starts and ends, with what handlers may ask of it (Engine.NewPage...).
    // Not owned; nullptr for none.
    void setControlListener(PreparationControlListener* listener) { control_ = listener; }

    [[nodiscard]] PreparationResult prepare();

private:
    Report& report_;
    text::FontLibrary& fonts_;
    const FunctionRegistry& functions_;
    ProgressSink* progress_ = nullptr;
    ReportEvents* events_ = nullptr;
    const ScriptGlobals* scriptGlobals_ = nullptr;
    PreparationControlListener* control_ = nullptr;
};

} // namespace velkaro::report
