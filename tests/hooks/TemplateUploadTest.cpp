#include "hooks/TemplateUpload.h"
#include "LoopbackHttpServer.h"
#include "http/HttpError.h"
#include "job/CommandUrl.h"
#include "report/model/BlankTemplate.h"
#include "report/model/Report.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::RecordedRequest;
using velkaro::testing::Reply;

namespace {

constexpr const char* kSavePath = "/orvane/savefr3.php";

// The form's side of an upload: its report, client, URL values and the boxes it showed.
struct UploadForm {
    velkaro::report::Report frxReport1;
    velkaro::http::HttpClient IdHTTP1;
    std::string host;
    std::string paramF = "factura";
    std::string paramP = "12";
    std::vector<std::string> messages;
    TemplateUpload upload{frxReport1, IdHTTP1, host,
                          paramF,     paramP,  [this](const std::string& text) { messages.push_back(text); }};

    explicit UploadForm(std::string serverHost) : host(std::move(serverHost)) {
        frxReport1.load(velkaro::report::kBlankTemplate);
    }
    bool save(bool saveAs = false) { return upload.frxDesigner1SaveReport(frxReport1, saveAs); }
};

std::string field(const std::string& boundary, const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

// The boundary the request announced, checked against its fixed shape.
std::string announcedBoundary(const RecordedRequest& request) {
    const std::string contentType = request.header("Content-Type").value_or("");
    std::smatch match;
    const std::regex shape("multipart/form-data; boundary=(--------[0-9]{15})");
    EXPECT_TRUE(std::regex_match(contentType, match, shape)) << contentType;
    return match.size() > 1 ? match[1].str() : std::string();
}

} // namespace

TEST(TemplateUpload, PostsTheThreeFieldsInOrderAsHttp10ToPort80) {
    LoopbackHttpServer server("127.0.0.2", 80);
    server.on(kSavePath, Reply::ok("OK"));
    UploadForm form("127.0.0.2");
    form.frxReport1.setFileName("Factura"); // the upload takes the template, never the file

    ASSERT_TRUE(form.save());
    EXPECT_TRUE(form.messages.empty());

    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.requestLine, "POST /orvane/savefr3.php HTTP/1.0");
    const std::string boundary = announcedBoundary(request);
    const std::string fr3 = form.frxReport1.save();
    EXPECT_EQ(request.body, field(boundary, "f", "factura") + field(boundary, "p", "12") +
                                field(boundary, "fr3", fr3) + "--" + boundary + "--\r\n");

    velkaro::report::Report reloaded;
    EXPECT_TRUE(reloaded.load(fr3));
    EXPECT_EQ(reloaded.save(), fr3);
}

TEST(TemplateUpload, OnlyAnExactOkCountsAsSavedOtherRepliesAreShownUnchanged) {
    LoopbackHttpServer server("127.0.0.3", 80);
    UploadForm form("127.0.0.3");
    const std::vector<std::string> refusals = {
        "ok", "OK\r\n", " OK", "\xEF\xBB\xBFOK", "", "Error: sin permiso"};
    for (const std::string& reply : refusals) {
        SCOPED_TRACE(reply);
        server.on(kSavePath, Reply::ok(reply));
        form.messages.clear();
        EXPECT_FALSE(form.save());
        ASSERT_EQ(form.messages.size(), 1u);
        EXPECT_EQ(form.messages[0], "No se pudo guardar el reporte. Intente de nuevo\r\n" + reply);
    }
    server.on(kSavePath, Reply::ok("OK"));
    form.messages.clear();
    EXPECT_TRUE(form.save(true)); // Save As uploads like Save
    EXPECT_TRUE(form.messages.empty());
    EXPECT_EQ(server.requests().size(), refusals.size() + 1);
}

TEST(TemplateUpload, ErrorStatusesAndTransportFailuresReachTheCallerWithoutTheMessage) {
    LoopbackHttpServer server("127.0.0.4", 80);
    server.on(kSavePath, Reply::status(500, "Internal Server Error", "OK"));
    UploadForm form("127.0.0.4");
    try {
        (void)form.save();
        ADD_FAILURE() << "a 500 was taken as a reply";
    } catch (const velkaro::http::HttpStatusError& error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
    server.stop();
    EXPECT_THROW((void)form.save(), velkaro::http::HttpError); // nothing listens any more
    EXPECT_TRUE(form.messages.empty());
    EXPECT_FALSE(form.upload.uploading());
}

TEST(TemplateUpload, TheCommandUrlsPortIsDroppedAndEmptyParametersAreSentEmpty) {
    LoopbackHttpServer server("127.0.0.5", 80);
    server.on(kSavePath, Reply::ok("OK"));
    struct NoPrinters final : PrinterList {
        std::vector<std::string> installedPrinterNames() const override { return {}; }
    };
    (void)ParseCommandUrl("qlx3://127.0.0.5:8080/app/sub/fr3.php?design=1", NoPrinters());
    ASSERT_EQ(ServerHost, "127.0.0.5");
    velkaro::report::Report report;
    report.load(velkaro::report::kBlankTemplate);
    velkaro::http::HttpClient client;
    TemplateUpload upload(report, client, ServerHost, TemplateParamF, TemplateParamP, nullptr);

    ASSERT_TRUE(upload.frxDesigner1SaveReport(report, false));
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, kSavePath);
    const std::string boundary = announcedBoundary(requests[0]);
    EXPECT_EQ(requests[0].body.rfind(field(boundary, "f", "") + field(boundary, "p", ""), 0), 0u);
}

TEST(TemplateUpload, ASecondSaveWhileTheFirstUploadsIsRefused) {
    LoopbackHttpServer server("127.0.0.6", 80);
    Reply slow = Reply::ok("OK");
    slow.delay = std::chrono::milliseconds(300);
    server.on(kSavePath, slow);
    UploadForm form("127.0.0.6");
    std::vector<bool> nestedResults;
    // The user clicks Save again while the events are pumped.
    form.IdHTTP1.setIdleHook([&] {
        if (nestedResults.empty()) {
            EXPECT_TRUE(form.upload.uploading());
            nestedResults.push_back(form.save());
        }
    });

    EXPECT_TRUE(form.save());
    EXPECT_EQ(nestedResults, std::vector<bool>{false});
    EXPECT_TRUE(form.messages.empty());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(form.upload.uploading());
}
