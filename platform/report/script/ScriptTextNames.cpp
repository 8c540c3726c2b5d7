/*
 * Lets report texts read script globals and object properties. findObjectMember parses and stores
 * a dotted name, returning its position; objectMemberValue reads it later through the objects.
 */
#include "report/script/ScriptTextNames.h"

namespace velkaro::report {

std::optional<size_t> ScriptTextNames::findObjectMember(std::string_view name) const {
    const size_t dot = name.find('.');
    const std::string_view object = name.substr(0, dot);
    // No dot, a trailing dot or an unknown object gives nullopt. "Edit1.Text" stores object Edit1
    // with the step Text. Each call appends, even for a repeated name.
    if (dot == std::string_view::npos || dot + 1 == name.size() || !objects_.hasObject(object))
        return std::nullopt;
    Member member{std::string(object), {}};
    for (std::string_view rest = name.substr(dot + 1); !rest.empty();) {
        const size_t next = rest.find('.');
        member.steps.push_back({std::string(rest.substr(0, next)), {}, false});
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    members_.push_back(std::move(member));
    return members_.size() - 1;
}

Variant ScriptTextNames::objectMemberValue(size_t index) const {
    const Member& member = members_.at(index);
    return objects_.read(member.object, member.steps);
}

} // namespace velkaro::report
