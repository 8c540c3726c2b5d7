#pragma once

#include "report/language/Host.h"
#include "report/model/Report.h"
#include "report/script/ScriptObjects.h"

#include <string>
#include <vector>

namespace velkaro::report {

// What a template's script names outside its own declarations, for a script compiled once when
// the template loads (before any preparation): `<ds."field">` of the report's datasets (the row
// the engine is on, since it walks the same datasets; looked up by name when first read, so
// datasets bound after compiling count), the report's variables by name (read and set through
// ScriptObjects, which the engine answers with its evaluated variables), and the system
// variables of whichever source is set (the engine's page state while it prepares).
class ReportScriptHost final : public ExpressionHost, public SystemVariableSource {
public:
    // The report and the objects must outlive the host.
    ReportScriptHost(Report& report, ScriptObjects& objects) : report_(report), objects_(objects) {}

    // Not owned; nullptr goes back to fixed values (page 1, today).
    void setSystemVariables(SystemVariableSource* source) { system_ = source ? source : &fixed_; }

    std::optional<FieldHandle> bindField(std::string_view dataset, std::string_view field) override;
    std::optional<NameHandle> bindName(std::string_view name) override;
    Variant fieldValue(FieldHandle field) override;
    Variant nameValue(NameHandle name, EvaluationContext& context) override;
    void assignName(NameHandle name, Variant value) override;
    Variant systemVariable(SystemVariable variable) override { return system_->systemVariable(variable); }

private:
    struct FieldReference {
        std::string dataset;
        std::string field;
    };

    Report& report_;
    ScriptObjects& objects_;
    FixedSystemVariables fixed_;
    SystemVariableSource* system_ = &fixed_;
    std::vector<FieldReference> fields_;
    std::vector<std::string> variables_;
};

} // namespace velkaro::report
