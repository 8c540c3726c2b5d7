#pragma once

#include "data/TUserDataset.h"
#include "http/HttpClient.h"
#include "report/model/Report.h"
#include "json/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the data binding works with, all of it the form's: the report, the HTTP client (whose
// cookies from the template reply go along), the form's list of the query datasets it owns, the
// application-wide dataset list every dataset component joins, and its plain message box.
struct DataBindingParts {
    velkaro::report::Report& frxReport1;
    velkaro::http::HttpClient& IdHTTP1;
    std::vector<std::unique_ptr<TUserDataset>>& queryDatasets;
    velkaro::report::DatasetList* applicationDatasets = nullptr;
    std::function<void(const std::string& text)> showMessage;
};

// The job URL with its first "/fr3.php" (case-sensitive) replaced by "/getdata.php".
[[nodiscard]] std::string DataUrlOf(const std::string& jobUrl);

// Binds the server's data into the report, once per job, right after the template is loaded:
// clears the variables, downloads the data document from DataUrlOf(jobUrl), writes the " Recibidas"
// variables from "params" (a parameter of the URL with a non-empty value wins) and the " Internas"
// variables from "consts", each section ending silently on any failure, then runs the query step.
// A failed download throws (velkaro::http::HttpError) with the variables already cleared.
void LoadReportData(DataBindingParts& form, const std::string& jobUrl);

// What LoadReportData does once the body is there: parses it, writes both variable sections
// (dataUrl's parameters override "params") and runs the query step. The variable list is not
// cleared here. Tools and benchmarks bind documents they read themselves through it.
void BindDataDocument(DataBindingParts& form, const std::string& dataUrl, std::string body);

// The query step: empties the used-dataset list, then makes one TUserDataset per member of "qry"
// (in member walk order, named qry0, qry1... from QueryCounter, user name the query's name, Fields
// its "fields") and adds it to the used and then the offered list. A root that is absent or has no
// "qry", a query that is not an object or has no "fields" array, and a blank query name end the
// step with a message box; the datasets made so far stay. notJsonReason says why the body was
// not JSON, for that message.
void RunQueryStep(DataBindingParts& form, const velkaro::json::Value& root,
                  const std::string& notJsonReason = {});
