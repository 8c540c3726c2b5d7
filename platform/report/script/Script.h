#pragma once

#include "report/language/Diagnostics.h"
#include "report/language/Expression.h"
#include "report/language/FunctionRegistry.h"
#include "report/language/Host.h"
#include "report/script/ScriptError.h"
#include "report/script/ScriptObjects.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report {

namespace script {
class Runtime;
class ScriptHost;
struct Program;
} // namespace script

// What a script runs against. Everything is referenced, not owned, and must outlive the Script.
struct ScriptEnvironment {
    ExpressionHost& host;              // fields and report variables (the engine's host)
    const FunctionRegistry& functions; // the report language's functions
    ScriptObjects& objects;            // components, datasets, Engine, Report
    SystemVariableSource& system;      // Page#, Line#... while the report runs
    ValueRules rules = {};
};

// A report's script, compiled once when the template loads: Pascal-style global variables and
// constants, procedures and functions, and the main begin...end. block. The engine runs the
// main block when the report starts and the event handlers by name (OnBeforePrint="Memo1OnBeforePrint")
// with the object as Sender; report texts call the script's functions through functions().
//
// Safety: no file, process or network access exists in the language; each run (handler, main
// block, function called from a text) has a statement budget, calls nest at most
// RunLimits::callDepth deep, and a cancel flag stops a run. Every failure is a ScriptError naming
// the routine and the line; nothing is swallowed.
class Script {
public:
    // Throws ScriptError (Syntax) when the program's structure does not read (declarations,
    // headings, unbalanced begin/end). A routine whose body does not compile is kept as failed:
    // compileErrors() lists it and running it fails with that message; the rest runs.
    Script(std::string_view source, ScriptEnvironment environment);
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    [[nodiscard]] const std::vector<ScriptError>& compileErrors() const;
    // The compile errors as entries of the report's error box: the routine as the object, the
    // message with its line.
    void addCompileErrorsTo(DiagnosticList& diagnostics) const;
    [[nodiscard]] bool hasRoutine(std::string_view name) const;
    // Names of the procedures and functions, in source order.
    [[nodiscard]] std::vector<std::string> routineNames() const;

    // Runs the main block (nothing when the script has none). Throws ScriptError.
    void runMain();
    // Runs an event handler: the sender (an object's name) goes to its first parameter, further
    // arguments to the following ones. Throws ScriptError; an unknown name is a ScriptError too.
    void runHandler(std::string_view name, std::string_view sender, std::vector<Variant> arguments = {});
    // Calls a procedure or function with arguments; answers its result (Null for procedures).
    Variant call(std::string_view name, std::vector<Variant> arguments);

    // The language's functions plus the script's own, for report texts that call them.
    [[nodiscard]] const FunctionRegistry& functions() const { return *functions_; }
    // The script's global variables, readable from report texts.
    [[nodiscard]] std::optional<size_t> findGlobal(std::string_view name) const;
    [[nodiscard]] Variant globalValue(size_t index) const;

    // Statements per run (default 5,000,000) and call depth (default 200).
    void setStatementLimit(size_t statements);
    void setCallDepthLimit(int depth);
    // Checked every 1,024 statements; true stops the run with a Cancelled ScriptError.
    void setCancelFlag(const std::atomic<bool>* cancel);
    // Called every 16,384 statements of a run, on the running thread and before the cancel flag
    // is looked at; an empty function for none. It may set the flag; it must not run the script.
    void setPeriodicHook(std::function<void()> hook);

private:
    template <typename Action> Variant guarded(const std::string& routineName, Action action);

    std::string source_;
    ScriptEnvironment environment_;
    std::unique_ptr<EvaluationContext> context_;
    std::unique_ptr<FunctionRegistry> functions_;
    std::unique_ptr<script::Runtime> runtime_;
    std::unique_ptr<script::ScriptHost> host_;
    std::unique_ptr<script::Program> program_;
};

} // namespace velkaro::report
