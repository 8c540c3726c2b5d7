#pragma once

#include "report/model/Dataset.h"
#include "report/model/DatasetList.h"
#include "json/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// How a column's cells are served, decided by the first letter of its "types" text (a-z folded):
// I or N number, T date-time, any other letter text, no type at all none.
enum class ColumnKind : std::uint8_t { None, Number, DateTime, Text };

[[nodiscard]] ColumnKind columnKindOf(std::string_view typeText);

// The parts of a query object that the handlers read for every value, looked up once: the
// column of each field name (the first column whose name matches with a-z folded), each
// column's kind and the "data" array. Same results as searching the JSON per value.
class QueryColumns {
public:
    explicit QueryColumns(const velkaro::json::Value& queryObject);

    // The column index of a field name, or npos.
    static constexpr std::size_t npos = std::size_t(-1);
    [[nodiscard]] std::size_t find(std::string_view fieldName) const;
    [[nodiscard]] ColumnKind kind(std::size_t column) const {
        return column < kinds_.size() ? kinds_[column] : ColumnKind::None;
    }
    // The "data" member: absent, or whatever the query holds there.
    [[nodiscard]] const velkaro::json::Value& data() const { return data_; }

private:
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual> columnByName_;
    std::vector<ColumnKind> kinds_;
    velkaro::json::Value data_;
};

// The program's query dataset: serves one query's rows from its JSON object, through the form's
// five dataset handlers, without copying them. Owned by the form for the rest of the run.
class TUserDataset final : public velkaro::report::UserDataset {
public:
    // With applicationDatasets the dataset registers there for its lifetime, as every dataset
    // component does.
    explicit TUserDataset(velkaro::report::DatasetList* applicationDatasets = nullptr)
        : UserDataset({}, applicationDatasets) {}

    std::int32_t RowIndex = 0;        // current row, zero-based
    velkaro::json::Value QueryObject; // the query object; keeps its document alive

    // The column index of QueryObject, built on first use and again whenever QueryObject changes.
    [[nodiscard]] const QueryColumns& columns();

private:
    std::unique_ptr<QueryColumns> columns_;
    velkaro::json::Value indexedObject_;
};
