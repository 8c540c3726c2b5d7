/*
 * Tests the handlers that serve a TUserDataset from an inline JSON query with fields, types and
 * data rows. The first letter of each type picks a column kind, and the kind decides how a cell is
 * served: Number as Currency, date-time as a DateTime or the cell text, other kinds as text. The
 * Query helper parses the JSON and installs the five handlers, and value reads a field at the
 * dataset's RowIndex, which tests move either directly or through first, next and prior. The
 * remaining tests pin field lookup, short rows and types, end-of-data and rebuilding the columns
 * when the query object changes.
 */
#include "data/QueryDatasetHandlers.h"
#include "data/TUserDataset.h"

#include "base/Error.h"
#include "base/FormatSettings.h"
#include "report/language/DateTimeText.h"
#include "json/Parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using velkaro::report::Currency;
using velkaro::report::DateTime;
using velkaro::report::Variant;

namespace {

// A dataset on a query written inline, with the handlers wired as the query step wires them.
struct Query {
    // Fails the test at once if the inline JSON is not an object.
    explicit Query(const std::string& json) {
        dataset.QueryObject = velkaro::json::parse(json);
        EXPECT_TRUE(dataset.QueryObject.isObject()) << json;
        dataset.onFirst = frxUserDataSet1First;
        dataset.onNext = frxUserDataSet1Next;
        dataset.onPrior = frxUserDataSet1Prior;
        dataset.onCheckEndOfData = frxUserDataSet1CheckEOF;
        dataset.onGetValue = frxUserDataSet1NewGetValue;
    }
    // Reads at the dataset's current RowIndex.
    Variant value(std::string_view field) { return dataset.value(field); }
    TUserDataset dataset;
};

// Currency holds ten-thousandths: 12345000 is 1234.5.
Variant money(int64_t scaled) {
    return Currency{scaled};
}

// Only a JSON number, or plain decimal text with an optional sign, exponent and surrounding
// blanks, converts; anything else, and any value outside the currency range, serves 0. Example: "
// -2.5E-1 " is −0.25, which is −2500, and 922337203685477 × 10000 still fits in an int64.
TEST(DatasetHandlers, NumberColumnsServeCurrencyOfPlainDecimalTextsOnly) {
    struct Case {
        const char* cell;
        Variant expected;
    } cases[] = {
        {R"("1234.5")", money(12345000)},
        {R"("1,234.5")", money(0)},
        {R"("")", money(0)},
        {R"("12abc")", money(0)},
        {R"("1e3")", money(10000000)},
        {R"(" -2.5E-1 ")", money(-2500)},
        {R"("0.00005")", money(1)}, // nearest 0.0001, half away from zero
        {R"("0.00004")", money(0)},
        {R"(1234.5)", money(12345000)},
        {R"(-7)", money(-70000)},
        {R"(922337203685477)", money(9223372036854770000)},
        {R"(1e300)", money(0)},             // outside the currency range
        {R"(99999999999999999)", money(0)}, // an integer beyond it as well
        {R"(null)", money(0)},
        {R"("null")", money(0)},
        {R"("NULL")", money(0)},
        {R"(true)", money(0)},
    };
    for (const Case& c : cases) {
        // One column of type N whose only row holds the cell.
        Query query(std::string(R"({"fields":["n"],"types":["N"],"data":[[)") + c.cell + "]]}");
        EXPECT_EQ(query.value("n"), c.expected) << c.cell;
    }
}

// The first letter counts, in either case: n or i means Number, t means DateTime (so "text" and
// "timestamp" are date-time), any other letter or byte means Text, and an empty type means None.
TEST(DatasetHandlers, ColumnKindComesFromTheFirstLetterOfTheType) {
    struct Case {
        const char* type;
        ColumnKind kind;
    } cases[] = {
        {"integer", ColumnKind::Number}, {"Number", ColumnKind::Number}, {"n", ColumnKind::Number},
        {"T", ColumnKind::DateTime},     {"text", ColumnKind::DateTime}, {"timestamp", ColumnKind::DateTime},
        {"string", ColumnKind::Text},    {"date", ColumnKind::Text},     {"datetime", ColumnKind::Text},
        {"\xC3\xB1", ColumnKind::Text},  {"", ColumnKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(columnKindOf(c.type), c.kind) << c.type;
}

// Untyped columns always serve empty text. Missing cells serve 0 for numbers and empty text for
// date-time and untyped columns. A null in a text column serves one space, while the text "NULL"
// stays as it is. The text "null" serves 0 in a number column and empty text in a date-time
// column.
TEST(DatasetHandlers, CellsOfEachKindIncludingShortRowsAndNulls) {
    // Columns: text, number, date-time, untyped ("" type); row 0 full, row 1 short, row 2 nulls.
    Query query(R"({"fields":["s","n","t","u"],"types":["string","int","T",""],
                    "data":[["abc","5","2024-01-15","x"],
                            ["only"],
                            [null,"null","null",null],
                            ["NULL","","",""]]})");
    auto& rows = query.dataset;
    struct Case {
        int row;
        const char* field;
        Variant expected;
    } cases[] = {
        {0, "s", Variant("abc")},  {0, "n", money(50000)},    {0, "u", Variant("")},
        {1, "s", Variant("only")}, {1, "n", money(0)},        {1, "t", Variant("")},
        {1, "u", Variant("")},     {2, "s", Variant(" ")},    {2, "n", money(0)},
        {2, "t", Variant("")},     {3, "s", Variant("NULL")}, {3, "t", Variant("")},
    };
    for (const Case& c : cases) {
        rows.RowIndex = c.row;
        EXPECT_EQ(query.value(c.field), c.expected) << "row " << c.row << " field " << c.field;
    }
    // The date cell of row 0 is compared with the process-wide parse of the same text.
    rows.RowIndex = 0;
    const auto expected =
        velkaro::report::parseDateTimeText("2024-01-15", velkaro::FormatSettings::process());
    ASSERT_TRUE(expected);
    EXPECT_EQ(query.value("t"), Variant(DateTime{*expected}));
}

// 08:15 is 495 of 1440 minutes, which is 0.34375 of a day. ISO dates, with or without a time, and
// the locale's short dates convert; an impossible date such as 31/02, a bare number or empty text
// is served as the cell text.
TEST(DatasetHandlers, DateTimeColumnsReadTheLocalesDatesAndIsoAndKeepOtherText) {
    // The process-wide format here is the default one: day/month/year.
    ASSERT_EQ(velkaro::FormatSettings::process().shortDateFormat, "dd/mm/yyyy");
    struct Case {
        const char* cell;
        std::optional<double> serial; // nullopt: the cell text itself
    } cases[] = {
        {"2023-06-30T08:15:00", 45107.34375},
        {"15/01/2024", 45306.0},
        {"2024-01-15", 45306.0},
        {"31/02/2024", std::nullopt},
        {"Pérez", std::nullopt},
        {"", std::nullopt},
        {"12", std::nullopt},
    };
    for (const Case& c : cases) {
        // The cell goes inside a JSON string, so every case is a text cell.
        Query query(std::string(R"({"fields":["c"],"types":["text"],"data":[[")") + c.cell + "\"]]}");
        const Variant served = query.value("c");
        if (!c.serial) {
            EXPECT_EQ(served, Variant(c.cell)) << c.cell;
            continue;
        }
        ASSERT_EQ(served.type(), Variant::Type::DateTime) << c.cell;
        EXPECT_NEAR(served.asDateTime().serial, *c.serial, 1e-9) << c.cell;
    }
}

// Only a–z fold: NOMBRE finds the first field, nombre, before its exact match. Ñ does not match ñ,
// so AÑO finds nothing while AñO finds Año. Missing and empty names serve empty text.
TEST(DatasetHandlers, FieldLookupFoldsOnlyAToZAndTakesTheFirstMatch) {
    Query query(R"({"fields":["nombre","NOMBRE","Año","1"],"types":["s","s","s","s"],
                    "data":[["first","second","año","uno"]]})");
    EXPECT_EQ(query.value("NOMBRE"), Variant("first"));
    EXPECT_EQ(query.value("Nombre"), Variant("first"));
    EXPECT_EQ(query.value("AÑO"), Variant("")); // Ñ is not folded
    EXPECT_EQ(query.value("aÑo"), Variant(""));
    EXPECT_EQ(query.value("AñO"), Variant("año"));
    EXPECT_EQ(query.value("1"), Variant("uno"));
    EXPECT_EQ(query.value("missing"), Variant(""));
    EXPECT_EQ(query.value(""), Variant(""));
}

// With one type for three columns, b and c have kind None and serve empty text in every row.
TEST(DatasetHandlers, ShortTypesLeaveLaterColumnsWithoutType) {
    Query query(R"({"fields":["a","b","c"],"types":["s"],"data":[["1","2","3"],["4","5","6"]]})");
    for (int row = 0; row < 2; ++row) {
        query.dataset.RowIndex = row;
        EXPECT_EQ(query.value("b"), Variant(""));
        EXPECT_EQ(query.value("c"), Variant(""));
    }
    // The loop left RowIndex at 1, so a reads 4.
    EXPECT_EQ(query.value("a"), Variant("4"));
    Query noTypes(R"({"fields":["a"],"data":[["1"]]})");
    EXPECT_EQ(noTypes.value("a"), Variant(""));
}

// A next past the last row makes endOfData true and puts RowIndex back at 0.
TEST(DatasetHandlers, WalkToTheEndStandsOnRowZeroAgain) {
    Query query(R"({"fields":["v"],"types":["s"],"data":[["r0"],["r1"],["r2"]]})");
    auto& dataset = query.dataset;
    std::vector<std::string> seen;
    dataset.first();
    while (!dataset.endOfData()) {
        seen.push_back(query.value("v").asString());
        dataset.next();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_EQ(dataset.RowIndex, 0);
    EXPECT_EQ(query.value("v"), Variant("r0")); // without a move to the first row
}

// A prior from row 0 gives −1, where every column, numbers included, serves empty text and
// endOfData is false; next returns to row 0.
TEST(DatasetHandlers, StepBackBelowZeroReadsEmptyTextUntilNext) {
    Query query(R"({"fields":["v","n"],"types":["s","n"],"data":[["r0","1"]]})");
    auto& dataset = query.dataset;
    dataset.first();
    dataset.prior();
    EXPECT_EQ(dataset.RowIndex, -1);
    EXPECT_EQ(query.value("v"), Variant(""));
    EXPECT_EQ(query.value("n"), Variant(""));
    EXPECT_FALSE(dataset.endOfData());
    dataset.next();
    EXPECT_EQ(query.value("v"), Variant("r0"));
}

// CheckEOF sets its flag from the data alone, whatever the flag held before.
TEST(DatasetHandlers, EndOfDataIgnoresTheIncomingValueAndFailsWithoutData) {
    Query empty(R"({"fields":["v"],"types":["s"],"data":[]})");
    bool eof = false;
    frxUserDataSet1CheckEOF(empty.dataset, eof);
    EXPECT_TRUE(eof);

    Query oneRow(R"({"fields":["v"],"types":["s"],"data":[["x"]]})");
    eof = true;
    frxUserDataSet1CheckEOF(oneRow.dataset, eof);
    EXPECT_FALSE(eof);

    // A missing data list and one that is an object both make endOfData throw an error that names
    // the dataset's user name.
    for (const char* json : {R"({"fields":["v"],"types":["s"]})", R"({"fields":["v"],"data":{"0":["x"]}})"}) {
        Query noData(json);
        noData.dataset.setUserName("ventas");
        try {
            (void)noData.dataset.endOfData();
            ADD_FAILURE() << json;
        } catch (const velkaro::Error& failure) {
            EXPECT_NE(std::string(failure.what()).find("\"ventas\""), std::string::npos) << failure.what();
        }
        EXPECT_EQ(noData.value("v"), Variant("")); // values never fail
    }
}

// Rows that are strings or objects, and row 3 past the end, serve empty text.
TEST(DatasetHandlers, RowsThatAreNoArraysGiveEmptyText) {
    Query query(R"({"fields":["v"],"types":["s"],"data":["r0",{"v":"x"},["ok"]]})");
    for (int row : {0, 1, 3}) {
        query.dataset.RowIndex = row;
        EXPECT_EQ(query.value("v"), Variant("")) << row;
    }
    query.dataset.RowIndex = 2;
    EXPECT_EQ(query.value("v"), Variant("ok"));
}

TEST(DatasetHandlers, CellsThatAreContainersServeTheirTextForm) {
    Query query(R"({"fields":["v"],"types":["s"],"data":[[{"b":1,"a":[true,null]}],[[]],[2.50]]})");
    EXPECT_EQ(query.value("v"), Variant(R"({"b":1,"a":[true,null]})"));
    query.dataset.RowIndex = 1;
    EXPECT_EQ(query.value("v"), Variant("[]"));
    query.dataset.RowIndex = 2;
    EXPECT_EQ(query.value("v"), Variant("2.5"));
}

// Replacing QueryObject rebuilds the column index: a is now the second column, of kind n, so "2"
// serves 20000.
TEST(DatasetHandlers, ColumnIndexFollowsANewQueryObject) {
    Query query(R"({"fields":["a"],"types":["s"],"data":[["one"]]})");
    EXPECT_EQ(query.value("a"), Variant("one"));
    query.dataset.QueryObject =
        velkaro::json::parse(R"({"fields":["b","a"],"types":["s","n"],"data":[["x","2"]]})");
    EXPECT_EQ(query.value("a"), money(20000));
}

} // namespace
