// bench_report_pdf [--fast] [ROWS...]: the benchmark workload prepared once per size, then written to PDF
// three times with one thread per core and once with a single thread. Prints the PDF wall time
// (best and median), the processor time of the median run, the single-thread wall time, pages,
// texts, file size, and the resident memory before writing and the process's peak. --fast
// compresses page contents at zlib level 1 instead of the default.
#include "DocumentBinding.h"

#include "report/engine/Engine.h"
#include "report/language/FunctionRegistry.h"
#include "report/pdf/ReportPdf.h"
#include "report/text/Fonts.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the whole file as raw bytes. A missing or unreadable path gives an empty string, not an
// error, so the failure shows up only later, when the template or data does not load.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Scans /proc/self/status for the VmRSS line, whose value is in kilobytes. atol skips the spaces
// after the six-character prefix and stops at the unit. If the file or the line is absent, it
// returns 0.
long currentResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// ru_maxrss is the peak of the whole process so far. The peak printed for one size therefore also
// covers every size measured before it in the same run. On Linux the value is in kilobytes.
long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Adds user and system time of every thread of the process, so a multithreaded write counts each
// core's work. For example, 1.2 s user and 0.3 s system give 1.5.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double wall = 0, processor = 0;
};

// Wall time, and processor time of all threads (steadier on a busy machine).
Timing writeTimed(const velkaro::report::PreparedReport& report, unsigned threads, const std::string& path,
                  bool fast) {
    velkaro::report::pdf::PdfOptions options;
    options.threads = threads;
    if (fast)
        options.compression = velkaro::report::pdf::Compression::Fast;
    // Timing starts before the file is opened, so creating the file is included in both times.
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = processorSeconds();
    std::ofstream out(path, std::ios::binary);
    (void)velkaro::report::pdf::writePdf(report, options, out);
    // Closing inside the timed span counts the final flush of buffered output as part of the
    // write.
    out.close();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processorSeconds() - processorStart};
}

} // namespace

int main(int argc, char** argv) {
    using namespace velkaro::report;
    std::vector<int> sizes;
    bool fast = false;
    // Any argument other than --fast is taken as a row count. atoi turns a non-number into 0, and
    // that 0 is passed to the generator unchanged.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--fast")
            fast = true;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {1000, 10000, 100000};
    const std::string workload = VELKARO_BENCH_WORKLOAD_DIR;
    const std::string folder = (std::filesystem::temp_directory_path() / "velkaro-bench-pdf").string();
    std::filesystem::create_directories(folder);
    const std::string templateBytes = readFile(workload + "/listado.fr3");
    // These column widths line up with the per-size line printed below.
    std::printf("%8s %6s %8s %10s %10s %9s %10s %9s %11s %11s\n", "rows", "pages", "texts", "pdf best",
                "pdf median", "cpu", "1 thread", "size MB", "RSS before", "peak RSS");
    for (const int rows : sizes) {
        const std::string data = folder + "/data-" + std::to_string(rows) + ".json";
        const std::string command =
            "python3 '" + workload + "/gen_data.py' " + std::to_string(rows) + " '" + data + "' > /dev/null";
        // A failed generation ends the whole run with status 1, so sizes not yet measured are
        // skipped.
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "gen_data.py failed\n");
            return 1;
        }
        Report report;
        report.setDatasetScope(DatasetScope::ReportLists);
        report.load(templateBytes);
        std::vector<std::unique_ptr<TUserDataset>> datasets;
        std::vector<std::string> messages;
        bindDataDocument(report, readFile(data), datasets, messages);
        text::FontLibrary fonts;
        const FunctionRegistry functions = standardFunctions();
        ReportEngine engine(report, fonts, functions);
        const PreparationResult result = engine.prepare();
        // Counts only TextItem entries across all pages; the count is used for the printed line
        // alone.
        size_t texts = 0;
        for (const PreparedPage& page : result.report.pages)
            texts += size_t(std::count_if(page.items.begin(), page.items.end(), [](const PageItem& item) {
                return std::holds_alternative<TextItem>(item);
            }));
        // Read after preparation and before any writing, so it includes the prepared report held
        // in memory.
        const long before = currentResidentKilobytes();
        const std::string pdf = folder + "/listado-" + std::to_string(rows) + ".pdf";
        std::vector<Timing> times;
        // Every round overwrites the same file. The size printed is therefore that of the last
        // multithreaded write.
        for (int round = 0; round < 3; ++round)
            times.push_back(writeTimed(result.report, 0, pdf, fast));
        // The single-thread output goes to its own file, so file_size(pdf) below still measures
        // the multithreaded output.
        const Timing single = writeTimed(result.report, 1, pdf + ".single", fast);
        // With exactly three runs sorted by wall time, front() is the best and times[1] the
        // median. The processor time printed belongs to the median-wall run; it is not the median
        // of the processor times.
        std::sort(times.begin(), times.end(),
                  [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
        // Dividing kilobytes by 1024 in integer arithmetic truncates to whole MiB.
        std::printf("%8d %6zu %8zu %9.3fs %9.3fs %8.3fs %9.3fs %9.2f %8ld MiB %8ld MiB\n", rows,
                    result.report.pages.size(), texts, times.front().wall, times[1].wall, times[1].processor,
                    single.wall, double(std::filesystem::file_size(pdf)) / 1e6, before / 1024,
                    peakResidentKilobytes() / 1024);
    }
    return 0;
}
