/*
 * Drives LoadReportData against a loopback HTTP server and checks what it leaves behind: the
 * report variables set from the data script's JSON reply, the messages it reports, the datasets
 * built from "qry" and the requests it sends. Each test builds a Form whose DataBindingParts tie
 * the report, the HTTP client and the dataset owner together. It registers the reply for
 * /app/getdata.php and calls LoadReportData with a job URL naming fr3.php, and the function
 * derives the data URL from that. Form::variables flattens the variable list so a whole expected
 * state compares in one check.
 */
#include "data/LoadReportData.h"
#include "data/QueryCounter.h"

#include "LoopbackHttpServer.h"
#include "http/HttpError.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using velkaro::report::Variant;
using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::Reply;

namespace {

struct Form {
    // QueryCounter is a global shared by every job; resetting it makes each test's dataset
    // component names start again from qry0.
    Form() { QueryCounter = 0; }
    velkaro::report::Report frxReport1;
    velkaro::http::HttpClient IdHTTP1;
    std::vector<std::unique_ptr<TUserDataset>> queryDatasets;
    std::vector<std::string> messages;
    // Declared after the members it refers to, so they exist when it is built. No application-wide
    // dataset list is given here, and messages are collected rather than shown so tests can count
    // them.
    DataBindingParts parts{frxReport1, IdHTTP1, queryDatasets, nullptr,
                           [this](const std::string& text) { messages.push_back(text); }};

    // name=value per variable, a category marker as its name alone.
    std::vector<std::string> variables() const {
        std::vector<std::string> out;
        for (const auto& variable : frxReport1.variables()) {
            // A null value is how a category marker such as " Recibidas" is stored, which is why
            // it prints as a bare name.
            if (variable.value.isNull())
                out.push_back(variable.name);
            else
                out.push_back(variable.name + "=" + variable.value.asString());
        }
        return out;
    }
};

using Lines = std::vector<std::string>;

class LoadReportDataTest : public ::testing::Test {
protected:
    // Serves `document` as the data script's reply and binds it for the job URL's query.
    void bind(const std::string& document, const std::string& query = "?p=1&f=x") {
        // Only the data script's path gets this reply; LoadReportData rewrites the job URL's
        // fr3.php to getdata.php and never requests the job URL itself.
        server.on("/app/getdata.php", Reply::ok(document, {"Content-Type: application/json"}));
        LoadReportData(form.parts, server.url("/app/fr3.php" + query));
    }
    LoopbackHttpServer server;
    Form form;
};

TEST_F(LoadReportDataTest, ParamsTakeTheCommandUrlValueAndConstsNever) {
    // The URL value wins even while still percent-encoded, so desde keeps %2F. An empty URL value
    // (vacio=) leaves the document's 'x'. The const is wrapped in apostrophes without its own
    // apostrophe being escaped.
    bind(R"({"params":{"cliente":3,"desde":"2024-01-01","vacio":"x"},
             "consts":{"empresa":"O'Brien S.A."}})",
         "?p=12&f=factura&cliente=7&vacio=&desde=2024%2F02%2F01&otro=5");
    // Walked vacio, desde, cliente (hash order); "otro" is no member and makes no variable.
    EXPECT_EQ(form.variables(), (Lines{" Recibidas", "vacio='x'", "desde='2024%2F02%2F01'", "cliente='7'",
                                       " Internas", "empresa='O'Brien S.A.'"}));
    // There is exactly one request, and it carries the job's query string unchanged, including
    // members the document does not name.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/app/getdata.php?p=12&f=factura&cliente=7&vacio=&desde=2024%2F02%2F01&otro=5");
}

TEST_F(LoadReportDataTest, ValuesOfEveryJsonTypeGoInAsTheirTextFormBetweenApostrophes) {
    bind(R"({"consts":{"n":null,"b":false,"i":-12,"f":0.5,"o":{"k":"a/b"},"a":[],"s":"dos\nlíneas"}})");
    // Each JSON type becomes its compact JSON text between apostrophes. Strings lose their quotes
    // and keep their newline, and the object's "/" comes out as "\/". The expected order is the
    // member walk order, not the document's order.
    EXPECT_EQ(form.variables(), (Lines{" Internas", "s='dos\nlíneas'", "o='{\"k\":\"a\\/b\"}'", "n='null'",
                                       "i='-12'", "f='0.5'", "b='false'", "a='[]'"}));
}

TEST_F(LoadReportDataTest, EmptySectionsAndMarkers) {
    struct Case {
        const char* document;
        Lines variables;
    } cases[] = {
        {R"({"params":[],"consts":[]})", {" Internas"}},
        {R"({"params":"[]","consts":"[]"})", {" Internas"}},
        {R"({"params":{},"consts":{}})", {" Recibidas", " Internas"}},
        {R"({"params":[1],"consts":5})", {" Recibidas", " Internas"}},
        {R"({"qry":{}})", {" Internas"}},
        {R"([1,2])", {" Internas"}},
        {R"(not json)", {" Internas"}},
        {R"({"consts":{"k":1}} trailing text)", {" Internas", "k='1'"}},
    };
    // Each case gets a fresh Form so variables never carry from one document to the next. "
    // Internas" appears every time, even for an array root or text that is not JSON. " Recibidas"
    // appears only when "params" is present and its text form is not "[]", so [1] still gets the
    // marker. Text after a complete object is ignored and the object still counts.
    for (const Case& c : cases) {
        Form fresh;
        server.on("/app/getdata.php", Reply::ok(c.document));
        LoadReportData(fresh.parts, server.url("/app/fr3.php?p=1"));
        EXPECT_EQ(fresh.variables(), c.variables) << c.document;
    }
}

TEST_F(LoadReportDataTest, CategoriesFollowTheirOwnRules) {
    // Two params equal but for case: one variable, named as the first walked, valued as the last.
    // A const named like a param replaces it in " Recibidas". The empty name goes last.
    bind(R"({"params":{"Total":"1","TOTAL":"2","":"vacío"},"consts":{"total":"3","":"otro","z":"4"}})");
    // " Internas" then holds only z, the one const whose name no param took.
    EXPECT_EQ(form.variables(), (Lines{" Recibidas", "Total='3'", "='otro'", " Internas", "z='4'"}));
}

TEST_F(LoadReportDataTest, TemplateVariablesAreGone) {
    // Variables left from the template, marker and value alike, are cleared before the new ones
    // are set.
    form.frxReport1.variables().set(" Plantilla", Variant());
    form.frxReport1.variables().set("viejo", Variant("'1'"));
    bind(R"({"params":{"a":"1"}})");
    EXPECT_EQ(form.variables(), (Lines{" Recibidas", "a='1'", " Internas"}));
}

TEST_F(LoadReportDataTest, NotJsonShowsWhyAndBindsNoDataset) {
    // An HTML error page instead of JSON gives one message naming the problem and leaves no
    // dataset owned.
    bind("<html><body>Error</body></html>");
    ASSERT_EQ(form.messages.size(), 1u);
    EXPECT_NE(form.messages[0].find("no son JSON"), std::string::npos) << form.messages[0];
    EXPECT_TRUE(form.queryDatasets.empty());
}

TEST_F(LoadReportDataTest, OnlyTheFirstLowerCaseScriptNameIsRewritten) {
    server.on("/app/getdata.php", Reply::ok(R"({"consts":{"de":"datos"}})"));
    server.on("/APP/FR3.PHP", Reply::ok("<?xml version=\"1.0\"?><TfrxReport/>"));
    // The capitalised script name is not rewritten, so the data request goes to the template
    // script itself. Its XML reply fails as JSON and yields the single message, and the const in
    // the getdata.php reply is never read.
    LoadReportData(form.parts, server.url("/APP/FR3.PHP?p=1"));
    EXPECT_EQ(form.variables(), (Lines{" Internas"}));
    ASSERT_EQ(form.messages.size(), 1u); // the template script's reply is not JSON

    struct Case {
        const char* jobUrl;
        const char* dataUrl;
    } cases[] = {
        {"http://h/app/fr3.php?p=1", "http://h/app/getdata.php?p=1"},
        {"http://h/fr3.php/fr3.php?f=/fr3.php", "http://h/getdata.php/fr3.php?f=/fr3.php"},
        {"http://h/app/report.php?f=/fr3.php", "http://h/app/report.php?f=/getdata.php"},
        {"http://h/app/Fr3.php?p=1", "http://h/app/Fr3.php?p=1"},
        {"http://h/app/xfr3.php", "http://h/app/xfr3.php"},
    };
    // The first "/fr3.php" is swapped for "/getdata.php" wherever it lies, in the path or in the
    // query. In the second case only the first of three occurrences changes. "Fr3.php" and
    // "xfr3.php" hold no exact "/fr3.php" and come back as given.
    for (const Case& c : cases)
        EXPECT_EQ(DataUrlOf(c.jobUrl), c.dataUrl) << c.jobUrl;
}

TEST_F(LoadReportDataTest, CookiesOfTheTemplateReplyGoWithTheDataRequest) {
    server.on("/app/fr3.php", Reply::ok("<TfrxReport/>", {"Set-Cookie: PHPSESSID=abc123; Path=/"}));
    server.on("/app/getdata.php", Reply::ok(R"({"qry":[]})"));
    const std::string jobUrl = server.url("/app/fr3.php?p=1");
    (void)form.IdHTTP1.get(jobUrl);
    // The template was fetched through the same client LoadReportData uses, so the session cookie
    // set by that reply goes with the data request that follows.
    LoadReportData(form.parts, jobUrl);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/app/getdata.php");
    EXPECT_EQ(requests[1].header("Cookie"), "PHPSESSID=abc123");
}

TEST_F(LoadReportDataTest, AFailedDownloadThrowsWithTheVariablesCleared) {
    form.frxReport1.variables().set("viejo", Variant("'1'"));
    server.on("/app/getdata.php", Reply::status(500, "Internal Server Error", "fallo"));
    // The 500 reply surfaces as HttpError. The old variable is already gone, so clearing happens
    // before the download, and no message is shown for the failure.
    EXPECT_THROW(LoadReportData(form.parts, server.url("/app/fr3.php?p=1")), velkaro::http::HttpError);
    EXPECT_TRUE(form.frxReport1.variables().empty());
    EXPECT_TRUE(form.messages.empty());
}

TEST_F(LoadReportDataTest, QueriesBecomeDatasetsThatOutliveTheDocument) {
    bind(R"({"params":{"p":"1"},"qry":{"lineas":{"fields":["art","importe"],"types":["string","N"],
             "data":[["Tornillo","1.25"],["Tuerca","0.5"],["Arandela",""]]}}})");
    ASSERT_EQ(form.queryDatasets.size(), 1u);
    velkaro::report::Dataset* lineas = form.frxReport1.findUsedDataset("lineas");
    // The report finds the dataset by its user name, and it is the very object the form owns. It
    // is still readable after LoadReportData's parsed document is gone.
    ASSERT_EQ(lineas, form.queryDatasets[0].get());
    std::vector<std::string> names;
    int64_t total = 0;
    lineas->first();
    while (!lineas->endOfData()) {
        names.push_back(lineas->value("art").asString());
        // Currency is scaled by 10000: 1.25 gives 12500, 0.5 gives 5000 and the empty string gives
        // 0, so the three rows sum to 17500.
        total += lineas->value("importe").asCurrency().scaled;
        lineas->next();
    }
    EXPECT_EQ(names, (Lines{"Tornillo", "Tuerca", "Arandela"}));
    EXPECT_EQ(total, 17500);
}

} // namespace
