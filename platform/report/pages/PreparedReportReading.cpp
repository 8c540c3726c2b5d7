/*
 * Loads a prepared report from XML by parsing it with pugixml, checking the root element and its
 * version, and then reading the shared tables (appearances, formats, names, pictures) before the
 * outline and the pages. That order matters: page items and outline entries refer to those tables,
 * and to the page count, by index, and readIndex checks each index against the size already read.
 * Every length goes through length() and every index through readIndex(), and both reject the file
 * through refuse(). PageReader turns each element inside a page into one item and lays texts out
 * again with the caller's layouter.
 */
#include "report/pages/PreparedReportFile.h"
#include "report/pages/PreparedReportXml.h"

#include <pugixml.hpp>

#include <cmath>
#include <limits>

namespace velkaro::report {

namespace {

// Caps the recursion in readOutline, so a deeply nested outline rejects the file instead of using
// up the stack.
constexpr size_t kMaximumOutlineDepth = 64;

// All rejections go through here, so every error has the same prefix and the same exception type.
[[noreturn]] void refuse(const std::string& reason) {
    throw PreparedReportError("El archivo no es un informe preparado válido: " + reason);
}

// Finite and within what a page can hold; anything else refuses the file.
float length(pugi::xml_node node, const char* name) {
    // A missing or unparsable attribute reads as 0, so an absent length is zero rather than an
    // error; NaN, infinities and values such as 2e7 are rejected.
    const double value = node.attribute(name).as_double(0);
    if (!std::isfinite(value) || std::fabs(value) > 1e7)
        refuse(std::string("valor fuera de rango en «") + name + "»");
    return float(value);
}

// The prefix lets several boxes share one element, for example "x", "y", "w", "h" for the item and
// "draw-x" … "draw-h" for a picture's drawing rectangle.
Box readBox(pugi::xml_node node, const char* prefix = "") {
    const std::string p(prefix);
    return Box{length(node, (p + "x").c_str()), length(node, (p + "y").c_str()),
               length(node, (p + "w").c_str()), length(node, (p + "h").c_str())};
}

// An absent attribute means "no entry" and returns kNoIndex; a present one must name an existing
// row, e.g. "2" passes for a table of 3 while "3" is rejected.
uint32_t readIndex(pugi::xml_node node, const char* name, size_t tableSize) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return kNoIndex;
    // An unparsable value falls back to the largest unsigned value, which is never below
    // tableSize, so it is rejected rather than read as 0. This check is what lets later code index
    // tables with operator[] directly.
    const unsigned long long value = attribute.as_ullong(std::numeric_limits<unsigned long long>::max());
    if (value >= tableSize)
        refuse(std::string("índice fuera de la tabla en «") + name + "»");
    return uint32_t(value);
}

// When the attribute is absent the caller's fallback colour is used.
int32_t readColor(pugi::xml_node node, const char* name, int32_t fallback) {
    return int32_t(node.attribute(name).as_llong(fallback));
}

FrameLine readFrameLine(pugi::xml_node node, const char* prefix) {
    const std::string p(prefix);
    return FrameLine{readColor(node, (p + "color").c_str(), colors::kBlack),
                     parseLineStyle(node.attribute((p + "style").c_str()).as_string()),
                     double(length(node, (p + "width").c_str()))};
}

ItemAppearance readAppearance(pugi::xml_node node) {
    ItemAppearance appearance;
    Frame& frame = appearance.frame;
    // Masked to the low four bits, so the stored value always lies in 0..15.
    frame.sides = node.attribute("sides").as_uint(0) & 15u;
    // The frame's own line uses unprefixed attributes and is copied member by member, because
    // Frame keeps colour, style and width as separate fields while each side holds a whole
    // FrameLine.
    const FrameLine own = readFrameLine(node, "");
    frame.color = own.color;
    frame.style = own.style;
    frame.width = own.width;
    frame.left = readFrameLine(node, "left-");
    frame.top = readFrameLine(node, "top-");
    frame.right = readFrameLine(node, "right-");
    frame.bottom = readFrameLine(node, "bottom-");
    frame.dropShadow = node.attribute("shadow").as_bool(false);
    frame.shadowWidth = length(node, "shadow-width");
    frame.shadowColor = readColor(node, "shadow-color", colors::kBlack);
    Fill& fill = appearance.fill;
    fill.kind = fillKindFromName(node.attribute("fill").as_string());
    fill.backColor = readColor(node, "back", colors::kNone);
    fill.foreColor = readColor(node, "fore", colors::kBlack);
    fill.brushStyle = node.attribute("brush").as_string("bsSolid");
    fill.gradientStartColor = readColor(node, "gradient-start", colors::kWhite);
    fill.gradientEndColor = readColor(node, "gradient-end", colors::kBlack);
    fill.gradientStyle = node.attribute("gradient").as_string("gsHorizontal");
    return appearance;
}

TextFormat readFormat(pugi::xml_node node, text::FontLibrary& fonts) {
    TextFormat format;
    format.font.name = node.attribute("font").as_string("Arial");
    format.font.height = node.attribute("height").as_llong(-13);
    format.font.color = readColor(node, "color", colors::kBlack);
    format.font.style = node.attribute("style").as_uint(0) & 15u;
    format.font.charset = node.attribute("charset").as_llong(1);
    text::TextStyle& style = format.style;
    // Resolution has to follow the three reads above, since name, style and charset together
    // choose the face in the caller's library.
    style.face = fonts.resolve(format.font.name, format.font.style, format.font.charset);
    style.emSize = length(node, "em");
    style.styleBits = node.attribute("bits").as_uint(0) & 15u;
    // Out-of-range values are clamped to the last enumerator (3 for horizontal, 2 for vertical),
    // so the casts always produce a listed value.
    style.horizontal = HorizontalAlign(std::min(node.attribute("halign").as_uint(0), 3u));
    style.vertical = VerticalAlign(std::min(node.attribute("valign").as_uint(0), 2u));
    style.wordWrap = node.attribute("wrap").as_bool(true);
    style.gapX = length(node, "gapx");
    style.gapY = length(node, "gapy");
    style.lineSpacing = length(node, "spacing");
    style.paragraphGap = length(node, "paragraph");
    style.charSpacing = length(node, "charspacing");
    // Brings any angle into 0..359 and then rounds it down to a multiple of 90, e.g. -100 → -100 +
    // 360 = 260 → 180, and 450 → 90.
    style.rotation = (((node.attribute("rotation").as_int(0) % 360) + 360) % 360) / 90 * 90;
    style.underlines = node.attribute("underlines").as_bool(false);
    style.rightToLeft = node.attribute("rtl").as_bool(false);
    return format;
}

// The depth starts at 0 for the outline element's own entries and grows by one for each nested
// level.
void readOutline(pugi::xml_node parent, std::vector<OutlineEntry>& entries, size_t pages, size_t depth) {
    if (depth > kMaximumOutlineDepth)
        refuse("índice demasiado anidado");
    for (pugi::xml_node node : parent.children("entry")) {
        OutlineEntry& entry = entries.emplace_back();
        entry.title = node.attribute("title").as_string();
        // The page index is checked against the number of page elements; with no pages, any page
        // attribute is rejected.
        entry.page = readIndex(node, "page", pages);
        // An entry without a page attribute points at the first page.
        if (entry.page == kNoIndex)
            entry.page = 0;
        entry.top = length(node, "y");
        readOutline(node, entry.children, pages, depth + 1);
    }
}

// Holds references to the report being built (and must not outlive it), so its index checks see
// the tables that loadPreparedReport has already filled.
class PageReader {
public:
    PageReader(PreparedReport& report, text::TextLayouter& layouter) : report_(report), layouter_(layouter) {}

    // Non-element children such as whitespace or comments have an empty name, match no kind and
    // are skipped; an unknown element rejects the file.
    void read(pugi::xml_node node, PreparedPage& page) {
        for (pugi::xml_node item : node.children()) {
            const std::string_view kind = item.name();
            if (kind == "text")
                page.items.emplace_back(std::in_place_type<TextItem>, readText(item));
            else if (kind == "line")
                page.items.emplace_back(std::in_place_type<LineItem>, readLine(item));
            else if (kind == "shape")
                page.items.emplace_back(std::in_place_type<ShapeItem>, readShape(item));
            else if (kind == "picture")
                page.items.emplace_back(std::in_place_type<PictureItem>, readPicture(item));
            else if (kind == "barcode")
                page.items.emplace_back(std::in_place_type<BarcodeItem>, readBarcode(item));
            else if (kind == "checkbox")
                page.items.emplace_back(std::in_place_type<CheckBoxItem>, readCheckBox(item));
            else if (kind == "frame")
                page.items.emplace_back(std::in_place_type<FrameFillItem>, readBox(item), appearance(item),
                                        name(item));
            else if (item.type() == pugi::node_element)
                refuse("elemento desconocido «" + std::string(kind) + "»");
            // This runs only for element nodes, which by now have each pushed exactly one item, so
            // back() is this element's item. Items are printable unless the file says otherwise,
            // matching the writer, which writes only false.
            if (item.type() == pugi::node_element)
                setPrintable(page.items.back(), item.attribute("printable").as_bool(true));
        }
    }

private:
    uint32_t appearance(pugi::xml_node node) {
        return readIndex(node, "appearance", report_.appearances.size());
    }
    uint32_t name(pugi::xml_node node) { return readIndex(node, "name", report_.names.size()); }
    uint32_t format(pugi::xml_node node) { return readIndex(node, "format", report_.textFormats.size()); }

    TextItem readText(pugi::xml_node node) {
        TextItem item;
        item.box = readBox(node);
        item.fontColor = readColor(node, "color", colors::kBlack);
        item.appearance = appearance(node);
        item.format = format(node);
        item.name = name(node);
        item.clipped = node.attribute("clipped").as_bool(true);
        // Text without a format is laid out with a default TextStyle.
        const text::TextStyle style =
            item.format == kNoIndex ? text::TextStyle{} : report_.textFormats[item.format].style;
        item.rotation = int16_t(style.rotation);
        // The shown text is rebuilt from the stored source text within the item's own box.
        item.text = layouter_.layout(node.text().get(), style, item.box.width, item.box.height);
        return item;
    }
    LineItem readLine(pugi::xml_node node) {
        LineItem item;
        item.from = {length(node, "x1"), length(node, "y1")};
        item.to = {length(node, "x2"), length(node, "y2")};
        item.width = length(node, "width");
        item.color = readColor(node, "color", colors::kBlack);
        item.style = parseLineStyle(node.attribute("style").as_string());
        item.arrows = uint8_t(node.attribute("arrows").as_uint(0) & 3u);
        item.arrowLength = length(node, "arrow-length");
        item.arrowWidth = length(node, "arrow-width");
        item.name = name(node);
        return item;
    }
    ShapeItem readShape(pugi::xml_node node) {
        ShapeItem item;
        item.box = readBox(node);
        // Kinds above Diagonal2 are clamped to Diagonal2.
        item.kind = ShapeKind(std::min(node.attribute("kind").as_uint(0), unsigned(ShapeKind::Diagonal2)));
        item.curve = length(node, "curve");
        item.appearance = appearance(node);
        item.name = name(node);
        return item;
    }
    PictureItem readPicture(pugi::xml_node node) {
        PictureItem item;
        item.box = readBox(node);
        const Box drawRectangle = readBox(node, "draw-");
        item.picture = readIndex(node, "picture", report_.pictures.size());
        // The drawing rectangle and transparent colour are stored together in a shared, immutable
        // placement.
        item.placement = std::make_shared<const PicturePlacement>(
            PicturePlacement{drawRectangle, readColor(node, "transparent", colors::kNone)});
        item.appearance = appearance(node);
        item.name = name(node);
        return item;
    }
    BarcodeItem readBarcode(pugi::xml_node node) {
        BarcodeItem item;
        item.box = readBox(node);
        // Built on the heap and filled first, then moved into the item at the end.
        auto drawing = std::make_shared<BarcodeDrawing>();
        drawing->textBox = readBox(node, "text-");
        drawing->color = readColor(node, "color", colors::kBlack);
        drawing->format = format(node);
        item.appearance = appearance(node);
        item.name = name(node);
        // Each "bar" child gives one bar rectangle, in file order.
        for (pugi::xml_node bar : node.children("bar"))
            drawing->bars.push_back(readBox(bar));
        const std::string_view caption = node.attribute("text").as_string();
        // The caption is laid out only when it is non-empty and has a format, because its style
        // comes from that format; the format index was read above.
        if (!caption.empty() && drawing->format != kNoIndex) {
            const text::TextStyle& style = report_.textFormats[drawing->format].style;
            // At 90 or 270 degrees the text box's sides are swapped before layout, e.g. a box 10
            // wide and 80 high lays out as 80 wide and 10 high.
            const bool turned = style.rotation == 90 || style.rotation == 270;
            const Box& textBox = drawing->textBox;
            drawing->humanText = layouter_.layout(caption, style, turned ? textBox.height : textBox.width,
                                                  turned ? textBox.width : textBox.height);
        }
        item.drawing = std::move(drawing);
        return item;
    }
    CheckBoxItem readCheckBox(pugi::xml_node node) {
        CheckBoxItem item;
        item.box = readBox(node);
        item.checked = node.attribute("checked").as_bool(false);
        // Kinds above Plus are clamped to Plus.
        item.kind = CheckKind(std::min(node.attribute("kind").as_uint(0), unsigned(CheckKind::Plus)));
        // The unchecked kind stays empty unless the attribute is present, which matches the
        // writer.
        if (const pugi::xml_attribute unchecked = node.attribute("unchecked-kind"))
            item.uncheckedKind = CheckKind(std::min(unchecked.as_uint(0), unsigned(CheckKind::Plus)));
        item.color = readColor(node, "color", colors::kBlack);
        item.appearance = appearance(node);
        item.name = name(node);
        return item;
    }

    PreparedReport& report_;
    text::TextLayouter& layouter_;
};

} // namespace

PreparedReport loadPreparedReport(std::string_view xml, text::TextLayouter& layouter) {
    pugi::xml_document document;
    // The buffer is parsed with its explicit length as UTF-8, so it does not need a terminating
    // zero.
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        refuse(std::string("XML ilegible (") + parsed.description() + ")");
    const pugi::xml_node root = document.child(kPreparedReportElement);
    if (!root)
        refuse("falta el elemento principal");
    // The version must match exactly; a missing or unparsable version reads as 0.
    if (root.attribute("version").as_int(0) != kPreparedReportVersion)
        refuse("versión desconocida");
    PreparedReport report;
    // The result refers to the layouter's font library, which must therefore outlive it.
    report.fonts = &layouter.fonts();
    report.information = {root.attribute("name").as_string(), root.attribute("title").as_string(),
                          root.attribute("author").as_string(), root.attribute("subject").as_string()};
    // The tables must be filled before the pages, because page items are checked against their
    // sizes.
    for (pugi::xml_node node : root.child("appearances").children("appearance"))
        report.appearances.push_back(readAppearance(node));
    for (pugi::xml_node node : root.child("formats").children("format"))
        report.textFormats.push_back(readFormat(node, layouter.fonts()));
    for (pugi::xml_node node : root.child("names").children("name"))
        report.names.emplace_back(node.text().get());
    for (pugi::xml_node node : root.child("pictures").children("picture")) {
        PictureResource picture;
        picture.format = node.attribute("format").as_string();
        picture.pixelWidth = node.attribute("width").as_int(0);
        picture.pixelHeight = node.attribute("height").as_int(0);
        // Picture bytes are stored in the file as Base64 text.
        picture.bytes = decodeBase64(node.text().get());
        report.pictures.push_back(std::move(picture));
    }
    // Pages are counted before the outline is read, so outline page indices can be checked even
    // though the pages themselves are read afterwards.
    const size_t pageCount =
        size_t(std::distance(root.children("page").begin(), root.children("page").end()));
    readOutline(root.child("outline"), report.outline, pageCount, 0);
    PageReader reader(report, layouter);
    for (pugi::xml_node node : root.children("page")) {
        PreparedPage& page = report.pages.emplace_back();
        page.paperWidth = length(node, "width");
        page.paperHeight = length(node, "height");
        page.paperSize = node.attribute("paper").as_llong(9);
        page.orientation =
            node.attribute("landscape").as_bool(false) ? Orientation::Landscape : Orientation::Portrait;
        // The margins are read in the order left, top, right, bottom.
        page.margins = {length(node, "left"), length(node, "top"), length(node, "right"),
                        length(node, "bottom")};
        reader.read(node, page);
    }
    return report;
}

} // namespace velkaro::report
