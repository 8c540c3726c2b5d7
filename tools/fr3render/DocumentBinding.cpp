/*
 * Runs the program's data binding on a document already in memory, after clearing the report's
 * variables and resetting the shared query counter.
 */
#include "DocumentBinding.h"

#include "data/LoadReportData.h"
#include "data/QueryCounter.h"
#include "http/HttpClient.h"

void bindDataDocument(velkaro::report::Report& report, std::string document,
                      std::vector<std::unique_ptr<TUserDataset>>& datasets,
                      std::vector<std::string>& messages) {
    // The program's own binding, without the download and without URL parameters.
    report.variables().clear();
    QueryCounter = 0;
    // DataBindingParts requires an HTTP client even though this binding does no download.
    velkaro::http::HttpClient unusedClient;
    DataBindingParts parts{report, unusedClient, datasets, nullptr,
                           [&](const std::string& text) { messages.push_back(text); }};
    BindDataDocument(parts, std::string(), std::move(document));
}
