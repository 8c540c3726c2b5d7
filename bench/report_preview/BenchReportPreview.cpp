// bench_report_preview [--rows N] [--template FILE --data FILE] [--hold SECONDS] [--no-print]
// The benchmark workload (or a given template and data document) in the preview: time from
// ShowReport (which prepares again) to the first page painted, and the time to page through 50
// pages; then the whole report printed to the cups-pdf queue Oficina_Ventas: time until CUPS
// accepted the job, and the job's size. --hold keeps the window up (for screenshots).
#include "DocumentBinding.h"

#include "report/engine/Engine.h"
#include "report/language/FunctionRegistry.h"
#include "report/preview/PageView.h"
#include "report/preview/PreviewWindow.h"
#include "report/preview/ReportPreview.h"
#include "report/preview/ReportPrinting.h"
#include "report/preview/Thumbnails.h"
#include "report/text/Fonts.h"

#include <cups/cups.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

int jobKilobytes(int job) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int size = -1;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job)
            size = jobs[i].size;
    cupsFreeJobs(count, jobs);
    return size;
}

} // namespace

int main(int argc, char** argv) {
    using namespace velkaro::report;
    QApplication application(argc, argv);
    int rows = 100000;
    double hold = 0;
    bool print = true;
    std::string templatePath = std::string(VELKARO_BENCH_WORKLOAD_DIR) + "/listado.fr3", dataPath;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rows" && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (argument == "--template" && i + 1 < argc)
            templatePath = argv[++i];
        else if (argument == "--data" && i + 1 < argc)
            dataPath = argv[++i];
        else if (argument == "--hold" && i + 1 < argc)
            hold = std::atof(argv[++i]);
        else if (argument == "--no-print")
            print = false;
    }
    if (dataPath.empty()) {
        dataPath = (std::filesystem::temp_directory_path() /
                    ("velkaro-bench-preview-" + std::to_string(rows) + ".json"))
                       .string();
        const std::string command = "python3 '" + std::string(VELKARO_BENCH_WORKLOAD_DIR) + "/gen_data.py' " +
                                    std::to_string(rows) + " '" + dataPath + "' > /dev/null";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "gen_data.py failed\n");
            return 1;
        }
    }
    Report report;
    report.setDatasetScope(DatasetScope::ReportLists);
    report.load(readFile(templatePath));
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    std::vector<std::string> messages;
    bindDataDocument(report, readFile(dataPath), datasets, messages);
    report.setFileName(std::filesystem::path(templatePath).stem().string());
    text::FontLibrary fonts;
    const FunctionRegistry functions = standardFunctions();
    ReportEngine engine(report, fonts, functions);

    // ShowReport: prepare again, open the window, paint the first page.
    QElapsedTimer timer;
    timer.start();
    PreparationResult prepared = preview::prepareWithProgress(engine, nullptr);
    const double preparation = seconds(timer);
    preview::PreviewSetup setup = preview::previewSetupOf(report);
    preview::ExportFilterList exports;
    preview::PdfExportFilter pdf(exports);
    setup.exports = &exports;
    setup.pageSetup = preview::pageSetupAction(
        report, [&engine](QWidget* parent) { return preview::prepareWithProgress(engine, parent).report; });
    preview::PreviewWindow window(prepared.report, setup);
    window.show();
    while (window.pageView().pagesPainted() == 0 && seconds(timer) < 600)
        QApplication::processEvents();
    const double firstPage = seconds(timer);

    // Paging through 50 pages, each painted before the next.
    QElapsedTimer paging;
    paging.start();
    const int pages = std::min(50, window.pageView().pageCount() - 1);
    for (int page = 1; page <= pages; ++page) {
        window.pageView().goToPage(page);
        window.pageView().viewport()->repaint();
    }
    const double pagingSeconds = seconds(paging);
    std::printf("device pixel ratio %.1f  pages %zu  preparation %.3f s  ShowReport to first page painted "
                "%.3f s  50 pages %.3f s (%.1f ms a "
                "page)\n",
                window.pageView().devicePixelRatioF(), prepared.report.pages.size(), preparation, firstPage,
                pagingSeconds, pages ? pagingSeconds * 1000 / pages : 0.0);
    // Reading page by page: a pause on each page (the next one is painted ahead meanwhile), then
    // PageDown; only the time to show the next page counts.
    double shownSeconds = 0;
    const int read = std::min(20, window.pageView().pageCount() - 1 - pages);
    for (int page = pages + 1; page <= pages + read; ++page) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 300)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QElapsedTimer shown;
        shown.start();
        window.pageView().goToPage(page);
        window.pageView().viewport()->repaint();
        shownSeconds += seconds(shown);
    }
    if (read > 0)
        std::printf("reading with pauses: next page shown in %.1f ms (%d pages)\n",
                    shownSeconds * 1000 / read, read);
    // Miniaturas on the whole report: the list and the thumbnails it shows.
    QElapsedTimer thumbnails;
    thumbnails.start();
    window.findChild<QToolButton*>(QStringLiteral("Miniaturas"))->click();
    QApplication::processEvents();
    std::printf("Miniaturas shown %.3f s (%d of %d pages drawn)\n", seconds(thumbnails),
                window.thumbnailModel().picturesDrawn(), window.thumbnailModel().rowCount());
    if (hold > 0) {
        QTimer::singleShot(int(hold * 1000), &window, &QDialog::accept);
        window.pageView().goToPage(0);
        window.exec();
    }
    if (print) {
        std::vector<int> all(prepared.report.pages.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
        QElapsedTimer printing;
        printing.start();
        std::fflush(stdout);
        try {
            const int job = preview::printPages(
                prepared.report, all, {preview::choosePrinter("Oficina_Ventas"), report.fileName(), 1, true});
            std::printf("print: CUPS accepted job %d after %.3f s, job size %d kB\n", job, seconds(printing),
                        jobKilobytes(job));
        } catch (const std::exception& error) {
            // No CUPS or no queue here (./run bench does not start them): the rest stands.
            std::printf("print: not measured (%s)\n", error.what());
        }
    }
    return 0;
}
