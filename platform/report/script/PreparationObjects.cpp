/*
 * Sends what a script sees of the engine, report variables, termination and system variables to
 * the running preparation while one is active, and to TemplateObjects otherwise.
 * preparationStarted stores the control and points the host at its system variables, and
 * preparationEnded clears both. A null control_ is how every method tells that it runs outside a
 * preparation. followCancel ties the script's cancel flag and periodic hook to the running pass's
 * progress sink.
 */
#include "report/script/PreparationObjects.h"

#include "base/AsciiCase.h"
#include "base/Error.h"
#include "report/language/Values.h"

namespace velkaro::report {

namespace {

bool named(const MemberStep& step, std::string_view name) {
    return equalsIgnoreAsciiCase(step.name, name);
}

} // namespace

void PreparationObjects::preparationStarted(PreparationControl& control) {
    control_ = &control;
    // Cleared so that a cancel from an earlier preparation does not stop this one.
    cancelled_ = false;
    host_.setSystemVariables(&control.systemVariables());
}

void PreparationObjects::preparationEnded() {
    control_ = nullptr;
    // The main block and dialogs of the next preparation run outside any pass.
    cancelled_ = false;
    host_.setSystemVariables(nullptr);
}

void PreparationObjects::followCancel(Script& script) {
    // The hook reads control_ on every call, so it follows whichever preparation is running and
    // does nothing between them.
    script.setCancelFlag(&cancelled_);
    script.setPeriodicHook([this] {
        ProgressSink* progress = control_ ? control_->progress() : nullptr;
        if (!progress)
            return;
        progress->keepResponsive();
        if (progress->cancelRequested())
            cancelled_ = true;
    });
}

Variant PreparationObjects::variable(std::string_view name) {
    // During a pass the variables belong to the control, not to the report.
    return control_ ? control_->variable(name) : TemplateObjects::variable(name);
}

void PreparationObjects::setVariable(std::string_view name, const Variant& value) {
    if (control_)
        control_->setVariable(name, value);
    else
        TemplateObjects::setVariable(name, value);
}

bool PreparationObjects::terminated() const {
    return control_ ? control_->stopped() : TemplateObjects::terminated();
}

void PreparationObjects::setTerminated(bool value) {
    // Passing false does not restart a stopped pass. The base flag is set in both cases.
    if (control_ && value)
        control_->stopReport();
    TemplateObjects::setTerminated(value);
}

Variant PreparationObjects::engineMember(std::span<const MemberStep> steps, bool call) {
    // Only single-step members are served here. Chains, or any call outside a preparation, go to
    // TemplateObjects.
    if (!control_ || steps.size() != 1)
        return TemplateObjects::engineMember(steps, call);
    const MemberStep& step = steps.front();
    PreparationControl& engine = *control_;
    // This matches on having no arguments, so NewPage and NewPage() with empty parentheses both
    // run.
    if (step.arguments.empty()) {
        if (named(step, "FinalPass"))
            return Variant(engine.finalPass());
        if (named(step, "CurY"))
            return Variant(engine.currentY());
        if (named(step, "CurX"))
            return Variant(engine.currentX());
        if (named(step, "FreeSpace"))
            return Variant(engine.freeSpace());
        if (named(step, "PageHeight"))
            return Variant(engine.pageHeight());
        if (named(step, "PageWidth"))
            return Variant(engine.pageWidth());
        if (named(step, "PageNo"))
            return Variant(engine.pageNumber());
        if (named(step, "TotalPages"))
            return Variant(engine.totalPages());
        if (named(step, "NewPage")) {
            engine.newPage();
            return Variant();
        }
        if (named(step, "NewColumn")) {
            engine.newColumn();
            return Variant();
        }
        if (named(step, "StopReport")) {
            engine.stopReport();
            return Variant();
        }
    }
    // ShowBand's single argument is turned into text with default value rules.
    if (named(step, "ShowBand") && step.arguments.size() == 1) {
        ValueRules rules;
        engine.showBand(valueToText(step.arguments.front(), rules.settings()));
        return Variant();
    }
    // Any other name, including a known one given arguments, is an error.
    throw velkaro::Error("Engine." + step.name + " no está disponible");
}

void PreparationObjects::setEngineMember(std::span<const MemberStep> steps, const Variant& value) {
    // CurY is the only assignable member, and the value is turned into a number with default
    // rules.
    if (control_ && steps.size() == 1 && named(steps.front(), "CurY") && !steps.front().hasArguments) {
        ValueRules rules;
        control_->setCurrentY(valueToNumber(value, rules));
        return;
    }
    // During a pass any other assignment fails. Outside one, TemplateObjects decides.
    if (control_)
        throw velkaro::Error("Engine." + steps.front().name + " no se puede asignar");
    TemplateObjects::setEngineMember(steps, value);
}

} // namespace velkaro::report
