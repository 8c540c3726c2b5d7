/*
 * Links a report template's script to ReportEngine. The constructor compiles the script once and
 * keeps the compile diagnostics. Each prepare() adds those diagnostics to its result, runs the
 * script's main block, and then runs a fresh engine wired to the script's functions, event
 * handlers, global names and object listener. A blank script skips compilation, and the engine
 * then runs with the standard functions only.
 */
#include "report/script/ScriptedPreparation.h"

#include <algorithm>
#include <cctype>

namespace velkaro::report {

bool isBlankScript(std::string_view text) {
    // Empty text counts as blank, because all_of over an empty range is true. Casting each char to
    // unsigned char keeps isspace defined for bytes above 127.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

ReportDiagnostic scriptFailure(const ScriptError& error, DiagnosticStage stage) {
    ReportDiagnostic diagnostic;
    // Failures outside any routine are reported under the name "Guion".
    diagnostic.objectName = error.routine().empty() ? std::string("Guion") : error.routine();
    diagnostic.message = error.what();
    diagnostic.stage = stage;
    return diagnostic;
}

ScriptedPreparation::ScriptedPreparation(Report& report, text::FontLibrary& fonts)
    : report_(report), fonts_(fonts), standard_(standardFunctions()), host_(report, objects_),
      objects_(report, host_) {
    // For a blank script, script_, events_ and globals_ stay null, and prepare() passes null
    // events and globals to the engine.
    if (isBlankScript(report.scriptText()))
        return;
    try {
        script_ = std::make_unique<Script>(report.scriptText(),
                                           ScriptEnvironment{host_, standard_, objects_, host_});
        // Routines whose bodies fail to compile only add diagnostics here. Only a thrown
        // ScriptError sets compileFailed_.
        script_->addCompileErrorsTo(compileDiagnostics_);
        objects_.followCancel(*script_);
        addMissingHandlerNotes(report.root(), *script_, compileDiagnostics_);
        events_ = std::make_unique<ScriptEvents>(*script_);
        globals_ = std::make_unique<ScriptTextNames>(*script_, objects_);
    } catch (const ScriptError& error) {
        // prepare() checks compileFailed_ before anything else, so members left half-built by the
        // throw are never used.
        compileDiagnostics_.add(scriptFailure(error, DiagnosticStage::Compile));
        compileFailed_ = true;
    }
}

ScriptedPreparation::~ScriptedPreparation() = default;

PreparationResult ScriptedPreparation::prepare() {
    // One result object serves both early failure exits, and it already holds the compile
    // diagnostics.
    PreparationResult failed;
    for (const ReportDiagnostic& diagnostic : compileDiagnostics_.entries())
        failed.diagnostics.add(diagnostic);
    if (compileFailed_) {
        failed.outcome = PreparationOutcome::Failed;
        return failed;
    }
    if (script_) {
        try {
            // The main block runs before the engine on every prepare(), so values it leaves in
            // globals are visible to handlers and report texts.
            script_->runMain();
        } catch (const ScriptError& error) {
            failed.diagnostics.add(scriptFailure(error, DiagnosticStage::Evaluate));
            failed.outcome = PreparationOutcome::Failed;
            return failed;
        }
    }
    // When a script exists, the engine uses the script's function registry instead of the standard
    // one.
    ReportEngine engine(report_, fonts_, script_ ? script_->functions() : standard_);
    engine.setProgressSink(progress_);
    engine.setEvents(events_.get());
    engine.setScriptGlobals(globals_.get());
    if (script_)
        engine.setControlListener(&objects_);
    PreparationResult result = engine.prepare();
    // Compile diagnostics come after the engine's own diagnostics in a successful or engine-failed
    // result.
    for (const ReportDiagnostic& diagnostic : compileDiagnostics_.entries())
        result.diagnostics.add(diagnostic);
    return result;
}

} // namespace velkaro::report
