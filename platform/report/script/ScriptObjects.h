#pragma once

#include "report/model/Variant.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report {

// One step of a member chain after an object name: `Font`, `Color`, `ParamByName('x')`,
// `Variables['x']`. An object reference travels as the object's name (component names are unique
// in a report), so `Sender` or a local of type TfrxMemoView holds a name.
struct MemberStep {
    std::string name;
    std::vector<Variant> arguments; // call arguments or indexes
    bool hasArguments = false;      // written with (...) or [...]
};

// The report's objects as a script sees them: components, datasets, dialog controls and the
// `Engine` and `Report` objects. Implemented by whoever runs the script (the engine, a dialog, the
// template itself); every failure is a velkaro::Error with a Spanish message naming the object.
class ScriptObjects {
public:
    virtual ~ScriptObjects() = default;

    // Whether the script may name this object (asked while compiling). Names compare without
    // regard to case.
    [[nodiscard]] virtual bool hasObject(std::string_view name) = 0;

    // `Memo1.Font.Color` read, and `Memo1.Font.Color := value`. An empty chain reads the
    // object's own value (its name: what a variable of an object type holds).
    virtual Variant read(std::string_view object, std::span<const MemberStep> steps) = 0;
    virtual void write(std::string_view object, std::span<const MemberStep> steps, const Variant& value) = 0;
    // `Engine.NewPage`, `ds.Next`, `Picture1.LoadFromFile(f)`: a method called as a statement or
    // inside an expression. Answers the method's result (Null for procedures).
    virtual Variant call(std::string_view object, std::span<const MemberStep> steps) = 0;

    // The report's variables for Set, Get and `Report.Variables[...]`.
    [[nodiscard]] virtual Variant variable(std::string_view name) = 0;
    virtual void setVariable(std::string_view name, const Variant& value) = 0;

    // ShowMessage from the script; there is no user interface at this level.
    virtual void showMessage(const std::string& text) = 0;
};

} // namespace velkaro::report
