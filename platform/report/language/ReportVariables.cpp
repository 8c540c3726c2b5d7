/*
 * Keeps the report's variables as an ordered list of entries, each holding its stored value, a
 * state and a prepared form. prepare() turns a value into a constant, a compiled expression or a
 * recorded failure. compileAll() runs it ahead of time so that failures become diagnostics.
 * evaluate() runs it on first use, then returns the constant, rethrows the failure or evaluates
 * the expression. set() and assign() put an entry back to NotCompiled, so its next use compiles
 * the new value.
 */
#include "report/language/ReportVariables.h"

#include "base/AsciiCase.h"
#include "report/language/LanguageError.h"
#include "report/model/VariableList.h"

namespace velkaro::report {

// Both conditions are needed: " Totals" with a Null value is a marker, while " Totals" holding 0,
// or a name without the leading blank, is an ordinary variable.
bool ReportVariables::isCategoryMarker(std::string_view name, const Variant& value) {
    return !name.empty() && name.front() == ' ' && value.isNull();
}

void ReportVariables::add(std::string name, Variant value) {
    Entry entry;
    entry.name = std::move(name);
    entry.value = std::move(value);
    entries_.push_back(std::move(entry));
}

ReportVariables ReportVariables::fromList(const VariableList& list) {
    ReportVariables variables;
    variables.entries_.reserve(list.size());
    for (const Variable& variable : list)
        variables.add(variable.name, variable.value);
    return variables;
}

void ReportVariables::compileAll(const CompileEnvironment& environment, DiagnosticList& diagnostics) {
    for (Entry& entry : entries_) {
        // Entries already prepared, earlier failures included, are skipped, so calling this again
        // after set() reports only what changed and each failure once.
        if (entry.state != State::NotCompiled || isCategoryMarker(entry.name, entry.value))
            continue;
        prepare(entry, environment);
        if (entry.state == State::Failed)
            diagnostics.add(ReportDiagnostic{entry.name, entry.value.asString(), entry.failure,
                                             DiagnosticStage::Compile, 1, entry.failureKind});
    }
}

void ReportVariables::assign(size_t index, Variant value) {
    Entry& entry = entries_.at(index);
    entry.value = std::move(value);
    entry.state = State::NotCompiled;
    entry.expression.reset();
}

void ReportVariables::set(std::string_view name, Variant value) {
    for (Entry& entry : entries_) {
        if (equalsIgnoreAsciiCase(entry.name, name)) {
            assign(size_t(&entry - entries_.data()), std::move(value));
            return;
        }
    }
    add(std::string(name), std::move(value));
}

std::optional<size_t> ReportVariables::find(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // Markers are never found, so a name that matches a marker's text resolves to nothing
        // here.
        if (!isCategoryMarker(entry.name, entry.value) && equalsIgnoreAsciiCase(entry.name, name))
            return i;
    }
    return std::nullopt;
}

void ReportVariables::prepare(Entry& entry, const CompileEnvironment& environment) {
    if (!entry.value.isString()) {
        entry.constant = entry.value;
        entry.state = State::Constant;
        return;
    }
    const std::string& text = entry.value.asString();
    if (text.find("\r\n") != std::string::npos) {
        // Used unchanged; but the apostrophes that made a received value a string literal are
        // not part of the value, and printing them would show 'text' in quotes.
        const bool quoted = text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
        entry.constant = quoted ? Variant(text.substr(1, text.size() - 2)) : entry.value;
        entry.state = State::Constant;
        return;
    }
    // A text that is empty after trimControls becomes a Null constant instead of a compile
    // attempt.
    if (trimControls(text).empty()) {
        entry.constant = Variant();
        entry.state = State::Constant;
        return;
    }
    try {
        CompiledExpression compiled = compileExpression(text, environment);
        // An expression that folds to a constant is kept as that value, so later evaluations skip
        // the tree.
        if (const Variant* constant = compiled.constantValue()) {
            entry.constant = *constant;
            entry.state = State::Constant;
        } else {
            entry.expression = std::move(compiled);
            entry.state = State::Compiled;
        }
    } catch (const CompileError& error) {
        // A value put between apostrophes that itself holds one ('O'Brien') is no longer one
        // string literal; what was meant is plain: the text between the outer apostrophes.
        if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
            entry.constant = Variant(text.substr(1, text.size() - 2));
            entry.state = State::Constant;
            return;
        }
        // The message and kind are kept so that compileAll() can report them and evaluate() can
        // rethrow the message each time the variable is named.
        entry.failure = "La variable " + entry.name + " contiene una expresión no válida: " + error.what();
        entry.failureKind = error.kind();
        entry.state = State::Failed;
    }
}

Variant ReportVariables::evaluate(size_t index, EvaluationContext& context,
                                  const CompileEnvironment& environment) {
    Entry& entry = entries_.at(index);
    // A marker reached by index prepares as a Null constant, since its value is not a string.
    if (entry.state == State::NotCompiled)
        prepare(entry, environment);
    switch (entry.state) {
    case State::Constant:
        return entry.constant;
    case State::Failed:
        throw EvaluationError(entry.failure);
    case State::NotCompiled:
    case State::Compiled:
        break;
    }
    // The flag catches cycles: if A names B and B names A, evaluating A marks A, B's evaluation
    // asks for A again, and that request throws here.
    if (entry.evaluating)
        throw EvaluationError("La variable " + entry.name + " se nombra a sí misma");
    EvaluationContext::NestingGuard nesting(context);
    entry.evaluating = true;
    // By index: evaluating may add variables (a script's Set) and move the entries.
    struct Reset {
        std::vector<Entry>& entries;
        size_t index;
        // Runs on return and on exception, so a failed evaluation does not leave the variable
        // marked; the size check covers entries cleared during evaluation.
        ~Reset() {
            if (index < entries.size())
                entries[index].evaluating = false;
        }
    } reset{entries_, index};
    const std::shared_ptr<const ExpressionNode> root = entry.expression->root();
    return root->evaluate(context);
}

} // namespace velkaro::report
