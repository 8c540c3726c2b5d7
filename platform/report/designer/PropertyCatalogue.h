#pragma once

#include "report/model/Component.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::designer {

// How the inspector shows and edits a property.
enum class PropertyKind {
    Text,   // as stored; line breaks are CR LF in the template, LF in the editor
    Length, // 1/96 inch stored, centimetres shown
    Number, // a number as stored (millimetres of a page, gaps)
    Integer,
    Boolean,       // "True" / "False"
    Choice,        // one of a fixed list of stored names (haLeft, vaCenter...)
    Colour,        // a TColor integer stored; a colour name or #RRGGBB shown
    Font,          // the Font.* attributes together
    Frame,         // the Frame.* attributes together
    DisplayFormat, // the DisplayFormat.* attributes together
};

struct PropertyDescription {
    std::string name; // the attribute, or "Font", "Frame", "DisplayFormat" for the groups
    PropertyKind kind = PropertyKind::Text;
    std::vector<std::string> choices; // Choice and Boolean: the stored names
    std::string fallback;             // what an absent attribute means
};

// The properties the inspector lists for a component, in order: the ones its class is known to
// have (also when the template does not write them), then every other attribute it carries.
// Attributes of the groups and event handlers (On...) are not listed one by one.
[[nodiscard]] std::vector<PropertyDescription> propertiesOf(const Component& component);

// The properties every one of the components lists (by name), in the first one's order.
[[nodiscard]] std::vector<PropertyDescription> commonProperties(const std::vector<Component*>& components);

// The value as the inspector shows it (Spanish summaries for the groups).
[[nodiscard]] std::string shownValue(const Component& component, const PropertyDescription& property);

// The stored text for what the user typed or chose; nullopt when it does not read as the kind
// (the inspector then says so and changes nothing). Groups are edited by their dialogs.
[[nodiscard]] std::optional<std::string> storedValue(const PropertyDescription& property,
                                                     std::string_view shown);

// Colours as the inspector names them: the colour constants, else "#RRGGBB".
[[nodiscard]] std::string colourName(int32_t colour);
[[nodiscard]] std::optional<int32_t> colourFromName(std::string_view name);

// The events a component offers (OnBeforePrint...), then any other On... attribute it carries.
[[nodiscard]] std::vector<std::string> eventsOf(const Component& component);

} // namespace velkaro::report::designer
