// Text layout speed and size on the benchmark workload: every cell of the customer list
// (100,000 rows, 5 columns) and the texts of its 1,924 pages, laid out as the list's template
// asks, with the caches and without them.
#include "report/model/Appearance.h"
#include "report/text/TextLayout.h"
#include "json/Parse.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace velkaro::report;
using namespace velkaro::report::text;

// kRows is the number of rows asked of the generator. kPages is used only in the footer text and
// in the reserve below, so each footer names it as the total whatever the data holds.
constexpr int kRows = 100000;
constexpr int kPages = 1924;

// One text to lay out; column selects both its style and its box in the columns vector.
struct Job {
    std::string text;
    int column; // index into the styles
};

struct Column {
    TextStyle style;
    double width, height;
};

// Processor time of the whole process across all threads, in seconds.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Wall time and the process's processor time: on a shared machine the second is the steadier.
struct Timing {
    double wall = 0, processor = 0;
};

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// "#,##0.00" as the list's %2.2n shows an amount.
std::string amountText(double value) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.2f", std::fabs(value));
    std::string whole(digits, std::string(digits).find('.'));
    std::string grouped;
    for (size_t index = 0; index < whole.size(); ++index) {
        if (index > 0 && (whole.size() - index) % 3 == 0)
            grouped += ',';
        grouped += whole[index];
    }
    return (value < 0 ? "-" : "") + grouped + std::string(digits).substr(whole.size());
}

// mkdtemp creates a fresh private folder. An empty string comes back if it cannot be created or
// the generator fails. The folder is removed either way.
std::string generatedData() {
    char folder[] = "/tmp/bench_text_layout.XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string json = std::string(folder) + "/clientes.json";
    const std::string command = "python3 '" + std::string(VELKARO_WORKLOAD_DIR) + "/gen_data.py' " +
                                std::to_string(kRows) + " '" + json + "' >/dev/null";
    std::string bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(json, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(folder);
    return bytes;
}

// Lays out each job in its column's style and box, and totals the lines. When kept is non-null,
// each result is moved into it, so its memory stays live. Fewer lines than texts is reported on
// stderr but does not change the returned timing.
Timing run(TextLayouter& layouter, const std::vector<Job>& jobs, const std::vector<Column>& columns,
           std::vector<LaidOutText>* kept) {
    const auto start = std::chrono::steady_clock::now();
    const double processStart = processSeconds();
    size_t lines = 0;
    for (const Job& job : jobs) {
        const Column& column = columns[size_t(job.column)];
        LaidOutText laidOut = layouter.layout(job.text, column.style, column.width, column.height);
        lines += laidOut.lineCount();
        if (kept)
            kept->push_back(std::move(laidOut));
    }
    Timing timing;
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.processor = processSeconds() - processStart;
    if (lines < jobs.size())
        std::fprintf(stderr, "only %zu lines for %zu texts\n", lines, jobs.size());
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    std::string bytes;
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        bytes = generatedData();
    }
    const velkaro::json::Value document = velkaro::json::parse(std::move(bytes));
    const velkaro::json::Value data = document.lookup("qry.clientes.data");
    // Stops with the usage message and status 2 when the document has no rows at
    // qry.clientes.data.
    if (data.size() == 0) {
        std::fprintf(stderr, "uso: bench_text_layout [DATOS.json] (sin datos de gen_data.py)\n");
        return 2;
    }

    FontLibrary fonts;
    const FaceId regular = fonts.resolve("Arial", 0, 1);
    const FaceId bold = fonts.resolve("Arial", kFontBold, 1);
    const auto column = [&](FaceId face, double fontHeight, HorizontalAlign align, double width,
                            double height) {
        Column result;
        result.style.face = face;
        // fontHeight is given negative, so the em size is positive. For example, -13.33333 gives
        // emSize 13.33333.
        result.style.emSize = -fontHeight; // a negative Font.Height is the em, here fractional
        result.style.horizontal = align;
        result.style.vertical = VerticalAlign::Center;
        result.style.wordWrap = false;
        result.style.gapX = 4;
        result.style.gapY = 0;
        result.width = width;
        result.height = height;
        return result;
    };
    // Entries 0 to 4 are the list's columns in record-field order. Entry 5 is the title, 6 the
    // captions and 7 the page footer, matching the column numbers the jobs use below.
    const std::vector<Column> columns = {
        column(regular, -13.33333, HorizontalAlign::Right, 53.33333, 18.66667),
        column(regular, -13.33333, HorizontalAlign::Left, 280, 18.66667),
        column(regular, -13.33333, HorizontalAlign::Left, 133.33333, 18.66667),
        column(regular, -13.33333, HorizontalAlign::Right, 133.33333, 18.66667),
        column(regular, -13.33333, HorizontalAlign::Left, 118.13333, 18.66667),
        column(bold, -18.66667, HorizontalAlign::Left, 718.11024, 29.33333), // title
        column(bold, -13.33333, HorizontalAlign::Left, 133.33333, 21.33333), // captions
        column(regular, -12, HorizontalAlign::Right, 266.66667, 18.66667),   // page footer
    };

    std::vector<Job> jobs;
    // Five texts per row, plus seven per page: one title, five captions and one footer.
    jobs.reserve(size_t(kRows) * 5 + size_t(kPages) * 7);
    const std::string title = std::string(document.lookup("params.titulo").string());
    const char* captions[] = {"N\xC2\xBA", "Nombre", "Ciudad", "Saldo", "Alta"};
    for (size_t row = 0; row < data.size(); ++row) {
        // Every 52 rows, a page's texts come before its first row; the footer numbers the page row
        // / 52 + 1. For example, row 104 is on page 3.
        if (row % 52 == 0) {
            jobs.push_back({title, 5});
            for (const char* caption : captions)
                jobs.push_back({caption, 6});
            jobs.push_back(
                {"P\xC3\xA1gina " + std::to_string(row / 52 + 1) + " de " + std::to_string(kPages), 7});
        }
        const velkaro::json::Value record = data.at(row);
        jobs.push_back({std::to_string(record.at(0).integer()), 0});
        jobs.push_back({std::string(record.at(1).string()), 1});
        jobs.push_back({std::string(record.at(2).string()), 2});
        // The balance arrives as a string. It is parsed with strtod and reformatted as the list
        // shows amounts.
        jobs.push_back({amountText(std::strtod(std::string(record.at(3).string()).c_str(), nullptr)), 3});
        jobs.push_back({std::string(record.at(4).string()), 4});
    }
    const double texts = double(jobs.size());
    // The page-text count is the total minus five texts per row.
    std::printf("bench_text_layout: %zu texts (%zu rows x 5 columns, %zu page texts)\n", jobs.size(),
                size_t(data.size()), jobs.size() - data.size() * 5);

    // Each round makes new layouters, so the cached one starts with an empty cache every time.
    // Within a round, the cached run always goes before the uncached one.
    for (int round = 0; round < 3; ++round) {
        TextLayouter cached(fonts);
        const Timing withCache = run(cached, jobs, columns, nullptr);
        TextLayouter uncached(fonts, Caching::Disabled);
        const Timing withoutCache = run(uncached, jobs, columns, nullptr);
        std::printf("  round %d: with cache %.3f s wall, %.3f s processor (%.0f ns a text); "
                    "without cache %.3f s wall, %.3f s processor (%.0f ns a text)\n",
                    round + 1, withCache.wall, withCache.processor, withCache.processor / texts * 1e9,
                    withoutCache.wall, withoutCache.processor, withoutCache.processor / texts * 1e9);
    }

    // This is the peak so far, not the current usage. The printed increase is how far keeping
    // every result raises the peak; bytesKept estimates their size separately.
    const long before = peakKilobytes();
    std::vector<LaidOutText> kept;
    kept.reserve(jobs.size());
    TextLayouter layouter(fonts);
    const Timing keeping = run(layouter, jobs, columns, &kept);
    size_t bytesKept = 0;
    // Estimates each result as its fixed size plus the heap memory it reports.
    for (const LaidOutText& laidOut : kept)
        bytesKept += sizeof(LaidOutText) + laidOut.heapBytes();
    std::printf("  keeping every result: %.3f s wall, %.3f s processor; results %.1f MB (%.0f bytes a text), "
                "peak memory +%.1f MiB\n",
                keeping.wall, keeping.processor, double(bytesKept) / 1e6, double(bytesKept) / texts,
                double(peakKilobytes() - before) / 1024.0);
    return 0;
}
