#include "DocumentBinding.h"

#include "data/LoadReportData.h"
#include "data/QueryCounter.h"
#include "http/HttpClient.h"
#include "json/Parse.h"

namespace {

using velkaro::json::Value;

bool isEmptyArray(const Value& value) {
    return value.isArray() && value.size() == 0;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

void addSection(velkaro::report::VariableList& variables, const Value& section, const char* category) {
    if (!section.isObject())
        return;
    for (const auto& [name, value] : section.members())
        variables.addToCategory(category, name, quoted(value.text()));
}

} // namespace

void bindDataDocument(velkaro::report::Report& report, std::string document,
                      std::vector<std::unique_ptr<TUserDataset>>& datasets,
                      std::vector<std::string>& messages) {
    velkaro::json::ParseFailure failure;
    const Value root = velkaro::json::parse(std::move(document), velkaro::userCodePage(), &failure);
    velkaro::report::VariableList& variables = report.variables();
    variables.clear();
    const Value params = root.member("params");
    if (params && !isEmptyArray(params)) {
        variables.set(" Recibidas", velkaro::report::Variant());
        addSection(variables, params, "Recibidas");
    }
    variables.set(" Internas", velkaro::report::Variant());
    const Value consts = root.member("consts");
    if (consts && !isEmptyArray(consts))
        addSection(variables, consts, "Internas");

    QueryCounter = 0;
    velkaro::http::HttpClient unusedClient;
    DataBindingParts parts{report, unusedClient, datasets, nullptr,
                           [&](const std::string& text) { messages.push_back(text); }};
    RunQueryStep(parts, root, root ? std::string() : failure.reason);
}
