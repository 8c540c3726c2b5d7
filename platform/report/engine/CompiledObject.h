#pragma once

#include "report/barcode/Barcode.h"
#include "report/engine/RichTextLayout.h"
#include "report/language/CompiledText.h"
#include "report/language/DisplayFormat.h"
#include "report/model/ObjectOptions.h"
#include "report/pages/PreparedPage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkaro::report {

class Component;
struct PageBands;

// How the engine prints an object; what it cannot draw yet prints as its frame and fill.
enum class CompiledKind { Text, RichText, Line, Shape, Picture, Barcode, CheckBox, Gradient, FrameOnly, Subreport };

// The text part of a text object, compiled once per preparation.
struct TextObject {
    CompiledText text;
    std::string source;        // the text compiled; a handler that changes it has it compiled again
    TextOptions options;       // delimiters and AllowExpressions, for compiling again
    bool boundToField = false; // DataField: the text is the field's, whatever the Text says
    std::optional<DisplayFormat> objectFormat;
    std::vector<DisplayFormat> perExpression; // <Formats>
    ZeroDisplay zeros = ZeroDisplay::Show;
    uint32_t textFormat = kNoIndex; // index into PreparedReport::textFormats
    text::TextStyle style;
    int32_t fontColor = colors::kBlack;
    bool suppressRepeated = false;
    bool clipped = true;
    bool hasCompileError = false;
    std::string firstCompileError; // shown when a text with an error is printed

    // Conditional styles: the first whose condition holds gives the font colour, fill and format.
    struct Highlight {
        CompiledExpression condition;
        bool visible = true;
        int32_t fontColor = colors::kBlack;
        uint32_t appearance = kNoIndex;
        uint32_t textFormat = kNoIndex;
        text::TextStyle style;
    };
    std::vector<Highlight> highlights;

    std::string previousText; // SuppressRepeated
};

// A rich text object: its paragraphs, each in the font of its first character, printed one under
// the other from the object's top and cut at its bottom unless it stretches.
struct RichObject {
    struct Paragraph {
        // Spans of other fonts or styles, each compiled on its own; empty: the whole text below,
        // in the paragraph's font (also when an expression runs across spans).
        struct Piece {
            CompiledText text;
            text::FaceId face = 0;
        };
        std::vector<Piece> pieces;
        CompiledText text;
        RichParagraphStyle layout;
    };
    std::vector<Paragraph> paragraphs;
    float gapY = 0;
    bool hasCompileError = false;
    std::string firstCompileError;
};

// A barcode: what to encode (an expression, a field or the literal text) and how its
// human-readable text is laid out.
struct BarcodeObject {
    barcode::BarcodeRequest request; // everything but the data
    std::optional<CompiledExpression> value;
    std::string literal;
    text::TextStyle textStyle;
    uint32_t textFormat = kNoIndex;
    int32_t color = colors::kBlack;
};

// A template object ready to print: geometry, shared appearance, and its kind's data.
struct CompiledObject {
    Component* component = nullptr; // the template's own object: events receive it
    CompiledKind kind = CompiledKind::FrameOnly;
    Box box; // relative to the band's top-left corner
    std::optional<Box> tableCell; // a table's cell: where the table puts it (it has no place of its own)
    uint32_t name = kNoIndex;
    uint32_t appearance = kNoIndex;
    uint32_t objectSlot = kNoIndex; // EngineHost's slot for texts that name this object
    StretchMode stretch = StretchMode::DontStretch;
    ShiftMode shift = ShiftMode::Always;
    ObjectAlign align = ObjectAlign::None; // Bottom and Client follow a stretched band's height
    bool visible = true;
    bool printable = true;
    uint32_t revision = 0;       // the component's revision when it was last read
    uint64_t styleSignature = 0; // styleSignature() of the component when its style was read

    std::unique_ptr<TextObject> text; // Text, and the caption of a barcode
    LineItem line;                    // Line: from/to relative to the band
    ShapeItem shape;
    PictureItem picture;
    std::string pictureSource; // the template's picture property the item was made from
    CheckBoxItem checkBox;
    std::optional<CompiledExpression> valueExpression; // check box Expression / bound picture
    std::string dataField;                             // bound picture / check box field
    std::unique_ptr<BarcodeObject> barcode;
    std::unique_ptr<RichObject> rich;
    PageBands* subreport = nullptr; // the report page a subreport object prints
};

} // namespace velkaro::report
