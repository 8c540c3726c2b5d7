#pragma once

#include <string>
#include <string_view>

namespace velkaro::report::designer {

// Whether the script declares a procedure or function of that name (a-z case ignored).
[[nodiscard]] bool hasProcedure(std::string_view script, std::string_view name);

// The script with an empty handler procedure added before its main block (the last line that is
// only "begin"); an empty script gets the procedure and an empty main block. Lines end in CR LF.
[[nodiscard]] std::string withEmptyProcedure(std::string_view script, std::string_view name,
                                             std::string_view parameters = "Sender: TfrxComponent");

// A name the script can declare: a letter or "_", then letters, digits or "_".
[[nodiscard]] bool isIdentifier(std::string_view name);

} // namespace velkaro::report::designer
