/*
 * Turns the names in script expressions into bindings and later reads or writes them. Each bind
 * call appends a Binding and returns its position as a NameHandle; nameValue and assignName then
 * act on that binding's kind. Globals map to runtime slots through globalIndex_. A dotted name
 * whose head is a local, a global or a named object becomes a member chain, served through
 * runtime_.objects(). Any other name goes to the outer host, and its handle is kept in the
 * binding's index. The parser reads lastNameWasArray_ and lastMember_ right after a bind call.
 */
#include "report/script/ScriptHost.h"

#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"

namespace velkaro::report::script {

namespace {

// Splits on every dot into argument-free steps: "Font.Color" gives {Font, Color}. An empty path
// gives no steps, and a trailing dot adds nothing.
std::vector<MemberStep> splitPath(std::string_view path) {
    std::vector<MemberStep> steps;
    while (!path.empty()) {
        const size_t dot = path.find('.');
        steps.push_back(MemberStep{std::string(path.substr(0, dot)), {}, false});
        if (dot == std::string_view::npos)
            break;
        path.remove_prefix(dot + 1);
    }
    return steps;
}

} // namespace

size_t ScriptHost::declareGlobal(std::string_view name, ValueKind kind) {
    // Redeclaring a name keeps its index but replaces the kind and resets the value to that kind's
    // initial value, so no duplicate slot appears.
    if (const auto it = globalIndex_.find(name); it != globalIndex_.end()) {
        runtime_.globalKinds[it->second] = kind;
        runtime_.globals[it->second] = initialValue(kind);
        return it->second;
    }
    const size_t index = runtime_.globals.size();
    runtime_.globals.push_back(initialValue(kind));
    runtime_.globalKinds.push_back(kind);
    runtime_.globalNames.emplace_back(name);
    globalIndex_.emplace(std::string(name), index);
    return index;
}

std::optional<size_t> ScriptHost::findGlobal(std::string_view name) const {
    const auto it = globalIndex_.find(name);
    if (it == globalIndex_.end())
        return std::nullopt;
    return it->second;
}

std::optional<ObjectReference> ScriptHost::objectNamed(std::string_view head) const {
    // Lookup order is locals of the routine being compiled, then globals, then report objects, so
    // a local hides a global of the same name.
    if (routine_) {
        if (const auto slot = routine_->scope.find(head))
            return ObjectReference{ObjectReference::Source::Local, std::string(head), *slot};
    }
    if (const auto global = findGlobal(head))
        return ObjectReference{ObjectReference::Source::Global, std::string(head), *global};
    // A named object is identified by its name; the index 0 carries no meaning.
    if (runtime_.objects().hasObject(head))
        return ObjectReference{ObjectReference::Source::Named, std::string(head), 0};
    return std::nullopt;
}

NameHandle ScriptHost::add(Binding binding) {
    // Bindings are only appended, so a handle's id stays valid for the host's lifetime.
    bindings_.push_back(std::move(binding));
    return NameHandle{bindings_.size() - 1};
}

std::optional<NameHandle> ScriptHost::bindMember(const ObjectReference& object, std::string_view path) {
    Binding binding;
    binding.kind = Binding::Kind::Member;
    binding.object = object;
    // The path is not checked here; an unknown member only fails when it is read or written.
    binding.steps = splitPath(path);
    const NameHandle handle = add(std::move(binding));
    lastMember_ = handle.id;
    return handle;
}

std::optional<MemberChain> ScriptHost::lastMember() const {
    if (!lastMember_)
        return std::nullopt;
    const Binding& binding = bindings_.at(*lastMember_);
    // Only step names are copied; the steps carry no arguments.
    MemberChain chain{binding.object, {}};
    for (const MemberStep& step : binding.steps)
        chain.steps.push_back(StepExpression{step.name, {}, false});
    return chain;
}

std::optional<FieldHandle> ScriptHost::bindField(std::string_view dataset, std::string_view field) {
    return outer_.bindField(dataset, field);
}

std::optional<NameHandle> ScriptHost::bindName(std::string_view name) {
    lastNameWasArray_ = false;
    lastMember_.reset();
    const size_t dot = name.find('.');
    // A name without a dot is only checked against globals here; an unknown plain name falls
    // through to the outer host.
    if (dot == std::string_view::npos) {
        if (const auto global = findGlobal(name)) {
            lastNameWasArray_ = runtime_.globalKinds[*global] == ValueKind::Array;
            Binding binding;
            binding.kind = Binding::Kind::Global;
            binding.index = *global;
            return add(std::move(binding));
        }
    } else if (const auto object = objectNamed(name.substr(0, dot))) {
        return bindMember(*object, name.substr(dot + 1));
    }
    if (const auto outer = outer_.bindName(name)) {
        Binding binding;
        binding.kind = Binding::Kind::Outer;
        binding.index = outer->id;
        return add(std::move(binding));
    }
    return std::nullopt;
}

std::optional<NameHandle> ScriptHost::bindUndeclaredName(std::string_view name) {
    lastNameWasArray_ = false;
    lastMember_.reset();
    // A bare object name stands for the object itself (Engine.ShowBand(Child1)); asked after
    // system variables, constants and functions, so that an object named Page or Date does not
    // hide them.
    if (name.find('.') == std::string_view::npos && runtime_.objects().hasObject(name)) {
        Binding binding;
        binding.kind = Binding::Kind::ObjectName;
        binding.object = ObjectReference{ObjectReference::Source::Named, std::string(name), 0};
        return add(std::move(binding));
    }
    // Inside `with X do`, a name nothing else knows is a member of X (innermost first).
    if (!withObjects_.empty())
        return bindMember(withObjects_.back(), name);
    if (const auto outer = outer_.bindUndeclaredName(name)) {
        Binding binding;
        binding.kind = Binding::Kind::Outer;
        binding.index = outer->id;
        return add(std::move(binding));
    }
    return std::nullopt;
}

std::optional<AggregateHandle> ScriptHost::bindAggregate(const AggregateDefinition& definition) {
    return outer_.bindAggregate(definition);
}

Variant ScriptHost::fieldValue(FieldHandle field) {
    return outer_.fieldValue(field);
}

Variant ScriptHost::aggregateValue(AggregateHandle aggregate) {
    return outer_.aggregateValue(aggregate);
}

Variant ScriptHost::nameValue(NameHandle name, EvaluationContext& context) {
    const Binding& binding = bindings_.at(name.id);
    switch (binding.kind) {
    case Binding::Kind::Global:
        return runtime_.globals.at(binding.index);
    case Binding::Kind::ObjectName:
        // An object-name binding evaluates to the object's name as text, the form in which object
        // references travel.
        return Variant(binding.object.name);
    case Binding::Kind::Member:
        // The reference is resolved on each read, so a local or global object reference uses the
        // value it holds at run time.
        return runtime_.objects().read(binding.object.resolve(runtime_), binding.steps);
    case Binding::Kind::Outer:
        break;
    }
    return outer_.nameValue(NameHandle{binding.index}, context);
}

void ScriptHost::assignName(NameHandle name, Variant value) {
    const Binding& binding = bindings_.at(name.id);
    switch (binding.kind) {
    case Binding::Kind::Global:
        // Stored values are converted to the global's declared kind.
        runtime_.globals.at(binding.index) =
            convertForStore(runtime_.globalKinds.at(binding.index), std::move(value), runtime_.rules());
        return;
    case Binding::Kind::Member:
        runtime_.objects().write(binding.object.resolve(runtime_), binding.steps, value);
        return;
    case Binding::Kind::ObjectName:
        throw EvaluationError("No se puede asignar un valor al objeto " + binding.object.name);
    case Binding::Kind::Outer:
        break;
    }
    outer_.assignName(NameHandle{binding.index}, std::move(value));
}

} // namespace velkaro::report::script
