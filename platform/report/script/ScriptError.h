#pragma once

#include "base/Error.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velkaro::report {

// Where in a script something happened: 1-based line and column (columns count bytes).
struct ScriptLocation {
    size_t line = 0;
    size_t column = 0;
};

[[nodiscard]] ScriptLocation locateInSource(std::string_view source, size_t offset);

enum class ScriptErrorKind {
    Syntax,    // the script does not compile
    Runtime,   // a statement failed (conversion, unknown property, a call into a foreign object)
    StepLimit, // the statement budget of one run was used up: an endless loop
    Recursion, // calls nested deeper than the limit
    Cancelled, // the user stopped the preparation
};

// A script failure: what() is the Spanish message, with the routine and the place.
class ScriptError : public velkaro::Error {
public:
    ScriptError(ScriptErrorKind kind, std::string message, std::string routine, ScriptLocation location);

    [[nodiscard]] ScriptErrorKind kind() const { return kind_; }
    // The bare message, without routine and place.
    [[nodiscard]] const std::string& message() const { return message_; }
    // The procedure or function running (or being compiled); empty for the main block.
    [[nodiscard]] const std::string& routine() const { return routine_; }
    [[nodiscard]] ScriptLocation location() const { return location_; }

private:
    ScriptErrorKind kind_;
    std::string message_;
    std::string routine_;
    ScriptLocation location_;
};

// Thrown inside the interpreter when a run must stop whatever the script does: try/except does
// not catch it. Converted to ScriptError with the place at the boundary.
class ScriptAbort : public velkaro::Error {
public:
    ScriptAbort(ScriptErrorKind kind, const std::string& message) : velkaro::Error(message), kind_(kind) {}
    [[nodiscard]] ScriptErrorKind kind() const { return kind_; }

private:
    ScriptErrorKind kind_;
};

} // namespace velkaro::report
