#pragma once

#include "report/language/Values.h"
#include "report/model/Variant.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace velkaro::report {

// The declared type of a script variable, parameter or function result. Values are variants;
// the type decides the conversion on assignment and the initial value.
enum class ValueKind { Variant, Integer, Float, Currency, String, Char, Boolean, DateTime, Object, Array };

// array[low..high, low..high] of element: the bounds of each dimension.
struct ArrayShape {
    std::vector<std::pair<int64_t, int64_t>> bounds;
    ValueKind element = ValueKind::Variant;

    // Items in all (0 when a dimension is empty or the product is too large).
    [[nodiscard]] size_t itemCount() const;
};

// The storage of one array variable: its items in row order.
struct ArrayValue {
    ArrayShape shape;
    std::vector<Variant> items;
};

// Integer, Word, LongInt... Extended, Double, Real... String, Char, Boolean, TDateTime, Variant;
// any other name (TfrxComponent, TfrxMemoView, TfrxUserDataSet...) is an object type.
[[nodiscard]] ValueKind valueKindNamed(std::string_view typeName);

// The value of a fresh variable: 0, 0.0, '', False, 0 days; Null for variants and objects.
[[nodiscard]] Variant initialValue(ValueKind kind);

// The value as stored in a variable of that type. Throws EvaluationError when it does not
// convert ('abc' into an Integer).
[[nodiscard]] Variant convertForStore(ValueKind kind, Variant value, const ValueRules& rules);

} // namespace velkaro::report
