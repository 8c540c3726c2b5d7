/*
 * Decides which rows the designer's property list shows for a component and converts each row's
 * value between its stored attribute text and the text the user sees and types. propertiesOf
 * starts from fixed rows chosen by the component's kind, then adds the attributes it actually
 * stores, typing unknown ones by name and value; commonProperties narrows this to the rows a whole
 * selection shares. shownValue and storedValue are paired: lengths appear in centimetres with a
 * decimal comma, line breaks without CR, colours by name or #RRGGBB, and groups such as Font as
 * one summary line. eventsOf lists the event names offered, fixed by kind plus any stored ones.
 */
#include "report/designer/PropertyCatalogue.h"

#include "base/AsciiCase.h"
#include "report/model/Appearance.h"
#include "report/model/Layout.h"
#include "report/model/ObjectOptions.h"
#include "report/model/PropertyText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velkaro::report::designer {

namespace {

constexpr double kUnitsPerCentimetre = 96.0 / 2.54;

// The helpers fill a PropertyDescription as name, kind, choices and fallback; the fallback is what
// shownValue shows when the attribute is absent.
PropertyDescription text(std::string name) {
    return {std::move(name), PropertyKind::Text, {}, {}};
}
PropertyDescription length(std::string name) {
    return {std::move(name), PropertyKind::Length, {}, "0"};
}
PropertyDescription number(std::string name, std::string fallback) {
    return {std::move(name), PropertyKind::Number, {}, std::move(fallback)};
}
PropertyDescription integer(std::string name, std::string fallback) {
    return {std::move(name), PropertyKind::Integer, {}, std::move(fallback)};
}
PropertyDescription boolean(std::string name, bool fallback) {
    // A boolean is a two-choice list, so it is shown and parsed by the same code as Choice.
    return {std::move(name), PropertyKind::Boolean, {"False", "True"}, fallback ? "True" : "False"};
}
PropertyDescription choice(std::string name, std::vector<std::string> choices) {
    // The first choice is the fallback, so the list passed in must not be empty.
    std::string fallback = choices.front();
    return {std::move(name), PropertyKind::Choice, std::move(choices), std::move(fallback)};
}
PropertyDescription colour(std::string name, std::string fallback) {
    return {std::move(name), PropertyKind::Colour, {}, std::move(fallback)};
}
PropertyDescription group(std::string name, PropertyKind kind) {
    return {std::move(name), kind, {}, {}};
}

// Rows every visual object has, in the order the list shows them; Frame is a single summarised
// row.
std::vector<PropertyDescription> viewProperties() {
    return {text("Name"),
            length("Left"),
            length("Top"),
            length("Width"),
            length("Height"),
            choice("Align", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"}),
            choice("ShiftMode", {"smAlways", "smDontShift", "smWhenOverlapped"}),
            boolean("Visible", true),
            boolean("Printable", true),
            text("TagStr"),
            group("Frame", PropertyKind::Frame)};
}

std::vector<PropertyDescription> textProperties() {
    return {text("Text"),
            text("DataSet"),
            text("DataField"),
            choice("HAlign", {"haLeft", "haRight", "haCenter", "haBlock"}),
            choice("VAlign", {"vaTop", "vaBottom", "vaCenter"}),
            choice("StretchMode", {"smDontStretch", "smActualHeight", "smMaxHeight"}),
            boolean("WordWrap", true),
            boolean("AutoWidth", false),
            boolean("AllowExpressions", true),
            boolean("HideZeros", false),
            integer("Rotation", "0"),
            group("Font", PropertyKind::Font),
            group("DisplayFormat", PropertyKind::DisplayFormat)};
}

std::vector<PropertyDescription> bandProperties(const Component& band) {
    std::vector<PropertyDescription> result{text("Name"),
                                            length("Top"),
                                            length("Height"),
                                            boolean("Visible", true),
                                            boolean("Stretched", false),
                                            boolean("StartNewPage", false),
                                            boolean("KeepTogether", false),
                                            text("Child"),
                                            group("Frame", PropertyKind::Frame)};
    // Data bands add a dataset name and row count; a group header adds its condition.
    const std::optional<BandKind> kind = bandKind(band.className());
    if (kind && isDataBand(*kind)) {
        result.push_back(text("DataSetName"));
        result.push_back(integer("RowCount", "0"));
    }
    if (kind == BandKind::GroupHeader)
        result.push_back(text("Condition"));
    return result;
}

std::vector<PropertyDescription> pageProperties() {
    return {text("Name"),
            number("PaperWidth", "210"),
            number("PaperHeight", "297"),
            integer("PaperSize", "9"),
            choice("Orientation", {"poPortrait", "poLandscape"}),
            number("LeftMargin", "10"),
            number("RightMargin", "10"),
            number("TopMargin", "10"),
            number("BottomMargin", "10"),
            integer("Columns", "0"),
            number("ColumnWidth", "0")};
}

std::vector<PropertyDescription> knownProperties(const Component& component) {
    const ComponentKind kind = componentKind(component.className());
    if (kind == ComponentKind::ReportPage)
        return pageProperties();
    if (kind == ComponentKind::Band)
        return bandProperties(component);
    // Any kind other than page, band or Other gets no fixed rows, and an Other component counts as
    // a visual object only when it stores Left or Width.
    if (kind != ComponentKind::Other || !(component.hasAttribute("Left") || component.hasAttribute("Width")))
        return {};
    std::vector<PropertyDescription> result = viewProperties();
    // The Fill.BackColor row is offered only to objects that do not store a Color attribute.
    if (!component.hasAttribute("Color"))
        result.push_back(colour("Fill.BackColor", std::to_string(colors::kNone)));
    std::vector<PropertyDescription> more;
    switch (objectKind(component.className())) {
    case ObjectKind::Text:
    case ObjectKind::SystemText:
        more = textProperties();
        break;
    case ObjectKind::Picture:
        more = {boolean("Stretched", true), boolean("KeepAspectRatio", true), boolean("Center", false),
                text("FileLink")};
        break;
    case ObjectKind::Line:
        more = {boolean("Diagonal", false)};
        break;
    case ObjectKind::Shape:
        more = {choice("Shape", {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond",
                                 "skDiagonal1", "skDiagonal2"})};
        break;
    case ObjectKind::Barcode:
        more = {text("BarType"), text("Expression"), boolean("ShowText", true),
                group("Font", PropertyKind::Font)};
        break;
    case ObjectKind::CheckBox:
        more = {boolean("Checked", true), text("Expression")};
        break;
    default:
        break;
    }
    result.insert(result.end(), more.begin(), more.end());
    return result;
}

bool isEventName(std::string_view name) {
    // An event is 'On' followed by an upper-case letter: 'OnClick' counts, 'Once' and 'On' do not.
    return name.size() > 2 && name[0] == 'O' && name[1] == 'n' && name[2] >= 'A' && name[2] <= 'Z';
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// A property the class list does not give: typed by what its name says.
PropertyDescription describeAttribute(const Attribute& attribute) {
    // Built once: every fixed row of the view, text and page lists, searched by name ignoring
    // case.
    static const std::vector<PropertyDescription> kAll = [] {
        std::vector<PropertyDescription> all = viewProperties();
        for (auto&& list : {textProperties(), pageProperties()})
            all.insert(all.end(), list.begin(), list.end());
        return all;
    }();
    // A known name keeps its kind, choices and fallback but the attribute's own spelling; the Font
    // and Frame group rows are passed over.
    for (const PropertyDescription& known : kAll)
        if (known.kind != PropertyKind::Font && known.kind != PropertyKind::Frame &&
            equalsIgnoreAsciiCase(known.name, attribute.name))
            return {attribute.name, known.kind, known.choices, known.fallback};
    const std::string_view name = attribute.name;
    // Otherwise the name decides: any name ending in Color, such as 'BorderColor', is a colour
    // with fallback '0'; then a value parseBoolean reads makes a boolean; anything else is text.
    if (name.size() >= 5 && equalsIgnoreAsciiCase(name.substr(name.size() - 5), "Color"))
        return colour(attribute.name, "0");
    if (parseBoolean(attribute.value))
        return boolean(attribute.name, false);
    return text(attribute.name);
}

std::string withDecimalComma(std::string text) {
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string fontSummary(const Font& font) {
    char size[32];
    // Points are rounded to one decimal and printed without trailing zeros, then the dot becomes a
    // comma: 8.5 points and bold give 'Sans, 8,5, negrita' for a font named Sans.
    std::snprintf(size, sizeof size, "%g", std::round(font.points() * 10.0) / 10.0);
    std::string result = font.name + ", " + withDecimalComma(size);
    const std::pair<uint32_t, const char*> styles[] = {{kFontBold, "negrita"},
                                                       {kFontItalic, "cursiva"},
                                                       {kFontUnderline, "subrayada"},
                                                       {kFontStrikeOut, "tachada"}};
    for (const auto& [bit, word] : styles)
        if ((font.style & bit) != 0)
            result += std::string(", ") + word;
    return result;
}

std::string frameSummary(const Frame& frame) {
    // No side set and all four set each get one phrase; otherwise the set sides are listed in
    // left, top, right, bottom order, such as 'izquierdo, inferior'.
    if ((frame.sides & 0x0F) == 0)
        return "Sin bordes";
    if ((frame.sides & 0x0F) == 0x0F)
        return "Todos los bordes";
    std::string result;
    const std::pair<uint32_t, const char*> sides[] = {{kFrameLeft, "izquierdo"},
                                                      {kFrameTop, "superior"},
                                                      {kFrameRight, "derecho"},
                                                      {kFrameBottom, "inferior"}};
    for (const auto& [bit, word] : sides)
        if ((frame.sides & bit) != 0)
            result += (result.empty() ? "" : ", ") + std::string(word);
    return result;
}

std::string formatSummary(const Component& component) {
    // An absent kind and any kind other than the three named ones show as 'Texto'; a non-empty
    // FormatStr is appended after ': '.
    const std::string_view kind = component.attribute("DisplayFormat.Kind", "fkText");
    std::string result = "Texto";
    if (equalsIgnoreAsciiCase(kind, "fkNumeric"))
        result = "Número";
    else if (equalsIgnoreAsciiCase(kind, "fkDateTime"))
        result = "Fecha y hora";
    else if (equalsIgnoreAsciiCase(kind, "fkBoolean"))
        result = "Lógico";
    const std::string_view format = component.attribute("DisplayFormat.FormatStr");
    if (!format.empty())
        result += ": " + std::string(format);
    return result;
}

} // namespace

std::vector<PropertyDescription> propertiesOf(const Component& component) {
    // listed checks the result as it grows, so neither fixed rows nor rows added below are ever
    // repeated, whatever the case of the stored name.
    std::vector<PropertyDescription> result = knownProperties(component);
    const auto listed = [&](std::string_view name) {
        return std::any_of(result.begin(), result.end(),
                           [&](const PropertyDescription& p) { return equalsIgnoreAsciiCase(p.name, name); });
    };
    const auto addGroup = [&](const char* name, PropertyKind kind) {
        if (!listed(name))
            result.push_back(group(name, kind));
    };
    // Stored attributes are visited in their stored order. Every 'Font.', 'Frame.' or
    // 'DisplayFormat.' attribute collapses into its single group row, added at most once; events
    // are left to eventsOf.
    for (const Attribute& attribute : component.attributes()) {
        if (isEventName(attribute.name) || listed(attribute.name))
            continue;
        if (startsWith(attribute.name, "Font."))
            addGroup("Font", PropertyKind::Font);
        else if (startsWith(attribute.name, "Frame."))
            addGroup("Frame", PropertyKind::Frame);
        else if (startsWith(attribute.name, "DisplayFormat."))
            addGroup("DisplayFormat", PropertyKind::DisplayFormat);
        else
            result.push_back(describeAttribute(attribute));
    }
    return result;
}

std::vector<PropertyDescription> commonProperties(const std::vector<Component*>& components) {
    if (components.empty())
        return {};
    // A selection's rows are those of the first component that every other one also has with the
    // same kind and name, ignoring case; order, choices and fallback come from the first.
    std::vector<PropertyDescription> result = propertiesOf(*components.front());
    for (size_t i = 1; i < components.size(); ++i) {
        const std::vector<PropertyDescription> other = propertiesOf(*components[i]);
        std::erase_if(result, [&](const PropertyDescription& property) {
            return std::none_of(other.begin(), other.end(), [&](const PropertyDescription& p) {
                return p.kind == property.kind && equalsIgnoreAsciiCase(p.name, property.name);
            });
        });
    }
    return result;
}

std::string shownValue(const Component& component, const PropertyDescription& property) {
    switch (property.kind) {
    case PropertyKind::Font:
        return fontSummary(readFont(component));
    case PropertyKind::Frame:
        return frameSummary(readFrame(component));
    case PropertyKind::DisplayFormat:
        return formatSummary(component);
    default:
        break;
    }
    const std::string stored(component.attribute(property.name, property.fallback));
    switch (property.kind) {
    case PropertyKind::Text: {
        std::string shown;
        // storedValue writes line breaks as CR LF; dropping every CR shows them as plain LF.
        for (char c : stored)
            if (c != '\r')
                shown += c;
        return shown;
    }
    case PropertyKind::Length: {
        char buffer[64];
        // Units become centimetres with two decimals and a comma: 96 units show as '2,54', and an
        // unparsable value shows as '0,00'.
        std::snprintf(buffer, sizeof buffer, "%.2f", parseNumber(stored).value_or(0.0) / kUnitsPerCentimetre);
        return withDecimalComma(buffer);
    }
    case PropertyKind::Colour:
        // A colour that parses shows by name or as #RRGGBB; one that does not shows as stored.
        if (const std::optional<int32_t> value = parseColor(stored))
            return colourName(*value);
        return stored;
    case PropertyKind::Boolean:
    case PropertyKind::Choice:
        // A stored value matching a choice, ignoring case, shows in the choice's spelling, so
        // 'true' shows as 'True'; anything else shows raw.
        for (const std::string& name : property.choices)
            if (equalsIgnoreAsciiCase(name, stored))
                return name;
        return stored;
    default:
        return stored;
    }
}

// Turns what the user typed into the text to store, or nullopt when it cannot be read, so the edit
// can be refused.
std::optional<std::string> storedValue(const PropertyDescription& property, std::string_view shown) {
    switch (property.kind) {
    case PropertyKind::Text: {
        std::string stored;
        // Any typed CR is dropped and each LF becomes CR LF, the reverse of shownValue.
        for (char c : shown) {
            if (c == '\r')
                continue;
            if (c == '\n')
                stored += '\r';
            stored += c;
        }
        return stored;
    }
    case PropertyKind::Length: {
        const std::optional<double> centimetres = parseNumber(shown);
        if (!centimetres)
            return std::nullopt;
        // Centimetres become units rounded to two decimals: 1 cm is 37.795… units, which rounds to
        // 37.80.
        return formatNumber(std::round(*centimetres * kUnitsPerCentimetre * 100.0) / 100.0);
    }
    case PropertyKind::Number: {
        if (const std::optional<double> value = parseNumber(shown))
            return formatNumber(*value);
        return std::nullopt;
    }
    case PropertyKind::Integer: {
        if (const std::optional<int64_t> value = parseInteger(shown))
            return std::to_string(*value);
        return std::nullopt;
    }
    case PropertyKind::Boolean:
    case PropertyKind::Choice:
        // Blanks around the input are trimmed, and what is stored is the choice's own spelling.
        for (const std::string& name : property.choices)
            if (equalsIgnoreAsciiCase(name, trimBlanks(shown)))
                return name;
        return std::nullopt;
    case PropertyKind::Colour: {
        if (const std::optional<int32_t> value = colourFromName(trimBlanks(shown)))
            return std::to_string(*value);
        return std::nullopt;
    }
    // Group rows and any other kind yield nullopt here.
    default:
        return std::nullopt;
    }
}

std::string colourName(int32_t colour) {
    // Named colours come first; otherwise the value's low byte is red, so 0x00332211 shows as
    // '#112233'.
    for (const NamedColor& named : namedColors())
        if (named.value == colour)
            return std::string(named.name);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", unsigned(colour & 0xFF),
                  unsigned((colour >> 8) & 0xFF), unsigned((colour >> 16) & 0xFF));
    return buffer;
}

std::optional<int32_t> colourFromName(std::string_view name) {
    if (name.size() == 7 && name[0] == '#') {
        // The six hex digits are read by parseInteger with a '$' prefix, then the red and blue
        // bytes swap: '#112233' is stored as 0x332211. Names and other forms go to parseColor.
        const std::optional<int64_t> rgb = parseInteger("$" + std::string(name.substr(1)));
        if (!rgb || *rgb < 0)
            return std::nullopt;
        // #RRGGBB to 0x00BBGGRR
        return int32_t(((*rgb & 0xFF) << 16) | (*rgb & 0xFF00) | ((*rgb >> 16) & 0xFF));
    }
    return parseColor(name);
}

std::vector<std::string> eventsOf(const Component& component) {
    std::vector<std::string> result;
    const ComponentKind kind = componentKind(component.className());
    const std::string& className = component.className();
    if (kind == ComponentKind::Report)
        result = {"OnStartReport",   "OnStopReport", "OnBeginDoc",    "OnEndDoc",
                  "OnProgressStart", "OnProgress",   "OnProgressStop"};
    else if (kind == ComponentKind::ReportPage)
        result = {"OnBeforePrint", "OnAfterPrint", "OnManualBuild"};
    else if (kind == ComponentKind::DialogPage)
        result = {"OnActivate", "OnDeactivate", "OnShow", "OnHide", "OnClick", "OnKeyDown", "OnKeyPress"};
    else if (kind == ComponentKind::Band)
        result = {"OnBeforePrint", "OnAfterPrint", "OnAfterCalcHeight"};
    else if (className.size() > 7 && className.ends_with("Control"))
        result = {"OnClick",  "OnDblClick", "OnEnter",    "OnExit",
                  "OnChange", "OnKeyDown",  "OnKeyPress", "OnKeyUp"};
    else if (kind == ComponentKind::Other)
        result = {"OnBeforePrint", "OnAfterPrint", "OnAfterData", "OnPreviewClick", "OnPreviewDblClick"};
    // Event attributes the component stores but the fixed list lacks are appended in stored order,
    // compared ignoring case, so handlers already attached are listed.
    for (const Attribute& attribute : component.attributes())
        if (isEventName(attribute.name) &&
            std::none_of(result.begin(), result.end(), [&](const std::string& event) {
                return equalsIgnoreAsciiCase(event, attribute.name);
            }))
            result.push_back(attribute.name);
    return result;
}

} // namespace velkaro::report::designer
