/*
 * Keeps a compiled script's field and variable references as handles, each the index of the entry
 * that bind appended to its list. Reading a field looks its dataset up by name at that moment,
 * first among the used datasets and then among the available ones. Report variables are read and
 * written through the script objects.
 */
#include "report/script/ReportScriptHost.h"

#include "report/language/LanguageError.h"

namespace velkaro::report {

std::optional<FieldHandle> ReportScriptHost::bindField(std::string_view dataset, std::string_view field) {
    fields_.push_back(FieldReference{std::string(dataset), std::string(field)});
    return FieldHandle{fields_.size() - 1};
}

std::optional<NameHandle> ReportScriptHost::bindName(std::string_view name) {
    // Names that are not report variables get no handle, so only existing variables can be bound.
    if (report_.variables().indexOf(name) == VariableList::npos)
        return std::nullopt;
    variables_.emplace_back(name);
    return NameHandle{variables_.size() - 1};
}

Variant ReportScriptHost::fieldValue(FieldHandle field) {
    const FieldReference& reference = fields_.at(field.id);
    Dataset* dataset = report_.findUsedDataset(reference.dataset);
    if (!dataset)
        dataset = report_.findAvailableDataset(reference.dataset);
    if (!dataset)
        throw EvaluationError("Conjunto de datos desconocido: " + reference.dataset);
    return dataset->value(reference.field);
}

Variant ReportScriptHost::nameValue(NameHandle name, EvaluationContext&) {
    return objects_.variable(variables_.at(name.id));
}

void ReportScriptHost::assignName(NameHandle name, Variant value) {
    objects_.setVariable(variables_.at(name.id), value);
}

} // namespace velkaro::report
