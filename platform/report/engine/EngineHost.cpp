/*
 * Answers the lookups that compiled expressions make during preparation: names, fields, variables,
 * system variables and aggregates. Binding calls hand out small handles, either positions in
 * fields_ and aggregates_ or a name kind packed with an index. Value calls decode these handles
 * each time an expression runs. Named report objects get slots that hold their last printed text
 * for other texts to read. Aggregates are keyed both by the data band whose rows feed them and by
 * the owner band whose start and end reset and close them. In the counting pass, each owner
 * instance's final value is recorded for bands printed before their rows.
 */
#include "report/engine/EngineHost.h"

#include "base/AsciiCase.h"
#include "report/language/DateTimeMath.h"
#include "report/language/Host.h"
#include "report/language/LanguageError.h"
#include "report/language/Values.h"

namespace velkaro::report {

namespace {

// Name handles keep the NameKind in bit 56 and above and the index below it, so an index must fit
// in 56 bits.
constexpr uint64_t kKindShift = 56;

// Example: kind 2 with index 7 gives 2·2^56 + 7. nameValue recovers 2 from id >> 56 and 7 from id
// & (2^56 − 1).
uint64_t packName(uint64_t kind, uint64_t index) {
    return (kind << kKindShift) | index;
}

} // namespace

EngineHost::EngineHost(Report& report, const BandTree& tree, const FunctionRegistry& functions)
    : report_(report), tree_(tree), functions_(functions),
      variables_(ReportVariables::fromList(report.variables())) {
    // Objects whose value other texts may name: every named object of the report pages.
    for (const PageBands& page : tree.pages) {
        walkTree(*page.page, [&](const Component& component, size_t) {
            const std::string_view name = component.name();
            // Band components are skipped. Names are keyed in ASCII upper case, so a later object
            // whose name differs only in case keeps the first object's slot and adds nothing to
            // objectNames_.
            if (!name.empty() && !bandKind(component.className()) &&
                objectSlots_.emplace(toAsciiUpper(name), uint32_t(objectNames_.size())).second)
                objectNames_.emplace_back(name);
            return true;
        });
    }
    // objectTexts_ and objectNamed_ use the same slot numbers as objectNames_.
    objectTexts_.resize(objectNames_.size());
    objectNamed_.resize(objectNames_.size());
    const EngineOptions options = report.engineOptions();
    rules_.options.nulls = options.convertNulls ? NullConversion::ToEmptyValue : NullConversion::KeepNull;
    rules_.options.divisionByZero =
        options.ignoreDivisionByZero ? DivisionByZero::GivesZero : DivisionByZero::Error;
    // Read once per host, so Date and Time stay the same across both passes of one prepare().
    counters_.now = currentDateTime();
}

// findUsedDataset is tried first; findAvailableDataset is used only when it finds nothing.
Dataset* EngineHost::findDataset(std::string_view name) const {
    if (Dataset* dataset = report_.findUsedDataset(name))
        return dataset;
    return report_.findAvailableDataset(name);
}

std::optional<FieldHandle> EngineHost::bindField(std::string_view dataset, std::string_view field) {
    Dataset* found = findDataset(dataset);
    if (!found)
        return std::nullopt;
    // The field index may be empty, in which case fieldValue reads by field name on every call.
    // The handle is the binding's position in fields_, and bindings are never removed.
    fields_.push_back({found, std::string(field), found->fieldIndex(field)});
    return FieldHandle{fields_.size() - 1};
}

Variant EngineHost::fieldValue(FieldHandle field) {
    const FieldBinding& binding = fields_.at(field.id);
    return binding.index ? binding.dataset->valueAt(*binding.index) : binding.dataset->value(binding.field);
}

void EngineHost::setCompilingBand(const BandNode* band) {
    compilingBand_ = band;
    // Kept for bindAggregate, which falls back to this band when a definition names no owner band.
    compilingBandName_ = band && band->component ? std::string(band->component->name()) : std::string();
}

void EngineHost::compileVariables(DiagnosticList& diagnostics) {
    // Cleared so that aggregates bound while compiling variables take no owner from a previously
    // compiled band.
    setCompilingBand(nullptr);
    variables_.compileAll(environment(), diagnostics);
}

void EngineHost::assignName(NameHandle name, Variant value) {
    // Only variables are assigned here; every other name kind goes to the base ExpressionHost.
    if (NameKind(name.id >> kKindShift) != NameKind::Variable)
        return ExpressionHost::assignName(name, std::move(value));
    variables_.assign(size_t(name.id & ((uint64_t(1) << kKindShift) - 1)), std::move(value));
}

Variant EngineHost::variableValue(std::string_view name, EvaluationContext& context) {
    const auto index = variables_.find(name);
    if (!index)
        throw EvaluationError("Variable desconocida: " + std::string(name));
    return variables_.evaluate(*index, context, environment());
}

std::optional<NameHandle> EngineHost::bindName(std::string_view name) {
    // The lookup order settles clashes. Report variables come first, then the two Engine names
    // with ASCII case ignored, then script globals and, for dotted names only, object members.
    // System variables come next, and object names last.
    if (const auto index = variables_.find(name))
        return NameHandle{packName(uint64_t(NameKind::Variable), *index)};
    if (equalsIgnoreAsciiCase(name, "Engine.FinalPass"))
        return NameHandle{packName(uint64_t(NameKind::FinalPass), 0)};
    if (equalsIgnoreAsciiCase(name, "Engine.TotalPages"))
        return NameHandle{packName(uint64_t(NameKind::TotalPages), 0)};
    if (scriptGlobals_ != nullptr) {
        if (const auto index = scriptGlobals_->findGlobal(name))
            return NameHandle{packName(uint64_t(NameKind::ScriptGlobal), *index)};
        if (name.find('.') != std::string_view::npos) {
            if (const auto index = scriptGlobals_->findObjectMember(name))
                return NameHandle{packName(uint64_t(NameKind::ObjectMember), *index)};
        }
    }
    // Templates name a memo "Page" and print "[Page]" in it: the system variable is meant.
    if (findSystemVariable(name))
        return std::nullopt;
    if (const auto slot = objectSlot(name)) {
        // Marking the slot makes setObjectText start storing this object's text; objects no
        // expression names are never stored.
        objectNamed_[*slot] = true;
        return NameHandle{packName(uint64_t(NameKind::Object), *slot)};
    }
    return std::nullopt;
}

Variant EngineHost::nameValue(NameHandle name, EvaluationContext& context) {
    const auto kind = NameKind(name.id >> kKindShift);
    const size_t index = size_t(name.id & ((uint64_t(1) << kKindShift) - 1));
    switch (kind) {
    case NameKind::Variable:
        return variables_.evaluate(index, context, environment());
    case NameKind::Object:
        return Variant(objectTexts_.at(index));
    case NameKind::FinalPass:
        return Variant(counters_.finalPass);
    case NameKind::TotalPages:
        return Variant(counters_.totalPages);
    case NameKind::ScriptGlobal:
        // ScriptGlobal and ObjectMember handles are only handed out while scriptGlobals_ is set.
        return scriptGlobals_->globalValue(index);
    case NameKind::ObjectMember:
        return scriptGlobals_->objectMemberValue(index);
    }
    return Variant();
}

std::optional<uint32_t> EngineHost::objectSlot(std::string_view name) const {
    const auto found = objectSlots_.find(toAsciiUpper(name));
    if (found == objectSlots_.end())
        return std::nullopt;
    return found->second;
}

void EngineHost::setObjectText(uint32_t objectSlot, const std::string& text) {
    // Out-of-range slots and objects never named by an expression are ignored.
    if (objectSlot < objectTexts_.size() && objectNamed_[objectSlot])
        objectTexts_[objectSlot] = text;
}

Variant EngineHost::systemVariable(SystemVariable variable) {
    switch (variable) {
    case SystemVariable::Date:
        // The whole part of now is the date and its fraction the time: 45000.75 gives Date 45000
        // and Time 0.75.
        return Variant(DateTime{double(int64_t(counters_.now))});
    case SystemVariable::Time:
        return Variant(DateTime{counters_.now - double(int64_t(counters_.now))});
    case SystemVariable::Page:
        return Variant(counters_.page);
    case SystemVariable::PageNumber:
        return Variant(counters_.pageNumber);
    case SystemVariable::TotalPages:
        return Variant(counters_.totalPages);
    case SystemVariable::TotalPagesNumber:
        return Variant(counters_.totalPagesNumber);
    case SystemVariable::Line:
        return Variant(counters_.line);
    case SystemVariable::LineNumber:
        return Variant(counters_.lineNumber);
    case SystemVariable::CopyName:
        return Variant(counters_.copyName);
    case SystemVariable::Value:
        return counters_.value;
    }
    return Variant();
}

// --- aggregates ---

std::optional<AggregateHandle> EngineHost::bindAggregate(const AggregateDefinition& definition) {
    // A named owner band is looked up in the tree; otherwise the band currently being compiled
    // owns the aggregate.
    const BandNode* owner =
        definition.ownerBandName.empty() ? compilingBand_ : tree_.find(definition.ownerBandName);
    const BandNode* dataBand = nullptr;
    if (!definition.bandName.empty()) {
        dataBand = tree_.find(definition.bandName);
    } else if (owner) {
        // Without a band: the data band of the header, footer or group the text is printed in.
        dataBand = owner->dataBand ? owner->dataBand : owner;
        // An owner that has a parent and no data band of its own is replaced by the parent's data
        // band, or by the parent itself. A result that is not a data band binds nothing.
        if (owner->parent && !owner->dataBand)
            dataBand = owner->parent->dataBand ? owner->parent->dataBand : owner->parent;
    }
    if (!dataBand || !isDataBand(dataBand->kind))
        return std::nullopt;
    Aggregate aggregate;
    aggregate.function = definition.function;
    aggregate.argument = definition.argument;
    aggregate.flags = definition.flags;
    aggregate.dataBand = dataBand;
    aggregate.owner = owner;
    aggregates_.push_back(std::move(aggregate));
    const size_t index = aggregates_.size() - 1;
    // Registered twice: by data band for accumulate, and by owner for startAggregates and
    // endAggregates.
    aggregatesByDataBand_[dataBand].push_back(index);
    aggregatesByOwner_[owner].push_back(index);
    return AggregateHandle{index};
}

void EngineHost::startPass(bool countingPass) {
    countingPass_ = countingPass;
    for (Aggregate& aggregate : aggregates_) {
        aggregate.total = Variant();
        aggregate.count = 0;
        aggregate.hasValue = false;
        aggregate.instance = 0;
        aggregate.started = false;
        // countedFinals survive the reset before the final pass, which reads them in
        // aggregateValue.
        if (countingPass)
            aggregate.countedFinals.clear();
    }
    // Object texts read as empty until each object prints again in this pass.
    for (std::string& text : objectTexts_)
        text.clear();
}

void EngineHost::accumulate(const BandNode& dataBand, bool bandVisible, EvaluationContext& context) {
    const auto found = aggregatesByDataBand_.find(&dataBand);
    if (found == aggregatesByDataBand_.end())
        return;
    for (size_t index : found->second) {
        Aggregate& aggregate = aggregates_[index];
        // Rows of a hidden band are skipped unless CountInvisibleBands is set.
        if (!bandVisible && !hasFlag(aggregate.flags, AggregateFlags::CountInvisibleBands))
            continue;
        // count grows for every row reached, including rows whose argument is null, so Average
        // divides by all of them. For example, values 3, null and 5 give total 8 and count 3, so
        // the average is 8/3.
        ++aggregate.count;
        if (aggregate.function == AggregateFunction::Count || !aggregate.argument)
            continue;
        Variant value = aggregate.argument->evaluate(context);
        if (value.isNull())
            continue;
        // The first non-null value seeds the total, so Minimum and Maximum never compare against
        // an empty Variant.
        if (!aggregate.hasValue) {
            aggregate.total = std::move(value);
            aggregate.hasValue = true;
            continue;
        }
        switch (aggregate.function) {
        case AggregateFunction::Sum:
        case AggregateFunction::Average:
            aggregate.total = applyBinary(BinaryOperator::Add, aggregate.total, value, rules_);
            break;
        case AggregateFunction::Minimum:
            if (compareValues(value, aggregate.total, rules_) == Ordering::Less)
                aggregate.total = std::move(value);
            break;
        case AggregateFunction::Maximum:
            if (compareValues(value, aggregate.total, rules_) == Ordering::Greater)
                aggregate.total = std::move(value);
            break;
        case AggregateFunction::Count:
            break;
        }
    }
}

namespace {

Variant currentValue(const Aggregate& aggregate, const ValueRules& rules) {
    switch (aggregate.function) {
    case AggregateFunction::Count:
        return Variant(aggregate.count);
    case AggregateFunction::Average:
        // No non-null value, or no rows, gives integer 0; otherwise the result is total divided by
        // count under the pass's null and division rules.
        if (!aggregate.hasValue || aggregate.count == 0)
            return Variant(int64_t(0));
        return applyBinary(BinaryOperator::Divide, aggregate.total, Variant(aggregate.count), rules);
    default:
        // Sum, Minimum and Maximum read as integer 0 until some row gives a non-null value.
        return aggregate.hasValue ? aggregate.total : Variant(int64_t(0));
    }
}

// Bands printed before the rows they sum: in the final pass they show what the counting pass
// ended with.
bool printsBeforeItsRows(const BandNode* owner) {
    if (!owner)
        return false;
    switch (owner->kind) {
    case BandKind::ReportTitle:
    case BandKind::Header:
    case BandKind::GroupHeader:
    case BandKind::ColumnHeader:
        return true;
    default:
        return false;
    }
}

} // namespace

Variant EngineHost::aggregateValue(AggregateHandle handle) {
    const Aggregate& aggregate = aggregates_.at(handle.id);
    // In the final pass, an owner printed before its rows reads the value the counting pass
    // recorded for the same instance number: the second start of a GroupHeader (instance 2) reads
    // countedFinals[1]. Without a recorded value it falls back to the current value.
    if (!countingPass_ && printsBeforeItsRows(aggregate.owner) && aggregate.instance > 0 &&
        aggregate.instance - 1 < aggregate.countedFinals.size())
        return aggregate.countedFinals[aggregate.instance - 1];
    return currentValue(aggregate, rules_);
}

void EngineHost::startAggregates(const BandNode& owner) {
    const auto found = aggregatesByOwner_.find(&owner);
    if (found == aggregatesByOwner_.end())
        return;
    for (size_t index : found->second) {
        Aggregate& aggregate = aggregates_[index];
        const bool running = hasFlag(aggregate.flags, AggregateFlags::RunningTotal);
        // RunningTotal aggregates are reset only at their first start, so their totals carry
        // across later owner instances; the others restart from zero. instance counts the starts
        // within the pass.
        if (!running || !aggregate.started) {
            aggregate.total = Variant();
            aggregate.count = 0;
            aggregate.hasValue = false;
        }
        aggregate.started = true;
        ++aggregate.instance;
    }
}

void EngineHost::endAggregates(const BandNode& owner) {
    const auto found = aggregatesByOwner_.find(&owner);
    if (found == aggregatesByOwner_.end())
        return;
    for (size_t index : found->second) {
        Aggregate& aggregate = aggregates_[index];
        // Only the counting pass records. The vector grows to the instance number, so each final
        // sits at the index that startAggregates' numbering gives it.
        if (countingPass_ && aggregate.instance > 0) {
            if (aggregate.countedFinals.size() < aggregate.instance)
                aggregate.countedFinals.resize(aggregate.instance);
            aggregate.countedFinals[aggregate.instance - 1] = currentValue(aggregate, rules_);
        }
    }
}

} // namespace velkaro::report
