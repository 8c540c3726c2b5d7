#pragma once

#include "report/designer/ReportDesigner.h"
#include "report/model/Dataset.h"
#include "report/model/Report.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velkaro::report::designer::samples {

// A title band with Memo1 (right-aligned, full font) and Memo2 (a handler in the script), a data
// band of "clientes" (component qry0) with Memo3, variables in two categories, and the datasets
// clientes (used) and productos (available only).
inline const std::string kInspectorTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<TfrxReport Version=\"5.3.16\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\""
    "procedure Memo2OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;end;&#13;&#10;&#13;&#10;"
    "begin&#13;&#10;&#13;&#10;end.\" ReportOptions.Name=\"Factura\" ReportOptions.LastChange=\"44316,35\">"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
    "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
    "<TfrxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"18.9\" Width=\"718.1\" Height=\"60\">"
    "<TfrxMemoView Name=\"Memo1\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"20\" HAlign=\"haRight\" "
    "Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-13\" Font.Name=\"Arial\" Font.Style=\"0\" "
    "Text=\"Factura\"/>"
    "<TfrxMemoView Name=\"Memo2\" Left=\"300\" Top=\"5\" Width=\"100\" Height=\"20\" Text=\"Total\" "
    "OnBeforePrint=\"Memo2OnBeforePrint\"/>"
    "</TfrxReportTitle>"
    "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"120\" Width=\"718.1\" Height=\"30\" "
    "DataSet=\"qry0\" "
    "DataSetName=\"clientes\" RowCount=\"0\">"
    "<TfrxMemoView Name=\"Memo3\" Left=\"20\" Top=\"4\" Width=\"150\" Height=\"18\" "
    "Text=\"[clientes.&#34;nombre&#34;]\"/>"
    "</TfrxMasterData>"
    "</TfrxReportPage>"
    "<Datasets><item DataSet=\"qry0\" DataSetName=\"clientes\"/></Datasets>"
    "<Variables><item Name=\" Recibidas\"/><item Name=\"empresa\" Value=\"'ACME'\"/>"
    "<item Name=\" Internas\"/><item Name=\"usuario\" Value=\"'ana'\"/></Variables>"
    "</TfrxReport>";

// The sample loaded with its datasets, in a designer shown offscreen.
struct InspectorRun {
    UserDataset clientes{"qry0"};
    UserDataset productos{"qry1"};
    Report report;
    std::unique_ptr<ReportDesigner> designer;

    explicit InspectorRun(DesignerHooks hooks = {}, const std::string& bytes = kInspectorTemplate) {
        clientes.setUserName("clientes");
        clientes.fields() = {"nombre", "ciudad"};
        productos.setUserName("productos");
        productos.fields() = {"codigo"};
        report.setDatasetScope(DatasetScope::ReportLists);
        report.offeredDatasets().add(clientes);
        report.offeredDatasets().add(productos);
        EXPECT_TRUE(report.load(bytes));
        designer = std::make_unique<ReportDesigner>(report, std::move(hooks));
        designer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    }
    Component& object(const char* name) { return *report.root().findByName(name); }
    DesignerDocument& document() { return designer->document(); }
    // Lets the queued refresh of the inspector run.
    static void settle() { QTest::qWait(20); }
};

// `text` with its one occurrence of `from` replaced by `to`.
inline std::string replacedOnce(const std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

} // namespace velkaro::report::designer::samples
