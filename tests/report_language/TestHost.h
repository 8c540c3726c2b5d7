/*
 * Supplies a test host and a one-call evaluator for the language tests. TestHost answers
 * compile-time binding with numeric handles, and the run-time value calls look them up. Field
 * handles index keys_, while fieldValue reads the current map entry, so setField after compiling
 * is seen. Variable handles are indices into ReportVariables. Aggregates are recorded when bound,
 * and all evaluate to one settable result. Evaluator owns a TestHost, fixed system variables and
 * format settings, plus a context built over host and system; it compiles against the host's
 * environment and evaluates in that context.
 */
#pragma once

#include "base/AsciiCase.h"
#include "report/language/Compiler.h"
#include "report/language/FunctionRegistry.h"
#include "report/language/Host.h"
#include "report/language/ReportVariables.h"

#include <map>
#include <string>
#include <vector>

namespace velkaro::report::testing {

// A host with named fields, report variables and recorded aggregates, for the tests.
class TestHost : public ExpressionHost {
public:
    // functions_ is declared before environment_, so it is built before the environment that
    // refers to it.
    TestHost() : environment_{*this, functions_} {}

    // Allowed after compiling: a bound handle reads the replaced value on its next fieldValue.
    void setField(const std::string& dataset, const std::string& field, Variant value) {
        fields_[key(dataset, field)] = std::move(value);
    }
    ReportVariables& variables() { return variables_; }
    void addBand(std::string name) { bands_.push_back(std::move(name)); }
    void setAggregateResult(Variant value) { aggregateResult_ = std::move(value); }
    const std::vector<AggregateDefinition>& aggregates() const { return aggregates_; }
    const CompileEnvironment& environment() const { return environment_; }
    FunctionRegistry& functions() { return functions_; }
    int fieldReads() const { return fieldReads_; }

    // Repeated binds of one key, in any case, return the same handle. A key never set yields
    // nullopt. Otherwise the key is appended, and its position becomes the id, so the first field
    // bound gets 0.
    std::optional<FieldHandle> bindField(std::string_view dataset, std::string_view field) override {
        const auto it = fieldIndex_.find(key(dataset, field));
        if (it != fieldIndex_.end())
            return FieldHandle{it->second};
        if (!fields_.count(key(dataset, field)))
            return std::nullopt;
        keys_.push_back(key(dataset, field));
        fieldIndex_[keys_.back()] = keys_.size() - 1;
        return FieldHandle{keys_.size() - 1};
    }
    std::optional<NameHandle> bindName(std::string_view name) override {
        if (const auto index = variables_.find(name))
            return NameHandle{*index};
        return std::nullopt;
    }
    // An empty band name is always accepted; otherwise the name must match an added band
    // case-insensitively. Only accepted definitions are recorded, with their position as the
    // handle.
    std::optional<AggregateHandle> bindAggregate(const AggregateDefinition& definition) override {
        bool known = definition.bandName.empty();
        for (const std::string& band : bands_)
            known = known || equalsIgnoreAsciiCase(band, definition.bandName);
        if (!known)
            return std::nullopt;
        aggregates_.push_back(definition);
        return AggregateHandle{aggregates_.size() - 1};
    }
    // at() throws std::out_of_range for an id or key that is not present.
    Variant fieldValue(FieldHandle field) override {
        ++fieldReads_;
        return fields_.at(keys_.at(field.id));
    }
    // The variable is evaluated afresh on each read, with environment_ for compiling its value.
    Variant nameValue(NameHandle name, EvaluationContext& context) override {
        return variables_.evaluate(name.id, context, environment_);
    }
    Variant aggregateValue(AggregateHandle) override { return aggregateResult_; }
    void assignName(NameHandle name, Variant value) override { variables_.assign(name.id, std::move(value)); }

private:
    // Both parts are upper-cased, so "ds","kd" and "DS","KD" share one entry.
    static std::string key(std::string_view dataset, std::string_view field) {
        return toAsciiUpper(dataset) + "." + toAsciiUpper(field);
    }

    FunctionRegistry functions_ = standardFunctions();
    CompileEnvironment environment_;
    std::map<std::string, Variant> fields_;
    std::vector<std::string> keys_;
    std::map<std::string, uint64_t> fieldIndex_;
    ReportVariables variables_;
    std::vector<std::string> bands_;
    std::vector<AggregateDefinition> aggregates_;
    Variant aggregateResult_;
    int fieldReads_ = 0;
};

// Compiles and evaluates in one go, for table tests.
class Evaluator {
public:
    // The system clock is fixed, so the Date and Time results are the same on every run.
    Evaluator() : context_(host_, system_) { system_.setNow(45306.5); } // 2024-01-15 12:00

    TestHost& host() { return host_; }
    FixedSystemVariables& system() { return system_; }
    EvaluationContext& context() { return context_; }
    void setOptions(EvaluationOptions options) { context_.setRules(ValueRules{options, &format_}); }
    FormatSettings& format() { return format_; }
    // Keeps the current options but points the rules at this object's format_.
    void useFormat() { context_.setRules(ValueRules{context_.rules().options, &format_}); }

    Variant evaluate(std::string_view text) {
        return compileExpression(text, host_.environment()).evaluate(context_);
    }
    std::string text(std::string_view expression) {
        return valueToText(evaluate(expression), context_.format());
    }

private:
    TestHost host_;
    FixedSystemVariables system_;
    FormatSettings format_;
    // Declared last because it is built from host_ and system_, which must be constructed first.
    EvaluationContext context_;
};

} // namespace velkaro::report::testing
