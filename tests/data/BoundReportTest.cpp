// A template bound to server data through the program's binding and prepared by the engine.
#include "data/LoadReportData.h"
#include "data/QueryCounter.h"

#include "report/engine/Engine.h"
#include "report/language/FunctionRegistry.h"
#include "report/pages/TextDump.h"
#include "report/text/Fonts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace velkaro::report;

// A title with a variable of each category, and a data band over the query LINEAS (named in
// capitals: bands find datasets by user name with a-z folded).
const char* const kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="20" Left="0" Top="0" Width="718">
      <TfrxMemoView Name="Cabecera" Left="0" Top="0" Width="400" Height="18" Text="[cliente] / [empresa]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="40" Width="718" DataSetName="LINEAS" RowCount="0">
      <TfrxMemoView Name="Art" Left="0" Top="0" Width="200" Height="18" Text="[lineas.&#34;ART&#34;]"/>
      <TfrxMemoView Name="Importe" Left="200" Top="0" Width="150" Height="18" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" Text="[lineas.&#34;importe&#34;]"/>
      <TfrxMemoView Name="Nota" Left="350" Top="0" Width="150" Height="18" Text="[lineas.&#34;nota&#34;]|"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

// The result of one bind-and-prepare run, as flat strings that tests compare whole.
struct Prepared {
    PreparationOutcome outcome = PreparationOutcome::Failed;
    std::vector<std::string> texts; // NAME=TEXT per item, in paint order
    // Each diagnostic's description, one per line.
    std::string diagnostics;
    std::vector<std::string> messages; // of the query step
};

// Loads kTemplate, binds the JSON document to it as if fetched from dataUrl, prepares it with the
// standard functions and turns the text dump into NAME=TEXT lines. The datasets vector owns the
// query datasets and stays alive until prepare has run.
Prepared bindAndPrepare(const std::string& document, const std::string& dataUrl) {
    // QueryCounter is global; resetting it keeps each run independent of earlier tests.
    QueryCounter = 0;
    Report report;
    // The report-lists scope is the one a started job uses.
    report.setDatasetScope(DatasetScope::ReportLists);
    EXPECT_TRUE(report.load(std::string(kTemplate)));
    velkaro::http::HttpClient client;
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    Prepared prepared;
    DataBindingParts parts{report, client, datasets, nullptr,
                           [&](const std::string& text) { prepared.messages.push_back(text); }};
    BindDataDocument(parts, dataUrl, document);

    text::FontLibrary fonts;
    const FunctionRegistry functions = standardFunctions();
    ReportEngine engine(report, fonts, functions);
    const PreparationResult result = engine.prepare();
    prepared.outcome = result.outcome;
    for (const ReportDiagnostic& diagnostic : result.diagnostics.entries())
        prepared.diagnostics += diagnostic.describe() + "\n";
    // "PAGE KIND X Y W H "TEXT" NAME": keep the name and the text.
    std::istringstream dump(dumpText(result.report));
    // Example: a line ending in "Tornillo" Art gives Art=Tornillo, since close + 2 skips the
    // closing quote and the space. A line with no quote or with a single one is skipped.
    for (std::string line; std::getline(dump, line);) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (open == std::string::npos || close == open)
            continue;
        prepared.texts.push_back(line.substr(close + 2) + "=" + line.substr(open + 1, close - open - 1));
    }
    return prepared;
}

using Lines = std::vector<std::string>;

// The header prints cliente as 7 from the URL rather than 3 from params. Importe: 1234.5 gives
// 1,234.50, "1,234.5" is no plain decimal and gives 0.00, and 1e3 gives 1,000.00. An empty or
// missing nota prints as a space before the literal bar, and the template's ART matches the field
// art.
TEST(BoundReport, OneBandPerRowWithValuesServedByColumnKindAndFormatted) {
    const Prepared prepared = bindAndPrepare(
        R"({"params":{"cliente":"3"},"consts":{"empresa":"Ferretería López"},
            "qry":{"lineas":{"fields":["art","importe","nota"],"types":["string","N","string"],
                   "data":[["Tornillo","1234.5",""],["Tuerca","1,234.5","x"],["Arandela","1e3"]]}}})",
        "http://h/app/getdata.php?p=1&cliente=7");
    EXPECT_EQ(prepared.outcome, PreparationOutcome::Prepared) << prepared.diagnostics;
    EXPECT_TRUE(prepared.messages.empty());
    EXPECT_EQ(prepared.texts, (Lines{"Cabecera=7 / Ferretería López", "Art=Tornillo", "Importe=1,234.50",
                                     "Nota= |", "Art=Tuerca", "Importe=0.00", "Nota=x|", "Art=Arandela",
                                     "Importe=1,000.00", "Nota= |"}));
}

// With an empty URL, the header takes cliente from params; with no rows, no band is printed.
TEST(BoundReport, AnEmptyQueryPrintsNoBand) {
    const Prepared prepared = bindAndPrepare(
        R"({"params":{"cliente":"3"},"consts":{"empresa":"E"},
            "qry":{"lineas":{"fields":["art","importe","nota"],"types":["s","n","s"],"data":[]}}})",
        "");
    EXPECT_EQ(prepared.outcome, PreparationOutcome::Prepared) << prepared.diagnostics;
    EXPECT_EQ(prepared.texts, (Lines{"Cabecera=3 / E"}));
}

// Without a data list, the query registers quietly; only the preparation fails, with a reason that
// names the query.
TEST(BoundReport, AQueryWithoutDataFailsThePreparationWithItsReason) {
    const Prepared prepared = bindAndPrepare(
        R"({"params":{"cliente":"3"},"consts":{"empresa":"E"},
            "qry":{"lineas":{"fields":["art","importe","nota"],"types":["s","n","s"]}}})",
        "");
    EXPECT_TRUE(prepared.messages.empty()); // registered without complaint
    EXPECT_EQ(prepared.outcome, PreparationOutcome::Failed);
    EXPECT_NE(prepared.diagnostics.find("\"lineas\" no tiene la lista \"data\""), std::string::npos)
        << prepared.diagnostics;
}

} // namespace
