#pragma once

#include <string>

namespace velkaro::report::designer::samples {

// A report page (A4, 10 mm margins) with a title band holding Memo1 and Memo2, a master data band
// of qry0 holding Memo3, a dialog page and a script.
inline const std::string kSampleTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<TfrxReport Version=\"5.3.16\" ScriptLanguage=\"PascalScript\" "
    "ScriptText.Text=\"begin&#13;&#10;end.\" ReportOptions.LastChange=\"44316,35\">"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
    "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
    "<TfrxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"18.9\" Width=\"718.1\" Height=\"60\">"
    "<TfrxMemoView Name=\"Memo1\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"20\" Text=\"Factura "
    "[qry0.&#34;num&#34;]\"/>"
    "<TfrxMemoView Name=\"Memo2\" Left=\"300\" Top=\"5\" Width=\"100\" Height=\"20\" Text=\"Total\" "
    "Unknown=\"x\"/>"
    "</TfrxReportTitle>"
    "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"120\" Width=\"718.1\" Height=\"30\" "
    "DataSetName=\"qry0\">"
    "<TfrxMemoView Name=\"Memo3\" Left=\"20\" Top=\"4\" Width=\"150\" Height=\"18\" "
    "Text=\"[qry0.&#34;nombre&#34;]\"/>"
    "</TfrxMasterData>"
    "</TfrxReportPage>"
    "<TfrxDialogPage Name=\"DialogPage1\" Width=\"300\" Height=\"200\">"
    "<TfrxButtonControl Name=\"Button1\" Left=\"20\" Top=\"20\" Width=\"75\" Height=\"25\" Caption=\"OK\"/>"
    "</TfrxDialogPage>"
    "</TfrxReport>";

} // namespace velkaro::report::designer::samples
