// Binds arbitrary bytes as a data document and walks every query dataset, reading every field of
// every row: nothing may crash or hang, and the values keep to their column kinds.
#include "data/LoadReportData.h"
#include "data/QueryCounter.h"

#include "base/Error.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using velkaro::report::Variant;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void walk(TUserDataset& dataset) {
    const std::vector<std::string> fields = dataset.fieldNames();
    check(dataset.value("\x01no such field") == Variant(""));
    dataset.first();
    for (int steps = 0; steps < 2000; ++steps) { // a bounded walk
        bool end = false;
        try {
            end = dataset.endOfData();
        } catch (const velkaro::Error&) {
            return; // a query without "data" fails the walk, as it fails a preparation
        }
        if (end) {
            check(dataset.RowIndex == 0);
            return;
        }
        // A row that is not an array serves the empty text in every column.
        const bool rowIsArray = dataset.columns().data().at(static_cast<size_t>(dataset.RowIndex)).isArray();
        for (const std::string& field : fields) {
            const Variant value = dataset.value(field);
            const size_t column = dataset.columns().find(field);
            check(column != QueryColumns::npos);
            if (!rowIsArray) {
                check(value == Variant(""));
                continue;
            }
            switch (dataset.columns().kind(column)) {
            case ColumnKind::Number:
                check(value.type() == Variant::Type::Currency);
                break;
            case ColumnKind::Text:
                check(value.isString() && !value.asString().empty());
                break;
            case ColumnKind::DateTime:
                check(value.type() == Variant::Type::DateTime || value.isString());
                break;
            case ColumnKind::None:
                check(value == Variant(""));
                break;
            }
        }
        if (steps == 1) {
            dataset.prior();
            dataset.prior();
            check(dataset.RowIndex == -1);
            for (const std::string& field : fields)
                check(dataset.value(field) == Variant(""));
            dataset.next();
        }
        dataset.next();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static velkaro::http::HttpClient unusedClient;
    velkaro::report::Report report;
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    int messages = 0;
    DataBindingParts parts{report, unusedClient, datasets, nullptr, [&](const std::string&) { ++messages; }};
    QueryCounter = 0;
    BindDataDocument(parts,
                     "http://h/getdata.php?a=1&b=", std::string(reinterpret_cast<const char*>(data), size));

    check(messages <= 1);
    check(QueryCounter == static_cast<int>(datasets.size()));
    check(report.usedDatasets().size() == report.offeredDatasets().size());
    for (size_t i = 0; i < datasets.size(); ++i) {
        check(datasets[i]->componentName() == "qry" + std::to_string(i));
        if (report.usedDatasets().contains(*datasets[i]))
            walk(*datasets[i]);
    }
    return 0;
}
