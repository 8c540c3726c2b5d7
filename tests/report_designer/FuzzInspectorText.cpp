// Fuzz target: template script text as the Eventos tab reads and extends it, and typed property
// values as the inspector reads them (any text a template or the user may hold).
#include "report/designer/PropertyCatalogue.h"
#include "report/designer/ScriptProcedures.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro::report::designer;
    const std::string text(reinterpret_cast<const char*>(data), size);

    (void)hasProcedure(text, "Memo1OnBeforePrint");
    // A procedure added is a procedure the script then declares.
    if (!hasProcedure(withEmptyProcedure(text, "Nuevo_1"), "Nuevo_1"))
        __builtin_trap();

    const PropertyKind kinds[] = {PropertyKind::Length, PropertyKind::Number, PropertyKind::Integer,
                                  PropertyKind::Colour, PropertyKind::Text};
    for (PropertyKind kind : kinds) {
        const PropertyDescription property{"Valor", kind, {}, {}};
        (void)storedValue(property, text);
    }
    const PropertyDescription choice{"HAlign", PropertyKind::Choice, {"haLeft", "haRight"}, "haLeft"};
    if (const std::optional<std::string> stored = storedValue(choice, text);
        stored && *stored != "haLeft" && *stored != "haRight")
        __builtin_trap();
    if (const std::optional<int32_t> colour = colourFromName(text))
        (void)colourName(*colour);
    return 0;
}
