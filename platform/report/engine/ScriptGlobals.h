#pragma once

#include "report/model/Variant.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace velkaro::report {

// The global variables a template's script declares (`var MyTotal: Extended;`), as report texts
// name them ([MyTotal]). Bound once by name, read at each evaluation with the value the script
// left.
class ScriptGlobals {
public:
    virtual ~ScriptGlobals() = default;
    [[nodiscard]] virtual std::optional<size_t> findGlobal(std::string_view name) const = 0;
    [[nodiscard]] virtual Variant globalValue(size_t index) const = 0;
};

} // namespace velkaro::report
