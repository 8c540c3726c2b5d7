/*
 * Lets a script read, write and call members of a report template's components and datasets, the
 * report's variables and a Report object. Each entry point works from an object name and a list of
 * member steps. The constructor indexes every named component in the tree once, and later lookups
 * use that index instead of walking the tree. read tries Engine, then Report, then a component,
 * then a dataset, then any component again; call differs from read only for Engine and Report.
 * Writes store text in component attributes, and reads parse that text back, so values round-trip
 * through strings; a per-dataset record counter is kept alongside each dataset's own cursor.
 */
#include "report/script/TemplateObjects.h"

#include "base/AsciiCase.h"
#include "base/Error.h"
#include "report/language/Values.h"
#include "report/model/Appearance.h"

#include <array>
#include <cmath>

namespace velkaro::report {

namespace {

// Properties read as numbers. attributeValue returns an integer when the stored number is whole,
// so a script sees Left as 10 rather than 10.0.
constexpr std::array kNumericProperties{
    std::string_view("Left"),        std::string_view("Top"),          std::string_view("Width"),
    std::string_view("Height"),      std::string_view("Font.Size"),    std::string_view("Font.Color"),
    std::string_view("Font.Style"),  std::string_view("Color"),        std::string_view("Frame.Typ"),
    std::string_view("Frame.Width"), std::string_view("Frame.Color"),  std::string_view("Fill.BackColor"),
    std::string_view("ItemIndex"),   std::string_view("ModalResult"),  std::string_view("Tag"),
    std::string_view("Rotation"),    std::string_view("Font.Charset"), std::string_view("MaxLength"),
};
// Boolean properties that read as True when the component has no such attribute; those in
// kFalseByDefault read as False, and any other missing attribute reads as an empty string.
constexpr std::array kTrueByDefault{std::string_view("Visible"), std::string_view("Printable"),
                                    std::string_view("Enabled")};
constexpr std::array kFalseByDefault{
    std::string_view("Checked"),      std::string_view("ReadOnly"),
    std::string_view("AutoWidth"),    std::string_view("StartNewPage"),
    std::string_view("KeepTogether"), std::string_view("PrintIfDetailEmpty")};
// These are matched as substrings of the class name, so any class whose name contains, say,
// "Query" counts as a database component.
constexpr std::array kDatabaseClassParts{std::string_view("Query"),      std::string_view("Table"),
                                         std::string_view("Database"),   std::string_view("Connection"),
                                         std::string_view("StoredProc"), std::string_view("Transaction")};

// Linear, case-insensitive scan; the lists are a few entries long.
template <size_t N> bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    for (std::string_view entry : list) {
        if (equalsIgnoreAsciiCase(entry, name))
            return true;
    }
    return false;
}

// Uses find, so unlike listed this match is case-sensitive.
bool isDatabaseComponent(const Component& component) {
    for (std::string_view part : kDatabaseClassParts) {
        if (component.className().find(part) != std::string::npos)
            return true;
    }
    return false;
}

// "Font.Color" from the steps, when none has arguments.
std::string joinedPath(std::span<const MemberStep> steps) {
    std::string path;
    // Arguments are dropped, so Items.Strings(2) joins as "Items.Strings"; callers that care check
    // hasArguments first.
    for (const MemberStep& step : steps) {
        if (!path.empty())
            path += '.';
        path += step.name;
    }
    return path;
}

// Lets property paths with arguments, such as Font(1).Size, be rejected before they reach
// attribute lookup.
bool hasArguments(std::span<const MemberStep> steps) {
    for (const MemberStep& step : steps) {
        if (step.hasArguments)
            return true;
    }
    return false;
}

// Each of these whole paths, in any case, means the component's text rather than an attribute.
bool isTextPath(std::string_view path) {
    return equalsIgnoreAsciiCase(path, "Text") || equalsIgnoreAsciiCase(path, "Memo") ||
           equalsIgnoreAsciiCase(path, "Memo.Text") || equalsIgnoreAsciiCase(path, "Lines") ||
           equalsIgnoreAsciiCase(path, "Lines.Text");
}

// Produces the text an attribute stores. Booleans become "True"/"False", which attributeValue
// turns back into booleans, and null becomes an empty string.
std::string storedText(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Null:
        return std::string();
    case Variant::Type::Boolean:
        return value.asBoolean() ? "True" : "False";
    case Variant::Type::Integer:
        return std::to_string(value.asInteger());
    // A DateTime is stored as its serial number, so reading Date or Time back through
    // component.number gets the same value.
    case Variant::Type::DateTime: {
        ValueRules rules;
        return valueToText(Variant(value.asDateTime().serial), rules.settings());
    }
    default: {
        ValueRules rules;
        return valueToText(value, rules.settings());
    }
    }
}

Variant attributeValue(const Component& component, std::string_view path) {
    const std::string* text = component.findAttribute(path);
    if (listed(kNumericProperties, path)) {
        const double number = component.number(path, 0.0);
        // Below about 9e15 every whole double fits exactly in int64, so the cast loses nothing.
        // For example, 12.0 becomes the integer 12, while 12.5 stays a double.
        if (std::floor(number) == number && std::fabs(number) < 9e15)
            return Variant(static_cast<int64_t>(number));
        return Variant(number);
    }
    // Date and Time come back as DateTime built from the stored serial, with 0.0 when absent.
    if (equalsIgnoreAsciiCase(path, "Date") || equalsIgnoreAsciiCase(path, "Time"))
        return Variant(DateTime{component.number(path, 0.0)});
    // Missing attribute: the default depends on which list the property is in.
    if (!text)
        return listed(kTrueByDefault, path)    ? Variant(true)
               : listed(kFalseByDefault, path) ? Variant(false)
                                               : Variant(std::string());
    // Stored "true" in any case reads as a boolean, so text written by storedText from a boolean
    // reads back as one.
    if (equalsIgnoreAsciiCase(*text, "True"))
        return Variant(true);
    if (equalsIgnoreAsciiCase(*text, "False"))
        return Variant(false);
    return Variant(*text);
}

// Empty text gives no lines, so an empty Items has Count 0. A trailing '\r' is stripped so CRLF
// text splits cleanly, and a trailing newline yields a final empty line: "a\n" gives ["a", ""].
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string line(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// Joins with CRLF, so splitting and joining turns bare "\n" separators into "\r\n".
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

// Items of combo and list boxes: Items.Add, Clear, Count, IndexOf, Strings[i].
Variant itemsMember(Component& component, std::span<const MemberStep> steps, std::string_view object) {
    // The list is re-read from Items.Text on every call and written back after changes; nothing is
    // cached between calls.
    std::vector<std::string> lines = splitLines(component.attribute("Items.Text"));
    ValueRules rules;
    // The caller has checked that steps[0] is Items and that at least two steps exist; any steps
    // after the second are ignored.
    const MemberStep& step = steps[1];
    const std::string_view name = step.name;
    auto argumentText = [&](size_t index) { return valueToText(step.arguments.at(index), rules.settings()); };
    if (equalsIgnoreAsciiCase(name, "Count"))
        return Variant(static_cast<int64_t>(lines.size()));
    if (equalsIgnoreAsciiCase(name, "Text"))
        return Variant(joinLines(lines));
    if (equalsIgnoreAsciiCase(name, "Clear")) {
        component.setAttribute("Items.Text", std::string());
        return Variant();
    }
    if (equalsIgnoreAsciiCase(name, "Add") && step.arguments.size() == 1) {
        lines.push_back(argumentText(0));
        component.setAttribute("Items.Text", joinLines(lines));
        // Returns the zero-based index of the new item: with two items already present, Add
        // returns 2.
        return Variant(static_cast<int64_t>(lines.size() - 1));
    }
    if (equalsIgnoreAsciiCase(name, "IndexOf") && step.arguments.size() == 1) {
        const std::string wanted = argumentText(0);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == wanted)
                return Variant(static_cast<int64_t>(i));
        }
        // -1 when no item matches; the comparison is exact and case-sensitive.
        return Variant(int64_t(-1));
    }
    if (equalsIgnoreAsciiCase(name, "Strings") && step.arguments.size() == 1) {
        // Strings is zero-based; a negative index or one at or past Count throws.
        const int64_t index = valueToInteger(step.arguments[0], rules);
        if (index < 0 || static_cast<size_t>(index) >= lines.size())
            throw velkaro::Error(std::string(object) + ".Items: índice fuera de rango " +
                                 std::to_string(index));
        return Variant(lines[static_cast<size_t>(index)]);
    }
    // Reached for unknown members and for Add, IndexOf or Strings with other than one argument.
    throw velkaro::Error(std::string(object) + ".Items." + std::string(name) + " no está disponible");
}

} // namespace

// Depth-first walk with an explicit stack; unnamed components are skipped and stay unreachable by
// name.
TemplateObjects::TemplateObjects(Report& report) : report_(report) {
    std::vector<Component*> pending{&report.root()};
    while (!pending.empty()) {
        Component* component = pending.back();
        pending.pop_back();
        const std::string_view name = component->name();
        if (!name.empty())
            components_.emplace(std::string(name), component);
        for (const auto& child : component->children())
            pending.push_back(child.get());
    }
}

Component* TemplateObjects::findComponent(std::string_view name) const {
    const auto it = components_.find(name);
    return it == components_.end() ? nullptr : it->second;
}

// A dataset the report uses wins; otherwise any available dataset whose component or user name
// matches, case-insensitively.
Dataset* TemplateObjects::findDataset(std::string_view name) const {
    if (Dataset* dataset = report_.findUsedDataset(name))
        return dataset;
    for (Dataset* dataset : report_.availableDatasets()) {
        if (equalsIgnoreAsciiCase(dataset->componentName(), name) ||
            equalsIgnoreAsciiCase(dataset->userName(), name))
            return dataset;
    }
    return nullptr;
}

// Engine always counts as an object here, even though its members only throw in this class.
bool TemplateObjects::hasObject(std::string_view name) {
    return equalsIgnoreAsciiCase(name, "Engine") || equalsIgnoreAsciiCase(name, "Report") ||
           findComponent(name) != nullptr || findDataset(name) != nullptr;
}

// Subclasses that run during preparation override this to give Engine real members.
Variant TemplateObjects::engineMember(std::span<const MemberStep> steps, bool) {
    throw velkaro::Error("Engine." + joinedPath(steps) + " solo existe mientras se prepara el informe");
}

void TemplateObjects::setEngineMember(std::span<const MemberStep> steps, const Variant&) {
    throw velkaro::Error("Engine." + joinedPath(steps) + " solo existe mientras se prepara el informe");
}

// An unknown variable throws instead of reading as null.
Variant TemplateObjects::variable(std::string_view name) {
    if (const Variant* value = report_.variables().find(name))
        return *value;
    throw velkaro::Error("Variable desconocida: " + std::string(name));
}

void TemplateObjects::setVariable(std::string_view name, const Variant& value) {
    report_.variables().set(name, value);
}

// Report.Engine.X is forwarded with the Engine step removed; Variables('x') is accepted only as
// the single step.
Variant TemplateObjects::reportMember(std::span<const MemberStep> steps, bool call) {
    const MemberStep& first = steps.front();
    if (equalsIgnoreAsciiCase(first.name, "Engine"))
        return engineMember(steps.subspan(1), call);
    if (equalsIgnoreAsciiCase(first.name, "Variables") && first.arguments.size() == 1 && steps.size() == 1) {
        ValueRules rules;
        return variable(valueToText(first.arguments[0], rules.settings()));
    }
    if (equalsIgnoreAsciiCase(first.name, "FindObject") && first.arguments.size() == 1) {
        ValueRules rules;
        const std::string name = valueToText(first.arguments[0], rules.settings());
        // Returns the name itself when found, the same form read gives for a bare object, and null
        // otherwise so the script can test it.
        return findComponent(name) ? Variant(name) : Variant();
    }
    if (equalsIgnoreAsciiCase(first.name, "Terminated"))
        return Variant(terminated());
    throw velkaro::Error("Report." + joinedPath(steps) + " no está disponible");
}

Variant TemplateObjects::datasetMember(Dataset& dataset, std::string_view object,
                                       std::span<const MemberStep> steps) {
    const MemberStep& first = steps.front();
    const std::string_view name = first.name;
    ValueRules rules;
    // operator[] creates a zero entry on first use, so RecNo before First or Open reads 0.
    int64_t& recordNumber = recordNumbers_[&dataset];
    if (equalsIgnoreAsciiCase(name, "First") || equalsIgnoreAsciiCase(name, "Open")) {
        dataset.first();
        recordNumber = 1;
        return Variant();
    }
    if (equalsIgnoreAsciiCase(name, "Next")) {
        dataset.next();
        ++recordNumber;
        return Variant();
    }
    if (equalsIgnoreAsciiCase(name, "Prior")) {
        dataset.prior();
        // Never drops below 1, even when Prior is called on the first record.
        recordNumber = std::max<int64_t>(1, recordNumber - 1);
        return Variant();
    }
    // Close does nothing; the dataset stays open.
    if (equalsIgnoreAsciiCase(name, "Close"))
        return Variant();
    if (equalsIgnoreAsciiCase(name, "Eof"))
        return Variant(dataset.endOfData());
    if (equalsIgnoreAsciiCase(name, "RecNo"))
        return Variant(recordNumber);
    // FieldByName('X') alone returns the raw value; with a second step it converts. An
    // unrecognised conversion falls through to the throw below.
    if ((equalsIgnoreAsciiCase(name, "FieldByName") || equalsIgnoreAsciiCase(name, "Value")) &&
        first.arguments.size() == 1) {
        const std::string field = valueToText(first.arguments[0], rules.settings());
        if (!dataset.fieldIndex(field))
            throw velkaro::Error(std::string(object) + ": el campo " + field + " no existe");
        const Variant value = dataset.value(field);
        if (steps.size() == 1)
            return value;
        const std::string_view conversion = steps[1].name;
        if (equalsIgnoreAsciiCase(conversion, "AsString") || equalsIgnoreAsciiCase(conversion, "Text"))
            return Variant(valueToText(value, rules.settings()));
        if (equalsIgnoreAsciiCase(conversion, "AsInteger"))
            return Variant(valueToInteger(value, rules));
        if (equalsIgnoreAsciiCase(conversion, "AsFloat") || equalsIgnoreAsciiCase(conversion, "AsCurrency"))
            return Variant(valueToNumber(value, rules));
        if (equalsIgnoreAsciiCase(conversion, "AsBoolean"))
            return Variant(valueToBoolean(value, rules));
        if (equalsIgnoreAsciiCase(conversion, "AsDateTime"))
            return Variant(DateTime{valueToDateTime(value, rules)});
        if (equalsIgnoreAsciiCase(conversion, "Value") || equalsIgnoreAsciiCase(conversion, "AsVariant"))
            return value;
        if (equalsIgnoreAsciiCase(conversion, "IsNull"))
            return Variant(value.isNull());
    }
    throw velkaro::Error(std::string(object) + "." + joinedPath(steps) +
                         " no está disponible para un conjunto de datos");
}

Variant TemplateObjects::componentMember(Component& component, std::string_view object,
                                         std::span<const MemberStep> steps, bool call) {
    // Any member of a database component fails here, with a message naming the object and its
    // class.
    if (isDatabaseComponent(component))
        throw velkaro::Error(std::string(object) + " (" + component.className() +
                             ") es un componente de la aplicación para la que se escribió la plantilla; " +
                             joinedPath(steps) + " no está disponible aquí");
    const std::string path = joinedPath(steps);
    // The script comes from the server: it never reads local files (a template saved from the
    // designer would carry them back). Templates load logos this way, so the object keeps the
    // picture it has and the report still prints.
    if (equalsIgnoreAsciiCase(steps.back().name, "LoadFromFile"))
        return Variant();
    if (steps.size() >= 2 && equalsIgnoreAsciiCase(steps.front().name, "Items"))
        return itemsMember(component, steps, object);
    // Show and Hide only set Visible to True or False.
    if (equalsIgnoreAsciiCase(path, "Show") || equalsIgnoreAsciiCase(path, "Hide")) {
        component.setBoolean("Visible", equalsIgnoreAsciiCase(path, "Show"));
        return Variant();
    }
    // Apart from Items, LoadFromFile, Show and Hide, no member takes arguments.
    if (hasArguments(steps))
        throw velkaro::Error(std::string(object) + "." + path + " no está disponible");
    if (isTextPath(path))
        return Variant(std::string(component.text()));
    if (equalsIgnoreAsciiCase(path, "Name"))
        return Variant(std::string(component.name()));
    if (equalsIgnoreAsciiCase(path, "ClassName"))
        return Variant(component.className());
    (void)call;
    return attributeValue(component, path);
}

Variant TemplateObjects::read(std::string_view object, std::span<const MemberStep> steps) {
    // An object with no steps reads as its own name as a string.
    if (steps.empty())
        return Variant(std::string(object));
    if (equalsIgnoreAsciiCase(object, "Engine"))
        return engineMember(steps, false);
    if (equalsIgnoreAsciiCase(object, "Report"))
        return reportMember(steps, false);
    // Database components and TfrxDBDataset components are tried as datasets first. If no dataset
    // has that name, the second findComponent below reaches componentMember, which gives database
    // components their own error.
    if (Component* component = findComponent(object)) {
        if (!isDatabaseComponent(*component) &&
            !equalsIgnoreAsciiCase(component->className(), "TfrxDBDataset"))
            return componentMember(*component, object, steps, false);
    }
    if (Dataset* dataset = findDataset(object))
        return datasetMember(*dataset, object, steps);
    if (Component* component = findComponent(object))
        return componentMember(*component, object, steps, false);
    throw velkaro::Error("Objeto desconocido: " + std::string(object));
}

// Only Engine and Report tell a call from a read; every other object behaves the same either way.
Variant TemplateObjects::call(std::string_view object, std::span<const MemberStep> steps) {
    if (equalsIgnoreAsciiCase(object, "Engine"))
        return engineMember(steps, true);
    if (equalsIgnoreAsciiCase(object, "Report"))
        return reportMember(steps, true);
    return read(object, steps);
}

void TemplateObjects::write(std::string_view object, std::span<const MemberStep> steps,
                            const Variant& value) {
    // A bare object cannot be assigned to, only its members.
    if (steps.empty())
        throw velkaro::Error("No se puede asignar un valor al objeto " + std::string(object));
    if (equalsIgnoreAsciiCase(object, "Engine")) {
        setEngineMember(steps, value);
        return;
    }
    if (equalsIgnoreAsciiCase(object, "Report")) {
        const MemberStep& first = steps.front();
        ValueRules rules;
        if (equalsIgnoreAsciiCase(first.name, "Variables") && first.arguments.size() == 1 &&
            steps.size() == 1) {
            setVariable(valueToText(first.arguments[0], rules.settings()), value);
            return;
        }
        // Terminated is stored through setTerminated, which subclasses can override.
        if (equalsIgnoreAsciiCase(first.name, "Terminated") && steps.size() == 1) {
            setTerminated(valueToBoolean(value, rules));
            return;
        }
        throw velkaro::Error("Report." + joinedPath(steps) + " no se puede asignar");
    }
    Component* component = findComponent(object);
    if (!component)
        throw velkaro::Error("Objeto desconocido: " + std::string(object));
    const std::string path = joinedPath(steps);
    // Runs componentMember for database components so that the assignment fails with its message
    // naming the object and class.
    if (isDatabaseComponent(*component) || hasArguments(steps))
        (void)componentMember(*component, object, steps, false); // throws the reason
    if (hasArguments(steps))
        throw velkaro::Error(std::string(object) + "." + path + " no se puede asignar");
    // Text paths go to the component's text, not to an attribute.
    if (isTextPath(path)) {
        component->setText(storedText(value));
        return;
    }
    // An object printing with its band's font gets a font of its own, the band's with this change.
    if (steps.size() == 2 && equalsIgnoreAsciiCase(steps.front().name, "Font") &&
        component->boolean("ParentFont", true) && component->parent() != nullptr) {
        writeFont(*component, readFont(*component->parent()));
        component->setBoolean("ParentFont", false);
    }
    // Every other path is stored as text under the dotted path, for example "Frame.Width", which
    // read later parses through attributeValue.
    component->setAttribute(path, storedText(value));
}

} // namespace velkaro::report
