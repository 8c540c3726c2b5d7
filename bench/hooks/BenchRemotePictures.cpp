// A report with 200 picture objects, each with its own address on a loopback server: the time
// the downloads add to the preparation. The same report is prepared three ways: without the
// hook (nothing downloaded), with the hook on a fresh template (200 downloads and decodes), and
// again with the hook once the pictures are in the template (no request, but every embedded
// bitmap is read back from the template).
#include "LoopbackHttpServer.h"
#include "hooks/RemotePictures.h"
#include "report/engine/Engine.h"
#include "report/model/Report.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace velkaro;
using Clock = std::chrono::steady_clock;

namespace {

// Objects in the template, each with a picture and address of its own; kRounds is the number of
// samples behind each median.
constexpr int kObjects = 200;
constexpr int kRounds = 5;

// A 160x120 solid picture whose hue advances 37 degrees per index and wraps at 360 (index 10 gives
// hue 10); odd indices are saved as JPEG and even ones as PNG, matching the extension of the path
// served for it.
std::string pictureFile(int index) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, index % 2 ? "JPG" : "PNG");
    return bytes.toStdString();
}

// Lays the objects out ten to a row, 70 units apart across and 45 down, so object 23 sits at Left
// 210, Top 90; TagStr carries each picture's full loopback URL.
std::string reportTemplate(const testing::LoopbackHttpServer& server) {
    std::string objects;
    for (int i = 0; i < kObjects; ++i) {
        const std::string path = "/img/p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png");
        objects += "<TfrxPictureView Name=\"Picture" + std::to_string(i) + "\" Left=\"" +
                   std::to_string((i % 10) * 70) + "\" Top=\"" + std::to_string((i / 10) * 45) +
                   "\" Width=\"64\" Height=\"40\" TagStr=\"" + server.url(path) + "\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.3.16\">"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
           "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
           "<TfrxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"20\" Width=\"718\" Height=\"910\">" +
           objects + "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Returns the upper middle of a sorted copy; with kRounds at 5 every vector passed here has five
// entries, so this is the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    testing::LoopbackHttpServer server;
    // Every address is registered before the template is built, using the same path scheme the
    // template uses.
    for (int i = 0; i < kObjects; ++i)
        server.on("/img/p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"),
                  testing::Reply::ok(pictureFile(i)));
    const std::string xml = reportTemplate(server);

    http::HttpClient client;
    http::TlsTransport tls;
    RemotePictures hook(client, tls);
    report::text::FontLibrary fonts;
    const report::FunctionRegistry functions = report::standardFunctions();

    std::vector<double> plain, downloading, filled;
    size_t pictures = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh Report each round, so the hooked preparation starts with no picture embedded and
        // downloads them all again.
        report::Report report;
        if (!report.load(xml)) {
            std::fprintf(stderr, "the template does not load\n");
            return 1;
        }
        // One engine per round runs all three preparations in order: plain, then with the hook
        // set, then again with the same hook on the template the second run filled.
        report::ReportEngine engine(report, fonts, functions);
        auto start = Clock::now();
        (void)engine.prepare();
        plain.push_back(milliseconds(Clock::now() - start));

        engine.setEvents(&hook);
        start = Clock::now();
        const report::PreparationResult result = engine.prepare();
        downloading.push_back(milliseconds(Clock::now() - start));
        // Taken from the last round; every round prepares the same template.
        pictures = result.report.pictures.size();

        start = Clock::now();
        (void)engine.prepare();
        filled.push_back(milliseconds(Clock::now() - start));
    }
    std::printf("remote pictures: %d objects, each its own address on loopback (160x120, PNG and JPEG)\n",
                kObjects);
    // The served count spans every round, to be set against kObjects times kRounds.
    std::printf("  requests served: %zu in %d rounds; pictures in the prepared report: %zu\n",
                server.requests().size(), kRounds, pictures);
    std::printf("  preparation without the hook:            %8.1f ms (median)\n", median(plain));
    std::printf("  preparation downloading every picture:   %8.1f ms (median)\n", median(downloading));
    std::printf("  preparation with the pictures in place:  %8.1f ms (median)\n", median(filled));
    // A difference of medians spread over the objects: 300 ms more across 200 pictures reads as
    // 1.50 ms each.
    std::printf("  added by the downloads:                  %8.1f ms, %.2f ms per picture\n",
                median(downloading) - median(plain), (median(downloading) - median(plain)) / kObjects);

    // The requests alone, for the share of the network in that figure.
    std::vector<double> requests;
    // The same 200 addresses fetched straight through the client, with no decoding or preparation,
    // timed as one batch per round.
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < kObjects; ++i)
            (void)client.get(server.url("/img/p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png")));
        requests.push_back(milliseconds(Clock::now() - start));
    }
    std::printf("  the %d GETs alone:                       %8.1f ms (median)\n", kObjects, median(requests));
    return 0;
}
