/*
 * Maps a column's "types" text to a ColumnKind and indexes a query object's columns by name
 * without regard to a-z case. QueryColumns reads "fields", "types" and "data" once.
 * TUserDataset::columns() rebuilds that index whenever QueryObject refers to a different JSON
 * node.
 */
#include "data/TUserDataset.h"

#include "base/AsciiCase.h"

ColumnKind columnKindOf(std::string_view typeText) {
    if (typeText.empty())
        return ColumnKind::None;
    // Only the first letter counts. For example, "integer" and "numeric" give Number, "timestamp"
    // gives DateTime, and "varchar" gives Text.
    switch (velkaro::asciiUpper(typeText.front())) {
    case 'I':
    case 'N':
        return ColumnKind::Number;
    case 'T':
        return ColumnKind::DateTime;
    default:
        return ColumnKind::Text;
    }
}

std::size_t QueryColumns::FoldedHash::operator()(std::string_view text) const {
    // FNV-1a over the folded bytes.
    std::size_t hash = 14695981039346656037ull;
    for (const char c : text) {
        // Bytes are hashed after upper-casing, so "Name" and "NAME" hash alike, as FoldedEqual
        // requires for names it treats as equal.
        hash ^= static_cast<unsigned char>(velkaro::asciiUpper(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool QueryColumns::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    return velkaro::equalsIgnoreAsciiCase(a, b);
}

QueryColumns::QueryColumns(const velkaro::json::Value& queryObject) : data_(queryObject.member("data")) {
    const velkaro::json::Value fields = queryObject.member("fields");
    const velkaro::json::Value types = queryObject.member("types");
    // The column count comes from "fields" alone; a "types" array that is shorter or absent leaves
    // the extra columns with kind None.
    const std::size_t count = fields.isArray() ? fields.size() : 0;
    columnByName_.reserve(count);
    kinds_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // emplace does not replace an existing key, so the first column with a folded name keeps
        // it.
        columnByName_.emplace(fields.at(i).text(), i); // a later name equal but for case loses
        // An absent element's text form is empty: no type.
        kinds_.push_back(columnKindOf(types.at(i).text()));
    }
}

std::size_t QueryColumns::find(std::string_view fieldName) const {
    const auto found = columnByName_.find(fieldName);
    return found == columnByName_.end() ? npos : found->second;
}

const QueryColumns& TUserDataset::columns() {
    // The check is by node identity, not content, so assigning another query object forces a
    // rebuild.
    if (!columns_ || !indexedObject_.isSameNode(QueryObject)) {
        columns_ = std::make_unique<QueryColumns>(QueryObject);
        indexedObject_ = QueryObject;
    }
    return *columns_;
}
