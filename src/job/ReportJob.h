#pragma once

#include "job/CommandUrl.h"

#include <string>
#include <string_view>

namespace velkaro::http {
class HttpClient;
}
namespace velkaro::report {
class Report;
}

// What the job needs from the program around it and from the report platform's windows. The form
// answers each call; tests answer with their own. Every call runs on the GUI thread.
class ReportJobSurroundings {
public:
    virtual ~ReportJobSurroundings() = default;

    // Lets the application handle what is pending, so the splash is painted where it stopped.
    virtual void processPendingEvents() = 0;
    // The taskbar text and the caption of the job's message boxes.
    virtual void setApplicationTitle(const std::string& title) = 0;
    [[nodiscard]] virtual std::string applicationTitle() const = 0;
    // A plain modal message box (OK, centred, captioned with the application title); returns when
    // the user has closed it.
    virtual void showPlainMessage(const std::string& text) = 0;
    virtual void hideSplash() = 0;
    // Variables and datasets from the server's data document. May throw; the job ignores it.
    virtual void loadReportData(const std::string& jobUrl) = 0;

    // The report platform's operations on the loaded report. prepareReport builds the pages anew;
    // it is false when the user cancelled the report in one of the template's dialog pages, which
    // the job's first preparation asks before anything is prepared. designReport and showReport
    // (which prepares again) are modal and return when the window is closed; printReport is true
    // when the pages went to a printer, false when the print dialog was cancelled or there is no
    // printer. Failures are velkaro::Error.
    [[nodiscard]] virtual bool prepareReport() = 0;
    virtual void designReport() = 0;
    [[nodiscard]] virtual bool printReport() = 0;
    virtual void showReport() = 0;

    // The job is over: the program ends at the next turn of the event loop.
    virtual void endJob() = 0;
};

// The one report job of a run: reads the command URL, fetches the template (or takes the
// built-in one for an empty body), loads it with the server's data, prepares it and runs the
// mode the URL asks for: design, print (then the preview when show is asked too), show, or none.
// A report the user cancels in its dialog page is neither printed nor shown; the designer still
// opens, since designing does not need the report's answers.
//
// Failures of the common error type (velkaro::Error) from the download on are shown in a plain
// message box and end the job; those of the template load and the data binding are ignored.
// Other failures leave run() unhandled. endJob() is called in every handled ending, after any box
// has been closed.
class ReportJob {
public:
    // builtInTemplate: the template used when the server sends an empty body.
    ReportJob(velkaro::report::Report& report, velkaro::http::HttpClient& http, const PrinterList& printers,
              std::string_view builtInTemplate, ReportJobSurroundings& surroundings);
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;

    void run(const std::string& commandUrl);

private:
    void fetchAndRun(const std::string& jobUrl, const TCommandOptions& options);
    void loadTemplateAndData(const std::string& templateBody, const std::string& jobUrl);
    void prepareAndRunMode(const TCommandOptions& options);
    void print(const TCommandOptions& options);

    velkaro::report::Report& report_;
    velkaro::http::HttpClient& http_;
    const PrinterList& printers_;
    std::string_view builtInTemplate_;
    ReportJobSurroundings& surroundings_;
};

// The command URL with its first "qlx3:" (exactly so written, wherever it stands) made "http:".
[[nodiscard]] std::string JobUrlOf(std::string_view commandUrl);
