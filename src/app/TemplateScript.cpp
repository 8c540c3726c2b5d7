/*
 * Compiles the report's script text into a Script wired to a host and an objects layer, then hands
 * a preparation engine what it needs: the function registry, the script's globals, a control
 * listener and event dispatch. compile() first drops everything built from an earlier script, then
 * builds Parts, Script, ScriptEvents and ScriptTextNames in that order, keeping problems in
 * compileProblems_ instead of throwing. start() copies those problems into the caller's list and
 * runs the main block. Until compile() has produced a script, functions() gives the standard
 * registry, globals() and controlListener() give nullptr, and raise() does nothing.
 */
#include "app/TemplateScript.h"

#include "report/script/PreparationObjects.h"
#include "report/script/ReportScriptHost.h"
#include "report/script/ScriptTextNames.h"
#include "report/script/ScriptedPreparation.h"


using namespace velkaro::report;

// The template's objects as the running preparation answers them (Engine members, variables),
// with ShowMessage reaching the user rather than a list.
class TemplateScript::Objects final : public PreparationObjects {
public:
    Objects(Report& report, ReportScriptHost& host,
            const std::function<void(const std::string&)>& showMessage)
        : PreparationObjects(report, host), showMessage_(showMessage) {}
    void showMessage(const std::string& text) override {
        if (showMessage_)
            showMessage_(text);
    }

private:
    // Refers to the owning TemplateScript's showMessage_, which lives as long as parts_ does; an
    // empty function makes ShowMessage do nothing.
    const std::function<void(const std::string&)>& showMessage_;
};

// The host and the objects refer to each other, so they are made together.
struct TemplateScript::Parts {
    Parts(Report& report, const std::function<void(const std::string&)>& showMessage)
        : host(report, objects), objects(report, host, showMessage) {}
    ReportScriptHost host;
    Objects objects;
};

TemplateScript::TemplateScript(Report& report, std::function<void(const std::string&)> showMessage)
    : report_(report), showMessage_(std::move(showMessage)) {}

TemplateScript::~TemplateScript() = default;

void TemplateScript::compile() {
    // What refers to the old script goes before it.
    globals_.reset();
    events_.reset();
    script_.reset();
    parts_.reset();
    compileProblems_.clear();
    compileFailed_ = false;
    if (isBlankScript(report_.scriptText()))
        return;
    // The objects index the components as they are now, so they are made after the load.
    parts_ = std::make_unique<Parts>(report_, showMessage_);
    try {
        script_ = std::make_unique<Script>(
            report_.scriptText(), ScriptEnvironment{parts_->host, standard_, parts_->objects, parts_->host});
        script_->addCompileErrorsTo(compileProblems_);
        parts_->objects.followCancel(*script_);
        addMissingHandlerNotes(report_.root(), *script_, compileProblems_);
        events_ = std::make_unique<ScriptEvents>(*script_);
        globals_ = std::make_unique<ScriptTextNames>(*script_, parts_->objects);
    } catch (const ScriptError& error) {
        // Only a thrown ScriptError marks the compile as failed; errors reported through
        // addCompileErrorsTo still leave a script that start() runs. A throw after script_ was
        // made leaves script_ set, but start() will not run it.
        compileProblems_.add(scriptFailure(error, DiagnosticStage::Compile));
        compileFailed_ = true;
    }
}

bool TemplateScript::start(DiagnosticList& diagnostics) {
    // The problems are copied on every start(), so each preparation reports the compile problems
    // again.
    for (const ReportDiagnostic& problem : compileProblems_.entries())
        diagnostics.add(problem);
    if (compileFailed_)
        return false;
    // A blank script text leaves no script, which counts as a successful start.
    if (!script_)
        return true;
    try {
        script_->runMain();
    } catch (const ScriptError& error) {
        diagnostics.add(scriptFailure(error, DiagnosticStage::Evaluate));
        return false;
    }
    return true;
}

const FunctionRegistry& TemplateScript::functions() const {
    return script_ ? script_->functions() : standard_;
}

const ScriptGlobals* TemplateScript::globals() const {
    return globals_.get();
}

PreparationControlListener* TemplateScript::controlListener() {
    // Keyed on script_ rather than parts_, because parts_ is also set when the Script constructor
    // throws.
    return script_ ? &parts_->objects : nullptr;
}

void TemplateScript::raise(ReportEvent event, Component& component, std::string_view handlerName) {
    if (events_)
        events_->raise(event, component, handlerName);
}
