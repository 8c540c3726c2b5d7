/*
 * Executes the compiled statement tree. Each statement's execute returns a Flow value (Normal,
 * Break, Continue or Exit) that blocks pass up and loops consume, while failures travel as
 * exceptions. Targets read and write through Runtime: locals in the current frame's slots, globals
 * in runtime.globals, and arrays in runtime.arrays, reached through the integer index stored in
 * the variable. Runtime::invoke builds a frame for each routine call, swaps it in, and restores
 * the caller's state on success and on failure.
 */
#include "report/script/Statements.h"

#include "report/language/LanguageError.h"
#include "report/language/UnicodeText.h"

namespace velkaro::report::script {

namespace {

bool isTrue(Runtime& runtime, const ExpressionNode& condition) {
    return valueToBoolean(condition.evaluate(runtime.context()), runtime.rules());
}

// The error a raise statement throws: caught by except like any failure.
class RaisedError : public EvaluationError {
public:
    using EvaluationError::EvaluationError;
};

} // namespace

// Named references are the object name itself. A local or global variable must hold a non-empty
// string, which is taken as the object's name.
std::string ObjectReference::resolve(Runtime& runtime) const {
    const Variant* held = nullptr;
    if (source == Source::Named)
        return name;
    if (source == Source::Local)
        held = &runtime.context().frame()->slot(index);
    else
        held = &runtime.globals.at(index);
    if (!held->isString() || held->asString().empty())
        throw EvaluationError("La variable " + name + " no tiene asignado ningún objeto");
    return held->asString();
}

// Step arguments are evaluated again on every access, left to right and step by step.
std::vector<MemberStep> MemberChain::evaluateSteps(Runtime& runtime) const {
    std::vector<MemberStep> result;
    result.reserve(steps.size());
    for (const StepExpression& step : steps) {
        MemberStep evaluated{step.name, {}, step.hasArguments};
        for (const NodePointer& argument : step.arguments)
            evaluated.arguments.push_back(argument->evaluate(runtime.context()));
        result.push_back(std::move(evaluated));
    }
    return result;
}

Variant VariableTarget::read(Runtime& runtime) const {
    if (scope_ == Scope::Local)
        return runtime.context().frame()->slot(index_);
    return runtime.globals.at(index_);
}

// Conversion to the declared kind happens on every write. A value that does not convert throws
// before the slot changes.
void VariableTarget::write(Runtime& runtime, Variant value) const {
    Variant stored = convertForStore(kind_, std::move(value), runtime.rules());
    if (scope_ == Scope::Local)
        runtime.context().frame()->slot(index_) = std::move(stored);
    else
        runtime.globals.at(index_) = std::move(stored);
}

Variant MemberTarget::read(Runtime& runtime) const {
    const std::string object = chain_.object.resolve(runtime);
    const std::vector<MemberStep> steps = chain_.evaluateSteps(runtime);
    return runtime.objects().read(object, steps);
}

void MemberTarget::write(Runtime& runtime, Variant value) const {
    const std::string object = chain_.object.resolve(runtime);
    const std::vector<MemberStep> steps = chain_.evaluateSteps(runtime);
    runtime.objects().write(object, steps, value);
}

Variant CharacterTarget::read(Runtime& runtime) const {
    // Reading wraps the current text and index in literals and goes through IndexNode, so a
    // character read follows the same rules as indexing in an expression.
    IndexNode node(std::make_unique<LiteralNode>(text_->read(runtime)),
                   std::make_unique<LiteralNode>(index_->evaluate(runtime.context())));
    return node.evaluate(runtime.context());
}

void CharacterTarget::write(Runtime& runtime, Variant value) const {
    const std::string text = valueToText(text_->read(runtime), runtime.rules().settings());
    const int64_t index = valueToInteger(index_->evaluate(runtime.context()), runtime.rules());
    // The index starts at 1 and counts characters, not bytes. For "año" with index 2, begin and
    // end bracket the whole 'ñ', however many bytes it takes.
    if (index < 1 || static_cast<uint64_t>(index) > characterCount(text))
        throw EvaluationError("Índice fuera de rango: " + std::to_string(index));
    const std::string replacement = valueToText(value, runtime.rules().settings());
    if (characterCount(replacement) != 1)
        throw EvaluationError("Se esperaba un solo carácter");
    const size_t begin = byteOffsetOfCharacter(text, static_cast<size_t>(index - 1));
    const size_t end = byteOffsetOfCharacter(text, static_cast<size_t>(index));
    // The whole new text is written back through the inner target, so that target's own conversion
    // applies.
    text_->write(runtime, Variant(text.substr(0, begin) + replacement + text.substr(end)));
}

Flow AssignStatement::execute(Runtime& runtime) const {
    // The value is evaluated before the target resolves its object or index.
    target_->write(runtime, value_->evaluate(runtime.context()));
    return Flow::Normal;
}

Flow ExpressionStatement::execute(Runtime& runtime) const {
    (void)expression_->evaluate(runtime.context());
    return Flow::Normal;
}

Flow CallStatement::execute(Runtime& runtime) const {
    std::vector<Variant> values;
    values.reserve(arguments_.size());
    for (const CallArgument& argument : arguments_)
        values.push_back(argument.reference ? argument.reference->read(runtime)
                                            : argument.value->evaluate(runtime.context()));
    if (routine_) {
        (void)runtime.invoke(*routine_, values);
    } else {
        FunctionArguments call(values, {}, runtime.context(), *function_);
        (void)function_->call(call);
    }
    // Every by-reference argument is written back after the call, changed or not, and converts
    // again on the way in.
    for (size_t i = 0; i < arguments_.size(); ++i) {
        if (arguments_[i].reference)
            arguments_[i].reference->write(runtime, std::move(values[i]));
    }
    return Flow::Normal;
}

Flow MethodCallStatement::execute(Runtime& runtime) const {
    const std::string object = chain_.object.resolve(runtime);
    const std::vector<MemberStep> steps = chain_.evaluateSteps(runtime);
    (void)runtime.objects().call(object, steps);
    return Flow::Normal;
}

Flow BlockStatement::execute(Runtime& runtime) const {
    for (const StatementPointer& statement : statements_) {
        // A non-Normal flow stops the block and is passed up, so a break inside a nested
        // begin..end still reaches its loop.
        const Flow flow = statement->run(runtime);
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

Flow IfStatement::execute(Runtime& runtime) const {
    if (isTrue(runtime, *condition_))
        return whenTrue_ ? whenTrue_->run(runtime) : Flow::Normal;
    return whenFalse_ ? whenFalse_->run(runtime) : Flow::Normal;
}

Flow WhileStatement::execute(Runtime& runtime) const {
    while (isTrue(runtime, *condition_)) {
        runtime.step(position());
        // Continue needs no case of its own: the loop simply goes back to testing the condition.
        const Flow flow = body_ ? body_->run(runtime) : Flow::Normal;
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
    }
    return Flow::Normal;
}

Flow RepeatStatement::execute(Runtime& runtime) const {
    while (true) {
        // The body runs at least once. Continue skips the rest of the body and goes straight to
        // the until test.
        runtime.step(position());
        for (const StatementPointer& statement : body_) {
            const Flow flow = statement->run(runtime);
            if (flow == Flow::Break)
                return Flow::Normal;
            if (flow == Flow::Exit)
                return flow;
            if (flow == Flow::Continue)
                break;
        }
        if (isTrue(runtime, *condition_))
            return Flow::Normal;
    }
}

Flow ForStatement::execute(Runtime& runtime) const {
    const ValueRules& rules = runtime.rules();
    // Both bounds are evaluated once. Changes the body makes to their expressions, or to the
    // counter, do not change the iterations.
    const int64_t first = valueToInteger(first_->evaluate(runtime.context()), rules);
    const int64_t last = valueToInteger(last_->evaluate(runtime.context()), rules);
    const int64_t stride = direction_ == Direction::Up ? 1 : -1;
    // An empty range, such as 5 to 1 or 1 downto 5, runs the body zero times and leaves the
    // counter unwritten.
    if (direction_ == Direction::Up ? first > last : first < last)
        return Flow::Normal;
    for (int64_t value = first;; value += stride) {
        runtime.step(position());
        counter_->write(runtime, Variant(value));
        const Flow flow = body_ ? body_->run(runtime) : Flow::Normal;
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
        // The loop stops by comparing with last after the body, so value never steps past last,
        // even at the int64 limits. For example, "1 to 3" writes 1, 2 and 3, and the counter is
        // left at 3.
        if (value == last)
            break;
    }
    return Flow::Normal;
}

Flow CaseStatement::execute(Runtime& runtime) const {
    // The selector is evaluated once. Labels are evaluated lazily in source order, and the first
    // match wins.
    const Variant selector = selector_->evaluate(runtime.context());
    const ValueRules& rules = runtime.rules();
    for (const Branch& branch : branches_) {
        for (const Label& label : branch.labels) {
            const Variant first = label.first->evaluate(runtime.context());
            bool matches;
            if (!label.last) {
                matches = compareValues(selector, first, rules) == Ordering::Equal;
            } else {
                const Ordering low = compareValues(selector, first, rules);
                const Ordering high = compareValues(selector, label.last->evaluate(runtime.context()), rules);
                // Ranges include both ends, so 3..5 matches 3, 4 and 5.
                matches = (low == Ordering::Equal || low == Ordering::Greater) &&
                          (high == Ordering::Equal || high == Ordering::Less);
            }
            if (matches)
                return branch.body ? branch.body->run(runtime) : Flow::Normal;
        }
    }
    return otherwise_ ? otherwise_->run(runtime) : Flow::Normal;
}

Flow TryStatement::execute(Runtime& runtime) const {
    if (kind_ == Kind::Except) {
        try {
            return body_->run(runtime);
        } catch (const ScriptAbort&) {
            throw;
        } catch (const velkaro::Error&) {
            // The recorded failure is cleared before the except handler runs, because the error
            // counts as handled.
            runtime.clearFailure();
            return handler_ ? handler_->run(runtime) : Flow::Normal;
        }
    }
    Flow flow;
    try {
        flow = body_->run(runtime);
    } catch (const ScriptAbort&) {
        throw;
    } catch (const velkaro::Error&) {
        // The failure's place is where it happened, not the last statement of the finally part.
        runtime.noteFailure();
        if (handler_)
            (void)handler_->run(runtime);
        // The original error is rethrown after the finally part. An error thrown by the finally
        // part itself replaces it.
        throw;
    }
    const Flow after = handler_ ? handler_->run(runtime) : Flow::Normal;
    // A break, continue or exit from the finally part overrides the body's flow.
    return after != Flow::Normal ? after : flow;
}

Flow RaiseStatement::execute(Runtime& runtime) const {
    if (!message_)
        throw RaisedError("Excepción del guion");
    throw RaisedError(valueToText(message_->evaluate(runtime.context()), runtime.rules().settings()));
}

// An array variable holds an integer index into runtime.arrays. Any other value fails as "not an
// array".
Variant& Runtime::arrayItem(const Variant& array, std::span<const Variant> indexes) {
    if (array.type() != Variant::Type::Integer || array.asInteger() < 0 ||
        static_cast<size_t>(array.asInteger()) >= arrays.size())
        throw EvaluationError("La variable no es una matriz");
    ArrayValue& value = arrays[static_cast<size_t>(array.asInteger())];
    const auto& bounds = value.shape.bounds;
    if (indexes.size() != bounds.size())
        throw EvaluationError("La matriz tiene " + std::to_string(bounds.size()) + " dimensiones y recibió " +
                              std::to_string(indexes.size()) + " índices");
    size_t offset = 0;
    for (size_t i = 0; i < bounds.size(); ++i) {
        const int64_t index = valueToInteger(indexes[i], rules());
        if (index < bounds[i].first || index > bounds[i].second)
            throw EvaluationError("Índice de matriz fuera de rango: " + std::to_string(index));
        // Row-major offset. For bounds [1..3, 0..4] and indexes (2, 3): the first dimension gives
        // 0 × 3 + 1 = 1, and the second gives 1 × 5 + 3 = 8.
        offset = offset * static_cast<size_t>(bounds[i].second - bounds[i].first + 1) +
                 static_cast<size_t>(index - bounds[i].first);
    }
    return value.items.at(offset);
}

Variant Runtime::invoke(const Routine& routine, std::span<Variant> arguments) {
    // A routine whose body did not compile fails only here, when something calls it.
    if (routine.failure)
        throw EvaluationError("El procedimiento " + routine.name +
                              " no se pudo compilar: " + routine.failure->message());
    if (depth_ >= limits.callDepth)
        throw ScriptAbort(ScriptErrorKind::Recursion,
                          "Demasiadas llamadas anidadas (más de " + std::to_string(limits.callDepth) + ")");
    checkStack();
    LocalFrame frame(routine.scope.size());
    LocalFrame* const savedFrame = context_->frame();
    const Routine* const savedRoutine = routine_;
    const size_t savedPosition = position_;
    // Arrays created during the call are dropped by resizing back to this count when the call
    // returns.
    const size_t arraysBefore = arrays.size();
    // A parameter that does not convert fails at the routine's heading.
    routine_ = &routine;
    position_ = routine.position;
    ++depth_;
    auto restore = [&] {
        arrays.resize(arraysBefore);
        --depth_;
        routine_ = savedRoutine;
        position_ = savedPosition;
        context_->setFrame(savedFrame);
    };
    try {
        // Slots are filled in this order: type defaults, declared initializers, fresh arrays, then
        // parameters in slots 0 to n-1, each later step overriding the earlier ones.
        for (size_t i = 0; i < routine.slotKinds.size(); ++i)
            frame.slot(i) = initialValue(routine.slotKinds[i]);
        for (const auto& [slot, value] : routine.initializers)
            frame.slot(slot) = value;
        for (const auto& [slot, shape] : routine.arrays)
            frame.slot(slot) = Variant(static_cast<int64_t>(addArray(shape)));
        // Extra arguments are ignored, and parameters without an argument keep their initial
        // values.
        for (size_t i = 0; i < arguments.size() && i < routine.parameters.size(); ++i)
            frame.slot(i) = convertForStore(routine.parameters[i].kind, arguments[i], rules());
        // The new frame is installed only after the parameters convert, so a conversion failure
        // never leaves a half-built frame current.
        context_->setFrame(&frame);
        if (routine.body)
            (void)routine.body->run(*this);
    } catch (...) {
        // The failure is noted while the routine's position is still current, and the caller's
        // state is restored afterwards.
        noteFailure();
        restore();
        throw;
    }
    restore();
    // By-reference results are copied back only after a successful call.
    for (size_t i = 0; i < arguments.size() && i < routine.parameters.size(); ++i) {
        if (routine.parameters[i].byReference)
            arguments[i] = std::move(frame.slot(i));
    }
    // A routine without a result slot (a procedure) returns a null Variant.
    return routine.resultSlot ? frame.slot(*routine.resultSlot) : Variant();
}

} // namespace velkaro::report::script
