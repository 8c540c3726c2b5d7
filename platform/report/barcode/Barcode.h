#pragma once

#include "base/Error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::barcode {

// The symbologies a template can name in BarType. 1D types draw bars; 2D types draw modules.
enum class Symbology {
    Code128,  // bcCode128, bcCode128A: the shortest mix of subsets
    Code128B, // bcCode128B
    Code128C, // bcCode128C: digits only
    Ean128,   // bcCodeEAN128 (A, B, C): GS1-128, data in "[AI]value" form
    Code39,   // bcCode39
    Code39Extended,
    Code93,
    Code93Extended,
    Interleaved2of5, // bcCode_2_5_interleaved
    Industrial2of5,  // bcCode_2_5_industrial
    Matrix2of5,      // bcCode_2_5_matrix
    Codabar,
    Msi,
    PostNet,
    Ean8,
    Ean13,
    UpcA,
    UpcE,
    Qr,
    DataMatrix,
    Pdf417,
};

// The symbology of a BarType name ("bcCode128", "bcCodeEAN13"... compared ignoring a-z case);
// nullopt for a name we do not draw.
[[nodiscard]] std::optional<Symbology> findSymbology(std::string_view barTypeName);
[[nodiscard]] bool isTwoDimensional(Symbology symbology);

// What to draw. Lengths are in 1/96 inch.
struct BarcodeRequest {
    Symbology symbology = Symbology::Code128;
    std::string data;          // UTF-8
    bool calcCheckSum = false; // add the check digit where the symbology makes it optional
    double wideBarRatio = 2.0; // width of a wide element in narrow ones (2 to 3) for types that have them
    double zoom = 1.0;         // a 1D module is `zoom` wide
    double moduleSize = 2.0;   // a 2D module is zoom * moduleSize square
    int rotation = 0;          // 0, 90, 180 or 270, counter-clockwise as the template turns it
    bool showText = true;      // 1D only: the human-readable text under the bars
    double textHeight = 12.0;  // the line height of the object's font
    double boxWidth = 0.0;     // the object's box; bars run its (unrotated) height
    double boxHeight = 0.0;
};

// A dark rectangle, in 1/96 inch from the box's top-left corner, rotation applied.
struct BarRectangle {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const BarRectangle&, const BarRectangle&) = default;
};

// The human-readable text and the box it is centred in (box coordinates, rotation applied: the
// text runs along the bars' unrotated horizontal axis turned by `rotation`).
struct BarcodeText {
    std::string text;
    double x = 0, y = 0, width = 0, height = 0;
    int rotation = 0;
};

struct BarcodeDrawing {
    std::vector<BarRectangle> bars; // adjacent modules of a row merged into one rectangle
    std::optional<BarcodeText> text;
    int columns = 0;        // modules across (1D: narrow-module widths before the ratio)
    int rows = 0;           // 1 for linear symbols
    double symbolWidth = 0; // the drawing's unrotated size
    double symbolHeight = 0;
};

// Data the symbology cannot encode (letters in an EAN, a wrong check digit, too much data...).
// what() is a Spanish sentence naming the type, with the encoder's reason.
class BarcodeError : public velkaro::Error {
public:
    using velkaro::Error::Error;
};

// Encodes and lays out one symbol. Throws BarcodeError; never crashes on any data.
[[nodiscard]] BarcodeDrawing encodeBarcode(const BarcodeRequest& request);

} // namespace velkaro::report::barcode
