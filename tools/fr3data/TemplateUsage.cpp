/*
 * Works out what data a report template needs: its datasets, with their fields and a guessed kind
 * per field, and the variables it reads, with any plain default value. collectTemplateUsage
 * compiles each component's expressions against RecordingHost. That host records into a
 * UsageBuilder every dataset field and data-supplied name the compiler binds. Text scans then add
 * references the compiler may not reach, along with the script's field evidence. A field's kind
 * starts from kindFromName and can be replaced by later evidence. The builder merges names
 * case-insensitively and keeps the first spelling it saw.
 */
#include "TemplateUsage.h"

#include "ScriptUsage.h"

#include "base/AsciiCase.h"
#include "report/language/CompiledText.h"
#include "report/language/Host.h"
#include "report/language/LanguageError.h"
#include "report/language/TemplateExpressions.h"
#include "report/model/ObjectOptions.h"
#include "report/model/Report.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace velkaro::tools {

using namespace velkaro::report;

namespace {

bool containsAny(const std::string& text, std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](const char* part) { return text.find(part) != std::string::npos; });
}

// A case-insensitive membership test, linear in the size of the list.
bool containsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& known) { return equalsIgnoreAsciiCase(known, name); });
}

// Accumulates the usage. Datasets, fields and variables are looked up case-insensitively, so
// "Total" and "TOTAL" share one entry under whichever spelling came first.
class UsageBuilder {
public:
    DatasetUse& dataset(std::string_view name) {
        for (DatasetUse& known : usage_.datasets) {
            if (equalsIgnoreAsciiCase(known.name, name))
                return known;
        }
        usage_.datasets.push_back({std::string(name), {}});
        // The returned reference points into usage_.datasets, so it stays usable only until
        // another dataset is added.
        return usage_.datasets.back();
    }

    // Evidence of how the field prints (a numeric format, an aggregate) overrides what its name
    // suggests, except that an integer stays an integer under a numeric format.
    // The field's entry; a blank dataset or field name gives a scratch entry that is not kept.
    FieldUse& field(std::string_view datasetName, std::string_view fieldName,
                    std::optional<FieldKind> evidence, bool grouped) {
        // The scratch entry is reset on every call, so anything written through it is thrown away.
        if (trimControls(datasetName).empty() || fieldName.empty()) {
            scratch_ = {};
            return scratch_;
        }
        DatasetUse& owner = dataset(trimControls(datasetName));
        auto found = std::find_if(owner.fields.begin(), owner.fields.end(), [&](const FieldUse& f) {
            return equalsIgnoreAsciiCase(f.name, fieldName);
        });
        if (found == owner.fields.end()) {
            // A new field starts with its name's kind and ungrouped; the evidence check below may
            // then replace the kind.
            owner.fields.push_back({std::string(fieldName), kindFromName(std::string(fieldName)), false});
            found = owner.fields.end() - 1;
        }
        // A field named "Total" starts as Number. Integer evidence turns it into Integer, and a
        // later numeric format then leaves it as Integer. Any other evidence replaces the kind,
        // and the latest evidence wins.
        if (evidence && !(*evidence == FieldKind::Number && found->kind == FieldKind::Integer))
            found->kind = *evidence;
        // Once any use groups the field, it stays grouped.
        found->grouped = found->grouped || grouped;
        return *found;
    }

    VariableUse* variable(std::string_view name) {
        if (name.empty())
            return nullptr;
        for (VariableUse& known : usage_.variables) {
            if (equalsIgnoreAsciiCase(known.name, name))
                return &known;
        }
        // A new variable has no value yet; collectTemplateUsage fills in plain values at the end.
        usage_.variables.push_back({std::string(name), {}, false});
        return &usage_.variables.back();
    }

    // Moves the usage out and leaves the builder in a moved-from state, so call it once, after
    // everything else.
    TemplateUsage take() { return std::move(usage_); }

private:
    TemplateUsage usage_;
    FieldUse scratch_;
};

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNamePart(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// Binds every name the way a running report of the template would, and records what it binds.
class RecordingHost final : public ExpressionHost {
public:
    RecordingHost(UsageBuilder& builder, const TemplateExpressions& names, const ScriptDeclarations& script)
        : builder_(builder), names_(names), scriptNames_(script.globalNames) {}

    // Set by collectComponent before each compile, and passed on to every field that compile
    // binds.
    std::optional<FieldKind> evidence;
    bool grouped = false;

    std::optional<FieldHandle> bindField(std::string_view dataset, std::string_view field) override {
        builder_.field(dataset, field, evidence, grouped);
        // Returns an empty handle. Nothing is evaluated here, and fieldValue and nameValue answer
        // with empty Variants.
        return FieldHandle{};
    }
    std::optional<NameHandle> bindName(std::string_view name) override {
        if (containsName(names_.variableNames, name)) {
            builder_.variable(name);
            return NameHandle{};
        }
        // The part up to the first dot. For a name with no dot it is the whole name, which is how
        // the checks below tell bare names from dotted ones.
        const std::string_view owner = name.substr(0, name.find('.'));
        // A bare name that is also an object's ("[titulo]" in the memo Titulo) is read as the
        // variable the data supplies: variables are looked up before objects.
        // A system variable's name wins over an object's ("[Page]" in the memo Page).
        if (owner.size() == name.size() && findSystemVariable(name))
            return std::nullopt;
        if (owner.size() == name.size() && containsName(names_.componentNames, name)) {
            builder_.variable(name);
            return NameHandle{};
        }
        // Members of objects, and of Report or Engine, are accepted but not recorded as data.
        if (containsName(names_.componentNames, owner) || equalsIgnoreAsciiCase(owner, "Report") ||
            equalsIgnoreAsciiCase(owner, "Engine"))
            return NameHandle{};
        // For "Facturas.Total", where Facturas is a known dataset, this records field "Total" of
        // Facturas. The field is everything after the first dot.
        if (owner.size() < name.size() && containsName(names_.datasetNames, owner)) {
            builder_.field(owner, name.substr(owner.size() + 1), evidence, grouped);
            return NameHandle{};
        }
        return std::nullopt;
    }
    // globalNames is upper-cased, so the lookup upper-cases the name too. Dotted names are never
    // recorded here.
    std::optional<NameHandle> bindUndeclaredName(std::string_view name) override {
        // Not the template's: the data must supply it, unless the script declares it.
        if (name.find('.') == std::string_view::npos && !scriptNames_.count(toAsciiUpper(name)))
            builder_.variable(name);
        return NameHandle{};
    }
    std::optional<AggregateHandle> bindAggregate(const AggregateDefinition&) override {
        return AggregateHandle{};
    }
    Variant fieldValue(FieldHandle) override { return Variant(); }
    Variant nameValue(NameHandle, EvaluationContext&) override { return Variant(); }

private:
    UsageBuilder& builder_;
    const TemplateExpressions& names_;
    const std::unordered_set<std::string>& scriptNames_;
};

// Reads `dataset."field"` at `at`; the position after the closing quote, or npos. Names are
// short and on one line, so each attempt looks at a few hundred bytes at most.
size_t readReference(std::string_view text, size_t at, std::string& dataset, std::string& field) {
    constexpr size_t kLongestName = 256;
    // std::min keeps substr from throwing when at is past the end of the text.
    const std::string_view window = text.substr(std::min(at, text.size()), kLongestName);
    const size_t quote = window.find_first_of("\r\n<>\"");
    // For "Facturas."Total">" read from 'F', quote is 9 and close is 5. The result is at + 16,
    // just past the closing quote.
    if (quote == std::string_view::npos || quote == 0 || window[quote] != '"' || window[quote - 1] != '.')
        return std::string_view::npos;
    const std::string_view rest = text.substr(at + quote + 1, kLongestName);
    const size_t close = rest.find_first_of("\"\r\n");
    if (close == std::string_view::npos || rest[close] != '"' || close == 0)
        return std::string_view::npos;
    dataset = std::string(trimControls(window.substr(0, quote - 1)));
    field = std::string(rest.substr(0, close));
    // A dot at the very start, or a dataset name made only of control characters, trims to empty
    // and is rejected.
    return dataset.empty() ? std::string_view::npos : at + quote + 1 + close + 1;
}

// Field references the compiler may not reach: <ds."field"> in the script, and aggregate
// arguments (numbers whatever their names say). A plain scan, linear in the text.
void scanReferences(std::string_view text, UsageBuilder& builder, std::optional<FieldKind> evidence) {
    std::string dataset;
    std::string field;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        // On failure end is npos, which fails both checks below, so no extra test is needed.
        size_t end = readReference(text, at + 1, dataset, field);
        while (end < text.size() && text[end] == ' ')
            ++end;
        if (end < text.size() && text[end] == '>')
            builder.field(dataset, field, evidence, false);
    }
    for (size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
        size_t nameStart = at;
        while (nameStart > 0 && text[nameStart - 1] == ' ')
            --nameStart;
        if (nameStart < 3)
            continue;
        // The three letters before '(', with spaces allowed in between, must spell an aggregate. A
        // name character just before those letters rejects longer names such as "CHECKSUM(".
        const std::string_view name = text.substr(nameStart - 3, 3);
        if (!(equalsIgnoreAsciiCase(name, "SUM") || equalsIgnoreAsciiCase(name, "AVG") ||
              equalsIgnoreAsciiCase(name, "MIN") || equalsIgnoreAsciiCase(name, "MAX")) ||
            (nameStart > 3 && isNamePart(text[nameStart - 4])))
            continue;
        size_t argument = at + 1;
        // Skipping '<' as well means both SUM(ds."f") and SUM(<ds."f">) are read.
        while (argument < text.size() && (text[argument] == ' ' || text[argument] == '<'))
            ++argument;
        if (readReference(text, argument, dataset, field) != std::string_view::npos)
            builder.field(dataset, field, FieldKind::Number, false);
    }
}

// Digits a barcode's data needs: EAN and UPC without their check digit (the encoder adds it),
// an even count for the others (interleaved 2 of 5 takes pairs).
int barcodeDigits(std::string_view barType) {
    if (barType == "bcCodeEAN8" || barType == "bcCodeUPC_E0" || barType == "bcCodeUPC_E1")
        return 7;
    if (barType == "bcCodeUPC_A")
        return 11;
    return 12;
}

// Text and boolean formats say nothing about the field's kind.
std::optional<FieldKind> formatEvidence(const FormatText& format) {
    switch (format.kind) {
    case FormatKind::Numeric:
        return FieldKind::Number;
    case FormatKind::DateTime:
        return FieldKind::Date;
    case FormatKind::Text:
    case FormatKind::Boolean:
        break;
    }
    return std::nullopt;
}

// A component bound by component name, such as "Module.Facturas", uses the part after the last
// dot.
std::string datasetUserName(const Component& component) {
    if (!component.datasetName().empty())
        return std::string(component.datasetName());
    const std::string_view componentName = component.datasetComponentName();
    const size_t dot = componentName.rfind('.');
    return std::string(dot == std::string_view::npos ? componentName : componentName.substr(dot + 1));
}

void collectComponent(const Component& component, UsageBuilder& builder, RecordingHost& host,
                      const FunctionRegistry& functions) {
    const CompileEnvironment environment{host, functions};
    const ObjectKind kind = objectKind(component.className());
    const std::string dataset = datasetUserName(component);
    // Registered even when none of its fields is used, so the document still lists it.
    if (!dataset.empty())
        (void)builder.dataset(dataset);

    std::optional<FieldKind> evidence;
    if (kind == ObjectKind::Text || kind == ObjectKind::SystemText) {
        const TextObjectOptions options = readTextObjectOptions(component);
        evidence = formatEvidence(options.displayFormat);
        if (options.allowExpressions) {
            TextOptions textOptions;
            textOptions.delimiters = ExpressionDelimiters::fromProperty(options.expressionDelimiters);
            for (const char* attribute : {"Text", "Memo.Text"}) {
                const std::string* text = component.findAttribute(attribute);
                if (!text)
                    continue;
                // Fields bound while compiling this text take the object's display format as their
                // evidence.
                host.evidence = evidence;
                // Compile diagnostics are discarded because only the bindings matter.
                // scanReferences then catches <ds."field"> references the compile may not reach.
                DiagnosticList ignored;
                (void)CompiledText::compile(component.name(), *text, textOptions, environment, ignored);
                scanReferences(*text, builder, evidence);
            }
        }
    }
    if (!dataset.empty() && !component.dataField().empty()) {
        // A text object's data field takes its format evidence. For pictures, checkboxes and
        // barcodes, the object's type decides the kind instead.
        std::optional<FieldKind> fieldEvidence = evidence;
        if (kind == ObjectKind::Picture)
            fieldEvidence = FieldKind::Blank; // no picture rather than text that is not one
        else if (kind == ObjectKind::CheckBox)
            fieldEvidence = FieldKind::Flag;
        else if (kind == ObjectKind::Barcode)
            fieldEvidence = FieldKind::Digits;
        FieldUse& field = builder.field(dataset, component.dataField(), fieldEvidence, false);
        if (kind == ObjectKind::Barcode)
            field.digits = barcodeDigits(readBarcodeOptions(component).barType);
    }
    for (const char* attribute : {"Condition", "Highlight.Condition", "Expression", "Filter"}) {
        const std::string* text = component.findAttribute(attribute);
        if (!text || trimControls(*text).empty())
            continue;
        // Reset so that a text object's format does not type the fields in its conditions. Only
        // the Condition attribute marks its fields as grouped.
        host.evidence.reset();
        host.grouped = std::string_view(attribute) == "Condition";
        // An expression that fails to compile is still covered by the text scan below.
        try {
            (void)compileExpression(*text, environment);
        } catch (const CompileError&) {
        }
        scanReferences(*text, builder, std::nullopt);
        // Cleared so that fields bound by later components are not marked as grouped.
        host.grouped = false;
    }
}

} // namespace

FieldKind kindFromName(const std::string& name) {
    const std::string n = toAsciiLower(name);
    // Date words are tested before number words, and number words before integer words. So
    // "total_linea" is a Number even though "linea" is an integer word.
    if (containsAny(n, {"fecha", "date", "data", "fec_", "vence", "vencim", "emision", "nacim"}) ||
        n == "alta" || n.starts_with("dt") || n.ends_with("_dt"))
        return FieldKind::Date;
    if (containsAny(n, {"importe", "precio", "total", "saldo",     "monto", "valor",    "iva",  "price",
                        "amount",  "sum",    "base",  "descuento", "cost",  "tasa",     "porc", "perc",
                        "pct",     "peso",   "neto",  "bruto",     "tax",   "impuesto", "debe", "haber",
                        "credito", "debito", "rate",  "value",     "nds",   "money",    "cena"}))
        return FieldKind::Number;
    // "IDCliente", "IdFactura": an identifier prefix, not "idioma".
    const bool idPrefix = name.size() > 2 && (name[0] == 'I' || name[0] == 'i') &&
                          (name[1] == 'D' || name[1] == 'd') &&
                          ((name[2] >= 'A' && name[2] <= 'Z') || name[2] == '_');
    // The prefix test reads the name as written: "IDCliente" and "id_pedido" count, but "idioma"
    // does not, since its third letter is lower-case.
    if (n == "id" || idPrefix || n.ends_with("_id") ||
        containsAny(n, {"cantidad", "cant", "qty", "count", "numero", "num", "nro", "linea", "orden", "kol"}))
        return FieldKind::Integer;
    return FieldKind::Text;
}

TemplateUsage collectTemplateUsage(const Report& report, const FunctionRegistry& functions) {
    const TemplateExpressions names = collectTemplateExpressions(report);
    UsageBuilder builder;
    // Datasets the report uses are added first, so they lead the document's order and appear even
    // without fields.
    for (const DatasetEntry& entry : report.usedDatasets())
        (void)builder.dataset(entry.userName());
    // Declarations are read before any component is compiled, so RecordingHost can skip script
    // globals.
    const ScriptDeclarations script = scanScriptDeclarations(names.scriptText);
    RecordingHost host(builder, names, script);
    walkTree(report.root(), [&](const Component& component, size_t) {
        collectComponent(component, builder, host, functions);
        return true;
    });
    scanReferences(names.scriptText, builder, std::nullopt);
    // How the script uses a field says more than its name (IntToStr(<ds."n">), 'x' + <ds."s">).
    scanScriptFieldEvidence(
        names.scriptText, script,
        [&](std::string_view dataset, std::string_view field, std::optional<FieldKind> evidence) {
            // Only references with evidence are applied. They come after every component, so they
            // override format evidence, except that an integer stays an integer.
            if (evidence)
                builder.field(dataset, field, evidence, false);
        });
    // Every declared variable: the data document replaces the template's own, so it carries the
    // template's value where that is a plain one ('enero', 12), not an expression.
    for (const Variable& variable : report.variables()) {
        if (VariableList::isCategoryMarker(variable))
            continue;
        VariableUse* use = builder.variable(variable.name);
        // A null use means an empty name. A use that already has a value keeps it, so a repeated
        // name keeps its first value.
        if (!use || use->hasValue)
            continue;
        if (variable.value.isString()) {
            const std::string& text = variable.value.asString();
            // "'enero'" becomes "enero". "'a' + 'b'" has a quote inside, so it is left without a
            // value.
            if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'' &&
                text.find('\'', 1) == text.size() - 1) {
                use->value = text.substr(1, text.size() - 2);
                use->hasValue = true;
            } else if (!text.empty() && text.find_first_not_of("0123456789.-") == std::string::npos) {
                // Unquoted numeric text such as "12" or "-3.5" is kept as written.
                use->value = text;
                use->hasValue = true;
            }
        } else if (variable.value.isNumeric() || variable.value.type() == Variant::Type::Boolean) {
            // Numbers and booleans are written through variableValueText. A variable left without
            // a plain value gets one made from its name when the document is written.
            use->value = variableValueText(variable.value);
            use->hasValue = true;
        }
    }
    return builder.take();
}

} // namespace velkaro::tools
