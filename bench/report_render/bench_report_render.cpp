// Painting the benchmark workload's pages (a customer list, 52 rows a page): time per page to paint
// a whole page into an image at 96 and 300 dpi, to encode it as PNG, and to paint a quarter of a
// page at 200% zoom the way a preview repaints a scrolled view.
#include "DocumentBinding.h"

#include "report/engine/Engine.h"
#include "report/language/FunctionRegistry.h"
#include "report/render/PageImages.h"
#include "report/render/PagePainter.h"
#include "report/text/Fonts.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform so the benchmark runs without a display. A
    // QT_QPA_PLATFORM that is already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::string workload = VELKARO_BENCH_WORKLOAD_DIR;
    // A non-numeric argument becomes 0 and is rejected just below with the usage message and
    // status 2.
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000;
    if (workload.empty() || rows <= 0) {
        std::fprintf(stderr, "uso: bench_report_render [FILAS] (con la carga de prueba configurada)\n");
        return 2;
    }
    // The process id in the name keeps concurrent runs from writing to the same file.
    const std::string data = "/tmp/bench_report_render_" + std::to_string(getpid()) + ".json";
    const std::string command =
        "python3 '" + workload + "/gen_data.py' " + std::to_string(rows) + " '" + data + "' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "gen_data.py falló\n");
        return 1;
    }
    std::string document = readFile(data);
    std::remove(data.c_str());
    // Drops the five characters of ".json" to name the generator's side file. For example,
    // /tmp/bench_report_render_42.json gives /tmp/bench_report_render_42.meta.json. Both files are
    // deleted because the data is already in memory.
    std::remove((data.substr(0, data.size() - 5) + ".meta.json").c_str());

    using namespace velkaro::report;
    Report report;
    report.setDatasetScope(DatasetScope::ReportLists);
    report.load(readFile(workload + "/listado.fr3"));
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    std::vector<std::string> messages;
    bindDataDocument(report, std::move(document), datasets, messages);
    text::FontLibrary fonts;
    const FunctionRegistry functions = standardFunctions();
    ReportEngine engine(report, fonts, functions);
    const PreparationResult result = engine.prepare();
    const std::vector<PreparedPage>& pages = result.report.pages;
    // Later steps use pages.front() and divide by pages.size(), so an empty report must stop here.
    if (pages.empty()) {
        std::fprintf(stderr, "la preparación no dio páginas\n");
        return 1;
    }

    // One painter serves every measurement, so caches filled by the warm-up stay in place for all
    // timed runs.
    render::PagePainter pagePainter(result.report);
    // A first page warms the face and glyph caches, as a preview's first paint does.
    (void)render::renderPageImage(pagePainter, pages.front(), 96);

    // Runs work once per page and prints the mean. For example, 250 ms over 20 pages prints 12.50
    // ms per page.
    const auto perPage = [&](const char* what, auto&& work) {
        const auto start = Clock::now();
        for (const PreparedPage& page : pages)
            work(page);
        std::printf("%-44s %8.2f ms por página\n", what, secondsSince(start) * 1000.0 / double(pages.size()));
    };
    std::printf("%ld filas, %zu páginas\n", rows, pages.size());
    perPage("pintar la página a 96 ppp",
            [&](const PreparedPage& page) { (void)render::renderPageImage(pagePainter, page, 96); });
    perPage("pintar la página a 300 ppp",
            [&](const PreparedPage& page) { (void)render::renderPageImage(pagePainter, page, 300); });
    // Reuses one image for every page, so this figure leaves out the per-page image allocation
    // that renderPageImage includes.
    QImage canvas(794, 1123, QImage::Format_RGB32);
    perPage("pintar en una imagen ya hecha a 96 ppp", [&](const PreparedPage& page) {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setTransform(render::pageTransform(96, 96));
        pagePainter.paint(page, painter);
    });
    // Encodes the same first-page image once per page, so the figure is pure encoding cost and
    // does not depend on page content.
    QImage image = render::renderPageImage(pagePainter, pages.front(), 96);
    perPage("codificar como PNG (96 ppp)", [&](const PreparedPage&) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
    });
    // The height is half of the full-page canvas height, rounded down: a quarter of the page
    // height shown at twice the 96 ppp scale.
    QImage view(794, 561, QImage::Format_RGB32);
    perPage("pintar un cuarto de página al 200%", [&](const PreparedPage& page) {
        view.fill(Qt::white);
        QPainter painter(&view);
        painter.setTransform(render::pageTransform(192, 192));
        // Shifts the page left and up by a quarter of its size, so that point lands at the image
        // origin. The rectangle passed below starts at the same point and spans half the width and
        // a quarter of the height, limiting painting to that area.
        painter.translate(-page.paperWidth / 4, -page.paperHeight / 4);
        pagePainter.paint(
            page, painter,
            QRectF(page.paperWidth / 4, page.paperHeight / 4, page.paperWidth / 2, page.paperHeight / 4));
    });
    return 0;
}
