/*
 * Wraps a compiled report script and runs it. The constructor builds the runtime, the script host
 * and the evaluation context in that order, adds the script-only functions and compiles the
 * source. The main block, handlers and direct calls then run through guarded. guarded opens a run,
 * turns any failure into a ScriptError with the routine and the line and column, and closes the
 * run on every path. Calls coming from report texts enter through callFromExpression and
 * callMemberFromExpression, which share the current run's budget when nested inside one.
 */
#include "report/script/Script.h"

#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"
#include "report/model/PropertyText.h"
#include "report/script/ScriptCompiler.h"
#include "report/script/ScriptHost.h"

namespace velkaro::report {

using script::Routine;
using script::Runtime;

namespace {

std::string placeText(const std::string& routine, ScriptLocation location) {
    std::string text = routine.empty() ? std::string("Guion") : routine;
    if (location.line > 0)
        text +=
            " (línea " + std::to_string(location.line) + ", columna " + std::to_string(location.column) + ")";
    return text;
}

// Cuts a dotted path into one argument-less step per segment: "a.b.c" gives three steps, and a
// path with no dot gives one.
std::vector<MemberStep> splitSteps(std::string_view path) {
    std::vector<MemberStep> steps;
    while (true) {
        const size_t dot = path.find('.');
        steps.push_back(MemberStep{std::string(path.substr(0, dot)), {}, false});
        if (dot == std::string_view::npos)
            return steps;
        path.remove_prefix(dot + 1);
    }
}

// What scripts have beyond the report language: report variables, messages and the constants of
// dialogs, and the colour constants templates use.
void addScriptFunctions(FunctionRegistry& registry, ScriptObjects& objects) {
    // The lambdas keep a pointer to the objects, which the environment requires to outlive the
    // Script.
    ScriptObjects* target = &objects;
    registry.add(
        FunctionDefinition("Set", "Set(Name: String; Value: Variant)", 2, 2, [target](FunctionArguments& a) {
            target->setVariable(a.text(0), a.value(1));
            return Variant();
        }));
    registry.add(FunctionDefinition("Get", "Get(Name: String): Variant", 1, 1,
                                    [target](FunctionArguments& a) { return target->variable(a.text(0)); }));
    registry.add(
        FunctionDefinition("ShowMessage", "ShowMessage(Text: Variant)", 1, 1, [target](FunctionArguments& a) {
            target->showMessage(a.text(0));
            return Variant();
        }));
    const std::pair<const char*, int64_t> constants[] = {
        {"mrNone", 0},   {"mrOk", 1},  {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4},
        {"mrIgnore", 5}, {"mrYes", 6}, {"mrNo", 7},     {"mrAll", 8},
    };
    for (const auto& [name, value] : constants)
        registry.addConstant(name, Variant(value));
    // Colour names become integer constants, readable by scripts and texts like any other
    // constant.
    for (const NamedColor& color : namedColors())
        registry.addConstant(std::string(color.name), Variant(int64_t(color.value)));
}

} // namespace

ScriptLocation locateInSource(std::string_view source, size_t offset) {
    ScriptLocation location{1, 1};
    offset = std::min(offset, source.size());
    for (size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++location.line;
            location.column = 1;
        } else if (source[i] != '\r') {
            ++location.column;
        }
    }
    return location;
}

ScriptError::ScriptError(ScriptErrorKind kind, std::string message, std::string routine,
                         ScriptLocation location)
    : velkaro::Error(placeText(routine, location) + ": " + message), kind_(kind),
      message_(std::move(message)), routine_(std::move(routine)), location_(location) {}

namespace script {

Variant callFromExpression(Runtime& runtime, const Routine& routine, FunctionArguments& arguments) {
    // Read before beginRun raises the nesting: only the call that starts the run gets a fresh
    // budget and rewrites errors.
    const bool topLevel = !runtime.insideRun();
    runtime.beginRun();
    // The arguments are copied into a vector so invoke can leave by-reference results in it.
    std::vector<Variant> values(arguments.count());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = arguments.value(i);
    Variant result;
    try {
        result = runtime.invoke(routine, values);
    } catch (const ScriptAbort&) {
        runtime.endRun();
        throw;
    } catch (const velkaro::Error& error) {
        runtime.endRun();
        // When nested inside a script run, the error goes up unchanged so guarded can place it in
        // the script.
        if (!topLevel)
            throw;
        // A report text called the script: say where in the script it failed.
        const Routine* failed = runtime.failedRoutine();
        // Cleared so the next run records its own failure place instead of keeping this one.
        runtime.clearFailure();
        throw EvaluationError(placeText(failed ? failed->name : routine.name, {}) + ": " + error.what());
    }
    runtime.endRun();
    // The registry entry of a routine takes exactly its parameter count, so values and parameters
    // line up index by index.
    for (size_t i = 0; i < values.size(); ++i) {
        if (routine.parameters[i].byReference)
            arguments.reference(i) = std::move(values[i]);
    }
    return result;
}

Variant callMemberFromExpression(Runtime& runtime, const ScriptHost& host, const std::string& dottedName,
                                 FunctionArguments& arguments) {
    // The text before the first dot names the object. A local of the running routine wins over a
    // script global, and a name that is neither is passed on as the object's own name.
    const size_t dot = dottedName.find('.');
    const std::string head = dottedName.substr(0, dot);
    std::optional<ObjectReference> reference;
    // Locals are looked up only while a routine runs with a frame; otherwise only globals and
    // plain names apply.
    if (runtime.routine() && runtime.context().frame()) {
        if (const auto slot = runtime.routine()->scope.find(head))
            reference = ObjectReference{ObjectReference::Source::Local, head, *slot};
    }
    if (!reference) {
        if (const auto global = host.findGlobal(head))
            reference = ObjectReference{ObjectReference::Source::Global, head, *global};
    }
    const std::string object = reference ? reference->resolve(runtime) : head;
    // The remaining segments are member steps, and the last one takes the call's arguments.
    // Example: "ds.FieldByName" called with 'Total' resolves ds and makes one step, FieldByName,
    // with one argument.
    std::vector<MemberStep> steps = splitSteps(std::string_view(dottedName).substr(dot + 1));
    steps.back().hasArguments = true;
    for (size_t i = 0; i < arguments.count(); ++i)
        steps.back().arguments.push_back(arguments.value(i));
    return runtime.objects().call(object, steps);
}

} // namespace script

Script::Script(std::string_view source, ScriptEnvironment environment)
    : source_(source), environment_(environment),
      functions_(std::make_unique<FunctionRegistry>(environment.functions)),
      program_(std::make_unique<script::Program>()) {
    // The context names the script host, which needs the runtime, which needs the context:
    // the host is created first and reached through the context only while running.
    runtime_ = std::make_unique<Runtime>(environment_.objects, environment_.rules);
    host_ = std::make_unique<script::ScriptHost>(environment_.host, *runtime_);
    context_ = std::make_unique<EvaluationContext>(*host_, environment_.system, environment_.rules);
    runtime_->attach(*context_);
    // Script functions go into the Script's own copy of the registry, so the environment's
    // registry is left as it was.
    addScriptFunctions(*functions_, environment_.objects);
    script::ScriptCompiler compiler(source_, *host_, *functions_, *program_, *runtime_);
    // Structural errors leave the constructor as a Syntax ScriptError. Body errors are kept in the
    // program and show in compileErrors.
    compiler.compile();
}

Script::~Script() = default;

const std::vector<ScriptError>& Script::compileErrors() const {
    return program_->compileErrors;
}

void Script::addCompileErrorsTo(DiagnosticList& diagnostics) const {
    for (const ScriptError& error : program_->compileErrors) {
        ReportDiagnostic diagnostic;
        // Errors outside any routine are filed under the main block's name.
        diagnostic.objectName = error.routine().empty() ? std::string("Guion") : error.routine();
        diagnostic.message = error.what();
        diagnostic.stage = DiagnosticStage::Compile;
        diagnostics.add(std::move(diagnostic));
    }
}

bool Script::hasRoutine(std::string_view name) const {
    return program_->findRoutine(name) != nullptr;
}

std::vector<std::string> Script::routineNames() const {
    std::vector<std::string> names;
    for (const auto& routine : program_->routines)
        names.push_back(routine->name);
    return names;
}

// Every path calls endRun exactly once. Without it the nesting stays raised, and the next
// top-level run would keep the old statement budget and stack base. noteFailure keeps the place a
// statement may already have noted while unwinding, so the innermost failing spot is reported. An
// existing ScriptError is passed on unchanged, with its kind and place.
template <typename Action> Variant Script::guarded(const std::string& routineName, Action action) {
    runtime_->beginRun();
    runtime_->clearFailure();
    Variant result;
    try {
        result = action();
    } catch (const ScriptAbort& abort) {
        runtime_->noteFailure();
        const Routine* failed = runtime_->failedRoutine();
        const size_t position = runtime_->failedPosition();
        runtime_->endRun();
        throw ScriptError(abort.kind(), abort.what(), failed ? failed->name : routineName,
                          locateInSource(source_, position));
    } catch (const ScriptError&) {
        runtime_->endRun();
        throw;
    } catch (const velkaro::Error& error) {
        runtime_->noteFailure();
        const Routine* failed = runtime_->failedRoutine();
        const size_t position = runtime_->failedPosition();
        runtime_->endRun();
        throw ScriptError(ScriptErrorKind::Runtime, error.what(), failed ? failed->name : routineName,
                          locateInSource(source_, position));
    }
    runtime_->endRun();
    return result;
}

void Script::runMain() {
    // A script without a main block runs nothing here and raises no error.
    if (!program_->hasMain)
        return;
    (void)guarded("", [&] {
        std::vector<Variant> none;
        return runtime_->invoke(program_->main, none);
    });
}

void Script::runHandler(std::string_view name, std::string_view sender, std::vector<Variant> arguments) {
    // The sender goes in front, so it reaches the handler's first parameter.
    arguments.insert(arguments.begin(), Variant(sender));
    (void)call(name, std::move(arguments));
}

Variant Script::call(std::string_view name, std::vector<Variant> arguments) {
    const Routine* routine = program_->findRoutine(name);
    if (!routine)
        throw ScriptError(ScriptErrorKind::Runtime,
                          "El procedimiento " + std::string(name) + " no existe en el guion",
                          std::string(name), {});
    // A routine whose body did not compile fails with the error stored when it was compiled.
    if (routine->failure)
        throw *routine->failure;
    // Missing arguments are padded with empty Variants and extra ones are dropped. For example, a
    // two-parameter handler called with only the sender gets Null as its second argument.
    arguments.resize(routine->parameters.size());
    return guarded(routine->name, [&] { return runtime_->invoke(*routine, arguments); });
}

std::optional<size_t> Script::findGlobal(std::string_view name) const {
    return host_->findGlobal(name);
}

Variant Script::globalValue(size_t index) const {
    // at() throws std::out_of_range for an index that is not a global.
    return runtime_->globals.at(index);
}

void Script::setStatementLimit(size_t statements) {
    // step() reads the limit on every statement, so a change applies even to a run already under
    // way.
    runtime_->limits.statements = statements;
}

void Script::setCallDepthLimit(int depth) {
    runtime_->limits.callDepth = depth;
}

void Script::setCancelFlag(const std::atomic<bool>* cancel) {
    runtime_->cancel = cancel;
}

void Script::setPeriodicHook(std::function<void()> hook) {
    runtime_->periodic = std::move(hook);
}

} // namespace velkaro::report
