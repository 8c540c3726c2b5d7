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
    // `Object.Property` of the report's components as texts name them ([DateEdit1.Date],
    // [Edit1.Text]), read as the script reads it; nullopt when the script knows no such object.
    [[nodiscard]] virtual std::optional<size_t> findObjectMember(std::string_view) const {
        return std::nullopt;
    }
    [[nodiscard]] virtual Variant objectMemberValue(size_t) const { return Variant(); }
};

} // namespace velkaro::report
