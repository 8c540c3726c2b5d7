/*
 * Maps declared script type names to value kinds, gives a fresh variable its starting value,
 * converts values on assignment and sizes array declarations. valueKindNamed searches a fixed name
 * table without regard to ASCII case and treats any other name as an object type. initialValue and
 * convertForStore both switch on the same ValueKind. A value that already has the target variant
 * type is kept as is. Any other value goes through the shared conversion helpers with the caller's
 * rules, and those helpers throw EvaluationError when the value does not convert.
 */
#include "report/script/ScriptTypes.h"

#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"

#include <array>
#include <cmath>

namespace velkaro::report {

namespace {

struct KindName {
    std::string_view name;
    ValueKind kind;
};

// Several names share one kind. The lookup walks the table in order and returns the first name
// that matches.
constexpr std::array kKindNames{
    KindName{"Integer", ValueKind::Integer},    KindName{"Word", ValueKind::Integer},
    KindName{"LongInt", ValueKind::Integer},    KindName{"Cardinal", ValueKind::Integer},
    KindName{"LongWord", ValueKind::Integer},   KindName{"SmallInt", ValueKind::Integer},
    KindName{"ShortInt", ValueKind::Integer},   KindName{"Byte", ValueKind::Integer},
    KindName{"Int64", ValueKind::Integer},      KindName{"Extended", ValueKind::Float},
    KindName{"Double", ValueKind::Float},       KindName{"Real", ValueKind::Float},
    KindName{"Single", ValueKind::Float},       KindName{"Currency", ValueKind::Currency},
    KindName{"String", ValueKind::String},      KindName{"AnsiString", ValueKind::String},
    KindName{"WideString", ValueKind::String},  KindName{"UnicodeString", ValueKind::String},
    KindName{"ShortString", ValueKind::String}, KindName{"Char", ValueKind::Char},
    KindName{"WideChar", ValueKind::Char},      KindName{"AnsiChar", ValueKind::Char},
    KindName{"Boolean", ValueKind::Boolean},    KindName{"TDateTime", ValueKind::DateTime},
    KindName{"TDate", ValueKind::DateTime},     KindName{"TTime", ValueKind::DateTime},
    KindName{"Variant", ValueKind::Variant},    KindName{"OleVariant", ValueKind::Variant},
};

} // namespace

size_t ArrayShape::itemCount() const {
    // Upper limit on the number of items in one array, across all its dimensions.
    constexpr size_t kMaximumItems = 1'000'000;
    size_t count = 1;
    for (const auto& [low, high] : bounds) {
        // Reversed bounds, or a single dimension of a million or more items, give 0 before
        // anything is multiplied. For example, [5..4] is empty and [0..1000000] is too large.
        if (high < low || high - low >= static_cast<int64_t>(kMaximumItems))
            return 0;
        count *= static_cast<size_t>(high - low + 1);
        // The limit is checked after every dimension, so the product stays bounded. For example,
        // [0..9, 1..3] gives 10 × 3 = 30, while [1..1000, 1..1001] gives 1,001,000 and returns 0.
        if (count > kMaximumItems)
            return 0;
    }
    // An empty bounds list (no dimensions) yields 1.
    return count;
}

ValueKind valueKindNamed(std::string_view typeName) {
    for (const KindName& entry : kKindNames) {
        if (equalsIgnoreAsciiCase(entry.name, typeName))
            return entry.kind;
    }
    // Any name not in the table, including an empty one, is an object type.
    return ValueKind::Object;
}

Variant initialValue(ValueKind kind) {
    switch (kind) {
    case ValueKind::Integer:
        return Variant(int64_t(0));
    case ValueKind::Float:
        return Variant(0.0);
    case ValueKind::Currency:
        return Variant(Currency{});
    case ValueKind::String:
    case ValueKind::Char:
        // Char variables are stored as strings, so they start as empty text, the same as String.
        return Variant(std::string());
    case ValueKind::Boolean:
        return Variant(false);
    case ValueKind::DateTime:
        return Variant(DateTime{});
    case ValueKind::Variant:
    case ValueKind::Object:
    case ValueKind::Array:
        // These kinds fall through to a null Variant. An array's storage is created separately, by
        // Runtime::invoke through addArray.
        break;
    }
    return Variant();
}

Variant convertForStore(ValueKind kind, Variant value, const ValueRules& rules) {
    switch (kind) {
    case ValueKind::Variant:
    case ValueKind::Object:
        return value;
    case ValueKind::Array:
        // A whole array cannot be assigned at once. Single elements are written through the slot
        // that Runtime::arrayItem returns.
        throw EvaluationError("Una matriz solo se asigna elemento a elemento");
    case ValueKind::Integer:
        if (value.type() == Variant::Type::Integer)
            return value;
        // A non-integer value goes through valueToInteger, which throws when the value does not
        // convert.
        return Variant(valueToInteger(value, rules));
    case ValueKind::Float:
        if (value.type() == Variant::Type::Float)
            return value;
        return Variant(valueToNumber(value, rules));
    case ValueKind::Currency: {
        if (value.type() == Variant::Type::Currency)
            return value;
        const double number = valueToNumber(value, rules);
        // Currency holds a scaled integer. The number is multiplied by Currency::kScale and
        // rounded to the nearest integer, with halves going away from zero.
        return Variant(Currency{static_cast<int64_t>(std::llround(number * Currency::kScale))});
    }
    case ValueKind::String:
    case ValueKind::Char:
        // Any string is accepted for Char here, whatever its length. The single-character rule is
        // enforced only by CharacterTarget::write.
        if (value.isString())
            return value;
        return Variant(valueToText(value, rules.settings()));
    case ValueKind::Boolean:
        if (value.type() == Variant::Type::Boolean)
            return value;
        return Variant(valueToBoolean(value, rules));
    case ValueKind::DateTime:
        if (value.type() == Variant::Type::DateTime)
            return value;
        return Variant(DateTime{valueToDateTime(value, rules)});
    }
    // Reached only when kind holds a value outside the listed enumerators.
    return value;
}

} // namespace velkaro::report
