/*
 * Runs ReportJob end to end against a LoopbackHttpServer that serves a template at /app/fr3.php,
 * with the job's surroundings replaced by RecordingSurroundings. Each call into the surroundings
 * is logged as a short string, so a test states the job's behaviour as the exact call sequence:
 * "events", then the data binding's URL, and finally "end". JobRun builds a fresh server, client,
 * report and recorder for every case. The served template differs from the built-in one only in
 * its paper size, which shows which of the two was loaded. Hooks on the recorder throw errors or
 * check state at chosen points.
 */
#include "job/ReportJob.h"

#include "LoopbackHttpServer.h"
#include "base/Error.h"
#include "data/QueryCounter.h"
#include "http/HttpClient.h"
#include "report/model/BlankTemplate.h"
#include "report/model/Report.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::Reply;

namespace {

class FixedPrinters final : public PrinterList {
public:
    explicit FixedPrinters(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> installedPrinterNames() const override { return names_; }

private:
    std::vector<std::string> names_;
};

// Records what the job asks for, in order, with the report's state at the moment it matters.
class RecordingSurroundings final : public ReportJobSurroundings {
public:
    // Holds the report by reference so it can read the report's state when the job calls in; the
    // report has to outlive the recorder.
    explicit RecordingSurroundings(velkaro::report::Report& report) : report_(report) {}

    std::vector<std::string> calls;
    bool printSucceeds = true;
    bool dialogCancelled = false; // the user closes the template's dialog page
    std::function<void()> onPrepare;
    std::function<void()> onLoadReportData;
    std::string title;

    void processPendingEvents() override { calls.push_back("events"); }
    void setApplicationTitle(const std::string& text) override { title = text; }
    std::string applicationTitle() const override { return title; }
    void showPlainMessage(const std::string& text) override { calls.push_back("message " + text); }
    void hideSplash() override { calls.push_back("hide"); }
    void loadReportData(const std::string& jobUrl) override {
        calls.push_back("data " + jobUrl);
        if (onLoadReportData)
            onLoadReportData();
    }
    // Logs the pass mode the report has at this call, so the log shows the first preparation in
    // one pass and the one before printing in two. Returning false stands for the user closing the
    // template's dialog page.
    bool prepareReport() override {
        calls.push_back(report_.engineOptions().doublePass ? "prepare two passes" : "prepare one pass");
        if (onPrepare)
            onPrepare();
        return !dialogCancelled;
    }
    void designReport() override { calls.push_back("design"); }
    // Logs whether the print options ask for the dialog or name a printer; printSucceeds false
    // stands for a cancelled print dialog.
    bool printReport() override {
        const velkaro::report::PrintOptions options = report_.printOptions();
        calls.push_back(std::string("print ") + (options.showDialog ? "dialog" : "on " + options.printer));
        return printSucceeds;
    }
    void showReport() override { calls.push_back("show"); }
    void endJob() override { calls.push_back("end"); }

private:
    velkaro::report::Report& report_;
};

// A server's template, told from the built-in one by its paper (A5); its first preparation runs
// in one pass, as most templates are saved.
std::string serverTemplate() {
    std::string text(velkaro::report::kBlankTemplate);
    // The 13 characters replaced are exactly PaperSize="9". If the built-in template lacks that
    // text, find returns npos and replace throws out_of_range while the constant is being built,
    // before any test runs.
    text.replace(text.find("PaperSize=\"9\""), 13, "PaperSize=\"11\"");
    return text;
}
const std::string kTemplate = serverTemplate();

struct JobRun {
    // Members are built in this order and destroyed in reverse, so the report exists before the
    // recorder that refers to it and outlives it.
    LoopbackHttpServer server;
    velkaro::http::HttpClient http;
    velkaro::report::Report report;
    FixedPrinters printers{{"Oficina_Ventas", "Almacen-2"}};
    RecordingSurroundings surroundings{report};

    std::string commandUrl(const std::string& pathAndQuery) const {
        // Uses the qlx3 scheme with the server's port, so the job has to rewrite the scheme before
        // it can reach the server.
        return "qlx3://127.0.0.1:" + std::to_string(server.port()) + pathAndQuery;
    }
    void run(const std::string& commandUrlText) {
        // A new ReportJob for each run, while the report, client, printers and recorder stay in
        // JobRun across runs.
        ReportJob job(report, http, printers, velkaro::report::kBlankTemplate, surroundings);
        job.run(commandUrlText);
    }
    [[nodiscard]] std::string paperSize() {
        const velkaro::report::Component* page = report.root().findByName("Page1");
        // "(no page)" means no template was loaded into the report at all.
        return page ? std::string(page->attribute("PaperSize")) : std::string("(no page)");
    }
};

} // namespace

TEST(ReportJob, ModesInTheirOrder) {
    const struct {
        std::string query;
        bool printSucceeds;
        std::vector<std::string> modeCalls; // after the data binding
    } cases[] = {
        {"?f=factura&show=1", true, {"prepare one pass", "hide", "show", "end"}},
        {"?f=factura&design=1&print=1&show=1", true, {"prepare one pass", "design", "end"}},
        {"?f=factura&print=1",
         true,
         {"prepare one pass", "prepare two passes", "print dialog", "hide", "end"}},
        {"?f=factura&print=1&printer=oficina_ventas",
         true,
         {"prepare one pass", "prepare two passes", "print on Oficina_Ventas", "hide", "end"}},
        {"?f=factura&print=1&printer=Nadie",
         true,
         {"prepare one pass", "prepare two passes", "print dialog", "hide", "end"}},
        {"?f=factura&print=1&show=1",
         true,
         {"prepare one pass", "prepare two passes", "print dialog", "show", "hide", "end"}},
        // The print dialog cancelled: no preview, the splash still goes.
        {"?f=factura&print=1&show=1",
         false,
         {"prepare one pass", "prepare two passes", "print dialog", "hide", "end"}},
        {"?f=factura&printer=Oficina_Ventas", true, {"prepare one pass", "end"}},
        {"?f=factura", true, {"prepare one pass", "end"}},
    };
    // The rows expect design to outrank print and show, and printing to prepare a second time in
    // two passes. An unknown printer falls back to the dialog, a printer without print does
    // nothing, and a failed print skips the preview while the splash is still hidden.
    for (const auto& c : cases) {
        JobRun job;
        job.server.on("/app/fr3.php", Reply::ok(kTemplate));
        job.surroundings.printSucceeds = c.printSucceeds;
        const std::string url = job.commandUrl("/app/fr3.php" + c.query);
        job.run(url);

        std::vector<std::string> expected = {"events", "data http" + url.substr(4)};
        expected.insert(expected.end(), c.modeCalls.begin(), c.modeCalls.end());
        EXPECT_EQ(job.surroundings.calls, expected) << c.query;
        // Paper size "11" shows that the server's template, not the built-in one, was loaded in
        // every mode.
        EXPECT_EQ(job.paperSize(), "11") << c.query;
        // Every row expects two passes to be set when the job ends, even the rows that prepared
        // only once.
        EXPECT_TRUE(job.report.engineOptions().doublePass) << c.query;
        // The report's file name follows the f parameter.
        EXPECT_EQ(job.report.fileName(), "factura") << c.query;
    }
}

// The user closes the template's dialog page in the first preparation: nothing is printed or
// shown and the job ends as any other; the designer opens all the same.
TEST(ReportJob, DialogCancelledInTheFirstPreparation) {
    const struct {
        std::string query;
        std::vector<std::string> modeCalls;
    } cases[] = {
        {"?f=factura&show=1", {"prepare one pass", "end"}},
        {"?f=factura&print=1&show=1", {"prepare one pass", "end"}},
        {"?f=factura&print=1&printer=Oficina_Ventas", {"prepare one pass", "end"}},
        {"?f=factura&design=1", {"prepare one pass", "design", "end"}},
    };
    for (const auto& c : cases) {
        JobRun job;
        job.server.on("/app/fr3.php", Reply::ok(kTemplate));
        // prepareReport now returns false on its first call.
        job.surroundings.dialogCancelled = true;
        const std::string url = job.commandUrl("/app/fr3.php" + c.query);
        job.run(url);
        std::vector<std::string> expected = {"events", "data http" + url.substr(4)};
        expected.insert(expected.end(), c.modeCalls.begin(), c.modeCalls.end());
        EXPECT_EQ(job.surroundings.calls, expected) << c.query;
    }
}

TEST(ReportJob, AsksTheServerForTheWholeCommandUrl) {
    JobRun job;
    job.server.on("/app/fr3.php", Reply::ok(kTemplate));
    const std::string query = "?p=12&f=factura&show=1&print=1&design=0&printer=Almacen%202&x=qlx3:y&&";
    job.run(job.commandUrl("/app/fr3.php" + query));
    const auto requests = job.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The request line carries the query byte for byte, including the inner "qlx3:" and the
    // trailing "&&".
    EXPECT_EQ(requests[0].requestLine, "GET /app/fr3.php" + query + " HTTP/1.1");
    // Only the first "qlx3:" is the scheme; the data binding gets the same address.
    EXPECT_EQ(job.surroundings.calls.at(1), "data " + job.server.url("/app/fr3.php" + query));
}

TEST(ReportJob, EmptyBodyLoadsTheBuiltInTemplate) {
    for (const std::string mode : {"show", "print", "design"}) {
        JobRun job;
        // An empty body stands for a template the server does not have yet.
        job.server.on("/app/fr3.php", Reply::ok(""));
        // Loading the server's template first makes any leftover of an earlier load visible in the
        // checks below.
        job.report.load(kTemplate); // what an earlier load left must go
        job.run(job.commandUrl("/app/fr3.php?f=nuevo&" + mode + "=1"));
        EXPECT_EQ(job.paperSize(), "9") << mode;
        EXPECT_EQ(job.report.root().findByName("Memo1")->attribute("Text"), "[Page#]") << mode;
        // Index 2 comes after "events" and the data call; the built-in template is also prepared
        // first in one pass.
        EXPECT_EQ(job.surroundings.calls.at(2), "prepare one pass") << mode;
    }
}

TEST(ReportJob, EndingsWithoutPreparation) {
    const struct {
        std::string name;
        std::string commandUrl; // "%" stands for the server's port
        std::string message;    // empty: no box
        bool reachesServer;
    } cases[] = {
        {"no argument", "", "", false},
        {"blanks and control characters", " \t \r\n ", "", false},
        {"404", "qlx3://127.0.0.1:%/app/desconocido.php?f=x&show=1", "HTTP/1.1 404 Not Found", true},
        // Only the scheme written exactly "qlx3:" is rewritten; the client serves http and https.
        {"capital scheme", "QLX3://127.0.0.1:%/app/fr3.php?f=x&show=1", "", false},
        {"refused connection",
         "qlx3://127.0.0.1:" + std::to_string(velkaro::testing::unusedLoopbackPort()) + "/app/fr3.php?show=1",
         "", false},
    };
    for (const auto& c : cases) {
        JobRun job;
        job.server.on("/app/fr3.php", Reply::ok(kTemplate));
        std::string url = c.commandUrl;
        // Puts the server's port in place of "%", since the port is known only once the server has
        // started.
        if (const size_t port = url.find('%'); port != std::string::npos)
            url.replace(port, 1, std::to_string(job.server.port()));
        job.run(url);

        const auto& calls = job.surroundings.calls;
        ASSERT_FALSE(calls.empty()) << c.name;
        EXPECT_EQ(calls.front(), "events") << c.name;
        EXPECT_EQ(calls.back(), "end") << c.name;
        // A box means exactly three calls: "events", one message, then "end".
        const bool boxShown = calls.size() == 3 && calls[1].rfind("message ", 0) == 0;
        // Input of only blanks and control characters has to end the job without any message box.
        if (c.commandUrl.find_first_not_of(" \t\r\n") == std::string::npos) {
            EXPECT_EQ(calls.size(), 2u) << c.name; // no box at all
        } else {
            EXPECT_TRUE(boxShown) << c.name;
            if (!c.message.empty()) {
                EXPECT_EQ(calls[1], "message " + c.message) << c.name;
            }
        }
        // Only the 404 case reaches the server; the capital scheme and the refused port both fail
        // in the client.
        EXPECT_EQ(!job.server.requests().empty(), c.reachesServer) << c.name;
        EXPECT_EQ(job.paperSize(), "(no page)") << c.name; // nothing was loaded
    }
}

TEST(ReportJob, CapitalSchemeShowsTheClientsMessage) {
    JobRun job;
    // No handler is registered, because the capital scheme makes the client fail before it sends
    // any request.
    job.run("QLX3://127.0.0.1/app/fr3.php?f=x");
    std::string clientMessage;
    // Asks a separate client for the same URL to learn the exact text the job should show in its
    // box.
    try {
        velkaro::http::HttpClient http;
        (void)http.get("QLX3://127.0.0.1/app/fr3.php?f=x");
    } catch (const velkaro::Error& failure) {
        clientMessage = failure.what();
    }
    ASSERT_FALSE(clientMessage.empty());
    EXPECT_EQ(job.surroundings.calls,
              (std::vector<std::string>{"events", "message " + clientMessage, "end"}));
}

TEST(ReportJob, DataBindingFailuresAreSilent) {
    JobRun job;
    job.server.on("/app/fr3.php", Reply::ok(kTemplate));
    job.surroundings.onLoadReportData = [] { throw velkaro::Error("HTTP/1.1 500 Internal Server Error"); };
    job.run(job.commandUrl("/app/fr3.php?f=factura&show=1"));
    const auto& calls = job.surroundings.calls;
    // From index 2 on, after "events" and the data call: a velkaro::Error thrown by the data
    // binding produces no message, and the preview still runs.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()),
              (std::vector<std::string>{"prepare one pass", "hide", "show", "end"}));
}

TEST(ReportJob, PreparationFailureShowsItsTextThenEnds) {
    JobRun job;
    job.server.on("/app/fr3.php", Reply::ok(kTemplate));
    job.surroundings.onPrepare = [] { throw velkaro::Error("Dataset \"lineas\" no encontrado"); };
    job.run(job.commandUrl("/app/fr3.php?f=factura&show=1"));
    const auto& calls = job.surroundings.calls;
    EXPECT_EQ(
        std::vector<std::string>(calls.begin() + 2, calls.end()),
        (std::vector<std::string>{"prepare one pass", "message Dataset \"lineas\" no encontrado", "end"}));
    // The file name is set before preparation, so it survives the failure.
    EXPECT_EQ(job.report.fileName(), "factura");
}

TEST(ReportJob, FailuresOfOtherTypesAreNotTheJobs) {
    JobRun job;
    job.server.on("/app/fr3.php", Reply::ok(kTemplate));
    job.surroundings.onPrepare = [] { throw std::logic_error("not ours"); };
    // An exception that is not a velkaro::Error leaves run unhandled.
    EXPECT_THROW(job.run(job.commandUrl("/app/fr3.php?f=factura")), std::logic_error);
    // The last call is the preparation, so there is no message box and no "end".
    EXPECT_EQ(job.surroundings.calls.back(), "prepare one pass"); // no box, no end
}

TEST(ReportJob, StartsEveryJobFromItsOwnState) {
    JobRun job;
    job.server.on("/app/fr3.php", Reply::ok(kTemplate));
    // A value left by an earlier job, which the job has to reset before it loads data.
    QueryCounter = 7;
    // Checks the state at the moment the data binding runs.
    job.surroundings.onLoadReportData = [&] {
        EXPECT_EQ(QueryCounter, 0);
        EXPECT_EQ(job.report.datasetScope(), velkaro::report::DatasetScope::ReportLists);
    };
    job.run(job.commandUrl("/app/fr3.php?f=ventas:clientes&p=3"));
    // The application title is the whole f value, while the file name keeps only what follows the
    // ":".
    EXPECT_EQ(job.surroundings.title, "ventas:clientes");
    EXPECT_EQ(job.report.fileName(), "clientes");
    EXPECT_EQ(TemplateParamP, "3");
    EXPECT_EQ(ServerHost, "127.0.0.1");
}
