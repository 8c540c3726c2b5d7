/*
 * Writes the JSON data document for a template's usage, filled with made-up values.
 * writeDataDocument walks the TemplateUsage and writes one text per variable under params. For
 * each dataset it writes the field names, one type letter per field and the requested number of
 * rows. Every value comes from cell, which picks it by the field's kind and, for texts, by words
 * in its name. Values depend only on the field, the row and the row count, so the same usage and
 * row count always give the same text.
 */
#include "DataDocument.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace velkaro::tools {

namespace {

// Sample values for person and city fields, picked by index modulo the array size so that any row
// index stays in range.
constexpr std::array<std::string_view, 8> kPeople{
    "García López, María", "Fernández Ruiz, José", "Martínez Gil, Lucía",   "Sánchez Peña, Íñigo",
    "Gómez Núñez, Begoña", "Díaz Cañete, Óscar",   "Álvarez Ibáñez, Rocío", "Romero Zúñiga, Andrés"};
constexpr std::array<std::string_view, 6> kCities{"Madrid",   "Sevilla", "València",
                                                  "A Coruña", "Málaga",  "Cáceres"};

bool containsAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string isoDate(int dayOffset) {
    // From 2024-01-15, days of 2024 (a leap year), wrapping after a year.
    static constexpr std::array<int, 12> kMonthDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Day 14 of January is the 15th, counted from 0. An offset of 20 gives day 34, which the loop
    // turns into day 3 of February, printed as 2024-02-04.
    int day = 14 + dayOffset % 366;
    int month = 0;
    while (day >= kMonthDays[size_t(month)]) {
        day -= kMonthDays[size_t(month)];
        month = (month + 1) % 12;
    }
    char text[32];
    std::snprintf(text, sizeof text, "2024-%02d-%02d", month + 1, day + 1);
    return text;
}

// A text value that reads like what the name holds.
std::string textValue(const std::string& name, int index) {
    const std::string n = toAsciiLower(name);
    const size_t i = size_t(index);
    // The checks run in order and the first match wins, so "telefono_cliente" contains "cliente"
    // and gets a person's name rather than a phone number.
    if (containsAny(
            n, {"nombre", "name", "cliente", "client", "customer", "razon", "fio", "persona", "empleado"}))
        return std::string(kPeople[i % kPeople.size()]);
    if (containsAny(n, {"ciudad", "city", "poblacion", "localidad", "municipio", "provincia"}))
        return std::string(kCities[i % kCities.size()]);
    if (containsAny(n, {"direcc", "domicilio", "address", "calle", "adr"}))
        return "Calle Mayor " + std::to_string(index + 1);
    if (containsAny(n, {"telef", "phone", "tel", "movil"}))
        return "+34 600 000 " + std::to_string(100 + index);
    if (containsAny(n, {"mail"}))
        return "usuario" + std::to_string(index + 1) + "@ejemplo.es";
    if (containsAny(n, {"nif", "cif", "dni", "vat", "inn"}))
        return "B" + std::to_string(12345670 + index);
    if (containsAny(n, {"descrip", "concepto", "articulo", "producto", "detalle", "item", "observ"}))
        return "Artículo " + std::to_string(index + 1);
    return name + " " + std::to_string(index + 1);
}

// The value of a field in a row, as JSON text.
std::string cell(const FieldUse& field, int row, int rows) {
    // A grouped field changes about every third of the rows, so groups have several rows.
    const int index = field.grouped ? row * 3 / (rows > 0 ? rows : 1) : row;
    // With 9 rows, a grouped field's rows 0–2 get index 0, rows 3–5 get index 1 and rows 6–8 get
    // index 2. A row count of 0 is divided as 1.
    std::string out;
    switch (field.kind) {
    // Integers and flags are written as bare JSON numbers; every other kind becomes a quoted
    // string.
    case FieldKind::Integer:
        return std::to_string(index + 1);
    case FieldKind::Flag:
        return std::to_string(index % 2);
    case FieldKind::Number: {
        char text[32];
        // Index 1 gives 2 * 12.5 + 1 * 0.25, written as "25.25".
        std::snprintf(text, sizeof text, "%.2f", (index + 1) * 12.5 + (index % 4) * 0.25);
        appendQuoted(out, text);
        return out;
    }
    case FieldKind::Date:
        appendQuoted(out, isoDate(index));
        return out;
    case FieldKind::Blank:
        return "\"\"";
    case FieldKind::Digits: {
        // A different code per row, all digits, starting like a Spanish article number.
        const std::string number = std::to_string(index + 1);
        const size_t length = size_t(std::max(field.digits, 3));
        std::string digits = "84";
        // Pads between the prefix and the row number up to the wanted length. With 5 digits, index
        // 0 gives "84" + "00" + "1" = "84001".
        digits.append(length > number.size() + 2 ? length - number.size() - 2 : 0, '0');
        digits += number;
        // Keeps the rightmost digits when the number is too long, so with length 3, "841234"
        // becomes "234".
        digits = digits.substr(digits.size() - length);
        appendQuoted(out, digits);
        return out;
    }
    case FieldKind::Text:
        break;
    }
    appendQuoted(out, textValue(field.name, index));
    return out;
}

// Flags are reported as integers because their cells are a bare 0 or 1. Blanks and digit codes are
// written quoted, so they count as texts.
char typeLetter(FieldKind kind) {
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Flag:
        return 'I';
    case FieldKind::Number:
        return 'N';
    case FieldKind::Date:
        return 'T';
    case FieldKind::Text:
    case FieldKind::Blank:
    case FieldKind::Digits:
        break;
    }
    return 'S';
}

} // namespace

std::string writeDataDocument(const TemplateUsage& usage, int rows) {
    std::string out = "{\"params\":{";
    for (size_t i = 0; i < usage.variables.size(); ++i) {
        const VariableUse& variable = usage.variables[i];
        if (i > 0)
            out += ',';
        appendQuoted(out, variable.name);
        out += ':';
        if (variable.hasValue) {
            appendQuoted(out, variable.value);
            continue;
        }
        // A variable with no plain value gets one made for its name's kind. It is taken from row 0
        // of 1, so it is never grouped.
        const FieldUse asField{variable.name, kindFromName(variable.name), false};
        // cell never returns an empty string, so front() is always valid. For example,
        // "NumFactura" is an Integer by name, which gives 1, and that is sent as "1".
        const std::string value = cell(asField, 0, 1);
        // Parameters arrive as texts; a number is sent as its text too.
        if (value.front() == '"')
            out += value;
        else
            appendQuoted(out, value);
    }
    out += "},\"consts\":{},\"qry\":{";
    for (size_t d = 0; d < usage.datasets.size(); ++d) {
        const DatasetUse& dataset = usage.datasets[d];
        if (d > 0)
            out += ',';
        out += "\n";
        appendQuoted(out, dataset.name);
        out += ":{\"fields\":[";
        for (size_t f = 0; f < dataset.fields.size(); ++f) {
            if (f > 0)
                out += ',';
            appendQuoted(out, dataset.fields[f].name);
        }
        out += "],\"types\":[";
        for (size_t f = 0; f < dataset.fields.size(); ++f) {
            if (f > 0)
                out += ',';
            out += '"';
            out += typeLetter(dataset.fields[f].kind);
            out += '"';
        }
        out += "],\"data\":[";
        for (int row = 0; row < rows; ++row) {
            // Each row starts on its own line. With rows 0, every dataset gets an empty data
            // array.
            out += row > 0 ? ",\n[" : "\n[";
            for (size_t f = 0; f < dataset.fields.size(); ++f) {
                if (f > 0)
                    out += ',';
                // Cells follow the order of the fields and types arrays, so position i in a row
                // matches field i.
                out += cell(dataset.fields[f], row, rows);
            }
            out += ']';
        }
        out += "]}";
    }
    out += "}}\n";
    return out;
}

} // namespace velkaro::tools
