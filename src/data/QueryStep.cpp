/*
 * Builds the report's query datasets from the "qry" member of the parsed data document.
 * RunQueryStep empties the report's used-dataset list and then calls makeDatasets. Each failure
 * inside is thrown as an exception and caught there, shown through form.showMessage, and it ends
 * the step. Each dataset is owned by form.queryDatasets and reads its rows later through the
 * QueryDatasetHandlers functions.
 */
#include "data/LoadReportData.h"
#include "data/QueryCounter.h"
#include "data/QueryDatasetHandlers.h"

#include "base/Error.h"

#include <exception>

using velkaro::json::Value;

namespace {

std::string quotedName(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

void makeDatasets(DataBindingParts& form, const Value& root, const std::string& notJsonReason) {
    if (!root) {
        std::string text = "Los datos del reporte no son JSON";
        if (!notJsonReason.empty())
            text += ": " + notJsonReason;
        throw velkaro::Error(text);
    }
    const Value queries = root.member("qry");
    if (!queries)
        throw velkaro::Error("Los datos del reporte no tienen el miembro \"qry\"");
    if ((queries.isArray() && queries.size() == 0) || (queries.isString() && queries.string() == "[]"))
        return;
    // A non-empty array or any other non-object "qry" ends the step with no datasets and no
    // message.
    if (!queries.isObject())
        return;

    velkaro::report::Report& report = form.frxReport1;
    for (const auto& [name, query] : queries.members()) {
        // The dataset is stored, named and takes a QueryCounter number before the query is
        // checked. A query that fails the checks below still leaves its dataset in queryDatasets,
        // but not in the report's lists.
        auto& dataset =
            *form.queryDatasets.emplace_back(std::make_unique<TUserDataset>(form.applicationDatasets));
        dataset.setComponentName("qry" + std::to_string(QueryCounter));
        ++QueryCounter;
        dataset.QueryObject = query;
        dataset.setUserName(std::string(name));
        dataset.onFirst = frxUserDataSet1First;
        dataset.onGetValue = frxUserDataSet1NewGetValue;
        dataset.onCheckEndOfData = frxUserDataSet1CheckEOF;
        dataset.onNext = frxUserDataSet1Next;
        dataset.onPrior = frxUserDataSet1Prior;

        if (!query.isObject())
            throw velkaro::Error("La consulta " + quotedName(name) + " no es un objeto JSON");
        const Value fields = query.member("fields");
        if (!fields.isArray())
            throw velkaro::Error("La consulta " + quotedName(name) + " no tiene la lista \"fields\"");
        for (std::size_t i = 0; i < fields.size(); ++i)
            dataset.fields().push_back(fields.at(i).text());

        // Added to the used list first and then the offered list. Only the used list is emptied by
        // RunQueryStep.
        report.usedDatasets().add(dataset);
        report.offeredDatasets().add(dataset);
    }
}

} // namespace

void RunQueryStep(DataBindingParts& form, const Value& root, const std::string& notJsonReason) {
    form.frxReport1.usedDatasets().clear();
    try {
        makeDatasets(form, root, notJsonReason);
    } catch (const std::exception& failure) {
        if (form.showMessage)
            form.showMessage(failure.what());
    }
}
