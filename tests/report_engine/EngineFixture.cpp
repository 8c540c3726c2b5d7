/*
 * In-memory support for the engine tests. TableDataset walks a vector of rows, optionally skipping
 * the ones its filter rejects. reportXml wraps page content in a minimal template, and parseDump
 * splits the engine's text dump into DumpLine fields. PreparedFixture loads a template, registers
 * datasets and runs a preparation. A test builds the XML, constructs the fixture, adds datasets
 * (whose filters may read another dataset's current row), calls prepare, then parses the dump of
 * the result. The fixture owns each dataset through a unique_ptr, so the reference addDataset
 * returns stays valid while the vector grows.
 */
#include "EngineFixture.h"

#include "base/AsciiCase.h"
#include "report/language/FunctionRegistry.h"
#include "report/pages/TextDump.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace velkaro::report::testing {

TableDataset::TableDataset(std::string name, std::vector<std::string> fields, std::vector<Row> rows)
    : Dataset(name), fields_(std::move(fields)), rows_(std::move(rows)) {
    // The mem-initializer passes name to the base before the body runs, so moving it into
    // setUserName afterwards never hands the base a moved-from string.
    setUserName(std::move(name));
}

// Moves position_ by step over the rows the filter rejects. It stops on an accepted row or once it
// leaves [0, size), and with no filter it never moves. Over ids 1, 1, 2 with a filter accepting
// only 2, first() goes 0 → 1 → 2.
void TableDataset::skipRejected(int step) {
    while (position_ >= 0 && position_ < long(rows_.size()) && filter && !filter(rows_[size_t(position_)]))
        position_ += step;
}

void TableDataset::first() {
    position_ = 0;
    skipRejected(1);
}

void TableDataset::next() {
    ++position_;
    skipRejected(1);
}

// Walking back before the first row stops at -1 and is clamped to row 0.
void TableDataset::prior() {
    --position_;
    skipRejected(-1);
    if (position_ < 0)
        position_ = 0;
}

// Only the upper end counts, so a position clamped to 0 by prior() is never end of data.
bool TableDataset::endOfData() {
    return position_ >= long(rows_.size());
}

// Field names match ignoring ASCII case. At the end of data, or for an unknown field, the result
// is an empty Variant. at() throws if the row holds fewer values than there are fields.
Variant TableDataset::value(std::string_view fieldName) {
    if (endOfData())
        return Variant();
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (equalsIgnoreAsciiCase(fields_[i], fieldName))
            return rows_[size_t(position_)].at(i);
    }
    return Variant();
}

std::string reportXml(std::string_view pageContent, std::string_view reportAttributes,
                      std::string_view pageAttributes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.3.16\" ";
    xml += reportAttributes;
    xml += ">\n<TfrxReportPage Name=\"Page1\" ";
    // An empty pageAttributes selects the default A4 page. Any non-empty value replaces every one
    // of those attributes, so a caller must pass all the ones it needs.
    xml += pageAttributes.empty() ? std::string_view("PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
                                                     "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" "
                                                     "BottomMargin=\"10\"")
                                  : pageAttributes;
    xml += ">\n";
    xml += pageContent;
    xml += "\n</TfrxReportPage>\n</TfrxReport>\n";
    return xml;
}

std::vector<DumpLine> parseDump(const std::string& dump) {
    std::vector<DumpLine> lines;
    std::istringstream in(dump);
    std::string text;
    // Each line is read as page, kind, x, y, width and height separated by whitespace, then the
    // text between the first and last double quote, then the name.
    while (std::getline(in, text)) {
        DumpLine line;
        std::istringstream fields(text);
        fields >> line.page >> line.kind >> line.x >> line.y >> line.width >> line.height;
        // The text may itself contain quotes, so the last quote on the line closes it, not the
        // next one.
        const size_t open = text.find('"');
        const size_t close = text.rfind('"');
        if (open == std::string::npos || close <= open)
            throw std::runtime_error("dump line without text: " + text);
        line.text = text.substr(open + 1, close - open - 1);
        // close + 2 skips the closing quote and the single space before the name. A line that ends
        // at the quote gets an empty name.
        line.name = close + 2 <= text.size() ? text.substr(close + 2) : std::string();
        constexpr std::string_view kNoPrint = " noprint";
        // A trailing " noprint" is a flag, not part of the name: "A noprint" gives the name A and
        // printable false.
        if (line.name.ends_with(kNoPrint)) {
            line.name.resize(line.name.size() - kNoPrint.size());
            line.printable = false;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<DumpLine> linesNamed(const std::vector<DumpLine>& lines, std::string_view name) {
    std::vector<DumpLine> result;
    for (const DumpLine& line : lines) {
        if (line.name == name)
            result.push_back(line);
    }
    return result;
}

PreparedFixture::PreparedFixture(std::string_view xml) {
    // The dataset scope is set before the template loads. A failed load throws with the first load
    // error, so tests never see a half-loaded report.
    report.setDatasetScope(DatasetScope::ReportLists);
    if (!report.load(xml))
        throw std::runtime_error("fixture does not load: " + report.loadErrors().front().describe());
}

// The dataset goes into both the used and the offered lists, and only then does its ownership move
// into datasets_.
TableDataset& PreparedFixture::addDataset(std::unique_ptr<TableDataset> dataset) {
    TableDataset& added = *dataset;
    report.usedDatasets().add(added);
    report.offeredDatasets().add(added);
    datasets_.push_back(std::move(dataset));
    return added;
}

PreparationResult PreparedFixture::prepare(ReportEvents* events, ProgressSink* progress) {
    // Each call builds its own function registry and engine. The registry lives only until this
    // call returns.
    const FunctionRegistry functions = standardFunctions();
    ReportEngine engine(report, fonts_, functions);
    engine.setEvents(events);
    engine.setProgressSink(progress);
    return engine.prepare();
}

} // namespace velkaro::report::testing
