#pragma once

#include "report/engine/Engine.h"
#include "report/model/Dataset.h"
#include "report/model/Report.h"
#include "report/text/Fonts.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::testing {

// A dataset over rows held in memory. With a filter, only the rows it accepts are walked (what a
// detail dataset linked to its master does).
class TableDataset final : public Dataset {
public:
    using Row = std::vector<Variant>;
    TableDataset(std::string name, std::vector<std::string> fields, std::vector<Row> rows);

    std::function<bool(const Row&)> filter;

    void first() override;
    void next() override;
    void prior() override;
    [[nodiscard]] bool endOfData() override;
    [[nodiscard]] Variant value(std::string_view fieldName) override;
    [[nodiscard]] std::vector<std::string> fieldNames() const override { return fields_; }
    [[nodiscard]] const Row& currentRow() const { return rows_.at(position_); }

private:
    void skipRejected(int step);
    std::vector<std::string> fields_;
    std::vector<Row> rows_;
    long position_ = 0;
};

// A template around the content of one report page: "<TfrxReportPage ...>" + content.
// Page attributes default to A4 portrait with 10 mm margins.
[[nodiscard]] std::string reportXml(std::string_view pageContent, std::string_view reportAttributes = {},
                                    std::string_view pageAttributes = {});

// One line of the dump split into its fields.
struct DumpLine {
    int page = 0;
    std::string kind;
    double x = 0, y = 0, width = 0, height = 0;
    std::string text;
    std::string name;
    bool printable = true;
};
[[nodiscard]] std::vector<DumpLine> parseDump(const std::string& dump);

// Loads the template, adds the datasets to the report's lists and prepares it.
class PreparedFixture {
public:
    explicit PreparedFixture(std::string_view xml);
    TableDataset& addDataset(std::unique_ptr<TableDataset> dataset);
    PreparationResult prepare(ReportEvents* events = nullptr, ProgressSink* progress = nullptr);

    Report report;

private:
    std::vector<std::unique_ptr<TableDataset>> datasets_;
    text::FontLibrary fonts_;
};

// The prepared report's lines of the objects of that name.
[[nodiscard]] std::vector<DumpLine> linesNamed(const std::vector<DumpLine>& lines, std::string_view name);

} // namespace velkaro::report::testing
