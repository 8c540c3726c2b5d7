/*
 * Turns a template's barcode request into rectangles to draw. A BarType name is looked up as a
 * Symbology, and the request is translated into the encoder's symbology, check option, input mode
 * and data. The zint encoder then builds the module grid, which encodeBarcode lays out in 1/96
 * inch inside the object's box. Layout works in an unrotated frame whose sides swap for quarter
 * turns, then maps each merged run of dark modules, and the text box, through the same rotation.
 * Failures from empty data to encoder errors surface as BarcodeError, and SymbolPointer frees the
 * symbol on every path.
 */
#include "report/barcode/Barcode.h"

#include "base/AsciiCase.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace velkaro::report::barcode {

namespace {

// Several names share a symbology: the EAN128 forms and bcGS1Code128 all become GS1-128,
// bcCode128A is plain Code128, both UPC-E forms are UpcE, and bcQR, bcDataMatrix, bcPDF417 and
// bcCodeITF are aliases of longer names.
constexpr std::array<std::pair<std::string_view, Symbology>, 31> kBarTypes{{
    {"bcCode128", Symbology::Code128},
    {"bcCode128A", Symbology::Code128},
    {"bcCode128B", Symbology::Code128B},
    {"bcCode128C", Symbology::Code128C},
    {"bcCodeEAN128", Symbology::Ean128},
    {"bcCodeEAN128A", Symbology::Ean128},
    {"bcCodeEAN128B", Symbology::Ean128},
    {"bcCodeEAN128C", Symbology::Ean128},
    {"bcGS1Code128", Symbology::Ean128},
    {"bcCode39", Symbology::Code39},
    {"bcCode39Extended", Symbology::Code39Extended},
    {"bcCode93", Symbology::Code93},
    {"bcCode93Extended", Symbology::Code93Extended},
    {"bcCode_2_5_interleaved", Symbology::Interleaved2of5},
    {"bcCode_2_5_industrial", Symbology::Industrial2of5},
    {"bcCode_2_5_matrix", Symbology::Matrix2of5},
    {"bcCodeCodabar", Symbology::Codabar},
    {"bcCodeMSI", Symbology::Msi},
    {"bcCodePostNet", Symbology::PostNet},
    {"bcCodeEAN8", Symbology::Ean8},
    {"bcCodeEAN13", Symbology::Ean13},
    {"bcCodeUPC_A", Symbology::UpcA},
    {"bcCodeUPC_E0", Symbology::UpcE},
    {"bcCodeUPC_E1", Symbology::UpcE},
    {"bcCodeQR", Symbology::Qr},
    {"bcCodeDataMatrix", Symbology::DataMatrix},
    {"bcCodePDF417", Symbology::Pdf417},
    {"bcQR", Symbology::Qr},
    {"bcDataMatrix", Symbology::DataMatrix},
    {"bcPDF417", Symbology::Pdf417},
    {"bcCodeITF", Symbology::Interleaved2of5},
}};

// Longer data is refused before the encoder sees it: no symbol holds more.
constexpr size_t kMaximumData = 8192;

// Lets encodeBarcode throw at any point after creating the symbol without leaking it.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolPointer = std::unique_ptr<zint_symbol, SymbolDeleter>;

// True for an empty string; empty data is ruled out elsewhere, by retailInput's length test and by
// encodeBarcode before any symbology is handled.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The element width the encoder uses for a wide bar or space in wide/narrow symbologies; 0 where
// every element is a whole number of modules.
int encoderWideWidth(Symbology symbology) {
    switch (symbology) {
    case Symbology::Interleaved2of5:
    case Symbology::Industrial2of5:
    case Symbology::Matrix2of5:
        return 3;
    case Symbology::Code39:
    case Symbology::Code39Extended:
    case Symbology::Codabar:
        return 2;
    default:
        return 0;
    }
}

// One request in encoder terms: symbology is a zint BARCODE_ constant, option2 goes to option_2
// (the check digit switch for the types given `check`), and inputMode goes to input_mode.
struct EncoderInput {
    int symbology = 0;
    int option2 = 0;
    int inputMode = UNICODE_MODE;
    std::string data;
};

// EAN and UPC: data without its check digit gets one; with it, it is verified, unless the
// template asks to calculate it, when the given one is replaced. An add-on after "+" stays.
EncoderInput retailInput(int computing, int checking, size_t withoutCheck, const char* typeName,
                         const BarcodeRequest& request) {
    // Example for EAN-13 (withoutCheck 12): "4006381333931+12" splits into main "4006381333931"
    // and add-on "+12". With 13 digits the checking symbology verifies the last one; with
    // calcCheckSum it is dropped and the computing symbology calculates it again. Without a '+'
    // the whole string is main, and the add-on is left to the encoder.
    const size_t plus = request.data.find('+');
    std::string main = request.data.substr(0, plus);
    const std::string addOn = plus == std::string::npos ? std::string() : request.data.substr(plus);
    if (!allDigits(main) || (main.size() != withoutCheck && main.size() != withoutCheck + 1))
        throw BarcodeError(std::string("Código de barras ") + typeName + ": se esperan " +
                           std::to_string(withoutCheck) + " o " + std::to_string(withoutCheck + 1) +
                           " cifras, no «" + request.data.substr(0, 80) + "»");
    if (request.calcCheckSum && main.size() == withoutCheck + 1)
        main.pop_back();
    return {main.size() == withoutCheck + 1 ? checking : computing, 0, UNICODE_MODE, main + addOn};
}

EncoderInput encoderInput(const BarcodeRequest& request) {
    // Becomes option2 for Code 39, 2 of 5, Codabar and MSI; the other types ignore calcCheckSum
    // here.
    const int check = request.calcCheckSum ? 1 : 0;
    switch (request.symbology) {
    case Symbology::Code128:
        return {BARCODE_CODE128, 0, UNICODE_MODE, request.data};
    case Symbology::Code128B:
        return {BARCODE_CODE128B, 0, UNICODE_MODE, request.data};
    case Symbology::Code128C:
        // Sent as plain Code 128 once the digits test passes.
        if (!allDigits(request.data))
            throw BarcodeError("Código de barras Code 128 C: solo admite cifras");
        return {BARCODE_CODE128, 0, UNICODE_MODE, request.data};
    case Symbology::Ean128: {
        // Application identifiers in brackets or parentheses, as users write them.
        const bool parentheses = request.data.find('(') != std::string::npos;
        // A '(' anywhere, even inside a value, switches the encoder to parenthesised application
        // identifiers.
        return {BARCODE_GS1_128, 0, GS1_MODE | (parentheses ? GS1PARENS_MODE : 0), request.data};
    }
    case Symbology::Code39:
        return {BARCODE_CODE39, check, UNICODE_MODE, request.data};
    case Symbology::Code39Extended:
        return {BARCODE_EXCODE39, check, UNICODE_MODE, request.data};
    case Symbology::Code93:
    case Symbology::Code93Extended:
        return {BARCODE_CODE93, 0, UNICODE_MODE, request.data};
    case Symbology::Interleaved2of5:
        return {BARCODE_C25INTER, check, UNICODE_MODE, request.data};
    case Symbology::Industrial2of5:
        return {BARCODE_C25IND, check, UNICODE_MODE, request.data};
    case Symbology::Matrix2of5:
        return {BARCODE_C25STANDARD, check, UNICODE_MODE, request.data};
    case Symbology::Codabar: {
        // Start and stop characters are part of the data; plain digits get A ... B.
        std::string data = request.data;
        const auto isGuard = [](char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); };
        // Only the first character is tested: data starting with A-D in either case is passed
        // unchanged, and otherwise "12345" becomes "A12345B".
        if (data.empty() || !isGuard(data.front()))
            data = "A" + data + "B";
        return {BARCODE_CODABAR, check, UNICODE_MODE, data};
    }
    case Symbology::Msi:
        return {BARCODE_MSI_PLESSEY, check, UNICODE_MODE, request.data};
    case Symbology::PostNet:
        return {BARCODE_POSTNET, 0, UNICODE_MODE, request.data};
    case Symbology::Ean8:
        return retailInput(BARCODE_EANX, BARCODE_EANX_CHK, 7, "EAN-8", request);
    case Symbology::Ean13:
        return retailInput(BARCODE_EANX, BARCODE_EANX_CHK, 12, "EAN-13", request);
    case Symbology::UpcA:
        return retailInput(BARCODE_UPCA, BARCODE_UPCA_CHK, 11, "UPC-A", request);
    case Symbology::UpcE:
        return retailInput(BARCODE_UPCE, BARCODE_UPCE_CHK, 7, "UPC-E", request);
    case Symbology::Qr:
        return {BARCODE_QRCODE, 0, UNICODE_MODE, request.data};
    case Symbology::DataMatrix:
        return {BARCODE_DATAMATRIX, 0, UNICODE_MODE, request.data};
    case Symbology::Pdf417:
        return {BARCODE_PDF417, 0, UNICODE_MODE, request.data};
    }
    // Reached only for a value outside the enumerators, since each one has a case above.
    throw BarcodeError("Tipo de código de barras no admitido");
}

bool moduleSet(const zint_symbol& symbol, int row, int column) {
    // Bit column%8 of byte column/8 of the row, least significant first: column 10 is bit 2 of
    // byte 1. row and column must lie inside rows and width.
    return (symbol.encoded_data[row][column / 8] >> (column % 8)) & 1;
}

// Turns a rectangle of the unrotated frame (frameWidth x frameHeight) into box coordinates,
// counter-clockwise by `rotation` degrees.
BarRectangle rotate(const BarRectangle& r, int rotation, double frameWidth, double frameHeight) {
    // Example with a 100 x 40 frame: the bar {10, 0, 4, 40} at 90 degrees becomes {0, 86, 40, 4},
    // so the frame's left end lands at the box's bottom.
    switch (rotation) {
    case 90:
        return {r.y, frameWidth - r.x - r.width, r.height, r.width};
    case 180:
        return {frameWidth - r.x - r.width, frameHeight - r.y - r.height, r.width, r.height};
    case 270:
        return {frameHeight - r.y - r.height, r.x, r.height, r.width};
    default:
        return r;
    }
}

int normalRotation(int degrees) {
    // Folds any angle into 0..359 first, so -90 becomes 270. It then rounds to a quarter turn with
    // 45 going up: 44 gives 0, 45 gives 90, and 315 gives 0 because 4 % 4 is 0.
    const int folded = ((degrees % 360) + 360) % 360;
    return (folded + 45) / 90 % 4 * 90; // nearest quarter turn
}

} // namespace

std::optional<Symbology> findSymbology(std::string_view barTypeName) {
    for (const auto& [name, symbology] : kBarTypes) {
        if (equalsIgnoreAsciiCase(name, barTypeName))
            return symbology;
    }
    return std::nullopt;
}

bool isTwoDimensional(Symbology symbology) {
    return symbology == Symbology::Qr || symbology == Symbology::DataMatrix || symbology == Symbology::Pdf417;
}

BarcodeDrawing encodeBarcode(const BarcodeRequest& request) {
    // The size limit also keeps the int cast of the data size below in range; Codabar adds at most
    // two guard characters.
    if (request.data.empty())
        throw BarcodeError("Código de barras sin datos");
    if (request.data.size() > kMaximumData)
        throw BarcodeError("Código de barras: demasiados datos (" + std::to_string(request.data.size()) +
                           " bytes)");
    const EncoderInput input = encoderInput(request);
    SymbolPointer symbol(ZBarcode_Create());
    if (!symbol)
        throw BarcodeError("Código de barras: no hay memoria para el símbolo");
    symbol->symbology = input.symbology;
    symbol->option_2 = input.option2;
    symbol->input_mode = input.inputMode;
    const int status = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(input.data.data()), int(input.data.size()));
    // Statuses below ZINT_ERROR are warnings and keep the symbol; errtxt carries the encoder's
    // reason into the message.
    if (status >= ZINT_ERROR)
        throw BarcodeError("Los datos «" + request.data.substr(0, 80) +
                           "» no se pueden codificar en este tipo de código de barras: " + symbol->errtxt);
    if (symbol->rows <= 0 || symbol->width <= 0)
        throw BarcodeError("Código de barras vacío");

    const int rotation = normalRotation(request.rotation);
    // For a quarter turn the box's sides swap, so the layout below always works in an unrotated
    // frame where bars run top to bottom.
    const bool turned = rotation == 90 || rotation == 270;
    // A zero, negative, infinite or NaN zoom falls back to 1; negative box sizes count as 0.
    const double zoom = request.zoom > 0 && std::isfinite(request.zoom) ? request.zoom : 1.0;
    const double frameWidth = std::max(0.0, turned ? request.boxHeight : request.boxWidth);
    const double frameHeight = std::max(0.0, turned ? request.boxWidth : request.boxHeight);
    const bool matrix = isTwoDimensional(request.symbology);

    BarcodeDrawing drawing;
    drawing.columns = symbol->width;
    drawing.rows = symbol->rows;

    // Column edges: a wide element of the encoder becomes wideBarRatio narrow ones.
    const double module = matrix ? zoom * (request.moduleSize > 0 ? request.moduleSize : 2.0) : zoom;
    const int wide = encoderWideWidth(request.symbology);
    const double ratio =
        std::clamp(std::isfinite(request.wideBarRatio) ? request.wideBarRatio : 2.0, 2.0, 3.0);
    // edge[i] is the left edge of column i in narrow-module units, taken from row 0 only and
    // shared by every row.
    std::vector<double> edge(size_t(symbol->width) + 1, 0.0);
    for (int column = 0; column < symbol->width;) {
        const bool dark = moduleSet(*symbol, 0, column);
        int end = column;
        while (end < symbol->width && moduleSet(*symbol, 0, end) == dark)
            ++end;
        // A run exactly `wide` modules long in a one-row symbol is one wide element: it is resized
        // to `ratio`, and its modules share that width evenly. Example: with wide 3 and ratio 2.5,
        // a run starting at edge 10 gets edges 10.833, 11.667 and 12.5. Other runs, and every run
        // of a stacked or matrix symbol, keep one unit per module.
        const double runWidth =
            (wide != 0 && end - column == wide && symbol->rows == 1) ? ratio : end - column;
        for (int i = column; i < end; ++i)
            edge[size_t(i) + 1] = edge[size_t(column)] + runWidth * (i + 1 - column) / (end - column);
        column = end;
    }
    drawing.symbolWidth = edge.back() * module;

    const std::string humanText = matrix ? std::string() : reinterpret_cast<const char*>(symbol->text);
    const bool withText = request.showText && !humanText.empty();
    double rowsHeight = 0;
    std::vector<double> rowHeight(size_t(symbol->rows));
    for (int row = 0; row < symbol->rows; ++row) {
        const double given = symbol->row_height[row];
        // A row without its own height gets an even share of the symbol height.
        rowHeight[size_t(row)] = given > 0 ? given : double(symbol->height) / symbol->rows;
        rowsHeight += rowHeight[size_t(row)];
    }
    // Matrix modules are square; linear bars fill the box above the text.
    const double barsHeight = std::max(0.0, frameHeight - (withText ? request.textHeight : 0.0));
    // Example for a linear symbol: a frame height of 60 with 12 of text leaves 48 for bars, so a
    // single row of height 50 scales by 0.96 and draws 48 tall. A zero total row height gives
    // zero-height bars. Matrix rows scale by the same module as columns.
    const double rowScale = matrix ? module : (rowsHeight > 0 ? barsHeight / rowsHeight : 0.0);
    // A linear symbol reports the whole frame height, text area included; a matrix symbol reports
    // only its own rows.
    drawing.symbolHeight = matrix ? rowsHeight * module : frameHeight;

    double y = 0;
    for (int row = 0; row < symbol->rows; ++row) {
        const double height = rowHeight[size_t(row)] * rowScale;
        for (int column = 0; column < symbol->width;) {
            // Light modules are skipped; each run of dark ones in a row becomes one rectangle,
            // with its x and width taken from the shared edges.
            if (!moduleSet(*symbol, row, column)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < symbol->width && moduleSet(*symbol, row, end))
                ++end;
            const BarRectangle bar{edge[size_t(column)] * module, y,
                                   (edge[size_t(end)] - edge[size_t(column)]) * module, height};
            drawing.bars.push_back(
                rotate(bar, rotation, std::max(frameWidth, drawing.symbolWidth), frameHeight));
            column = end;
        }
        y += height;
    }
    if (withText) {
        // The text box sits directly under the bars across the whole symbol width. When the frame
        // is shorter than textHeight, the bars get no height and the text gets the whole frame.
        const BarRectangle box =
            rotate({0, barsHeight, drawing.symbolWidth, std::min(request.textHeight, frameHeight)}, rotation,
                   std::max(frameWidth, drawing.symbolWidth), frameHeight);
        drawing.text = BarcodeText{humanText, box.x, box.y, box.width, box.height, rotation};
    }
    return drawing;
}

} // namespace velkaro::report::barcode
