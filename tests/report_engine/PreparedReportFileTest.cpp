// Prepared reports saved to their own file and read back: the same pages, items and texts.
#include "EngineFixture.h"

#include "report/pages/PreparedReportFile.h"
#include "report/pages/TextDump.h"
#include "report/text/TextLayout.h"

#include <gtest/gtest.h>

namespace velkaro::report::testing {
namespace {

// Round-trips prepared reports through their file format. A report holding a framed header, a
// dashed arrow line, a stretched memo, a non-printable shape, a check box and a barcode is
// prepared over several pages. It is saved to a string and loaded back, then compared by text
// dump, name, page sizes, appearances, re-saved text and barcode bars. A second test feeds
// malformed documents and expects each to throw PreparedReportError with a fixed message prefix.
// Loading needs the fixture's TextLayouter, which is built on its FontLibrary.
constexpr std::string_view kContent =
    R"(<TfrxPageHeader Name="PageHeader1" Left="0" Top="10" Width="718" Height="30" Frame.Typ="15" Color="12632256">
         <TfrxMemoView Name="Head" Left="0" Top="0" Width="300" Height="30" Font.Name="Arial" Font.Height="-16"
                       Font.Style="1" HAlign="haCenter" Text="Título &#38; más"/>
         <TfrxLineView Name="Rule" Left="0" Top="29" Width="700" Height="0" Frame.Width="2" Frame.Style="fsDash"
                       ArrowEnd="True"/>
       </TfrxPageHeader>
       <TfrxMasterData Name="MasterData1" Left="0" Top="60" Width="718" Height="60" RowCount="3" Stretched="True"
                       AllowSplit="True">
         <TfrxMemoView Name="Body" Left="0" Top="0" Width="120" Height="20" StretchMode="smActualHeight"
                       Text="Fila [Line#]: un texto largo que se rompe en varias líneas dentro de su caja"/>
         <TfrxShapeView Name="Round" Left="200" Top="0" Width="40" Height="20" Shape="skRoundRectangle" Curve="3"
                        Printable="False"/>
         <TfrxCheckBoxView Name="Tick" Left="250" Top="0" Width="20" Height="20" CheckStyle="csCheck"
                           Expression="&lt;Line#&gt; = 2"/>
         <TfrxBarCodeView Name="Code" Left="300" Top="0" Width="150" Height="50" BarType="bcCode128"
                          Expression="&lt;Line#&gt; * 111"/>
       </TfrxMasterData>)";

class PreparedReportFile : public ::testing::Test {
protected:
    PreparedReportFile() : layouter_(fonts_) {}
    // This member must stay declared before layouter_, because members are built in declaration
    // order and the constructor hands this library to the layouter.
    text::FontLibrary fonts_;
    text::TextLayouter layouter_;
};

TEST_F(PreparedReportFile, SavedAndLoadedGivesTheSameDumpAndTheSameFile) {
    // A short page, so that the stretched rows split across pages too.
    PreparedFixture fixture(
        reportXml(kContent, "ReportOptions.Name=\"Prueba\"",
                  "PaperWidth=\"210\" PaperHeight=\"60\" LeftMargin=\"10\" RightMargin=\"10\" "
                  "TopMargin=\"10\" BottomMargin=\"10\""));
    const PreparationResult prepared = fixture.prepare();
    ASSERT_EQ(prepared.outcome, PreparationOutcome::Prepared);
    // The 60 mm paper leaves little room, so the saved file has to carry several pages and rows
    // split across them.
    ASSERT_GT(prepared.report.pages.size(), 1u);
    const std::string saved = savePreparedReport(prepared.report);

    const PreparedReport loaded = loadPreparedReport(saved, layouter_);
    EXPECT_EQ(dumpText(loaded), dumpText(prepared.report));
    // Round is declared Printable="False", and the dump marks it "noprint"; finding that after
    // loading shows the flag survives the file.
    EXPECT_NE(dumpText(loaded).find("Round noprint\n"), std::string::npos) << "Printable kept";
    EXPECT_EQ(loaded.information.name, "Prueba");
    ASSERT_EQ(loaded.pages.size(), prepared.report.pages.size());
    EXPECT_EQ(loaded.pages[0].paperHeight, prepared.report.pages[0].paperHeight);
    EXPECT_EQ(loaded.appearances, prepared.report.appearances);
    // Saving the loaded report must give the very same text, so a save, load, save cycle changes
    // nothing.
    EXPECT_EQ(savePreparedReport(loaded), saved);

    // The last item on the first page is expected to be a barcode; get_if yields null for any
    // other item kind, and the assertion below stops the test then.
    const auto* bars = std::get_if<BarcodeItem>(&prepared.report.pages[0].items.back());
    const auto* loadedBars = std::get_if<BarcodeItem>(&loaded.pages[0].items.back());
    ASSERT_TRUE(bars && loadedBars);
    EXPECT_EQ(loadedBars->content().bars, bars->content().bars);
}

TEST_F(PreparedReportFile, AnythingElseIsRefusedWithAReason) {
    // The page element has every attribute valid, so the cases that use it fail only because of
    // the child element that follows.
    const std::string page =
        "<page width=\"700\" height=\"900\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\">";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not XML", "esto no es XML"},
        {"another root", "<TfrxReport/>"},
        {"unknown version", "<preparedreport version=\"7\"/>"},
        {"name out of the table", "<preparedreport version=\"1\">" + page +
                                      "<frame x=\"0\" y=\"0\" w=\"1\" h=\"1\" "
                                      "name=\"3\"/></page></preparedreport>"},
        {"length not a number", "<preparedreport version=\"1\">" + page +
                                    "<frame x=\"nan\" y=\"0\" w=\"1\" "
                                    "h=\"1\"/></page></preparedreport>"},
        {"length out of range", "<preparedreport version=\"1\"><page width=\"1e300\"/></preparedreport>"},
        {"unknown item", "<preparedreport version=\"1\">" + page + "<circle/></page></preparedreport>"},
    };
    for (const auto& bad : cases) {
        try {
            (void)loadPreparedReport(bad.text, layouter_);
            ADD_FAILURE() << bad.what << ": accepted";
        } catch (const PreparedReportError& error) {
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with the prefix. Any exception of another type escapes the loop and fails the
            // test.
            EXPECT_EQ(std::string(error.what()).rfind("El archivo no es un informe preparado válido", 0), 0u)
                << bad.what;
        }
    }
}

} // namespace
} // namespace velkaro::report::testing
