#pragma once

#include "report/engine/ScriptGlobals.h"
#include "report/script/Script.h"
#include "report/script/ScriptObjects.h"

#include <string>
#include <vector>

namespace velkaro::report {

// What report texts name of a template's script while the engine prepares: its global variables
// ([Total] for `var Total`) and the properties of the report's objects as the script reads them
// ([Edit1.Text], [DateEdit1.Date]). The script and the objects must outlive it.
class ScriptTextNames final : public ScriptGlobals {
public:
    ScriptTextNames(const Script& script, ScriptObjects& objects) : script_(script), objects_(objects) {}

    [[nodiscard]] std::optional<size_t> findGlobal(std::string_view name) const override {
        return script_.findGlobal(name);
    }
    [[nodiscard]] Variant globalValue(size_t index) const override { return script_.globalValue(index); }
    [[nodiscard]] std::optional<size_t> findObjectMember(std::string_view name) const override;
    [[nodiscard]] Variant objectMemberValue(size_t index) const override;

private:
    struct Member {
        std::string object;
        std::vector<MemberStep> steps;
    };
    const Script& script_;
    ScriptObjects& objects_;
    mutable std::vector<Member> members_; // bound while texts compile, read as they print
};

} // namespace velkaro::report
