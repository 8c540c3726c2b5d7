/*
 * Implements the five query dataset handlers and the conversion of a cell into a served value.
 * Every handler casts Sender to TUserDataset and reads through its cached columns(), so the only
 * state is the dataset's RowIndex. First, Next and Prior move RowIndex, CheckEOF compares it with
 * the "data" row count and rewinds it to 0 at the end, and NewGetValue reads the cell at RowIndex.
 * Integer cells in a number column become a Currency directly; every other cell goes through its
 * text and servedCellValue().
 */
#include "data/QueryDatasetHandlers.h"

#include "base/Error.h"
#include "base/FormatSettings.h"
#include "report/language/DateTimeText.h"
#include "report/language/NumberText.h"

#include <cstdint>
#include <string>

using velkaro::report::Currency;
using velkaro::report::DateTime;
using velkaro::report::Variant;

namespace {

TUserDataset& queryDataset(velkaro::report::UserDataset& sender) {
    return static_cast<TUserDataset&>(sender);
}

// Within this magnitude an integer cell is a currency as it stands; beyond it the text path
// decides (and gives 0 outside the currency range).
constexpr std::int64_t kLargestWholeCurrency = 922337203685477;

Variant currencyOf(std::string_view text) {
    // Reads the text with the process-wide format; a text that does not parse, or a value
    // currencyFromDouble rejects, gives a zero Currency.
    const auto number = velkaro::report::parseFloatText(text, velkaro::FormatSettings::process());
    if (!number)
        return Currency{};
    const auto currency = velkaro::report::currencyFromDouble(*number);
    return currency ? *currency : Currency{};
}

} // namespace

void frxUserDataSet1First(velkaro::report::UserDataset& Sender) {
    queryDataset(Sender).RowIndex = 0;
}

void frxUserDataSet1Next(velkaro::report::UserDataset& Sender) {
    ++queryDataset(Sender).RowIndex;
}

void frxUserDataSet1Prior(velkaro::report::UserDataset& Sender) {
    --queryDataset(Sender).RowIndex;
}

void frxUserDataSet1CheckEOF(velkaro::report::UserDataset& Sender, bool& Eof) {
    TUserDataset& dataset = queryDataset(Sender);
    const velkaro::json::Value& data = dataset.columns().data();
    if (!data.isArray())
        throw velkaro::Error("La consulta \"" + dataset.userName() + "\" no tiene la lista \"data\"");
    // Both sides are widened to a signed 64-bit type, so a negative RowIndex left by Prior
    // compares as below the row count. For example, RowIndex -1 with 3 rows gives Eof false.
    Eof = static_cast<std::int64_t>(dataset.RowIndex) >= static_cast<std::int64_t>(data.size());
    if (Eof)
        dataset.RowIndex = 0;
}

Variant servedCellValue(ColumnKind kind, std::string_view cellText) {
    switch (kind) {
    case ColumnKind::Number:
        return currencyOf(cellText);
    case ColumnKind::DateTime:
        if (const auto serial =
                velkaro::report::parseDateTimeText(cellText, velkaro::FormatSettings::process()))
            return DateTime{*serial};
        return Variant(cellText);
    case ColumnKind::Text:
        // The empty text, including a "null" cell, is served as a single blank.
        return cellText.empty() ? Variant(" ") : Variant(cellText);
    case ColumnKind::None:
        break;
    }
    return Variant(std::string());
}

void frxUserDataSet1NewGetValue(velkaro::report::UserDataset& Sender, std::string_view VarName,
                                Variant& Value) {
    TUserDataset& dataset = queryDataset(Sender);
    const QueryColumns& columns = dataset.columns();
    const std::size_t column = columns.find(VarName);
    const ColumnKind kind = columns.kind(column);
    // No column, no type, a row outside the rows or one that is not an array: the empty text.
    const velkaro::json::Value row = dataset.RowIndex >= 0
                                         ? columns.data().at(static_cast<std::size_t>(dataset.RowIndex))
                                         : velkaro::json::Value();
    // A negative RowIndex or a row past the end gives a row that is not an array, so all of these
    // cases end as the empty text.
    if (column == QueryColumns::npos || kind == ColumnKind::None || !row.isArray()) {
        Value = std::string();
        return;
    }
    const velkaro::json::Value cell = row.at(column); // absent in a short row
    // Integers outside ±kLargestWholeCurrency take the text path, so the product with kScale is
    // formed only for values within that bound. For example, the cell 42 becomes Currency{42 *
    // kScale}.
    if (kind == ColumnKind::Number && cell.isInteger() && cell.integer() >= -kLargestWholeCurrency &&
        cell.integer() <= kLargestWholeCurrency) {
        Value = Currency{cell.integer() * Currency::kScale};
        return;
    }
    if (cell.isString()) { // most cells: no copy of the text
        const std::string_view text = cell.string();
        // A cell whose text is "null" is served as if it were empty.
        Value = servedCellValue(kind, text == "null" ? std::string_view() : text);
        return;
    }
    const std::string text = cell.text();
    Value = servedCellValue(kind, text == "null" ? std::string_view() : std::string_view(text));
}
