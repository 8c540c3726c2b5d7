// Binds the workload's data document as the program does and walks it, printing where the time
// goes: parsing and binding, value fetches by hand, and the engine's preparation of the listing
// with the share of it spent in value fetches.
#include "data/LoadReportData.h"
#include "data/QueryCounter.h"

#include "report/engine/Engine.h"
#include "report/language/FunctionRegistry.h"
#include "report/text/Fonts.h"
#include "json/Parse.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using velkaro::report::Variant;

// Row count handed to gen_data.py when no document path is given on the command line.
constexpr int kRows = 100000;

// Steady-clock seconds as a fraction; callers multiply by 1e3 for milliseconds or 1e9 for
// nanoseconds.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ru_maxrss counts kilobytes on Linux, so dividing by 1024 gives megabytes of peak resident memory
// so far.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Reads the whole file as bytes with no newline translation; a file that cannot be opened yields
// an empty string, which main treats as having no data.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The document and the exact sum of saldo from the generator's sidecar.
struct Workload {
    std::string document;
    std::string exactSum;
};

// The exact sum from the generator's sidecar (OUT.meta.json beside OUT.json), or empty.
std::string exactSumOf(const std::string& metaPath) {
    const std::string meta = readFile(metaPath);
    const std::string key = "\"sum_saldo_exact\": \"";
    const size_t at = meta.find(key);
    if (at == std::string::npos)
        return {};
    // Takes the text from just after the key's opening quote up to the next quote: for a sidecar
    // holding "sum_saldo_exact": "123.45" it returns 123.45.
    return meta.substr(at + key.size(), meta.find('"', at + key.size()) - at - key.size());
}

// Generates kRows rows into a fresh temporary folder with the workload's gen_data.py, reads the
// document and its sidecar, then deletes the folder; an empty document tells main that generation
// failed.
Workload generatedWorkload() {
    // mkdtemp rewrites the XXXXXX in place, so the array must be writable, and it holds the
    // created folder's name afterwards.
    char folder[] = "/tmp/bench_data_binding.XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string json = std::string(folder) + "/clientes.json";
    const std::string command = "python3 '" + std::string(VELKARO_WORKLOAD_DIR) + "/gen_data.py' " +
                                std::to_string(kRows) + " '" + json + "' >/dev/null";
    Workload workload;
    if (std::system(command.c_str()) == 0) {
        workload.document = readFile(json);
        workload.exactSum = exactSumOf(std::string(folder) + "/clientes.meta.json");
    }
    // Removed on success and failure alike, since by now both files are in memory.
    std::filesystem::remove_all(folder);
    return workload;
}

// Formats a value scaled by 10000 as decimal text with four places: -12345 gives "-1.2345" and
// 50000 gives "5.0000".
std::string currencyText(int64_t scaled) {
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps the most negative int64_t from overflowing.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    char text[40];
    std::snprintf(text, sizeof text, "%s%llu.%04llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000),
                  static_cast<unsigned long long>(magnitude % 10000));
    return text;
}

// The form's parts for binding without a download.
struct Binding {
    velkaro::report::Report report;
    velkaro::http::HttpClient unusedClient;
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    std::vector<std::string> messages;
    // Declared last so that every member it refers to is already constructed; the message callback
    // captures this, so a Binding has to stay where it was created and must not be copied or
    // moved.
    DataBindingParts parts{report, unusedClient, datasets, nullptr,
                           [this](const std::string& text) { messages.push_back(text); }};
};

} // namespace

int main(int argc, char** argv) {
    Workload workload;
    if (argc > 1) {
        const std::string path = argv[1];
        workload.document = readFile(path);
        // With DATA.json as the argument, the sidecar is looked for at DATA.meta.json; a path with
        // any other ending gets no sum to compare.
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0)
            workload.exactSum = exactSumOf(path.substr(0, path.size() - 5) + ".meta.json");
    } else {
        workload = generatedWorkload();
    }
    // An unreadable file and a failed generation both end here with exit code 2.
    if (workload.document.empty()) {
        std::fprintf(stderr, "uso: bench_data_binding [DATOS.json] (sin datos de gen_data.py)\n");
        return 2;
    }
    std::printf("data document: %.1f MB\n", static_cast<double>(workload.document.size()) / 1e6);

    // Parsing alone, for the share of the binding it takes.
    {
        const auto start = Clock::now();
        // The time is read before the tree goes out of scope, so its destruction is not part of
        // the figure.
        const velkaro::json::Value root = velkaro::json::parse(workload.document);
        std::printf("parse alone: %.1f ms\n", secondsSince(start) * 1e3);
    }

    Binding binding;
    binding.report.setDatasetScope(velkaro::report::DatasetScope::ReportLists);
    const std::string templateBytes = readFile(std::string(VELKARO_WORKLOAD_DIR) + "/listado.fr3");
    // A template with problems is only reported; the run goes on with whatever loaded.
    if (!binding.report.load(templateBytes))
        std::fprintf(stderr, "listado.fr3 loaded with problems\n");
    QueryCounter = 0;
    {
        const auto start = Clock::now();
        // Messages from the query step reach binding.messages through the callback in parts and
        // are printed after the timing, so printing is not counted.
        BindDataDocument(binding.parts, std::string(), workload.document);
        std::printf("binding (parse, variables, query step): %.1f ms\n", secondsSince(start) * 1e3);
    }
    for (const std::string& message : binding.messages)
        std::fprintf(stderr, "query step: %s\n", message.c_str());
    // Without a dataset named clientes there is nothing to walk, so the run ends with code 1.
    velkaro::report::Dataset* clientes = binding.report.findUsedDataset("clientes");
    if (clientes == nullptr)
        return 1;

    // Every field of every row, by name, as a report expression asks for it.
    const std::vector<std::string> fields = clientes->fieldNames();
    int64_t sum = 0;
    size_t fetches = 0;
    size_t rows = 0;
    {
        const auto start = Clock::now();
        // Each row fetches every field by name, as the engine would, and only saldo feeds the sum,
        // in the currency's scaled units.
        clientes->first();
        while (!clientes->endOfData()) {
            for (const std::string& field : fields) {
                const Variant value = clientes->value(field);
                ++fetches;
                if (field == "saldo")
                    sum += value.asCurrency().scaled;
            }
            ++rows;
            clientes->next();
        }
        const double seconds = secondsSince(start);
        std::printf("walk by hand: %zu rows, %zu value fetches in %.1f ms (%.0f ns per fetch)\n", rows,
                    fetches, seconds * 1e3, seconds * 1e9 / static_cast<double>(fetches));
    }
    const std::string total = currencyText(sum);
    // The sidecar value only has to be a prefix of the printed total: a sidecar of 123.45 matches
    // a total of 123.4500.
    std::printf("sum of saldo: %s (%s)\n", total.c_str(),
                workload.exactSum.empty()            ? "no sidecar to compare"
                : total.find(workload.exactSum) == 0 ? "equals the generator's"
                                                     : ("generator says " + workload.exactSum).c_str());

    // The engine walks it: the listing prepared with two passes, value fetches timed inside.
    auto& dataset = *binding.datasets.front();
    // The original handler is copied before it is replaced, so the wrapper calls that copy instead
    // of itself; the locals it captures by reference outlive prepare.
    const auto handler = dataset.onGetValue;
    Clock::duration inFetches{};
    size_t engineFetches = 0;
    dataset.onGetValue = [&](velkaro::report::UserDataset& sender, std::string_view name, Variant& value) {
        const auto start = Clock::now();
        handler(sender, name, value);
        inFetches += Clock::now() - start;
        ++engineFetches;
    };
    velkaro::report::text::FontLibrary fonts;
    const velkaro::report::FunctionRegistry functions = velkaro::report::standardFunctions();
    velkaro::report::ReportEngine engine(binding.report, fonts, functions);
    const auto start = Clock::now();
    // Every value the engine fetches during preparation, over all its passes, goes through the
    // wrapper and adds to inFetches and engineFetches.
    const velkaro::report::PreparationResult result = engine.prepare();
    const double seconds = secondsSince(start);
    const double fetchSeconds = std::chrono::duration<double>(inFetches).count();
    // For the per-fetch figure a fetch count of zero is replaced by 1, avoiding a division by
    // zero.
    std::printf(
        "engine: %zu pages in %d passes, %.0f ms; %zu value fetches took %.1f ms of it (%.1f%%, %.0f ns "
        "each, clock reads included)\n",
        result.report.pages.size(), result.passes, seconds * 1e3, engineFetches, fetchSeconds * 1e3,
        100.0 * fetchSeconds / seconds,
        fetchSeconds * 1e9 / static_cast<double>(engineFetches ? engineFetches : 1));
    if (result.outcome != velkaro::report::PreparationOutcome::Prepared)
        std::fprintf(stderr, "preparation did not succeed\n");
    // Read last, so the peak covers every stage above.
    std::printf("peak resident memory: %.0f MB\n", peakMegabytes());
    return 0;
}
