#pragma once

#include "report/engine/BandTree.h"
#include "report/engine/ScriptGlobals.h"
#include "report/language/Compiler.h"
#include "report/language/Expression.h"
#include "report/language/ReportVariables.h"
#include "report/model/Report.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace velkaro::report {

// The page and row state the system variables read.
struct PageCounters {
    int64_t page = 1;             // Page: pages of the whole report
    int64_t pageNumber = 1;       // Page#: restarts with ResetPageNumbers
    int64_t totalPages = 0;       // TotalPages: known in the final pass of a two-pass preparation
    int64_t totalPagesNumber = 0; // TotalPages#
    int64_t line = 1;             // Line: row within the current group
    int64_t lineNumber = 1;       // Line#: row of the band being printed
    double now = 0;               // Date and Time, fixed when the preparation starts
    std::string copyName;
    Variant value; // Value: the value of the text being formatted or highlighted
    bool finalPass = true;
};

// SUM, COUNT, AVG, MIN, MAX over the rows of a data band, with the band it is printed in (its
// owner, which decides when it starts again) and the values it ended with in the counting pass.
struct Aggregate {
    AggregateFunction function = AggregateFunction::Sum;
    std::shared_ptr<const ExpressionNode> argument;
    AggregateFlags flags = AggregateFlags::None;
    const BandNode* dataBand = nullptr;
    const BandNode* owner = nullptr;

    Variant total;
    int64_t count = 0;
    bool hasValue = false;
    size_t instance = 0; // how many times it started again in this pass
    bool started = false;
    std::vector<Variant> countedFinals; // value at each end, from the counting pass
};

// What report texts can name while the engine prepares: dataset fields, report variables,
// aggregates, the values of other text objects, the Engine object, and the system variables.
class EngineHost final : public ExpressionHost, public SystemVariableSource {
public:
    EngineHost(Report& report, const BandTree& tree, const FunctionRegistry& functions);

    // Texts compiled with this environment belong to the band set by setCompilingBand().
    [[nodiscard]] CompileEnvironment environment() {
        return CompileEnvironment{*this, functions_, nullptr, compilingBandName_};
    }
    void setCompilingBand(const BandNode* band);
    // Compiles every report variable once, so that a bad value is reported before printing.
    void compileVariables(DiagnosticList& diagnostics);
    // The script's globals texts may name after the report's variables; not owned, nullptr for none.
    void setScriptGlobals(const ScriptGlobals* globals) { scriptGlobals_ = globals; }

    std::optional<FieldHandle> bindField(std::string_view dataset, std::string_view field) override;
    std::optional<NameHandle> bindName(std::string_view name) override;
    std::optional<AggregateHandle> bindAggregate(const AggregateDefinition& definition) override;
    Variant fieldValue(FieldHandle field) override;
    Variant nameValue(NameHandle name, EvaluationContext& context) override;
    Variant aggregateValue(AggregateHandle aggregate) override;
    void assignName(NameHandle name, Variant value) override;
    Variant systemVariable(SystemVariable variable) override;

    [[nodiscard]] PageCounters& counters() { return counters_; }
    // A report variable by name for handlers (Get, Report.Variables[...]); Set stores a new
    // value (or a new variable) that later expressions read.
    [[nodiscard]] Variant variableValue(std::string_view name, EvaluationContext& context);
    void setVariable(std::string_view name, Variant value) { variables_.set(name, std::move(value)); }
    // The dataset a template names (user name; a-z case ignored), or nullptr.
    [[nodiscard]] Dataset* findDataset(std::string_view name) const;

    // --- aggregates ---
    // A row of the data band was printed (visible or not).
    void accumulate(const BandNode& dataBand, bool bandVisible, EvaluationContext& context);
    // The aggregates owned by these bands start again / end (their value recorded for the
    // final pass when counting).
    void startAggregates(const BandNode& owner);
    void endAggregates(const BandNode& owner);
    void startPass(bool countingPass);

    // The text a text object printed last, for expressions naming the object.
    // Kept only for objects some expression names.
    void setObjectText(uint32_t objectSlot, const std::string& text);
    [[nodiscard]] std::optional<uint32_t> objectSlot(std::string_view name) const;

private:
    enum class NameKind : uint64_t { Variable, Object, FinalPass, TotalPages, ScriptGlobal, ObjectMember };
    struct FieldBinding {
        Dataset* dataset;
        std::string field;
        std::optional<size_t> index; // looked up once; by name when the dataset does not know it
    };

    Report& report_;
    const BandTree& tree_;
    const FunctionRegistry& functions_;
    ReportVariables variables_;
    std::vector<FieldBinding> fields_;
    std::vector<Aggregate> aggregates_;
    std::unordered_map<const BandNode*, std::vector<size_t>> aggregatesByDataBand_;
    std::unordered_map<const BandNode*, std::vector<size_t>> aggregatesByOwner_;
    std::vector<std::string> objectNames_;
    std::unordered_map<std::string, uint32_t> objectSlots_; // upper-cased name -> slot
    std::vector<std::string> objectTexts_;
    std::vector<bool> objectNamed_;
    const ScriptGlobals* scriptGlobals_ = nullptr;
    const BandNode* compilingBand_ = nullptr;
    std::string compilingBandName_;
    bool countingPass_ = false;
    PageCounters counters_;
    ValueRules rules_;
};

} // namespace velkaro::report
