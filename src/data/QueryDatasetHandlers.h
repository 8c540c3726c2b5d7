#pragma once

#include "data/TUserDataset.h"
#include "report/model/Variant.h"

#include <string_view>

// The form's five handlers of the query datasets. The report raises them on the dataset it walks;
// they keep no state of their own (everything is in the dataset), so one set serves every query.
// Sender is always a TUserDataset.

// RowIndex := 0.
void frxUserDataSet1First(velkaro::report::UserDataset& Sender);
// RowIndex := RowIndex + 1.
void frxUserDataSet1Next(velkaro::report::UserDataset& Sender);
// RowIndex := RowIndex - 1, with no lower bound.
void frxUserDataSet1Prior(velkaro::report::UserDataset& Sender);
// Eof := RowIndex >= the row count of "data" (the incoming Eof is ignored); at the end RowIndex
// goes back to 0. Throws velkaro::Error when the query has no "data" array.
void frxUserDataSet1CheckEOF(velkaro::report::UserDataset& Sender, bool& Eof);
// Value := the cell of the current row in the column named VarName (a-z folded, first match),
// served by the column's kind; the empty text when there is no such column, no type, or no such
// row. Never throws for the query's contents.
void frxUserDataSet1NewGetValue(velkaro::report::UserDataset& Sender, std::string_view VarName,
                                velkaro::report::Variant& Value);

// The value served for a cell text: a currency for a number column (0 when the text is not a
// plain decimal number in the currency range), a date-time for a date-time column (the text itself
// when it is not one), the text for a text column (a single blank for the empty text), the empty
// text for a column without type. Numbers read with the process-wide format.
[[nodiscard]] velkaro::report::Variant servedCellValue(ColumnKind kind, std::string_view cellText);
