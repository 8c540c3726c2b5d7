#pragma once

#include <string_view>

// The report content stored with the form's report component: the blank layout on a Letter page
// (216 x 279 mm, paper code 119). Every job loads a template over it before anything is prepared,
// shown or designed, so it never reaches the user; it gives the component its stored settings.
inline constexpr std::string_view kStoredReport =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<TfrxReport Version=\"5.3.16\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Fast Reports\" "
    "PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"Default\" "
    "PrintOptions.PrintOnSheet=\"0\" ReportOptions.CreateDate=\"43479.6971598032\" "
    "ReportOptions.Description.Text=\"\" ReportOptions.LastChange=\"43540.4390119329\" "
    "ScriptLanguage=\"PascalScript\" ScriptText.Text=\"&#13;&#10;begin&#13;&#10;&#13;&#10;end.\">\r\n"
    "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n"
    "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"216\" PaperHeight=\"279\" PaperSize=\"119\" "
    "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" ColumnWidth=\"0\" "
    "ColumnPositions.Text=\"\" HGuides.Text=\"\" VGuides.Text=\"\">\r\n"
    "    <TfrxReportTitle Name=\"ReportTitle1\" FillType=\"ftBrush\" FillGap.Top=\"0\" FillGap.Left=\"0\" "
    "FillGap.Bottom=\"0\" FillGap.Right=\"0\" Height=\"22.67718\" Left=\"0\" Top=\"18.89765\" "
    "Width=\"740.78788\"/>\r\n"
    "    <TfrxMasterData Name=\"MasterData1\" FillType=\"ftBrush\" FillGap.Top=\"0\" FillGap.Left=\"0\" "
    "FillGap.Bottom=\"0\" FillGap.Right=\"0\" Height=\"22.67718\" Left=\"0\" Top=\"102.04731\" "
    "Width=\"740.78788\" ColumnWidth=\"0\" ColumnGap=\"0\" RowCount=\"0\"/>\r\n"
    "    <TfrxPageFooter Name=\"PageFooter1\" FillType=\"ftBrush\" FillGap.Top=\"0\" FillGap.Left=\"0\" "
    "FillGap.Bottom=\"0\" FillGap.Right=\"0\" Height=\"22.67718\" Left=\"0\" Top=\"185.19697\" "
    "Width=\"740.78788\">\r\n"
    "      <TfrxMemoView Name=\"Memo1\" Left=\"665.19728\" Top=\"0\" Width=\"75.5906\" Height=\"18.89765\" "
    "HAlign=\"haRight\" Text=\"[Page#]\"/>\r\n"
    "    </TfrxPageFooter>\r\n"
    "  </TfrxReportPage>\r\n"
    "</TfrxReport>\r\n";
