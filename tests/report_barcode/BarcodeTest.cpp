/*
 * Tests encodeBarcode and findSymbology. encodeBarcode turns a BarcodeRequest (symbology, data,
 * box, zoom, ratio, rotation, flags) into a BarcodeDrawing of dark rectangles, module counts,
 * symbol size and optional text below. It throws BarcodeError when the data does not suit the
 * type. findSymbology maps template bar-type names to symbologies. Bars are modules times zoom and
 * fill the box height left above the text.
 */
#include "report/barcode/Barcode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velkaro::report::barcode {
namespace {

// A 400 x 60 box with other fields at their defaults; geometry tests override zoom, ratio, text or
// rotation.
BarcodeRequest request(Symbology symbology, std::string data) {
    BarcodeRequest r;
    r.symbology = symbology;
    r.data = std::move(data);
    r.boxWidth = 400;
    r.boxHeight = 60;
    return r;
}

// Total dark width, which scales linearly with zoom.
double darkWidth(const BarcodeDrawing& drawing) {
    double total = 0;
    for (const BarRectangle& bar : drawing.bars)
        total += bar.width;
    return total;
}

// Names match regardless of letter case, and unknown or empty names give nullopt.
TEST(Barcode, BarTypeNamesOfTemplates) {
    EXPECT_EQ(findSymbology("bcCode128C"), Symbology::Code128C);
    EXPECT_EQ(findSymbology("bccode128"), Symbology::Code128);
    EXPECT_EQ(findSymbology("bcCode_2_5_interleaved"), Symbology::Interleaved2of5);
    EXPECT_EQ(findSymbology("bcCodeEAN8"), Symbology::Ean8);
    EXPECT_EQ(findSymbology("bcCodeQR"), Symbology::Qr);
    EXPECT_EQ(findSymbology("bcCodeDataMatrix"), Symbology::DataMatrix);
    EXPECT_EQ(findSymbology("bcCodePDF417"), Symbology::Pdf417);
    EXPECT_EQ(findSymbology("bcCodeMaxiCode"), std::nullopt);
    EXPECT_EQ(findSymbology(""), std::nullopt);
}

// Module counts as the symbologies define them; the human-readable text as printed under the bars.
TEST(Barcode, ModuleCountsAndTextOfEachType) {
    struct Case {
        Symbology symbology;
        const char* data;
        int columns;
        int rows;
        const char* text;
    };
    // For the EAN-8 check of 1234567, weights 3,1,3,... give 3+2+9+4+15+6+21 = 60, so the check
    // digit is 0. An empty expected text means the drawing has no text, as for the matrix types.
    const Case cases[] = {
        // start 11 + four pairs of digits in subset C 4 x 11 + check 11 + stop 13
        {Symbology::Code128, "12345678", 79, 1, "12345678"},
        {Symbology::Code128C, "12345678", 79, 1, "12345678"},
        // the check digit 1 is computed from the first twelve digits
        {Symbology::Ean13, "400638133393", 95, 1, "4006381333931"},
        {Symbology::Ean13, "4006381333931", 95, 1, "4006381333931"},
        {Symbology::Ean8, "1234567", 67, 1, "12345670"},
        {Symbology::Qr, "http://yushinin.ru", 25, 25, ""}, // version 2
        {Symbology::DataMatrix, "12345", 10, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const BarcodeDrawing drawing = encodeBarcode(request(c.symbology, c.data));
        EXPECT_EQ(drawing.columns, c.columns);
        EXPECT_EQ(drawing.rows, c.rows);
        if (*c.text) {
            ASSERT_TRUE(drawing.text);
            EXPECT_EQ(drawing.text->text, c.text);
        } else {
            EXPECT_FALSE(drawing.text);
        }
    }
    // The PDF417 row count depends on the data, so only bounds are checked.
    const BarcodeDrawing pdf = encodeBarcode(request(Symbology::Pdf417, "hola"));
    EXPECT_GT(pdf.rows, 2);
    EXPECT_GT(pdf.symbolHeight, pdf.rows * 2.0); // rows taller than a module
}

TEST(Barcode, RefusesDataTheTypeCannotHold) {
    // Letters in numeric types, a wrong check digit, more digits than EAN-8 holds and empty Code
    // 128 data must all throw.
    const std::pair<Symbology, const char*> cases[] = {
        {Symbology::Ean13, "12A"},     {Symbology::Ean13, "4006381333932"}, // wrong check digit
        {Symbology::Code128C, "12AB"}, {Symbology::Ean8, "123456789012"},   {Symbology::Code128, ""},
    };
    for (const auto& [symbology, data] : cases) {
        SCOPED_TRACE(data);
        EXPECT_THROW((void)encodeBarcode(request(symbology, data)), BarcodeError);
    }
    // The message must quote the data and name the check digit.
    try {
        (void)encodeBarcode(request(Symbology::Ean13, "4006381333932"));
    } catch (const BarcodeError& error) {
        EXPECT_NE(std::string(error.what()).find("4006381333932"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("check digit"), std::string::npos) << error.what();
    }
    // Asked to calculate it, the given check digit is replaced.
    BarcodeRequest recalculated = request(Symbology::Ean13, "4006381333932");
    recalculated.calcCheckSum = true;
    EXPECT_EQ(encodeBarcode(recalculated).text->text, "4006381333931");
}

TEST(Barcode, BarsAreModulesTimesZoomAndFillTheBoxAboveTheText) {
    // Box height 60 less textHeight 12 leaves 48 for the bars, and the text starts where they end.
    BarcodeRequest r = request(Symbology::Code128, "12345678");
    r.zoom = 1;
    r.textHeight = 12;
    const BarcodeDrawing drawing = encodeBarcode(r);
    EXPECT_DOUBLE_EQ(drawing.symbolWidth, 79.0); // a template's Code 128 object is 79 wide
    ASSERT_FALSE(drawing.bars.empty());
    EXPECT_EQ(drawing.bars.front().x, 0.0);
    EXPECT_EQ(drawing.bars.front().width, 2.0); // the start character begins with a bar two modules wide
    for (const BarRectangle& bar : drawing.bars) {
        EXPECT_EQ(bar.y, 0.0);
        EXPECT_EQ(bar.height, 48.0);
        EXPECT_LE(bar.x + bar.width, 79.0);
    }
    ASSERT_TRUE(drawing.text);
    EXPECT_EQ(drawing.text->y, 48.0);
    EXPECT_EQ(drawing.text->height, 12.0);
    EXPECT_EQ(drawing.text->width, 79.0);

    r.showText = false;
    // Without text the bars take the whole height of 60, and zoom 2 doubles every width.
    r.zoom = 2;
    const BarcodeDrawing zoomed = encodeBarcode(r);
    EXPECT_FALSE(zoomed.text);
    EXPECT_DOUBLE_EQ(zoomed.symbolWidth, 158.0);
    EXPECT_DOUBLE_EQ(darkWidth(zoomed), 2 * darkWidth(drawing));
    EXPECT_EQ(zoomed.bars.front().height, 60.0);
}

// A template's interleaved 2 of 5 object: 8 digits, Zoom 4,1 and the default ratio 2 are 262.4 wide.
TEST(Barcode, WideElementsFollowTheRatio) {
    // A digit has two wide and three narrow elements, 2R + 3 modules, while start takes 4 and stop
    // R + 2. With R = 2 that is 8 x 7 + 4 + 4 = 64, times 4.1 gives 262.4. With R = 2.5 it is 8 x
    // 8 + 4 + 4.5 = 72.5.
    BarcodeRequest r = request(Symbology::Interleaved2of5, "12345678");
    r.zoom = 4.1;
    r.wideBarRatio = 2;
    EXPECT_NEAR(encodeBarcode(r).symbolWidth, 262.4, 1e-9);
    r.zoom = 1;
    r.wideBarRatio = 3;
    EXPECT_NEAR(encodeBarcode(r).symbolWidth, 81.0, 1e-9); // (3 + 6) per digit + start 4 + stop 5
    r.wideBarRatio = 2.5;
    const BarcodeDrawing between = encodeBarcode(r);
    EXPECT_NEAR(between.symbolWidth, 72.5, 1e-9);
    // Every element is either narrow (1) or wide (R), never rounded to another width.
    for (const BarRectangle& bar : between.bars)
        EXPECT_TRUE(std::abs(bar.width - 1) < 1e-9 || std::abs(bar.width - 2.5) < 1e-9) << bar.width;
}

TEST(Barcode, QuarterTurnsKeepTheSymbolInsideTheBox) {
    BarcodeRequest r = request(Symbology::Code128, "12345678");
    r.boxWidth = 60; // turned: the bars run along the box's width
    r.boxHeight = 79;
    r.showText = false;
    r.rotation = 90;
    const BarcodeDrawing turned = encodeBarcode(r);
    for (const BarRectangle& bar : turned.bars) {
        // Turned a quarter, each bar spans the full box width and the bars stack down the height.
        EXPECT_EQ(bar.x, 0.0);
        EXPECT_EQ(bar.width, 60.0);
        EXPECT_GE(bar.y, 0.0);
        EXPECT_LE(bar.y + bar.height, 79.0 + 1e-9);
    }
    // Counter-clockwise: the start of the symbol is at the bottom.
    EXPECT_DOUBLE_EQ(turned.bars.front().y + turned.bars.front().height, 79.0);

    r.rotation = 270;
    // At 270 degrees the start sits at the top.
    EXPECT_DOUBLE_EQ(encodeBarcode(r).bars.front().y, 0.0);

    r.rotation = 180;
    r.boxWidth = 79;
    r.boxHeight = 60;
    const BarcodeDrawing upsideDown = encodeBarcode(r);
    r.rotation = 0;
    const BarcodeDrawing upright = encodeBarcode(r);
    ASSERT_EQ(upsideDown.bars.size(), upright.bars.size());
    const BarRectangle& first = upright.bars.front();
    const BarRectangle& mirrored = upsideDown.bars.front(); // the same bar, turned
    // Turned half, a bar at x of width w moves to 79 - x - w.
    EXPECT_DOUBLE_EQ(mirrored.x, 79.0 - first.x - first.width);
    EXPECT_DOUBLE_EQ(mirrored.width, first.width);
}

TEST(Barcode, MatrixModulesAreSquareOfZoomTimesModuleSize) {
    BarcodeRequest r = request(Symbology::Qr, "http://yushinin.ru");
    r.moduleSize = 2;
    r.zoom = 1.5;
    const BarcodeDrawing drawing = encodeBarcode(r);
    // Each module is moduleSize times zoom, 2 x 1.5 = 3, so 25 modules span 75.
    EXPECT_DOUBLE_EQ(drawing.symbolWidth, 25 * 3.0);
    EXPECT_DOUBLE_EQ(drawing.symbolHeight, 25 * 3.0);
    for (const BarRectangle& bar : drawing.bars) {
        // A rectangle is one module high and its width a whole number of modules, so a row's
        // adjacent dark modules form one rectangle.
        EXPECT_DOUBLE_EQ(bar.height, 3.0);
        EXPECT_DOUBLE_EQ(std::fmod(bar.width, 3.0), 0.0);
    }
    // The finder pattern's top row: seven dark modules, a light one, then the data.
    EXPECT_EQ(drawing.bars.front().x, 0.0);
    EXPECT_DOUBLE_EQ(drawing.bars.front().width, 7 * 3.0);
}

} // namespace
} // namespace velkaro::report::barcode
