/*
 * Writes a prepared report as the XML that loadPreparedReport reads back. It writes the root
 * element with the version and information attributes, then the shared tables (appearances,
 * formats, names, Base64 pictures), then the outline, then one page element per page. ItemWriter
 * is applied with std::visit and turns each item into the child element whose tag the reader
 * dispatches on. Table references are written as plain indices, and absent ones are left out.
 * Texts are stored as source text rather than laid-out lines, so the reader rebuilds them with its
 * own layouter.
 */
#include "report/pages/PreparedReportFile.h"
#include "report/pages/PreparedReportXml.h"

#include <pugixml.hpp>

#include <sstream>

namespace velkaro::report {

namespace {

// Uses the same attribute names and prefixes that readBox expects.
void setBox(pugi::xml_node node, const Box& box, const char* prefix = "") {
    const std::string p(prefix);
    node.append_attribute((p + "x").c_str()) = box.left;
    node.append_attribute((p + "y").c_str()) = box.top;
    node.append_attribute((p + "w").c_str()) = box.width;
    node.append_attribute((p + "h").c_str()) = box.height;
}

// kNoIndex is written as no attribute at all, which readIndex turns back into kNoIndex.
void setIndex(pugi::xml_node node, const char* name, uint32_t index) {
    if (index != kNoIndex)
        node.append_attribute(name) = index;
}

// The text to lay out again: the whole text, or only the lines shown when the item holds a
// slice of a split text.
std::string sourceText(const text::LaidOutText& laidOut) {
    // With no lines there is nothing to slice, so the whole text is kept.
    const std::string_view whole = laidOut.text();
    if (laidOut.lineCount() == 0)
        return std::string(whole);
    const bool startsAtBeginning = laidOut.line(0).textBegin == 0;
    size_t end = laidOut.line(laidOut.lineCount() - 1).textEnd;
    while (end < whole.size() && (whole[end] == ' ' || whole[end] == '\r' || whole[end] == '\n'))
        ++end;
    if (startsAtBeginning && end >= whole.size())
        return std::string(whole);
    // Otherwise the lines shown are joined with "\r\n", e.g. lines "abc" and "def" of a split text
    // give "abc\r\ndef", whatever separated them in the original.
    std::string lines;
    for (size_t i = 0; i < laidOut.lineCount(); ++i) {
        const text::TextLine& line = laidOut.line(i);
        if (i > 0)
            lines += "\r\n";
        // A line whose range is reversed or runs past the text contributes nothing, leaving an
        // empty line rather than reading outside the string.
        if (line.textBegin <= line.textEnd && line.textEnd <= whole.size())
            lines.append(whole.substr(line.textBegin, line.textEnd - line.textBegin));
    }
    return lines;
}

void writeFrameLine(pugi::xml_node node, const char* prefix, const FrameLine& line) {
    const std::string p(prefix);
    node.append_attribute((p + "color").c_str()) = line.color;
    node.append_attribute((p + "style").c_str()) = lineStyleName(line.style).c_str();
    node.append_attribute((p + "width").c_str()) = line.width;
}

void writeAppearance(pugi::xml_node node, const ItemAppearance& appearance) {
    const Frame& frame = appearance.frame;
    node.append_attribute("sides") = frame.sides;
    // The frame's own line is packed into a temporary FrameLine so the same writer produces the
    // unprefixed attributes.
    writeFrameLine(node, "", FrameLine{frame.color, frame.style, frame.width});
    writeFrameLine(node, "left-", frame.left);
    writeFrameLine(node, "top-", frame.top);
    writeFrameLine(node, "right-", frame.right);
    writeFrameLine(node, "bottom-", frame.bottom);
    node.append_attribute("shadow") = frame.dropShadow;
    node.append_attribute("shadow-width") = frame.shadowWidth;
    node.append_attribute("shadow-color") = frame.shadowColor;
    const Fill& fill = appearance.fill;
    node.append_attribute("fill") = fillKindName(fill.kind);
    node.append_attribute("back") = fill.backColor;
    node.append_attribute("fore") = fill.foreColor;
    node.append_attribute("brush") = fill.brushStyle.c_str();
    node.append_attribute("gradient-start") = fill.gradientStartColor;
    node.append_attribute("gradient-end") = fill.gradientEndColor;
    node.append_attribute("gradient") = fill.gradientStyle.c_str();
}

void writeFormat(pugi::xml_node node, const TextFormat& format) {
    node.append_attribute("font") = format.font.name.c_str();
    node.append_attribute("height") = format.font.height;
    node.append_attribute("color") = format.font.color;
    node.append_attribute("style") = format.font.style;
    node.append_attribute("charset") = format.font.charset;
    const text::TextStyle& style = format.style;
    node.append_attribute("em") = style.emSize;
    node.append_attribute("bits") = style.styleBits;
    node.append_attribute("halign") = int(style.horizontal);
    node.append_attribute("valign") = int(style.vertical);
    node.append_attribute("wrap") = style.wordWrap;
    node.append_attribute("gapx") = style.gapX;
    node.append_attribute("gapy") = style.gapY;
    node.append_attribute("spacing") = style.lineSpacing;
    node.append_attribute("paragraph") = style.paragraphGap;
    node.append_attribute("charspacing") = style.charSpacing;
    node.append_attribute("rotation") = style.rotation;
    node.append_attribute("underlines") = style.underlines;
    node.append_attribute("rtl") = style.rightToLeft;
}

void writeOutline(pugi::xml_node parent, const std::vector<OutlineEntry>& entries) {
    for (const OutlineEntry& entry : entries) {
        pugi::xml_node node = parent.append_child("entry");
        node.append_attribute("title") = entry.title.c_str();
        node.append_attribute("page") = entry.page;
        node.append_attribute("y") = entry.top;
        writeOutline(node, entry.children);
    }
}

// page is the page element; each overload appends one child, and the caller then reaches it
// through last_child().
struct ItemWriter {
    pugi::xml_node page;

    void operator()(const TextItem& item) {
        pugi::xml_node node = page.append_child("text");
        setBox(node, item.box);
        node.append_attribute("color") = item.fontColor;
        setIndex(node, "appearance", item.appearance);
        setIndex(node, "format", item.format);
        setIndex(node, "name", item.name);
        node.append_attribute("clipped") = item.clipped;
        // The body holds the source text from sourceText, which may be only the slice this item
        // shows.
        node.text() = sourceText(item.text).c_str();
    }
    void operator()(const LineItem& item) {
        pugi::xml_node node = page.append_child("line");
        node.append_attribute("x1") = item.from.x;
        node.append_attribute("y1") = item.from.y;
        node.append_attribute("x2") = item.to.x;
        node.append_attribute("y2") = item.to.y;
        node.append_attribute("width") = item.width;
        node.append_attribute("color") = item.color;
        node.append_attribute("style") = lineStyleName(item.style).c_str();
        node.append_attribute("arrows") = item.arrows;
        node.append_attribute("arrow-length") = item.arrowLength;
        node.append_attribute("arrow-width") = item.arrowWidth;
        setIndex(node, "name", item.name);
    }
    void operator()(const ShapeItem& item) {
        pugi::xml_node node = page.append_child("shape");
        setBox(node, item.box);
        node.append_attribute("kind") = int(item.kind);
        node.append_attribute("curve") = item.curve;
        setIndex(node, "appearance", item.appearance);
        setIndex(node, "name", item.name);
    }
    void operator()(const PictureItem& item) {
        pugi::xml_node node = page.append_child("picture");
        setBox(node, item.box);
        // The drawing rectangle and transparent colour come from the item's accessors; the reader
        // rebuilds the shared placement from them.
        setBox(node, item.drawRectangle(), "draw-");
        setIndex(node, "picture", item.picture);
        node.append_attribute("transparent") = item.transparentColor();
        setIndex(node, "appearance", item.appearance);
        setIndex(node, "name", item.name);
    }
    void operator()(const BarcodeItem& item) {
        pugi::xml_node node = page.append_child("barcode");
        const BarcodeDrawing& drawing = item.content();
        setBox(node, item.box);
        setBox(node, drawing.textBox, "text-");
        node.append_attribute("color") = drawing.color;
        setIndex(node, "format", drawing.format);
        setIndex(node, "appearance", item.appearance);
        setIndex(node, "name", item.name);
        // Only the caption's source string is stored; the reader lays it out again, and only when
        // a format index is present.
        node.append_attribute("text") = drawing.humanText.text().c_str();
        for (const Box& bar : drawing.bars)
            setBox(node.append_child("bar"), bar);
    }
    void operator()(const CheckBoxItem& item) {
        pugi::xml_node node = page.append_child("checkbox");
        setBox(node, item.box);
        node.append_attribute("checked") = item.checked;
        node.append_attribute("kind") = int(item.kind);
        // Written only when set, so the reader leaves the optional empty otherwise.
        if (item.uncheckedKind)
            node.append_attribute("unchecked-kind") = int(*item.uncheckedKind);
        node.append_attribute("color") = item.color;
        setIndex(node, "appearance", item.appearance);
        setIndex(node, "name", item.name);
    }
    void operator()(const FrameFillItem& item) {
        pugi::xml_node node = page.append_child("frame");
        setBox(node, item.box);
        setIndex(node, "appearance", item.appearance);
        setIndex(node, "name", item.name);
    }
};

} // namespace

std::string savePreparedReport(const PreparedReport& report) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kPreparedReportElement);
    // The reader rejects any version other than this exact one.
    root.append_attribute("version") = kPreparedReportVersion;
    root.append_attribute("name") = report.information.name.c_str();
    root.append_attribute("title") = report.information.title.c_str();
    root.append_attribute("author") = report.information.author.c_str();
    root.append_attribute("subject") = report.information.subject.c_str();
    pugi::xml_node appearances = root.append_child("appearances");
    for (const ItemAppearance& appearance : report.appearances)
        writeAppearance(appearances.append_child("appearance"), appearance);
    pugi::xml_node formats = root.append_child("formats");
    for (const TextFormat& format : report.textFormats)
        writeFormat(formats.append_child("format"), format);
    pugi::xml_node names = root.append_child("names");
    for (const std::string& name : report.names)
        names.append_child("name").text() = name.c_str();
    pugi::xml_node pictures = root.append_child("pictures");
    for (const PictureResource& picture : report.pictures) {
        pugi::xml_node node = pictures.append_child("picture");
        node.append_attribute("format") = picture.format.c_str();
        node.append_attribute("width") = picture.pixelWidth;
        node.append_attribute("height") = picture.pixelHeight;
        node.text() = encodeBase64(picture.bytes).c_str();
    }
    // The outline comes before the pages, and its page numbers are written as raw indices, which
    // the reader checks against the page count.
    writeOutline(root.append_child("outline"), report.outline);
    for (const PreparedPage& page : report.pages) {
        pugi::xml_node node = root.append_child("page");
        node.append_attribute("width") = page.paperWidth;
        node.append_attribute("height") = page.paperHeight;
        node.append_attribute("paper") = page.paperSize;
        node.append_attribute("landscape") = page.orientation == Orientation::Landscape;
        node.append_attribute("left") = page.margins.left;
        node.append_attribute("top") = page.margins.top;
        node.append_attribute("right") = page.margins.right;
        node.append_attribute("bottom") = page.margins.bottom;
        ItemWriter writer{node};
        for (const PageItem& item : page.items) {
            std::visit(writer, item);
            // Only the non-default false is written, and it goes on the element the visitor just
            // appended; the reader assumes true when the attribute is absent.
            if (!isPrintable(item))
                node.last_child().append_attribute("printable") = false;
        }
    }
    std::ostringstream out;
    // Indented with one space per level and encoded as UTF-8, the encoding the loader parses with.
    document.save(out, " ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

} // namespace velkaro::report
