/*
 * Tests the functions that turn a component read from template XML into typed option structs. read
 * parses one element through Fr3Reader and fails the test on any reader error. objectKind maps
 * class names to kinds. Each read...Options function gives the format's default for a property
 * that is absent or unknown, and parses written values, including decimal commas, colour names,
 * and highlights written either as flat attributes or as child elements.
 */
#include "report/model/ObjectOptions.h"
#include "report/model/Fr3Reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velkaro::report {
namespace {

// The root is moved out of the ReadResult so the component outlives it.
std::unique_ptr<Component> read(const std::string& xml) {
    ReadResult result = Fr3Reader(CodePage::Windows1252).read(xml);
    EXPECT_TRUE(result.errors.empty()) << xml;
    return std::move(result.root);
}

// Class names match exactly and case sensitively. The lowercase memo name, bands and controls all
// map to Other.
TEST(ObjectKind, ClassifiesTheObjectsOfReportPages) {
    const std::pair<const char*, ObjectKind> cases[] = {
        {"TfrxMemoView", ObjectKind::Text},          {"TfrxDMPMemoView", ObjectKind::Text},
        {"TfrxSysMemoView", ObjectKind::SystemText}, {"TfrxPictureView", ObjectKind::Picture},
        {"TfrxLineView", ObjectKind::Line},          {"TfrxShapeView", ObjectKind::Shape},
        {"TfrxBarCodeView", ObjectKind::Barcode},    {"TfrxBarcode2DView", ObjectKind::Barcode},
        {"TfrxQRcode", ObjectKind::Barcode},         {"TfrxCheckBoxView", ObjectKind::CheckBox},
        {"TfrxRichView", ObjectKind::RichText},      {"TfrxChartView", ObjectKind::Chart},
        {"TfrxDBCrossView", ObjectKind::CrossTab},   {"TfrxOLEView", ObjectKind::Ole},
        {"TfrxSubreport", ObjectKind::Subreport},    {"TfrxMasterData", ObjectKind::Other},
        {"TfrxButtonControl", ObjectKind::Other},    {"tfrxmemoview", ObjectKind::Other},
    };
    for (const auto& [className, kind] : cases)
        EXPECT_EQ(objectKind(className), kind) << className;
}

// An element with no properties gives the defaults. ViewOptions is compared whole against a
// default-constructed one; the other structs are checked field by field.
TEST(ObjectOptions, AbsentPropertiesReadAsTheFormatsDefaults) {
    const auto memo = read(R"(<TfrxMemoView Name="M"/>)");
    EXPECT_EQ(readViewOptions(*memo), ViewOptions{});
    const TextObjectOptions text = readTextObjectOptions(*memo);
    EXPECT_TRUE(text.wordWrap);
    EXPECT_EQ(text.gapX, 2.0);
    EXPECT_EQ(text.gapY, 1.0);
    EXPECT_EQ(text.lineSpacing, 2.0);
    EXPECT_TRUE(text.allowExpressions);
    EXPECT_EQ(text.expressionDelimiters, "[,]");
    EXPECT_TRUE(text.clipped);
    EXPECT_EQ(text.displayFormat.kind, FormatKind::Text);
    EXPECT_TRUE(text.formats.empty());
    EXPECT_TRUE(text.highlights.empty());

    const auto picture = read(R"(<TfrxPictureView Name="P"/>)");
    const PictureOptions pictureOptions = readPictureOptions(*picture);
    EXPECT_TRUE(pictureOptions.stretched);
    EXPECT_TRUE(pictureOptions.keepAspectRatio);
    EXPECT_FALSE(pictureOptions.center);
    EXPECT_EQ(pictureOptions.transparentColor, colors::kWhite);

    const auto barcode = read(R"(<TfrxBarCodeView Name="B"/>)");
    const BarcodeOptions barcodeOptions = readBarcodeOptions(*barcode);
    EXPECT_EQ(barcodeOptions.barType, "bcCode39");
    EXPECT_TRUE(barcodeOptions.showText);
    EXPECT_EQ(barcodeOptions.zoom, 1.0);
    EXPECT_EQ(barcodeOptions.text, "12345678");
    EXPECT_EQ(readCheckBoxOptions(*read(R"(<TfrxCheckBoxView/>)")).checkStyle, CheckMark::Cross);
    EXPECT_EQ(readShapeOptions(*read(R"(<TfrxShapeView/>)")).shape, ShapeKind::Rectangle);
}

// The values real templates write, decimal commas and all.
TEST(ObjectOptions, ReadsWhatTemplatesWrite) {
    // Attribute values contain XML character references such as &#60;, which the reader decodes
    // before options are parsed.
    const auto memo = read(
        R"(<TfrxMemoView Name="M" StretchMode="smMaxHeight" ShiftMode="smWhenOverlapped" Align="baWidth"
 Printable="False" WordWrap="False" GapX="5" GapY="0,5" LineSpacing="4" ParagraphGap="3" CharSpacing="1"
 HideZeros="True" AllowExpressions="False" ExpressionDelimiters="{{,}}" Rotation="-90" Clipped="False"
 AutoWidth="True" Underlines="True" SuppressRepeated="True" DisplayFormat.DecimalSeparator=","
 DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" Highlight.Condition="&#60;Line&#62; mod 2 = 0"
 Highlight.Font.Color="255" Highlight.Fill.BackColor="-16777201" Highlight.ApplyFont="False">
  <Formats><item/><item Kind="fkDateTime" FormatStr="dd.mm.yyyy"/></Formats>
</TfrxMemoView>)");
    const ViewOptions view = readViewOptions(*memo);
    EXPECT_EQ(view.stretchMode, StretchMode::MaxHeight);
    EXPECT_EQ(view.shiftMode, ShiftMode::WhenOverlapped);
    EXPECT_EQ(view.align, ObjectAlign::Width);
    EXPECT_FALSE(view.printable);
    const TextObjectOptions text = readTextObjectOptions(*memo);
    EXPECT_FALSE(text.wordWrap);
    EXPECT_EQ(text.gapX, 5.0);
    // "0,5" reads as 0.5, so a comma decimal separator is accepted as well as a dot.
    EXPECT_EQ(text.gapY, 0.5);
    EXPECT_EQ(text.lineSpacing, 4.0);
    EXPECT_EQ(text.paragraphGap, 3.0);
    EXPECT_EQ(text.charSpacing, 1.0);
    EXPECT_TRUE(text.hideZeros);
    EXPECT_FALSE(text.allowExpressions);
    EXPECT_EQ(text.expressionDelimiters, "{{,}}");
    // Rotation -90 is brought into the 0 to 359 range, giving 270.
    EXPECT_EQ(text.rotation, 270);
    EXPECT_FALSE(text.clipped);
    EXPECT_TRUE(text.autoWidth && text.underlines && text.suppressRepeated);
    EXPECT_EQ(text.displayFormat, (FormatText{FormatKind::Numeric, "%2.2n", ",", ""}));
    ASSERT_EQ(text.formats.size(), 2u);
    // An item without attributes still yields a default FormatText, so the positions of later
    // items hold.
    EXPECT_EQ(text.formats[0], FormatText{});
    EXPECT_EQ(text.formats[1], (FormatText{FormatKind::DateTime, "dd.mm.yyyy", "", ""}));
    // The flat Highlight.* attributes make up a single highlight.
    ASSERT_EQ(text.highlights.size(), 1u);
    EXPECT_EQ(text.highlights[0].condition, "<Line> mod 2 = 0");
    // Colours keep the template's integer value: 255 is 0x0000FF.
    EXPECT_EQ(text.highlights[0].font.color, 0x0000FF);
    // A negative colour keeps its bits: -16777201 as a 32-bit integer is 0xFF00000F.
    EXPECT_EQ(text.highlights[0].backColor, int32_t(0xFF00000F));
    EXPECT_FALSE(text.highlights[0].applyFont);

    const auto barcode =
        read(R"(<TfrxBarCodeView BarType="bcCode_2_5_interleaved" Expression="&#60;D.&#34;K&#34;&#62;"
 Rotation="180" ShowText="False" Text="12345678" Zoom="4,1" CalcCheckSum="True"/>)");
    const BarcodeOptions barcodeOptions = readBarcodeOptions(*barcode);
    EXPECT_EQ(barcodeOptions.barType, "bcCode_2_5_interleaved");
    EXPECT_EQ(barcodeOptions.expression, "<D.\"K\">");
    EXPECT_EQ(barcodeOptions.rotation, 180);
    EXPECT_FALSE(barcodeOptions.showText);
    // "4,1" also reads through the comma separator.
    EXPECT_EQ(barcodeOptions.zoom, 4.1);
    EXPECT_TRUE(barcodeOptions.calcCheckSum);
    // A TfrxQRcode without BarType gets bcCodeQR instead of the bcCode39 default.
    EXPECT_EQ(readBarcodeOptions(*read(R"(<TfrxQRcode Text="x"/>)")).barType, "bcCodeQR");
    // Pixel size comes from CodeParams.PixelSize on QR codes and from BarProperties.PixelSize on
    // 2D views. It is 2.0 when neither is written.
    EXPECT_EQ(readBarcodeOptions(*read(R"(<TfrxQRcode CodeParams.PixelSize="3"/>)")).pixelSize, 3.0);
    EXPECT_EQ(readBarcodeOptions(*read(R"(<TfrxBarcode2DView BarProperties.PixelSize="4"/>)")).pixelSize,
              4.0);
    EXPECT_EQ(readBarcodeOptions(*barcode).pixelSize, 2.0);
    // A zoom of 0 falls back to 1.0, so the symbol still has a size.
    EXPECT_EQ(readBarcodeOptions(*read(R"(<TfrxBarCodeView Zoom="0"/>)")).zoom, 1.0); // no empty symbol

    const auto picture = read(R"(<TfrxPictureView Center="True" Stretched="False" KeepAspectRatio="False"
 Transparent="True" TransparentColor="clFuchsia" HightQuality="True"/>)");
    // The colour name clFuchsia reads as 0xFF00FF.
    EXPECT_EQ(readPictureOptions(*picture),
              (PictureOptions{false, false, true, true, 0xFF00FF, false, true}));
    const auto line =
        read(R"(<TfrxLineView Diagonal="True" ArrowEnd="True" ArrowLength="10" ArrowSolid="True"/>)");
    EXPECT_EQ(readLineOptions(*line), (LineOptions{true, false, true, 10.0, 5.0, true}));
    const auto shape = read(R"(<TfrxShapeView Shape="skRoundRectangle" Curve="2"/>)");
    EXPECT_EQ(readShapeOptions(*shape), (ShapeOptions{ShapeKind::RoundRectangle, 2.0}));
    const auto check =
        read(R"(<TfrxCheckBoxView CheckColor="0" CheckStyle="csCheck" UncheckStyle="usMinus"/>)");
    EXPECT_EQ(readCheckBoxOptions(*check).checkStyle, CheckMark::Check);
    EXPECT_EQ(readCheckBoxOptions(*check).uncheckStyle, UncheckMark::Minus);
    // A value the format does not know keeps the default rather than guessing.
    EXPECT_EQ(readViewOptions(*read(R"(<TfrxMemoView StretchMode="smSideways"/>)")).stretchMode,
              StretchMode::DontStretch);
}

// Newer templates write each highlight as a TfrxHighlight child under Highlights. Each child
// becomes one entry, in order, with the same defaults for whatever it leaves out.
TEST(ObjectOptions, HighlightsOfNewerTemplatesAreChildren) {
    const auto memo = read(R"(<TfrxMemoView Name="M"><Highlights>
  <TfrxHighlight Condition="Value &#62; 0" Font.Color="32768" ApplyFill="False"/>
  <TfrxHighlight Condition="Value &#60; 0" Fill.BackColor="255" Visible="False"/>
</Highlights></TfrxMemoView>)");
    const TextObjectOptions text = readTextObjectOptions(*memo);
    ASSERT_EQ(text.highlights.size(), 2u);
    EXPECT_EQ(text.highlights[0].condition, "Value > 0");
    EXPECT_EQ(text.highlights[0].font.color, 0x008000);
    EXPECT_FALSE(text.highlights[0].applyFill);
    EXPECT_EQ(text.highlights[1].backColor, 0x0000FF);
    EXPECT_EQ(text.highlights[1].font.color, 0x0000FF); // clRed when not written
    EXPECT_FALSE(text.highlights[1].visible);
}

} // namespace
} // namespace velkaro::report
