#pragma once

#include "report/model/Appearance.h"
#include "report/model/Component.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report {

// What a component on a report page is, by its class name. Bands are classified by Layout.h;
// here are the objects inside bands (and on the page outside them).
enum class ObjectKind {
    Text,       // TfrxMemoView, TfrxDMPMemoView
    SystemText, // TfrxSysMemoView
    Picture,
    Line, // TfrxLineView, TfrxDMPLineView
    Shape,
    Barcode, // 1D and 2D barcode objects, TfrxQRcode
    CheckBox,
    RichText,
    Chart,
    CrossTab,
    Ole,
    Subreport,
    Other, // tables, dialog controls, unknown classes: kept, not drawn
};
[[nodiscard]] ObjectKind objectKind(std::string_view className);

// Every value below is read with the default the fr3 format gives a property it does not write.

enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ShiftMode { Always, DontShift, WhenOverlapped };
// "Align": where an object sits in its band (baNone keeps Left/Top).
enum class ObjectAlign { None, Left, Right, Center, Width, Bottom, Client };

// What every view carries: "StretchMode", "ShiftMode", "Align", "Visible", "Printable".
struct ViewOptions {
    StretchMode stretchMode = StretchMode::DontStretch;
    ShiftMode shiftMode = ShiftMode::Always;
    ObjectAlign align = ObjectAlign::None;
    bool visible = true;
    bool printable = true;
    friend bool operator==(const ViewOptions&, const ViewOptions&) = default;
};
[[nodiscard]] ViewOptions readViewOptions(const Component& object);

enum class FormatKind { Text, Numeric, DateTime, Boolean };

// "DisplayFormat.Kind/FormatStr/DecimalSeparator/ThousandSeparator", or one item of <Formats>.
// Empty separators mean the process-wide number format's.
struct FormatText {
    FormatKind kind = FormatKind::Text;
    std::string formatString;
    std::string decimalSeparator;
    std::string thousandSeparator;
    friend bool operator==(const FormatText&, const FormatText&) = default;
};

// One conditional style: "Highlight.*" attributes (older templates) or a TfrxHighlight child of
// <Highlights>. Colours are TColor; clNone leaves the object's own fill.
struct Highlight {
    std::string condition;
    bool applyFont = true;
    bool applyFill = true;
    bool applyFrame = false;
    bool visible = true;
    Font font;                         // the default colour is clRed
    int32_t backColor = colors::kNone; // "Fill.BackColor", or "Color" as older templates call it
    Frame frame;
    friend bool operator==(const Highlight&, const Highlight&) = default;
};

// A text object (and a system text): layout, formats, expressions, conditional styles.
// Lengths are in 1/96 inch.
struct TextObjectOptions {
    bool wordWrap = true;
    double gapX = 2.0;
    double gapY = 1.0;
    double lineSpacing = 2.0;
    double paragraphGap = 0.0;
    double charSpacing = 0.0;
    bool hideZeros = false;
    bool allowExpressions = true;
    std::string expressionDelimiters = "[,]"; // opening and closing text, comma between
    int rotation = 0;                         // degrees, 0..359
    bool clipped = true;
    bool autoWidth = false;
    bool underlines = false;
    bool suppressRepeated = false;
    bool allowHtmlTags = false;
    bool rightToLeft = false; // "RTLReading"
    FormatText displayFormat;
    std::vector<FormatText> formats; // <Formats>: one per bracketed expression, in order
    std::vector<Highlight> highlights;
    friend bool operator==(const TextObjectOptions&, const TextObjectOptions&) = default;
};
[[nodiscard]] TextObjectOptions readTextObjectOptions(const Component& object);

struct PictureOptions {
    bool stretched = true;
    bool keepAspectRatio = true;
    bool center = false;
    bool transparent = false;
    int32_t transparentColor = colors::kWhite;
    bool autoSize = false;
    bool highQuality = false; // "HightQuality", as the format spells it
    friend bool operator==(const PictureOptions&, const PictureOptions&) = default;
};
[[nodiscard]] PictureOptions readPictureOptions(const Component& object);

// A line runs along its box: horizontal (Height 0), vertical (Width 0), or corner to corner when
// Diagonal. Its width, colour and style are the frame's.
struct LineOptions {
    bool diagonal = false;
    bool arrowStart = false;
    bool arrowEnd = false;
    double arrowLength = 20.0;
    double arrowWidth = 5.0;
    bool arrowSolid = false;
    friend bool operator==(const LineOptions&, const LineOptions&) = default;
};
[[nodiscard]] LineOptions readLineOptions(const Component& object);

enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };
struct ShapeOptions {
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 0.0; // corner rounding of a round rectangle
    friend bool operator==(const ShapeOptions&, const ShapeOptions&) = default;
};
[[nodiscard]] ShapeOptions readShapeOptions(const Component& object);

enum class CheckMark { Cross, Check, LineCross, Plus };
enum class UncheckMark { Empty, Cross, LineCross, Minus };
struct CheckBoxOptions {
    bool checked = true;
    CheckMark checkStyle = CheckMark::Cross;
    UncheckMark uncheckStyle = UncheckMark::Empty;
    int32_t checkColor = colors::kBlack;
    std::string expression;
    friend bool operator==(const CheckBoxOptions&, const CheckBoxOptions&) = default;
};
[[nodiscard]] CheckBoxOptions readCheckBoxOptions(const Component& object);

struct BarcodeOptions {
    std::string barType = "bcCode39"; // as written: "bcCode128", "bcCodeEAN13", "bcCodeQR"...
    int rotation = 0;                 // degrees, 0..359
    double zoom = 1.0;
    bool showText = true;
    bool calcCheckSum = false;
    double wideBarRatio = 2.0;
    std::string expression; // evaluated for the text when not empty
    std::string text = "12345678";
    double pixelSize = 2.0; // 2D symbols: a module's side in 1/96 inch before the zoom
    friend bool operator==(const BarcodeOptions&, const BarcodeOptions&) = default;
};
[[nodiscard]] BarcodeOptions readBarcodeOptions(const Component& object);

} // namespace velkaro::report
