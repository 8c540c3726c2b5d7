// Prints: opening the largest corpus template in the designer, and the frame time of a drag across
// a page of 500 objects.
#include "report/designer/PageView.h"
#include "report/designer/ReportDesigner.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace velkaro::report;
using Clock = std::chrono::steady_clock;

namespace {

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Fifty rows of ten memos, 70 units apart across and 20 down, so memo 37 sits at Left 490, Top 60;
// each text names field c<i> of qry0, with its quotes written as &#34; inside the attribute.
std::string pageOf500Objects() {
    std::string objects;
    for (int i = 0; i < 500; ++i) {
        const int column = i % 10;
        const int row = i / 10;
        objects += "<TfrxMemoView Name=\"Memo" + std::to_string(i) + "\" Left=\"" +
                   std::to_string(column * 70) + "\" Top=\"" + std::to_string(row * 20) +
                   "\" Width=\"66\" Height=\"18\" Text=\"[qry0.&#34;c" + std::to_string(i) + "&#34;]\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"5.3.16\"><TfrxReportPage "
           "Name=\"Page1\" "
           "PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\"><TfrxMasterData Name=\"MasterData1\" "
           "Left=\"0\" "
           "Top=\"20\" Width=\"718\" Height=\"1000\">" +
           objects + "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

} // namespace

int main(int argc, char** argv) {
    // Set unconditionally, before the application object reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::filesystem::path largest;
    // Picks the largest .fr3 in the corpus folder by file size; if there is none the path stays
    // empty and the open below reads nothing.
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR))
        if (entry.path().extension() == ".fr3" &&
            (largest.empty() || entry.file_size() > std::filesystem::file_size(largest)))
            largest = entry.path();
    std::ifstream in(largest, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    {
        // The figure spans loading, building the window, showing it and its first paint; leaving
        // the block destroys that window before the drag test begins.
        const auto start = Clock::now();
        Report report(nullptr, velkaro::CodePage::Windows1252);
        report.load(bytes.str());
        designer::ReportDesigner window(report, {});
        window.show();
        window.grab(); // the first paint of the page shown
        std::printf("open largest template (%s, %zu bytes): %.1f ms\n", largest.filename().c_str(),
                    bytes.str().size(), milliseconds(Clock::now() - start));
    }

    Report report;
    report.load(pageOf500Objects());
    designer::ReportDesigner window(report, {});
    window.show();
    designer::PageView& page = *window.pageView(0);
    // The drag starts at the centre of Memo0 as laid out in the widget.
    const QPoint from = page.widgetRectOf(*report.root().findByName("Memo0")).center();
    QTest::mousePress(&page, Qt::LeftButton, {}, from);
    std::vector<double> frames;
    // 200 moves of 3 and 2 pixels each; every frame is the move plus a full repaint read back by
    // grab.
    for (int step = 1; step <= 200; ++step) {
        const auto start = Clock::now();
        QTest::mouseMove(&page, from + QPoint(step * 3, step * 2));
        (void)page.grab(); // the frame the user sees, painted whole
        frames.push_back(milliseconds(Clock::now() - start));
    }
    // Released at the offset of the last step, 200 times (3, 2).
    QTest::mouseRelease(&page, Qt::LeftButton, {}, from + QPoint(600, 400));
    // Sorted so that the median is frames[100] of 200 and the worst frame is the last.
    std::sort(frames.begin(), frames.end());
    double total = 0;
    for (const double frame : frames)
        total += frame;
    std::printf("drag across 500 objects: %zu frames, mean %.2f ms, median %.2f ms, worst %.2f ms\n",
                frames.size(), total / double(frames.size()), frames[frames.size() / 2], frames.back());
    return 0;
}
