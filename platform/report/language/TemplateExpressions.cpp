/*
 * Checks a template's expressions without running it. collectTemplateExpressions() walks the
 * component tree and gathers every text or condition that holds an expression, together with the
 * component, variable and dataset names and the script text. checkExpressions() then compiles each
 * item against a CheckingHost, which accepts only names a running report of the template could
 * supply and returns Null for every value. Compilation therefore succeeds or fails on names and
 * syntax alone. Text items go through CompiledText, which records its own diagnostics; whole
 * expressions are compiled directly, and their CompileError becomes a diagnostic.
 */
#include "report/language/TemplateExpressions.h"

#include "base/AsciiCase.h"
#include "base/Error.h"
#include "report/language/LanguageError.h"
#include "report/model/ObjectOptions.h"
#include "report/model/Report.h"

#include <algorithm>
#include <unordered_set>

namespace velkaro::report {

namespace {

// Keeps the first spelling and drops empty names and later ones that differ only in a-z case, so
// "Memo1" followed by "MEMO1" leaves one entry.
void addUnique(std::vector<std::string>& names, std::string_view name) {
    if (name.empty())
        return;
    for (const std::string& known : names) {
        if (equalsIgnoreAsciiCase(known, name))
            return;
    }
    names.emplace_back(name);
}

void collectComponent(const Component& component, TemplateExpressions& out) {
    const std::string objectName(component.name());
    // Every component's name is recorded, so it can be used as an object and as the band of an
    // aggregate.
    addUnique(out.componentNames, objectName);
    addUnique(out.datasetNames, component.datasetName());

    const ObjectKind kind = objectKind(component.className());
    if (kind == ObjectKind::Text || kind == ObjectKind::SystemText) {
        const TextObjectOptions textOptions = readTextObjectOptions(component);
        TextOptions options;
        options.delimiters = ExpressionDelimiters::fromProperty(textOptions.expressionDelimiters);
        // Both spellings when a file carries both (edited by two writers).
        for (const char* attribute : {"Text", "Memo.Text"}) {
            const std::string* text = component.findAttribute(attribute);
            // A text object with expressions turned off contributes no item, but its name was
            // still recorded above.
            if (text && textOptions.allowExpressions)
                out.items.push_back({objectName, *text, ExpressionSource::BracketedText, options});
        }
    }
    for (const char* attribute : {"Condition", "Highlight.Condition", "Expression", "Filter"}) {
        const std::string* value = component.findAttribute(attribute);
        // Absent or blank attributes are skipped; the item is named after the object and
        // attribute, e.g. "GroupHeader1.Condition", so a diagnostic points at the property.
        if (!value || trimControls(*value).empty())
            continue;
        out.items.push_back(
            {objectName + "." + attribute, *value, ExpressionSource::WholeExpression, TextOptions{}});
    }
}

// The identifiers of a script's text, upper-cased: every name it declares is among them.
std::unordered_set<std::string> scriptWords(std::string_view script) {
    std::unordered_set<std::string> words;
    auto isStart = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    auto isPart = [&](char c) { return isStart(c) || (c >= '0' && c <= '9'); };
    for (size_t i = 0; i < script.size();) {
        if (!isStart(script[i])) {
            // Skip the rest of a number or a non-ASCII word so that "x1y" never yields "y".
            const bool word = isPart(script[i]) || static_cast<unsigned char>(script[i]) >= 0x80;
            ++i;
            while (word && i < script.size() &&
                   (isPart(script[i]) || static_cast<unsigned char>(script[i]) >= 0x80))
                ++i;
            continue;
        }
        const size_t start = i;
        while (i < script.size() && isPart(script[i]))
            ++i;
        // Upper-casing lets lookups ignore case: for "x1y := Foo_2 + 3ab" the set holds X1Y and
        // FOO_2, and "3ab" is skipped as one run.
        words.insert(toAsciiUpper(script.substr(start, i - start)));
    }
    return words;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& known) { return equalsIgnoreAsciiCase(known, name); });
}

// Binds what a running report of the template would: nothing else passes.
class CheckingHost final : public ExpressionHost {
public:
    explicit CheckingHost(const TemplateExpressions& expressions)
        : expressions_(expressions), scriptWords_(scriptWords(expressions.scriptText)) {}

    // Any field of a dataset the template names is accepted; the field name itself is not checked.
    std::optional<FieldHandle> bindField(std::string_view dataset, std::string_view) override {
        if (contains(expressions_.datasetNames, dataset))
            return FieldHandle{};
        return std::nullopt;
    }
    std::optional<NameHandle> bindName(std::string_view name) override {
        if (contains(expressions_.variableNames, name))
            return NameHandle{};
        // An object, or one of its properties ("Memo1.Text", "Page1.Visible"); the report and
        // its engine are objects too.
        const std::string_view owner = name.substr(0, name.find('.'));
        // Without a dot, find() gives npos and owner is the whole name, so "Memo1" and
        // "Memo1.Text" both bind when Memo1 is a component.
        if (contains(expressions_.componentNames, owner) || equalsIgnoreAsciiCase(owner, "Report") ||
            equalsIgnoreAsciiCase(owner, "Engine"))
            return NameHandle{};
        // Only a dotted name passes here: "Customers.Name" binds when Customers is a dataset,
        // while "Customers" alone does not.
        if (owner.size() < name.size() && contains(expressions_.datasetNames, owner))
            return NameHandle{}; // ds.Field without quotes
        return std::nullopt;
    }
    std::optional<NameHandle> bindUndeclaredName(std::string_view name) override {
        // A name the script declares (a global variable, a function) and sets while the report runs.
        const std::string_view first = name.substr(0, name.find('.'));
        // Only the first segment is tested, against the words of the script, so any identifier
        // that appears anywhere in the script's text passes.
        if (scriptWords_.count(toAsciiUpper(first)))
            return NameHandle{};
        return std::nullopt;
    }
    std::optional<AggregateHandle> bindAggregate(const AggregateDefinition& definition) override {
        // An aggregate with no band is accepted; one that names a band must name a known
        // component.
        if (definition.bandName.empty() || contains(expressions_.componentNames, definition.bandName))
            return AggregateHandle{};
        return std::nullopt;
    }
    Variant fieldValue(FieldHandle) override { return Variant(); }
    Variant nameValue(NameHandle, EvaluationContext&) override { return Variant(); }

private:
    // A reference: the TemplateExpressions given to the constructor must outlive the host, as they
    // do in checkExpressions().
    const TemplateExpressions& expressions_;
    std::unordered_set<std::string> scriptWords_;
};

} // namespace

TemplateExpressions collectTemplateExpressions(const Report& report) {
    TemplateExpressions expressions;
    walkTree(report.root(), [&](const Component& component, size_t) {
        collectComponent(component, expressions);
        return true;
    });
    for (const Variable& variable : report.variables()) {
        if (!VariableList::isCategoryMarker(variable))
            addUnique(expressions.variableNames, variable.name);
    }
    // Dataset user names from the used-datasets list join those already taken from DataSetName
    // attributes during the walk.
    for (const DatasetEntry& entry : report.usedDatasets())
        addUnique(expressions.datasetNames, entry.userName());
    expressions.scriptText = std::string(report.scriptText());
    return expressions;
}

TemplateExpressions collectTemplateExpressions(std::string_view fr3Bytes) {
    Report report;
    if (!report.load(fr3Bytes)) {
        std::string problems;
        // Each load error is described, and the descriptions are joined with "; " into the thrown
        // message.
        for (const LoadError& error : report.loadErrors())
            problems += (problems.empty() ? "" : "; ") + error.describe();
        throw velkaro::Error("La plantilla no se puede leer: " + problems);
    }
    return collectTemplateExpressions(report);
}

std::vector<ReportDiagnostic> checkExpressions(const TemplateExpressions& expressions,
                                               const FunctionRegistry& functions) {
    CheckingHost host(expressions);
    const CompileEnvironment environment{host, functions};
    DiagnosticList diagnostics;
    for (const ExpressionItem& item : expressions.items) {
        if (item.source == ExpressionSource::BracketedText) {
            (void)CompiledText::compile(item.objectName, item.text, item.options, environment, diagnostics);
            continue;
        }
        try {
            (void)compileExpression(item.text, environment);
        } catch (const CompileError& error) {
            // Reported under the item's object name, with its text, the compiler's message and its
            // kind, at the compile stage.
            diagnostics.add(ReportDiagnostic{item.objectName, item.text, error.what(),
                                             DiagnosticStage::Compile, 1, error.kind()});
        }
    }
    return diagnostics.entries();
}

std::vector<ReportDiagnostic> checkTemplateExpressions(std::string_view fr3Bytes,
                                                       const FunctionRegistry& functions) {
    return checkExpressions(collectTemplateExpressions(fr3Bytes), functions);
}

} // namespace velkaro::report
