/*
 * Evaluates member access, conversion, null test and array item nodes of script expressions, and
 * chooses which of these a postfix on an expression becomes. The parser calls bindPostfix with a
 * base node and either a member name or an empty name. An empty name makes the arguments indexes
 * on the base. Member nodes turn their base into an object name, evaluate every step's arguments,
 * and hand the whole chain to runtime_.objects() to read or call. Array nodes reach items through
 * Runtime::arrayItem, where an array value's integer selects the entry in runtime.arrays.
 */
#include "report/script/MemberNodes.h"

#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"
#include "report/script/ScriptHost.h"

#include <array>

namespace velkaro::report::script {

namespace {

struct Conversion {
    std::string_view name;
    ValueKind kind;
};

// These names apply only without parentheses and are matched ignoring ASCII case. Value and
// AsVariant both give Variant.
constexpr std::array kConversions{
    Conversion{"AsString", ValueKind::String},   Conversion{"AsInteger", ValueKind::Integer},
    Conversion{"AsFloat", ValueKind::Float},     Conversion{"AsCurrency", ValueKind::Currency},
    Conversion{"AsBoolean", ValueKind::Boolean}, Conversion{"AsDateTime", ValueKind::DateTime},
    Conversion{"AsVariant", ValueKind::Variant}, Conversion{"Value", ValueKind::Variant},
};

// Nodes are evaluated left to right, so side effects happen in argument order.
std::vector<Variant> evaluateAll(const std::vector<NodePointer>& nodes, EvaluationContext& context) {
    std::vector<Variant> values;
    values.reserve(nodes.size());
    for (const NodePointer& node : nodes)
        values.push_back(node->evaluate(context));
    return values;
}

} // namespace

Variant MemberValueNode::evaluate(EvaluationContext& context) const {
    const Variant object = base_->evaluate(context);
    // The base must evaluate to a non-empty string naming the object. Otherwise the error names
    // the first member.
    if (!object.isString() || object.asString().empty())
        throw EvaluationError("Se esperaba un objeto antes de ." + steps_.front().name);
    std::vector<MemberStep> steps;
    for (const StepExpression& step : steps_)
        steps.push_back(MemberStep{step.name, evaluateAll(step.arguments, context), step.hasArguments});
    // Only the last step decides between a call and a read. A.B(1).C reads, while A.B.C(1) calls.
    if (steps.back().hasArguments)
        return runtime_.objects().call(object.asString(), steps);
    return runtime_.objects().read(object.asString(), steps);
}

Variant IndexedMemberNode::evaluate(EvaluationContext&) const {
    // The evaluation context is not used, because the chain resolves its object and steps through
    // the runtime.
    const std::string object = chain_.object.resolve(runtime_);
    return runtime_.objects().read(object, chain_.evaluateSteps(runtime_));
}

Variant ConversionNode::evaluate(EvaluationContext& context) const {
    // Converts with the same rules as storing into a variable of that kind.
    return convertForStore(kind_, base_->evaluate(context), context.rules());
}

Variant ArrayItemNode::evaluate(EvaluationContext& context) const {
    const Variant array = base_->evaluate(context);
    const std::vector<Variant> indexes = evaluateAll(indexes_, context);
    return runtime_.arrayItem(array, indexes);
}

// The reference points into the runtime's array storage, so read copies the item out of it.
Variant& ArrayItemTarget::item(Runtime& runtime) const {
    const std::vector<Variant> indexes = evaluateAll(indexes_, runtime.context());
    return runtime.arrayItem(array_->read(runtime), indexes);
}

Variant ArrayItemTarget::read(Runtime& runtime) const {
    return item(runtime);
}

void ArrayItemTarget::write(Runtime& runtime, Variant value) const {
    // The array value is read here, not through item(), because its integer also selects the
    // element kind that the stored value is converted to.
    const Variant array = array_->read(runtime);
    const std::vector<Variant> indexes = evaluateAll(indexes_, runtime.context());
    Variant& place = runtime.arrayItem(array, indexes);
    place = convertForStore(runtime.arrays[static_cast<size_t>(array.asInteger())].shape.element,
                            std::move(value), runtime.rules());
}

NodePointer ScriptPostfixBinder::bindPostfix(NodePointer base, std::string_view name,
                                             std::vector<NodePointer> arguments, bool hasArguments,
                                             size_t position) const {
    if (name.empty()) {
        // A local counts as an array only if its slot is within the routine's slot kinds and
        // marked Array. Without a routine, only the global test can succeed.
        const auto slot = base->localSlot();
        const bool localArray = slot && routine_ && *slot < routine_->slotKinds.size() &&
                                routine_->slotKinds[*slot] == ValueKind::Array;
        const bool globalArray =
            !slot && dynamic_cast<const NameNode*>(base.get()) && host_.lastNameWasArray();
        if (localArray || globalArray)
            return std::make_unique<ArrayItemNode>(std::move(base), std::move(arguments), runtime_);
        // When the base is a plain name that the host resolved to a member chain, the indexes go
        // onto the chain's last step, as in Report.Variables['x'].
        if (std::optional<MemberChain> member = host_.lastMember();
            member && !slot && dynamic_cast<const NameNode*>(base.get())) {
            member->steps.back().arguments = std::move(arguments);
            member->steps.back().hasArguments = true;
            return std::make_unique<IndexedMemberNode>(std::move(*member), runtime_);
        }
        // Anything that is not an array takes exactly one index.
        if (arguments.size() != 1)
            throw CompileError(CompileErrorKind::Syntax, "Solo una matriz admite varios índices", position);
        return std::make_unique<IndexNode>(std::move(base), std::move(arguments.front()));
    }
    // With parentheses, as in ds.AsString(), the name is bound as an ordinary member step instead.
    if (!hasArguments) {
        for (const Conversion& conversion : kConversions) {
            if (equalsIgnoreAsciiCase(conversion.name, name))
                return std::make_unique<ConversionNode>(std::move(base), conversion.kind);
        }
        if (equalsIgnoreAsciiCase(name, "IsNull"))
            return std::make_unique<IsNullNode>(std::move(base));
    }
    StepExpression step{std::string(name), std::move(arguments), hasArguments};
    // A.B.C after a call or a typecast: one chain of steps on the object.
    if (auto* member = dynamic_cast<MemberValueNode*>(base.get())) {
        std::vector<StepExpression> steps = member->takeSteps();
        steps.push_back(std::move(step));
        return std::make_unique<MemberValueNode>(member->takeBase(), std::move(steps), runtime_);
    }
    std::vector<StepExpression> steps;
    steps.push_back(std::move(step));
    return std::make_unique<MemberValueNode>(std::move(base), std::move(steps), runtime_);
}

} // namespace velkaro::report::script
