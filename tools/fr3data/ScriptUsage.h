#pragma once

#include "TemplateUsage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velkaro::tools {

// What a template's script declares, upper-cased: the names texts cannot take from the data (its
// global variables and its routines; a routine's locals are not visible to texts) and the
// numeric type of each variable, global or local (Integer, Extended...).
struct ScriptDeclarations {
    std::unordered_set<std::string> globalNames;
    std::unordered_map<std::string, FieldKind> numericVariables;
};

[[nodiscard]] ScriptDeclarations scanScriptDeclarations(std::string_view script);

// Calls found(dataset, field, evidence) for each <ds."field"> of the script, with what its
// neighbourhood says of its values: an integer inside IntToStr( or StrToInt(, a number inside
// the float conversions or compared with a number or a numeric variable, text when it is joined
// to a string literal with +; no evidence otherwise.
void scanScriptFieldEvidence(
    std::string_view script, const ScriptDeclarations& declarations,
    const std::function<void(std::string_view, std::string_view, std::optional<FieldKind>)>& found);

} // namespace velkaro::tools
