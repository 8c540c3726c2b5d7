#include "job/ReportJob.h"

#include "job/JobTitle.h"

#include "base/AsciiCase.h"
#include "base/Error.h"
#include "http/HttpClient.h"
#include "report/model/Report.h"

#include "data/QueryCounter.h"

std::string JobUrlOf(std::string_view commandUrl) {
    std::string jobUrl(commandUrl);
    if (const size_t scheme = jobUrl.find("qlx3:"); scheme != std::string::npos)
        jobUrl.replace(scheme, 5, "http:");
    return jobUrl;
}

ReportJob::ReportJob(velkaro::report::Report& report, velkaro::http::HttpClient& http,
                     const PrinterList& printers, std::string_view builtInTemplate,
                     ReportJobSurroundings& surroundings)
    : report_(report), http_(http), printers_(printers), builtInTemplate_(builtInTemplate),
      surroundings_(surroundings) {}

void ReportJob::run(const std::string& commandUrl) {
    surroundings_.processPendingEvents();
    // The report finds datasets only in its own lists, which the data binding fills.
    report_.setDatasetScope(velkaro::report::DatasetScope::ReportLists);
    QueryCounter = 0;

    const TCommandOptions options = ParseCommandUrl(commandUrl, printers_);
    const std::string jobUrl = JobUrlOf(commandUrl);
    surroundings_.setApplicationTitle(JobTitle(TemplateParamF));

    if (velkaro::trimControls(jobUrl).empty()) {
        surroundings_.endJob();
        return;
    }
    try {
        fetchAndRun(jobUrl, options);
    } catch (const velkaro::Error& failure) {
        surroundings_.showPlainMessage(failure.what());
    }
    surroundings_.endJob();
}

void ReportJob::fetchAndRun(const std::string& jobUrl, const TCommandOptions& options) {
    // The whole URL goes to the server, the program's own parameters included.
    const std::string templateBody = http_.get(jobUrl);
    loadTemplateAndData(templateBody, jobUrl);
    report_.setFileName(FileNamePart(surroundings_.applicationTitle()));
    try {
        prepareAndRunMode(options);
    } catch (const velkaro::Error& failure) {
        surroundings_.showPlainMessage(failure.what());
    }
}

void ReportJob::loadTemplateAndData(const std::string& templateBody, const std::string& jobUrl) {
    // A template the server cannot give, or data it cannot give, still leaves a report to show:
    // the report reports its own reading problems, and the job goes on with what it has.
    try {
        report_.load(templateBody.empty() ? builtInTemplate_ : std::string_view(templateBody));
        surroundings_.loadReportData(jobUrl);
    } catch (...) {
    }
}

void ReportJob::prepareAndRunMode(const TCommandOptions& options) {
    // In every mode, with the template's own DoublePass.
    const bool answered = surroundings_.prepareReport();
    velkaro::report::EngineOptions engine = report_.engineOptions();
    engine.doublePass = true;
    report_.setEngineOptions(engine);

    if (options.DesignRequested) {
        surroundings_.designReport();
    } else if (!answered) {
        return;
    } else if (options.PrintRequested) {
        print(options);
    } else if (options.ShowRequested) {
        surroundings_.hideSplash();
        surroundings_.showReport();
    }
}

void ReportJob::print(const TCommandOptions& options) {
    velkaro::report::PrintOptions printing = report_.printOptions();
    printing.showDialog = true;
    if (!options.PrinterName.empty()) {
        printing.showDialog = false;
        printing.printer = options.PrinterName;
    }
    report_.setPrintOptions(printing);
    if (!surroundings_.prepareReport())
        return;
    if (surroundings_.printReport() && options.ShowRequested)
        surroundings_.showReport();
    surroundings_.hideSplash();
}
