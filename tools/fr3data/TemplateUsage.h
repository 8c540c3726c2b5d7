#pragma once

#include <string>
#include <vector>

namespace velkaro::report {
class FunctionRegistry;
class Report;
} // namespace velkaro::report

namespace velkaro::tools {

// What a field's values look like, guessed from where and how the template prints it.
enum class FieldKind {
    Text,
    Integer,
    Number,
    Date,
    Flag,   // a check box's field: 0 and 1
    Blank,  // a picture's field: empty, no picture
    Digits, // a barcode's field: FieldUse::digits digits, which numeric symbologies take too
};

struct FieldUse {
    std::string name;
    FieldKind kind = FieldKind::Text;
    bool grouped = false; // named by a group condition: values repeat over a few rows
    int digits = 0;       // Digits: how many (EAN and UPC without their check digit)
};

struct DatasetUse {
    std::string name; // the user name the template refers to
    std::vector<FieldUse> fields;
};

// The data a template asks for: datasets (data bands, DataSet properties of objects, the Datasets
// section, field references in texts, conditions and the script) with the fields it uses, and the
// variables its expressions name (declared ones, and names the application must supply).
// Names are kept in their first spelling; a-z case does not make a second entry.
struct VariableUse {
    std::string name;
    std::string value; // what the template itself holds, when it is a plain value
    bool hasValue = false;
};

struct TemplateUsage {
    std::vector<DatasetUse> datasets;
    std::vector<VariableUse> variables;
};

[[nodiscard]] TemplateUsage collectTemplateUsage(const report::Report& report,
                                                 const report::FunctionRegistry& functions);

// The kind a name suggests ("fecha_alta" a date, "importe" a number, "id_cliente" an integer).
[[nodiscard]] FieldKind kindFromName(const std::string& name);

} // namespace velkaro::tools
