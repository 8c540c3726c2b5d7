#pragma once

#include "report/model/Appearance.h"
#include "report/model/Layout.h"
#include "report/model/ObjectOptions.h"
#include "report/text/Fonts.h"
#include "report/text/TextLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velkaro::report {

// Prepared pages: what the engine produces and every output (preview, printer, PDF, images,
// exporters) draws from. They are display lists of their own types, never template objects.
//
// Lengths are in 1/96 inch (template units). Item positions are page coordinates: origin at the
// paper's top-left corner, margins already applied. Colours are TColor integers (0x00BBGGRR,
// negative: system colour, colors::kNone: nothing drawn); toRgb() resolves them.
//
// Frames, fills, text formats and object names are shared by index through the tables of the
// PreparedReport, so that an item stays a few dozen bytes plus its laid-out text.

inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

struct Box {
    float left = 0, top = 0, width = 0, height = 0;
    [[nodiscard]] float right() const { return left + width; }
    [[nodiscard]] float bottom() const { return top + height; }
    friend bool operator==(const Box&, const Box&) = default;
};

struct Point {
    float x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The frame and fill of an object; PreparedReport::appearances.
struct ItemAppearance {
    Frame frame;
    Fill fill;
    friend bool operator==(const ItemAppearance&, const ItemAppearance&) = default;
};

// What a text was laid out with; PreparedReport::textFormats. The template's font is kept next to
// the resolved style so that a saved report can be laid out again with another FontLibrary.
struct TextFormat {
    Font font;
    text::TextStyle style;
};

// A text object (memo, system text, the caption of anything that prints text).
struct TextItem {
    Box box;
    text::LaidOutText text; // lines, glyphs, decorations; text.text() is the UTF-8 text
    int32_t fontColor = colors::kBlack;
    uint32_t appearance = kNoIndex; // frame and fill
    uint32_t format = kNoIndex;     // TextFormat the text was laid out with
    uint32_t name = kNoIndex;       // the template object's name
    bool printable = true;          // false: shown in the preview, left off paper
    int16_t rotation = 0;           // 0, 90, 180, 270
    bool clipped = true;            // draw only inside the box
};

enum ArrowBits : uint8_t { kArrowAtStart = 1, kArrowAtEnd = 2 };

// A line or a diagonal, from one point to another.
struct LineItem {
    Point from, to;
    float width = 1;
    int32_t color = colors::kBlack;
    LineStyle style = LineStyle::Solid;
    uint8_t arrows = 0; // ArrowBits
    float arrowLength = 20, arrowWidth = 5;
    uint32_t name = kNoIndex;
    bool printable = true; // false: shown in the preview, left off paper
};

// A shape (report::ShapeKind of the model) drawn in its box with the fill and the frame's line (colour,
// width, style).
struct ShapeItem {
    Box box;
    ShapeKind kind = ShapeKind::Rectangle;
    float curve = 0; // corner radius of a round rectangle
    uint32_t appearance = kNoIndex;
    uint32_t name = kNoIndex;
    bool printable = true; // false: shown in the preview, left off paper
};

// A decoded picture shared by every item that shows it; PreparedReport::pictures.
struct PictureResource {
    std::string format; // "png", "jpeg", "bmp", "gif", "emf", "wmf"
    std::string bytes;  // the file as stored
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// How a picture sits in its box, shared by the copies of an item (the engine copies one per
// printed record); kept out of PictureItem so that the item is no larger than a TextItem.
struct PicturePlacement {
    Box drawRectangle; // where the picture goes after Stretched, KeepAspectRatio and Center
    int32_t transparentColor = colors::kNone; // kNone: no transparent colour
};

struct PictureItem {
    Box box;
    std::shared_ptr<const PicturePlacement> placement; // null: an empty draw rectangle, no transparency
    uint32_t picture = kNoIndex;
    uint32_t appearance = kNoIndex;
    uint32_t name = kNoIndex;
    bool printable = true; // false: shown in the preview, left off paper

    [[nodiscard]] const Box& drawRectangle() const;
    [[nodiscard]] int32_t transparentColor() const;
    // Each setter gives this item a placement of its own; copies keep the old one.
    void setDrawRectangle(const Box& rectangle);
    void setTransparentColor(int32_t color);
};

// Boxes in one allocation holding its own size, so that an item with a list stays small (a
// vector's three pointers would make every item of a page larger). Iterates like a vector.
class BoxList {
public:
    BoxList() = default;
    BoxList(std::initializer_list<Box> boxes);
    BoxList(const BoxList& other);
    BoxList& operator=(const BoxList& other);
    BoxList(BoxList&& other) noexcept = default;
    BoxList& operator=(BoxList&& other) noexcept = default;
    ~BoxList() = default;

    void reserve(size_t count);
    void push_back(const Box& box);
    [[nodiscard]] size_t size() const;
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] Box* begin() { return boxes(); }
    [[nodiscard]] Box* end() { return boxes() + size(); }
    [[nodiscard]] const Box* begin() const { return boxes(); }
    [[nodiscard]] const Box* end() const { return boxes() + size(); }
    [[nodiscard]] const Box& front() const { return boxes()[0]; }
    [[nodiscard]] const Box& back() const { return boxes()[size() - 1]; }
    [[nodiscard]] Box& operator[](size_t index) { return boxes()[index]; }
    [[nodiscard]] const Box& operator[](size_t index) const { return boxes()[index]; }
    friend bool operator==(const BoxList& left, const BoxList& right) {
        return std::equal(left.begin(), left.end(), right.begin(), right.end());
    }

private:
    struct Counts {
        uint32_t size = 0, capacity = 0;
    };
    [[nodiscard]] Counts counts() const;
    [[nodiscard]] Box* boxes() const;
    void grow(size_t capacity);

    std::unique_ptr<std::byte[]> block_; // Counts, then the boxes
};

// A barcode as bars (page coordinates) plus its human-readable text. Never changed once shared:
// whoever moves an item makes a new drawing for it.
struct BarcodeDrawing {
    BoxList bars;
    int32_t color = colors::kBlack;
    Box textBox;
    text::LaidOutText humanText; // empty without ShowText
    uint32_t format = kNoIndex;  // TextFormat of the human-readable text
};

// The drawing is held apart so that a barcode item is no larger than a TextItem.
struct BarcodeItem {
    Box box;
    std::shared_ptr<const BarcodeDrawing> drawing; // null: drawn as an empty BarcodeDrawing
    uint32_t appearance = kNoIndex;
    uint32_t name = kNoIndex;
    bool printable = true; // false: shown in the preview, left off paper

    // *drawing, or an empty drawing without one.
    [[nodiscard]] const BarcodeDrawing& content() const;
};

enum class CheckKind { Cross, Check, LineMark, Plus };

struct CheckBoxItem {
    Box box;
    bool checked = false;
    CheckKind kind = CheckKind::Cross;
    // The mark drawn while unticked (UncheckStyle); none leaves the box empty.
    std::optional<CheckKind> uncheckedKind;
    int32_t color = colors::kBlack;
    uint32_t appearance = kNoIndex;
    uint32_t name = kNoIndex;
    bool printable = true; // false: shown in the preview, left off paper
};

// An object drawn only as its frame and fill (bands with a fill or frame, objects whose content
// cannot be drawn yet).
struct FrameFillItem {
    Box box;
    uint32_t appearance = kNoIndex;
    uint32_t name = kNoIndex;
    bool printable = true; // false: shown in the preview, left off paper
};

using PageItem =
    std::variant<TextItem, LineItem, ShapeItem, PictureItem, BarcodeItem, CheckBoxItem, FrameFillItem>;

// A long report holds hundreds of thousands of items, nearly all texts: no alternative may make
// every item pay for more than a TextItem and the variant's index.
static_assert(sizeof(PageItem) <= 56);

// "text", "line", "shape", "picture", "barcode", "checkbox", "frame".
[[nodiscard]] const char* itemKindName(const PageItem& item);

// The object's Printable: printers and exports to paper skip items that are not printable.
[[nodiscard]] bool isPrintable(const PageItem& item);
void setPrintable(PageItem& item, bool printable);

struct PageMargins {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct PreparedPage {
    double paperWidth = 793.7;   // 1/96 inch
    double paperHeight = 1122.5; // 1/96 inch
    int64_t paperSize = 9;       // Windows paper code
    Orientation orientation = Orientation::Portrait;
    PageMargins margins;         // 1/96 inch
    std::vector<PageItem> items; // paint order
};

// An entry of the report's outline (OutlineText of bands).
struct OutlineEntry {
    std::string title;
    uint32_t page = 0; // index into pages
    float top = 0;     // y on that page
    std::vector<OutlineEntry> children;
};

struct PreparedReportInformation {
    std::string name;
    std::string title;
    std::string author;
    std::string subject;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
    std::vector<ItemAppearance> appearances;
    std::vector<TextFormat> textFormats;
    std::vector<std::string> names;
    std::vector<PictureResource> pictures;
    std::vector<OutlineEntry> outline;
    PreparedReportInformation information;
    // The library the FaceIds of the text formats and laid-out texts belong to. Not owned; it must
    // outlive every use of the texts.
    text::FontLibrary* fonts = nullptr;

    [[nodiscard]] const std::string& nameOf(uint32_t index) const;
};

// 0x00RRGGBB for a TColor; system colours resolve to the usual Windows defaults. kNone gives white.
[[nodiscard]] uint32_t toRgb(int32_t tcolor);
[[nodiscard]] inline bool isNoColor(int32_t tcolor) {
    return tcolor == colors::kNone;
}

} // namespace velkaro::report
