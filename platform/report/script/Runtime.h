#pragma once

// The interpreter's working parts, shared by the compiler and the statements. Not part of the
// library's interface: include Script.h.

#include "report/language/Expression.h"
#include "report/language/FunctionRegistry.h"
#include "report/language/Nodes.h"
#include "report/script/ScriptError.h"
#include "report/script/ScriptObjects.h"
#include "report/script/ScriptTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velkaro::report::script {

class Statement;

struct Parameter {
    std::string name;
    bool byReference = false;
    ValueKind kind = ValueKind::Variant;
};

// A procedure or function of the script. Its locals are a LocalScope: the parameters first, then
// the result (functions), then the declared variables.
struct Routine {
    std::string name;
    std::vector<Parameter> parameters;
    bool isFunction = false;
    ValueKind resultKind = ValueKind::Variant;
    LocalScope scope;
    std::vector<ValueKind> slotKinds;
    std::vector<std::pair<size_t, Variant>> initializers; // locals declared with "= value"
    std::vector<std::pair<size_t, ArrayShape>> arrays;    // local arrays, made afresh per call
    std::optional<size_t> resultSlot;
    size_t position = 0; // of the name in the source
    std::unique_ptr<Statement> body;
    std::optional<ScriptError> failure; // why the body did not compile

    size_t declareLocal(std::string_view localName, ValueKind kind) {
        const size_t slot = scope.declare(localName);
        if (slot >= slotKinds.size())
            slotKinds.resize(slot + 1, ValueKind::Variant);
        slotKinds[slot] = kind;
        return slot;
    }
};

struct RunLimits {
    size_t statements = 5'000'000; // per run of a handler, the main block or a function
    int callDepth = 200;
    // Machine stack a run may use below where it started, whatever the call depth: deep
    // expressions in deep calls are refused before they exhaust a thread's stack.
    size_t stackBytes = 2 * 1024 * 1024;
};

// The state of one script while it runs: globals, the budget, where it is.
class Runtime {
public:
    Runtime(ScriptObjects& objects, ValueRules rules) : objects_(objects), rules_(rules) {}
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The context the script's expressions evaluate in; set once, right after construction.
    void attach(EvaluationContext& context) { context_ = &context; }
    [[nodiscard]] EvaluationContext& context() { return *context_; }
    [[nodiscard]] ScriptObjects& objects() { return objects_; }
    [[nodiscard]] const ValueRules& rules() const { return rules_; }

    std::vector<Variant> globals;
    std::vector<ValueKind> globalKinds;
    std::vector<std::string> globalNames;
    // Arrays live here; a variable of an array type holds the index. Globals' arrays come first,
    // each call adds its locals' arrays and removes them when it returns.
    std::vector<ArrayValue> arrays;
    size_t addArray(const ArrayShape& shape) {
        arrays.push_back(
            ArrayValue{shape, std::vector<Variant>(shape.itemCount(), initialValue(shape.element))});
        return arrays.size() - 1;
    }
    // The item of an array variable's value at those indexes. Throws EvaluationError.
    Variant& arrayItem(const Variant& array, std::span<const Variant> indexes);
    RunLimits limits;
    const std::atomic<bool>* cancel = nullptr;
    // Called every kPeriodicSteps statements, before the cancel flag is looked at: a progress
    // window serves its events there, so its Cancelar answers while a handler loops.
    static constexpr size_t kPeriodicSteps = 16'384;
    std::function<void()> periodic;

    // Counts a statement and remembers where it is. Throws ScriptAbort past the budget.
    void step(size_t position) {
        position_ = position;
        if (++steps_ > limits.statements)
            throw ScriptAbort(ScriptErrorKind::StepLimit, "El guion superó el límite de " +
                                                              std::to_string(limits.statements) +
                                                              " instrucciones (¿un bucle sin fin?)");
        if ((steps_ & (kPeriodicSteps - 1)) == 0 && periodic)
            periodic();
        if ((steps_ & 1023) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            throw ScriptAbort(ScriptErrorKind::Cancelled, "Preparación cancelada");
    }

    // Runs a routine with its arguments in parameter order; by-reference arguments hold the new
    // values afterwards. Throws what the statements throw.
    Variant invoke(const Routine& routine, std::span<Variant> arguments);

    // A top-level run starts with a fresh budget; nested calls from expressions share it.
    void beginRun() {
        if (runNesting_++ == 0) {
            steps_ = 0;
            stackBase_ = stackPosition();
        }
    }
    void endRun() { --runNesting_; }
    [[nodiscard]] bool insideRun() const { return runNesting_ > 0; }

    [[nodiscard]] const Routine* routine() const { return routine_; }
    [[nodiscard]] size_t position() const { return position_; }
    // Where the failure happened: kept from the innermost statement that failed.
    [[nodiscard]] const Routine* failedRoutine() const { return failedRoutine_; }
    void noteFailure() {
        if (!failureNoted_) {
            failedRoutine_ = routine_;
            failedPosition_ = position_;
            failureNoted_ = true;
        }
    }
    void clearFailure() { failureNoted_ = false; }
    [[nodiscard]] bool failureNoted() const { return failureNoted_; }
    [[nodiscard]] size_t failedPosition() const { return failedPosition_; }

    // Throws ScriptAbort when the run has used more machine stack than its limit.
    void checkStack() const {
        const uintptr_t here = stackPosition();
        const uintptr_t used = here > stackBase_ ? here - stackBase_ : stackBase_ - here;
        if (used > limits.stackBytes)
            throw ScriptAbort(ScriptErrorKind::Recursion, "Las llamadas del guion están demasiado anidadas");
    }

private:
    static uintptr_t stackPosition() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

    EvaluationContext* context_ = nullptr;
    uintptr_t stackBase_ = 0;
    ScriptObjects& objects_;
    ValueRules rules_;
    size_t steps_ = 0;
    int runNesting_ = 0;
    int depth_ = 0;
    const Routine* routine_ = nullptr;
    size_t position_ = 0;
    const Routine* failedRoutine_ = nullptr;
    size_t failedPosition_ = 0;
    bool failureNoted_ = false;
};

class ScriptHost;

// A script routine called from an expression (a report text or the script itself). Failures
// come out as EvaluationError naming the routine and the line.
Variant callFromExpression(Runtime& runtime, const Routine& routine, FunctionArguments& arguments);
// `Object.Member(...)` called from an expression: the object is a local, a global or a name.
Variant callMemberFromExpression(Runtime& runtime, const ScriptHost& host, const std::string& dottedName,
                                 FunctionArguments& arguments);

} // namespace velkaro::report::script
