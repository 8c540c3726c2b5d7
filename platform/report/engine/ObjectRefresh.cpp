/*
 * Keeps compiled objects in step with template objects that listeners change between rows.
 * refreshObject always rereads place, size, visibility and the stretch and shift modes, then
 * compares a hash of the remaining attributes with the one stored on the object. Only when that
 * hash differs are frame, fill and text format read again, and internTextFormat then reuses an
 * equal table entry, so styles that repeat add nothing to the shared tables.
 */
#include "report/engine/ObjectCompiler.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <array>

namespace velkaro::report {

namespace {

// Field-by-field equality of two text styles; together with the font it decides whether an
// existing text format can be shared.
bool sameStyle(const text::TextStyle& a, const text::TextStyle& b) {
    return a.face == b.face && a.emSize == b.emSize && a.styleBits == b.styleBits &&
           a.horizontal == b.horizontal && a.vertical == b.vertical && a.wordWrap == b.wordWrap &&
           a.gapX == b.gapX && a.gapY == b.gapY && a.lineSpacing == b.lineSpacing &&
           a.paragraphGap == b.paragraphGap && a.charSpacing == b.charSpacing && a.rotation == b.rotation &&
           a.underlines == b.underlines && a.rightToLeft == b.rightToLeft;
}

// What a handler changes on most rows (place, size, visibility, text) is read directly; anything
// else it changes (font, frame, fill, alignment...) means reading the style again.
constexpr std::array kReadDirectly{std::string_view("Text"),    std::string_view("Memo.Text"),
                                   std::string_view("Visible"), std::string_view("Printable"),
                                   std::string_view("Left"),    std::string_view("Top"),
                                   std::string_view("Width"),   std::string_view("Height"),
                                   std::string_view("Tag"),     std::string_view("Name")};

} // namespace

// Attributes named in kReadDirectly are skipped, ignoring case, so a handler that only moves an
// object or changes its text leaves the signature as it was: changing Left from 10 to 20 keeps the
// hash, while changing a frame colour changes it.
uint64_t styleSignature(const Component& component) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    auto add = [&hash](std::string_view text) {
        for (const char c : text)
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        // The 0xFF byte after each string marks where one string ends, so name "ab" with value "c"
        // hashes differently from name "a" with value "bc".
        hash = (hash ^ 0xFFu) * 1099511628211ull;
    };
    for (const Attribute& attribute : component.attributes()) {
        if (std::any_of(kReadDirectly.begin(), kReadDirectly.end(),
                        [&](std::string_view name) { return equalsIgnoreAsciiCase(name, attribute.name); }))
            continue;
        add(attribute.name);
        add(attribute.value);
    }
    return hash;
}

// Searches from the newest entry back and returns the last index whose font and style are equal. A
// new entry is appended only when none matches, so each lookup costs time in proportion to the
// table's size.
uint32_t ObjectCompiler::internTextFormat(const Font& font, const text::TextStyle& style) {
    for (size_t i = tables_.textFormats.size(); i > 0; --i) {
        const TextFormat& format = tables_.textFormats[i - 1];
        if (format.font == font && sameStyle(format.style, style))
            return uint32_t(i - 1);
    }
    tables_.textFormats.push_back({font, style});
    return uint32_t(tables_.textFormats.size() - 1);
}

// A handler that changes an object on every row (a colour by value) shares the appearances and
// text formats of the rows before it, so the tables stay as small as the styles used.
void ObjectCompiler::refreshObject(CompiledObject& object, const Component& band) {
    const Component& component = *object.component;
    object.revision = component.revision();
    object.box = Box{float(component.left()), float(component.top()), float(component.width()),
                     float(component.height())};
    const ViewOptions view = readViewOptions(component);
    // A table cell keeps the box its grid gave it, and objects placed straight on the report page
    // are not aligned within a band.
    if (object.tableCell)
        object.box = *object.tableCell;
    else if (componentKind(band.className()) != ComponentKind::ReportPage)
        applyAlign(object.box, view.align, band);
    object.stretch = view.stretchMode;
    object.shift = view.shiftMode;
    object.align = view.align;
    object.visible = view.visible;
    object.printable = view.printable;
    // Lines are compiled again before the signature test because a move or resize alone leaves the
    // signature unchanged but still moves their end points.
    if (object.kind == CompiledKind::Line)
        compileLine(object, component); // its end points follow the box
    const uint64_t signature = styleSignature(component);
    // An equal signature means every attribute outside kReadDirectly is as it was last read, so
    // the appearance and format tables are left alone.
    if (signature == object.styleSignature)
        return;
    object.styleSignature = signature;
    // Gradient objects keep the appearance index they were compiled with.
    if (object.kind != CompiledKind::Gradient)
        object.appearance = internAppearance({readFrame(component), readFill(component)});
    switch (object.kind) {
    case CompiledKind::Text: {
        TextObject& text = *object.text;
        const TextObjectOptions options = readTextObjectOptions(component);
        // An object without a font of its own takes the band's font, read from the band component.
        const Font font = hasOwnFont(component) ? readFont(component) : readFont(band);
        uint32_t added = kNoIndex;
        const text::TextStyle style = textStyle(component, options, font, added);
        tables_.textFormats.pop_back(); // textStyle() appended it; share an equal one instead
        text.style = style;
        text.textFormat = internTextFormat(font, style);
        text.fontColor = font.color;
        break;
    }
    case CompiledKind::Shape:
        compileShape(object, component);
        break;
    // Check box and picture items hold their own copy of the appearance index, which must follow
    // the newly interned one.
    case CompiledKind::CheckBox:
        object.checkBox.appearance = object.appearance;
        break;
    case CompiledKind::Picture:
        object.picture.appearance = object.appearance;
        break;
    case CompiledKind::RichText:
    case CompiledKind::Line:
    case CompiledKind::Barcode:
    case CompiledKind::Gradient:
    case CompiledKind::FrameOnly:
    case CompiledKind::Subreport:
        break;
    }
}

} // namespace velkaro::report
