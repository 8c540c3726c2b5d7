#pragma once

// How the expressions inside a script name things (internal to the script library): the
// script's globals, the report's objects and their properties, object-typed locals such as
// Sender, names inside `with`, and then whatever the report's own host knows (fields, report
// variables).

#include "report/language/Host.h"
#include "report/script/NameIndex.h"
#include "report/script/Statements.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velkaro::report::script {

class ScriptHost final : public ExpressionHost {
public:
    ScriptHost(ExpressionHost& outer, Runtime& runtime) : outer_(outer), runtime_(runtime) {}

    // Globals live in the runtime; the host keeps the name index.
    size_t declareGlobal(std::string_view name, ValueKind kind);
    [[nodiscard]] std::optional<size_t> findGlobal(std::string_view name) const;

    // While a routine body compiles: its locals, and the objects of enclosing `with` statements.
    void setRoutine(const Routine* routine) { routine_ = routine; }
    [[nodiscard]] const Routine* routine() const { return routine_; }
    void pushWith(ObjectReference object) { withObjects_.push_back(std::move(object)); }
    void popWith() { withObjects_.pop_back(); }
    [[nodiscard]] const std::vector<ObjectReference>& withObjects() const { return withObjects_; }

    // Where a member chain starting with `head` begins: an object-typed local or global, or a
    // named object; nullopt when `head` is none of these.
    [[nodiscard]] std::optional<ObjectReference> objectNamed(std::string_view head) const;
    // Whether the last name bound was a global array (the parser asks right after binding it).
    [[nodiscard]] bool lastNameWasArray() const { return lastNameWasArray_; }
    // The member chain the last name bound to (Report.Variables, ds.Value), for an index that
    // follows it; nullopt when it was no member.
    [[nodiscard]] std::optional<MemberChain> lastMember() const;

    std::optional<FieldHandle> bindField(std::string_view dataset, std::string_view field) override;
    std::optional<NameHandle> bindName(std::string_view name) override;
    std::optional<NameHandle> bindUndeclaredName(std::string_view name) override;
    std::optional<AggregateHandle> bindAggregate(const AggregateDefinition& definition) override;
    Variant fieldValue(FieldHandle field) override;
    Variant nameValue(NameHandle name, EvaluationContext& context) override;
    Variant aggregateValue(AggregateHandle aggregate) override;
    void assignName(NameHandle name, Variant value) override;

private:
    struct Binding {
        enum class Kind { Global, ObjectName, Member, Outer };
        Kind kind = Kind::Outer;
        size_t index = 0; // global index, or the outer host's handle
        ObjectReference object;
        std::vector<MemberStep> steps;
    };

    NameHandle add(Binding binding);
    [[nodiscard]] std::optional<NameHandle> bindMember(const ObjectReference& object, std::string_view path);

    ExpressionHost& outer_;
    Runtime& runtime_;
    const Routine* routine_ = nullptr;
    std::vector<ObjectReference> withObjects_;
    NameIndex<size_t> globalIndex_;
    std::vector<Binding> bindings_;
    bool lastNameWasArray_ = false;
    std::optional<size_t> lastMember_; // binding index
};

} // namespace velkaro::report::script
