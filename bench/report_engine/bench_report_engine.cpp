// Preparation of the benchmark workload (a customer list, two passes): wall time, pages and peak
// memory for each row count, each in a process of its own so that peaks do not mix.
#include "DocumentBinding.h"

#include "report/engine/Engine.h"
#include "report/language/FunctionRegistry.h"
#include "report/pages/TextDump.h"
#include "report/text/Fonts.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The total the generator computed, "sum_saldo_fmt" of OUT.meta.json.
std::string expectedTotal(const std::string& metaPath) {
    const std::string meta = readFile(metaPath);
    const std::string key = "\"sum_saldo_fmt\": \"";
    const size_t at = meta.find(key);
    if (at == std::string::npos)
        return {};
    // Without a closing quote, substr takes the rest of the file.
    const size_t end = meta.find('"', at + key.size());
    return meta.substr(at + key.size(), end - at - key.size());
}

// Runs in a forked child: generates the rows with gen_data.py, binds and prepares the listing,
// prints one line of figures and returns 0 only when preparation succeeded.
int measure(const std::string& workload, long rows) {
    // The pid in the name gives each child its own file; gen_data.py writes the sidecar beside it
    // under the same name ending in .meta.json.
    const std::string data = "/tmp/bench_report_engine_" + std::to_string(getpid()) + ".json";
    const std::string command =
        "python3 '" + workload + "/gen_data.py' " + std::to_string(rows) + " '" + data + "' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "gen_data.py falló\n");
        return 1;
    }
    std::string document = readFile(data);
    // Both files are read before they are deleted; size() - 5 strips ".json".
    const std::string total = expectedTotal(data.substr(0, data.size() - 5) + ".meta.json");
    std::remove(data.c_str());
    std::remove((data.substr(0, data.size() - 5) + ".meta.json").c_str());

    using namespace velkaro::report;
    // The bind time includes loading the template, and the total runs from here to the end of
    // preparation.
    const auto start = Clock::now();
    Report report;
    report.setDatasetScope(DatasetScope::ReportLists);
    report.load(readFile(workload + "/listado.fr3"));
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    std::vector<std::string> messages;
    bindDataDocument(report, std::move(document), datasets, messages);
    const double bindSeconds = secondsSince(start);

    text::FontLibrary fonts;
    const FunctionRegistry functions = standardFunctions();
    ReportEngine engine(report, fonts, functions);
    const auto prepareStart = Clock::now();
    const PreparationResult result = engine.prepare();
    const double prepareSeconds = secondsSince(prepareStart);
    const double totalSeconds = secondsSince(start);

    size_t items = 0;
    size_t pageBytes = 0; // item slots
    size_t textBytes = 0; // what the laid-out texts hold besides
    for (const PreparedPage& page : result.report.pages) {
        items += page.items.size();
        // Counts only the fixed slot each item takes; text held on the heap is added separately
        // through heapBytes.
        pageBytes += page.items.size() * sizeof(PageItem);
        for (const PageItem& item : page.items) {
            if (const auto* text = std::get_if<TextItem>(&item))
                textBytes += text->text.heapBytes();
        }
    }
    // The summary's total is the last page's "TotalVal".
    std::string printed;
    // With no pages, printed stays empty and the line reports the expected value instead.
    if (!result.report.pages.empty()) {
        // If several items on the last page are named TotalVal, the last of them wins.
        for (const PageItem& item : result.report.pages.back().items) {
            if (const auto* text = std::get_if<TextItem>(&item);
                text && result.report.nameOf(text->name) == "TotalVal")
                printed = text->text.text();
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time of this child alone, since each row count runs in a process of its
    // own.
    const double cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%7ld filas: %5zu páginas, %7zu elementos, %d pasadas; preparar %.3f s, datos %.3f s, "
                "total %.3f s (CPU del proceso %.3f s); memoria máxima %.1f MiB, de ella elementos "
                "%.1f MiB (%zu bytes cada uno) y sus textos %.1f MiB; total impreso %s (%s)\n",
                rows, result.report.pages.size(), items, result.passes, prepareSeconds, bindSeconds,
                totalSeconds, cpuSeconds, double(usage.ru_maxrss) / 1024.0, double(pageBytes) / 1048576.0,
                sizeof(PageItem), double(textBytes) / 1048576.0, printed.c_str(),
                printed == total ? "coincide" : ("esperado " + total).c_str());
    return result.outcome == PreparationOutcome::Prepared ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string workload = VELKARO_BENCH_WORKLOAD_DIR;
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 100000};
    if (workload.empty()) {
        std::fprintf(stderr, "sin carpeta de la carga de prueba (VELKARO_BENCH_WORKLOAD_DIR)\n");
        return 2;
    }
    int status = 0;
    for (long rows : sizes) {
        // Flushed before fork so that text still buffered is not written twice, once by each
        // process.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const int code = measure(workload, rows);
            std::fflush(stdout);
            // _exit skips exit handlers and stdio flushing, which is why the child flushes just
            // before; the child never returns to the loop.
            _exit(code);
        }
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        // A child that crashes or exits nonzero makes the whole run end with 1, but the remaining
        // sizes still run.
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
            status = 1;
    }
    return status;
}
