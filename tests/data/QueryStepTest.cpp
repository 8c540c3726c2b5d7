/*
 * Exercises RunQueryStep on its own, without the network. Form parses a JSON text with the user's
 * code page and hands the step either the root or the parser's failure reason. The tests check the
 * datasets built from the "qry" object, including component names from the global QueryCounter,
 * user names, fields and rows. They also check the report's used and offered lists, the
 * application-wide list, and the single message reported on failure.
 */
#include "data/LoadReportData.h"
#include "data/QueryCounter.h"

#include "json/Parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velkaro::report::Variant;

namespace {

// The form's parts without the network: the query step only needs the report and the owner.
struct Form {
    Form() { QueryCounter = 0; }
    velkaro::report::ApplicationDatasets applicationDatasets;
    // The report is given the application-wide list so that each new dataset component joins it.
    velkaro::report::Report frxReport1{&applicationDatasets};
    velkaro::http::HttpClient IdHTTP1;
    std::vector<std::unique_ptr<TUserDataset>> queryDatasets;
    std::vector<std::string> messages;
    DataBindingParts parts{frxReport1, IdHTTP1, queryDatasets, &applicationDatasets,
                           [this](const std::string& text) { messages.push_back(text); }};

    void runQueryStep(const std::string& json) {
        velkaro::json::ParseFailure failure;
        const velkaro::json::Value root = velkaro::json::parse(json, velkaro::userCodePage(), &failure);
        // A failed parse gives a false root, and the step then receives the parser's reason;
        // otherwise it receives an empty string.
        RunQueryStep(parts, root, root ? std::string() : failure.reason);
    }
    std::vector<std::string> userNames(const velkaro::report::DatasetList& list) const {
        std::vector<std::string> names;
        for (const auto& entry : list)
            names.emplace_back(entry.userName());
        return names;
    }
    std::vector<std::string> componentNames() const {
        std::vector<std::string> names;
        for (const auto& dataset : queryDatasets)
            names.push_back(dataset->componentName());
        return names;
    }
};

using Names = std::vector<std::string>;

TEST(QueryStep, DatasetsFollowTheMemberWalkOrder) {
    Form form;
    form.runQueryStep(R"({"qry":{"x":{"fields":["a"]},"y":{"fields":["b"]},"z":{"fields":["c","d"]}}})");
    // The members are walked z, y, x. qry0 is z, as its fields c and d show, and both report lists
    // keep that walk order.
    EXPECT_EQ(form.componentNames(), (Names{"qry0", "qry1", "qry2"}));
    EXPECT_EQ(form.userNames(form.frxReport1.usedDatasets()), (Names{"z", "y", "x"}));
    EXPECT_EQ(form.userNames(form.frxReport1.offeredDatasets()), (Names{"z", "y", "x"}));
    EXPECT_EQ(form.queryDatasets[0]->fields(), (Names{"c", "d"}));
    EXPECT_EQ(QueryCounter, 3);
    EXPECT_TRUE(form.messages.empty());
    // Every dataset component joins the application-wide list, as the platform's do.
    EXPECT_EQ(form.applicationDatasets.size(), 3u);
}

TEST(QueryStep, NamesGoOnFromTheJobsCounter) {
    Form form;
    QueryCounter = 5;
    form.runQueryStep(R"({"qry":{"ventas":{"fields":[]}}})");
    // Naming continues from the counter's current value and advances the counter once per dataset.
    EXPECT_EQ(form.componentNames(), (Names{"qry5"}));
    EXPECT_EQ(QueryCounter, 6);
}

TEST(QueryStep, NamesDifferingInCaseBothBecomeDatasetsAndTheFirstWalkedIsFound) {
    Form form;
    form.runQueryStep(R"({"qry":{"Ventas":{"fields":["a"]},"ventas":{"fields":["b"]}}})");
    const Names order = form.userNames(form.frxReport1.usedDatasets());
    ASSERT_EQ(order.size(), 2u);
    // The lookup ignores case and returns the first of the two in the used list; the
    // available-dataset lookup finds the same object.
    auto* found = dynamic_cast<TUserDataset*>(form.frxReport1.findUsedDataset("VENTAS"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->userName(), order[0]);
    EXPECT_EQ(form.frxReport1.findAvailableDataset("VENTAS"), found);
}

TEST(QueryStep, FieldsAreTheTextFormsOfTheElements) {
    Form form;
    form.runQueryStep(R"({"qry":{"q":{"fields":["Año",7,null,1.50,"",{"k":true}]}}})");
    ASSERT_EQ(form.queryDatasets.size(), 1u);
    // Non-string elements give their JSON text: 1.50 becomes "1.5", null becomes "null", and the
    // object is written compactly.
    EXPECT_EQ(form.queryDatasets[0]->fields(), (Names{"Año", "7", "null", "1.5", "", R"({"k":true})"}));
}

TEST(QueryStep, TemplateDatasetsLeaveTheUsedListButStayOffered) {
    Form form;
    velkaro::report::UserDataset fromTemplate("frxDBDataset1");
    form.frxReport1.usedDatasets().add(fromTemplate);
    form.frxReport1.offeredDatasets().add(fromTemplate);
    form.runQueryStep(R"({"qry":[]})");
    // The step takes the template's dataset out of the used list but leaves the offered list
    // untouched.
    EXPECT_TRUE(form.frxReport1.usedDatasets().empty());
    EXPECT_EQ(form.frxReport1.offeredDatasets().size(), 1u);
    EXPECT_TRUE(form.messages.empty());
}

TEST(QueryStep, QuietEndings) {
    // The text form "[]" (an empty array, or that very string) and any "qry" that is not an
    // object: no dataset, no message.
    for (const char* json : {R"({"qry":[]})", R"({"qry":"[]"})", R"({"qry":[1]})", R"({"qry":"x"})",
                             R"({"qry":null})", R"({"qry":{}})"}) {
        Form form;
        form.runQueryStep(json);
        EXPECT_TRUE(form.queryDatasets.empty()) << json;
        EXPECT_TRUE(form.messages.empty()) << json;
    }
}

TEST(QueryStep, FailuresShowOneMessageAndKeepTheDatasetsMadeBefore) {
    struct Case {
        const char* json;
        Names registered;      // used-dataset list afterwards
        size_t created;        // datasets the form owns
        const char* inMessage; // part of the message shown
    } cases[] = {
        {"<html>error</html>", {}, 0, "no son JSON"},
        {"", {}, 0, "no son JSON"},
        {R"({"params":{}})", {}, 0, "\"qry\""},
        {R"([{"qry":{}}])", {}, 0, "\"qry\""},
        // walked z, y, x: y is not an object
        {R"({"qry":{"x":{"fields":[]},"y":[1,2],"z":{"fields":[]}}})", {"z"}, 2, "\"y\" no es un objeto"},
        {R"({"qry":{"x":{"fields":[]},"y":{"types":[]},"z":{"fields":[]}}})",
         {"z"},
         2,
         "\"y\" no tiene la lista \"fields\""},
        {R"({"qry":{"y":{"fields":"a,b"}}})", {}, 1, "\"fields\""},
        // the empty name is walked last, a blank name by its hash
        {R"({"qry":{"":{"fields":[]},"a":{"fields":[]}}})", {"a"}, 2, "Valor no válido"},
        {R"({"qry":{" \t":{"fields":[]}}})", {}, 1, "Valor no válido"},
    };
    // In the two "y" failures, z is registered and y is created but never listed, so two datasets
    // are owned and x is never reached. A "fields" given as a string fails on the only query, so
    // nothing is registered.
    for (const Case& c : cases) {
        Form form;
        form.runQueryStep(c.json);
        EXPECT_EQ(form.userNames(form.frxReport1.usedDatasets()), c.registered) << c.json;
        EXPECT_EQ(form.userNames(form.frxReport1.offeredDatasets()), c.registered) << c.json;
        EXPECT_EQ(form.queryDatasets.size(), c.created) << c.json;
        ASSERT_EQ(form.messages.size(), 1u) << c.json;
        EXPECT_NE(form.messages[0].find(c.inMessage), std::string::npos)
            << c.json << ": " << form.messages[0];
    }
}

TEST(QueryStep, AFailedDatasetIsNamedAndOwnedButInNoList) {
    Form form;
    // The members are walked b then a. b becomes qry0 and is listed; a is created as qry1 with its
    // user name set before its value fails.
    form.runQueryStep(R"({"qry":{"b":{"fields":["x"]},"a":"no"}})");
    ASSERT_EQ(form.queryDatasets.size(), 2u);
    EXPECT_EQ(form.queryDatasets[1]->componentName(), "qry1");
    EXPECT_EQ(form.queryDatasets[1]->userName(), "a");
    EXPECT_FALSE(form.frxReport1.usedDatasets().contains(*form.queryDatasets[1]));
    EXPECT_FALSE(form.frxReport1.offeredDatasets().contains(*form.queryDatasets[1]));
}

TEST(QueryStep, DatasetsServeRowsAfterTheDocumentIsGone) {
    Form form;
    {
        // The parsed document lives only inside runQueryStep, so the rows read below come from the
        // dataset's own copy.
        form.runQueryStep(R"({"qry":{"clientes":{"fields":["nombre","saldo"],"types":["s","n"],
                              "data":[["Ana","10.5"],["Luis","-3"]]}}})");
    }
    // Dataset and field names are both matched regardless of case.
    velkaro::report::Dataset* clientes = form.frxReport1.findAvailableDataset("CLIENTES");
    ASSERT_NE(clientes, nullptr);
    std::vector<Variant> seen;
    clientes->first();
    while (!clientes->endOfData()) {
        seen.push_back(clientes->value("NOMBRE"));
        seen.push_back(clientes->value("saldo"));
        clientes->next();
    }
    using velkaro::report::Currency;
    // An "n" column yields Currency scaled by 10000, so 10.5 is 105000 and -3 is -30000; the "s"
    // column stays text.
    EXPECT_EQ(seen, (std::vector<Variant>{Variant("Ana"), Variant(Currency{105000}), Variant("Luis"),
                                          Variant(Currency{-30000})}));
}

} // namespace
