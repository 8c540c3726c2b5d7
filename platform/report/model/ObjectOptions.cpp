/*
 * Turns the attributes of a parsed report component into typed option structs, with one reader per
 * kind of object. Enumerated properties are looked up by their written spelling in constant tables
 * through readEnum. Other attributes are read with the struct's own default as fallback, so an
 * attribute the template omits keeps that default. Text objects also collect display formats and
 * conditional highlights from attributes and child components. The barcode reader repairs zoom and
 * pixel sizes that are not positive finite numbers.
 */
#include "report/model/ObjectOptions.h"

#include "base/AsciiCase.h"

#include <array>
#include <cmath>
#include <utility>

namespace velkaro::report {

namespace {

// Returns fallback both when the attribute is absent and when its text matches no spelling in
// names. Matching ignores a-z case, so "SMMAXHEIGHT" reads as MaxHeight.
template <typename Enum, size_t Count>
Enum readEnum(const Component& c, std::string_view name,
              const std::array<std::pair<std::string_view, Enum>, Count>& names, Enum fallback) {
    const std::string* text = c.findAttribute(name);
    if (!text)
        return fallback;
    for (const auto& [spelling, value] : names) {
        if (equalsIgnoreAsciiCase(spelling, *text))
            return value;
    }
    return fallback;
}

// Several classes share a kind; objectKind() compares these names exactly, with case.
constexpr std::array<std::pair<std::string_view, ObjectKind>, 20> kObjectClasses{{
    {"TfrxMemoView", ObjectKind::Text},          {"TfrxDMPMemoView", ObjectKind::Text},
    {"TfrxSysMemoView", ObjectKind::SystemText}, {"TfrxPictureView", ObjectKind::Picture},
    {"TfrxLineView", ObjectKind::Line},          {"TfrxDMPLineView", ObjectKind::Line},
    {"TfrxShapeView", ObjectKind::Shape},        {"TfrxBarCodeView", ObjectKind::Barcode},
    {"TfrxBarcode2DView", ObjectKind::Barcode},  {"TfrxQRcode", ObjectKind::Barcode},
    {"TfrxCheckBoxView", ObjectKind::CheckBox},  {"TfrxRichView", ObjectKind::RichText},
    {"TfrxChartView", ObjectKind::Chart},        {"TfrxCrossView", ObjectKind::CrossTab},
    {"TfrxDBCrossView", ObjectKind::CrossTab},   {"TfrxOLEView", ObjectKind::Ole},
    {"TfrxSubreport", ObjectKind::Subreport},    {"TfrxGradientView", ObjectKind::Shape},
    {"TfrxDMPCommand", ObjectKind::Other},       {"TfrxTableObject", ObjectKind::Other},
}};

constexpr std::array<std::pair<std::string_view, StretchMode>, 3> kStretchModes{{
    {"smDontStretch", StretchMode::DontStretch},
    {"smActualHeight", StretchMode::ActualHeight},
    {"smMaxHeight", StretchMode::MaxHeight},
}};

constexpr std::array<std::pair<std::string_view, ShiftMode>, 3> kShiftModes{{
    {"smAlways", ShiftMode::Always},
    {"smDontShift", ShiftMode::DontShift},
    {"smWhenOverlapped", ShiftMode::WhenOverlapped},
}};

constexpr std::array<std::pair<std::string_view, ObjectAlign>, 7> kAligns{{
    {"baNone", ObjectAlign::None},
    {"baLeft", ObjectAlign::Left},
    {"baRight", ObjectAlign::Right},
    {"baCenter", ObjectAlign::Center},
    {"baWidth", ObjectAlign::Width},
    {"baBottom", ObjectAlign::Bottom},
    {"baClient", ObjectAlign::Client},
}};

constexpr std::array<std::pair<std::string_view, FormatKind>, 4> kFormatKinds{{
    {"fkText", FormatKind::Text},
    {"fkNumeric", FormatKind::Numeric},
    {"fkDateTime", FormatKind::DateTime},
    {"fkBoolean", FormatKind::Boolean},
}};

constexpr std::array<std::pair<std::string_view, ShapeKind>, 7> kShapes{{
    {"skRectangle", ShapeKind::Rectangle},
    {"skRoundRectangle", ShapeKind::RoundRectangle},
    {"skEllipse", ShapeKind::Ellipse},
    {"skTriangle", ShapeKind::Triangle},
    {"skDiamond", ShapeKind::Diamond},
    {"skDiagonal1", ShapeKind::Diagonal1},
    {"skDiagonal2", ShapeKind::Diagonal2},
}};

constexpr std::array<std::pair<std::string_view, CheckMark>, 4> kCheckMarks{{
    {"csCross", CheckMark::Cross},
    {"csCheck", CheckMark::Check},
    {"csLineCross", CheckMark::LineCross},
    {"csPlus", CheckMark::Plus},
}};

constexpr std::array<std::pair<std::string_view, UncheckMark>, 4> kUncheckMarks{{
    {"usEmpty", UncheckMark::Empty},
    {"usCross", UncheckMark::Cross},
    {"usLineCross", UncheckMark::LineCross},
    {"usMinus", UncheckMark::Minus},
}};

// Degrees folded into 0..359; templates write 0, 90, 180, 270 and sometimes -90.
int readRotation(const Component& c) {
    // C++ % keeps the sign of the dividend: -90 % 360 is -90, which is folded to 270, while 450
    // gives 90.
    const int64_t degrees = c.integer("Rotation", 0) % 360;
    return int(degrees < 0 ? degrees + 360 : degrees);
}

FormatText readFormat(const Component& c, std::string_view prefix) {
    // The prefix is joined to each attribute name, so "DisplayFormat." reads "DisplayFormat.Kind",
    // while an empty prefix reads a <Formats> item's own "Kind".
    const std::string p(prefix);
    FormatText format;
    format.kind = readEnum(c, p + "Kind", kFormatKinds, FormatKind::Text);
    format.formatString = std::string(c.attribute(p + "FormatStr"));
    format.decimalSeparator = std::string(c.attribute(p + "DecimalSeparator"));
    format.thousandSeparator = std::string(c.attribute(p + "ThousandSeparator"));
    return format;
}

Highlight readHighlight(const Component& c, std::string_view prefix) {
    const std::string p(prefix);
    Highlight highlight;
    highlight.condition = std::string(c.attribute(p + "Condition"));
    highlight.applyFont = c.boolean(p + "ApplyFont", true);
    highlight.applyFill = c.boolean(p + "ApplyFill", true);
    highlight.applyFrame = c.boolean(p + "ApplyFrame", false);
    highlight.visible = c.boolean(p + "Visible", true);
    highlight.font = readFont(c, p + "Font.");
    // Only a missing font colour is replaced; a written one, even black, is kept.
    if (!c.hasAttribute(p + "Font.Color"))
        highlight.font.color = 0x0000FF; // clRed
    // Falls back from Fill.BackColor to Color and then to kNone, so a highlight that names no
    // colour leaves the object's fill.
    highlight.backColor = c.color(p + "Fill.BackColor", c.color(p + "Color", colors::kNone));
    // An item of <Highlights> has its frame read in full by readFrame(). The prefixed form reads
    // Typ, Color and Width only when Frame.Typ is present; otherwise the frame keeps its defaults.
    if (p.empty()) {
        highlight.frame = readFrame(c);
    } else if (c.hasAttribute(p + "Frame.Typ")) {
        // Only the low four bits of Frame.Typ are kept.
        highlight.frame.sides = uint32_t(c.integer(p + "Frame.Typ", 0)) & 0x0F;
        highlight.frame.color = c.color(p + "Frame.Color", colors::kBlack);
        highlight.frame.width = c.number(p + "Frame.Width", 1.0);
    }
    return highlight;
}

} // namespace

ObjectKind objectKind(std::string_view className) {
    // Uses an exact, case-sensitive comparison, unlike the property readers; an unlisted class is
    // Other.
    for (const auto& [name, kind] : kObjectClasses) {
        if (name == className)
            return kind;
    }
    return ObjectKind::Other;
}

ViewOptions readViewOptions(const Component& c) {
    ViewOptions options;
    // Each read passes the field's initializer as fallback, so absent or unknown spellings keep
    // the struct default.
    options.stretchMode = readEnum(c, "StretchMode", kStretchModes, options.stretchMode);
    options.shiftMode = readEnum(c, "ShiftMode", kShiftModes, options.shiftMode);
    options.align = readEnum(c, "Align", kAligns, options.align);
    options.visible = c.boolean("Visible", true);
    options.printable = c.boolean("Printable", true);
    return options;
}

TextObjectOptions readTextObjectOptions(const Component& c) {
    TextObjectOptions o;
    o.wordWrap = c.boolean("WordWrap", o.wordWrap);
    o.gapX = c.number("GapX", o.gapX);
    o.gapY = c.number("GapY", o.gapY);
    o.lineSpacing = c.number("LineSpacing", o.lineSpacing);
    o.paragraphGap = c.number("ParagraphGap", o.paragraphGap);
    o.charSpacing = c.number("CharSpacing", o.charSpacing);
    o.hideZeros = c.boolean("HideZeros", o.hideZeros);
    o.allowExpressions = c.boolean("AllowExpressions", o.allowExpressions);
    o.expressionDelimiters = std::string(c.attribute("ExpressionDelimiters", o.expressionDelimiters));
    o.rotation = readRotation(c);
    o.clipped = c.boolean("Clipped", o.clipped);
    o.autoWidth = c.boolean("AutoWidth", o.autoWidth);
    o.underlines = c.boolean("Underlines", o.underlines);
    o.suppressRepeated = c.boolean("SuppressRepeated", o.suppressRepeated);
    o.allowHtmlTags = c.boolean("AllowHTMLTags", o.allowHtmlTags);
    o.rightToLeft = c.boolean("RTLReading", o.rightToLeft);
    o.displayFormat = readFormat(c, "DisplayFormat.");
    // Each child of <Formats> becomes one FormatText, in child order, read with an empty prefix.
    if (const Component* formats = c.findChild("Formats")) {
        for (const auto& item : formats->children())
            o.formats.push_back(readFormat(*item, ""));
    }
    // A highlight written as Highlight.* attributes goes first, ahead of any <Highlights>
    // children, so both forms can end up in the same list.
    if (c.hasAttribute("Highlight.Condition"))
        o.highlights.push_back(readHighlight(c, "Highlight."));
    if (const Component* highlights = c.findChild("Highlights")) {
        for (const auto& item : highlights->children())
            o.highlights.push_back(readHighlight(*item, ""));
    }
    return o;
}

PictureOptions readPictureOptions(const Component& c) {
    PictureOptions o;
    o.stretched = c.boolean("Stretched", o.stretched);
    o.keepAspectRatio = c.boolean("KeepAspectRatio", o.keepAspectRatio);
    o.center = c.boolean("Center", o.center);
    o.transparent = c.boolean("Transparent", o.transparent);
    o.transparentColor = c.color("TransparentColor", o.transparentColor);
    o.autoSize = c.boolean("AutoSize", o.autoSize);
    o.highQuality = c.boolean("HightQuality", o.highQuality);
    return o;
}

LineOptions readLineOptions(const Component& c) {
    LineOptions o;
    o.diagonal = c.boolean("Diagonal", o.diagonal);
    o.arrowStart = c.boolean("ArrowStart", o.arrowStart);
    o.arrowEnd = c.boolean("ArrowEnd", o.arrowEnd);
    o.arrowLength = c.number("ArrowLength", o.arrowLength);
    o.arrowWidth = c.number("ArrowWidth", o.arrowWidth);
    o.arrowSolid = c.boolean("ArrowSolid", o.arrowSolid);
    return o;
}

ShapeOptions readShapeOptions(const Component& c) {
    ShapeOptions o;
    o.shape = readEnum(c, "Shape", kShapes, o.shape);
    o.curve = c.number("Curve", o.curve);
    return o;
}

CheckBoxOptions readCheckBoxOptions(const Component& c) {
    CheckBoxOptions o;
    o.checked = c.boolean("Checked", o.checked);
    o.checkStyle = readEnum(c, "CheckStyle", kCheckMarks, o.checkStyle);
    o.uncheckStyle = readEnum(c, "UncheckStyle", kUncheckMarks, o.uncheckStyle);
    o.checkColor = c.color("CheckColor", o.checkColor);
    // Expression has no default: when absent it reads as empty.
    o.expression = std::string(c.attribute("Expression"));
    return o;
}

BarcodeOptions readBarcodeOptions(const Component& c) {
    BarcodeOptions o;
    // This object knows one symbology only and writes no BarType.
    if (c.className() == "TfrxQRcode")
        o.barType = "bcCodeQR";
    // The QR class presets its bar type before BarType is read, so a written BarType still wins;
    // other classes keep bcCode39 unless they write one.
    o.barType = std::string(c.attribute("BarType", o.barType));
    o.rotation = readRotation(c);
    o.zoom = c.number("Zoom", o.zoom);
    // The negated comparison also catches NaN, since NaN > 0 is false. Zero, negative, NaN and
    // infinite zooms all become 1.0.
    if (!(o.zoom > 0.0) || !std::isfinite(o.zoom))
        o.zoom = 1.0;
    o.showText = c.boolean("ShowText", o.showText);
    o.calcCheckSum = c.boolean("CalcCheckSum", o.calcCheckSum);
    o.wideBarRatio = c.number("WideBarRatio", o.wideBarRatio);
    o.expression = std::string(c.attribute("Expression"));
    o.text = std::string(c.attribute("Text", o.text));
    // Each 2D object stores it under its own group.
    o.pixelSize = c.number("BarProperties.PixelSize", c.number("CodeParams.PixelSize", o.pixelSize));
    // Applies the same repair as the zoom: a pixel size that is not a positive finite number falls
    // back to 2.0.
    if (!(o.pixelSize > 0.0) || !std::isfinite(o.pixelSize))
        o.pixelSize = 2.0;
    return o;
}

} // namespace velkaro::report
