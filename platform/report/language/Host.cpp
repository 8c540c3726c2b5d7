/*
 * Supplies the refusing defaults of ExpressionHost, a single table mapping system-variable
 * spellings to enumerators in both directions, and FixedSystemVariables, which answers from values
 * set on it or from the clock.
 */
#include "report/language/Host.h"

#include "base/AsciiCase.h"
#include "report/language/DateTimeMath.h"
#include "report/language/LanguageError.h"

#include <array>
#include <cmath>
#include <utility>

namespace velkaro::report {

// Answering nullopt lets the compiler fall through to its next kind of name.
std::optional<NameHandle> ExpressionHost::bindUndeclaredName(std::string_view) {
    return std::nullopt;
}
std::optional<AggregateHandle> ExpressionHost::bindAggregate(const AggregateDefinition&) {
    return std::nullopt;
}
Variant ExpressionHost::aggregateValue(AggregateHandle) {
    return Variant();
}
// Assignment is refused unless a host overrides this.
void ExpressionHost::assignName(NameHandle, Variant) {
    throw EvaluationError("No se puede asignar un valor a este nombre");
}

namespace {

// Both lookups scan this table, so each enumerator appears once with its one spelling.
constexpr std::array<std::pair<std::string_view, SystemVariable>, 10> kSystemVariables{{
    {"Date", SystemVariable::Date},
    {"Time", SystemVariable::Time},
    {"Page", SystemVariable::Page},
    {"Page#", SystemVariable::PageNumber},
    {"TotalPages", SystemVariable::TotalPages},
    {"TotalPages#", SystemVariable::TotalPagesNumber},
    {"Line", SystemVariable::Line},
    {"Line#", SystemVariable::LineNumber},
    {"CopyName#", SystemVariable::CopyName},
    {"Value", SystemVariable::Value},
}};

} // namespace

// Linear case-insensitive scan; an unknown spelling gives nullopt.
std::optional<SystemVariable> findSystemVariable(std::string_view name) {
    for (const auto& [spelling, variable] : kSystemVariables) {
        if (equalsIgnoreAsciiCase(spelling, name))
            return variable;
    }
    return std::nullopt;
}

// An enumerator missing from the table gives an empty view.
std::string_view systemVariableName(SystemVariable variable) {
    for (const auto& [spelling, candidate] : kSystemVariables) {
        if (candidate == variable)
            return spelling;
    }
    return {};
}

Variant FixedSystemVariables::systemVariable(SystemVariable variable) {
    // Without setNow the clock is read on every call, so Date and Time fetched separately may come
    // from different instants.
    const double now = now_ ? *now_ : currentDateTime();
    switch (variable) {
    case SystemVariable::Date:
        // Date is the whole-day part of the serial and Time the fraction: 45000.75 gives 45000 and
        // 0.75.
        return Variant(DateTime{std::trunc(now)});
    case SystemVariable::Time:
        return Variant(DateTime{now - std::trunc(now)});
    case SystemVariable::Page:
    case SystemVariable::PageNumber:
        return Variant(page_);
    case SystemVariable::TotalPages:
    case SystemVariable::TotalPagesNumber:
        return Variant(totalPages_);
    case SystemVariable::Line:
    case SystemVariable::LineNumber:
        return Variant(line_);
    case SystemVariable::CopyName:
        return Variant(copyName_);
    case SystemVariable::Value:
        return value_;
    }
    // A value outside the enumerators yields Null.
    return Variant();
}

} // namespace velkaro::report
