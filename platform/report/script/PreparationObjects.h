#pragma once

#include "report/engine/PreparationControl.h"
#include "report/script/ReportScriptHost.h"
#include "report/script/Script.h"
#include "report/script/TemplateObjects.h"

#include <atomic>

namespace velkaro::report {

// The template's objects as a script sees them while the engine prepares the report: `Engine`
// members, Report.Terminated, the report variables (Set, Get, Report.Variables[...]) and the
// system variables (<Page#>, <Line#>...) come from the running pass. Outside a preparation (the
// main block, dialogs) it is TemplateObjects: Engine members fail, variables are the report's.
class PreparationObjects : public TemplateObjects, public PreparationControlListener {
public:
    // The report and the host must outlive this object; the host's system variables follow the
    // running pass.
    PreparationObjects(Report& report, ReportScriptHost& host) : TemplateObjects(report), host_(host) {}

    void preparationStarted(PreparationControl& control) override;
    void preparationEnded() override;

    // Makes the script stop at the Cancelar of the running preparation's progress sink: while a
    // handler runs, the script lets the sink serve its window now and then and ends the run
    // once the user asked to stop. This object must outlive the script.
    void followCancel(Script& script);

    Variant variable(std::string_view name) override;
    void setVariable(std::string_view name, const Variant& value) override;
    [[nodiscard]] bool terminated() const override;

protected:
    Variant engineMember(std::span<const MemberStep> steps, bool call) override;
    void setEngineMember(std::span<const MemberStep> steps, const Variant& value) override;
    void setTerminated(bool value) override;

private:
    ReportScriptHost& host_;
    PreparationControl* control_ = nullptr;
    std::atomic<bool> cancelled_ = false;
};

} // namespace velkaro::report
