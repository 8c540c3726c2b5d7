// Real printing: prepared pages go to the cups-pdf queues that the test run sets up, and the PDF
// that arrives in cups-pdf's output folder is read back with poppler's tools.
#include "PreviewTestSupport.h"

#include "CupsPdfOutput.h"
#include "GlyphText.h"

#include "report/pdf/ReportPdf.h"
#include "report/preview/PrintSelection.h"
#include "report/preview/ReportPrinting.h"
#include "report/preview/SystemPrinters.h"

#include <cups/cups.h>

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace velkaro::report::preview {
namespace {

namespace fs = std::filesystem;
using testing::run;
using velkaro::testing::cupsPdfFolder;
using velkaro::testing::waitForJobFile;

// The last file cups-pdf wrote under a job name (for jobs whose id the caller does not see).
fs::path newestJobFile(const std::string& jobName) {
    // Asks CUPS for this user's jobs in every state. The highest id carrying the job name is taken
    // as the newest job. Without a match the path is empty.
    int newest = 0;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 1, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        if (jobs[i].title == jobName)
            newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return newest ? waitForJobFile(newest) : fs::path();
}

int pageCount(const fs::path& pdf) {
    // The match keeps iterators into info, so info is static to outlive the lambda. Without a
    // "Pages:" line the result is -1.
    const std::smatch match = [&] {
        static const std::regex pages("Pages:\\s+(\\d+)");
        std::smatch found;
        static std::string info;
        info = run("pdfinfo '" + pdf.string() + "'");
        std::regex_search(info, found, pages);
        return found;
    }();
    return match.empty() ? -1 : std::stoi(match[1]);
}

std::string jobTitle(int job) {
    cups_job_t* jobs = nullptr;
    // Unlike newestJobFile, this looks through the jobs of every user.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::string title;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job)
            title = jobs[i].title;
    cupsFreeJobs(count, jobs);
    return title;
}

class CupsPrinting : public ::testing::Test {
protected:
    // Each test is skipped when the cups-pdf queue is missing.
    void SetUp() override {
        const std::vector<std::string> printers = installedPrinters();
        if (std::find(printers.begin(), printers.end(), "Oficina_Ventas") == printers.end())
            GTEST_SKIP() << "the cups-pdf queue Oficina_Ventas is not installed (./run test sets it up)";
    }

    // Prints without the dialog and returns the PDF that arrived.
    fs::path print(PrintOptions options, const std::string& jobName, int* jobId = nullptr) {
        options.showDialog = false;
        // printPreparedReport does not return the job id, so the file is found afterwards by job
        // name. The other path calls printPages directly, which returns the id and lets the caller
        // ask CUPS about that exact job.
        if (!options.collate) {
            PrintRequest request{options, Sides::OneSided, jobName};
            EXPECT_TRUE(printPreparedReport(pages.report, request));
            return newestJobFile(jobName);
        }
        const int job =
            printPages(pages.report, selectPages(options, int(pages.report.pages.size())),
                       {choosePrinter(options.printer), jobName, int(options.copies), options.collate});
        if (jobId)
            *jobId = job;
        return waitForJobFile(job);
    }

    testing::PagesFixture pages;
};

// The rectangle (left, top, right, bottom, in points) of the dark pixels of a page at 72 dpi.
std::array<int, 4> inkBox(const fs::path& pdf, int page) {
    const std::string pgm = run("pdftoppm -r 72 -gray -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf.string() + "' 2>/dev/null");
    int width = 0, height = 0, maximum = 0, consumed = 0;
    // %n records how many bytes the header used. start then skips the one whitespace byte that
    // follows the maximum value in a binary PGM.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maximum, &consumed) != 3)
        return {-1, -1, -1, -1};
    const size_t start = size_t(consumed) + 1;
    if (pgm.size() < start + size_t(width) * size_t(height))
        return {-1, -1, -1, -1};
    // Starts with left and top at the far edges and right and bottom at -1, so the first dark
    // pixel sets all four. If dark pixels sit only at (10, 20) and (30, 40), the box is {10, 20,
    // 30, 40}.
    std::array<int, 4> box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (uint8_t(pgm[start + size_t(y) * size_t(width) + size_t(x)]) < 128)
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    return box[2] < 0 ? std::array<int, 4>{-1, -1, -1, -1} : box;
}

// The words of one page as pdftotext reads them: for the PDF that arrived, read back through the
// faces, since cups-pdf's round trip keeps the glyph ids but not their characters.
std::vector<velkaro::testing::PrintedWord> pageWords(const fs::path& pdf, int page, bool arrived) {
    const std::string bbox = run("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                 std::to_string(page) + " '" + pdf.string() + "' -");
    // The printed file is decoded through the Liberation Sans faces. The sent file's words are
    // read straight from pdftotext's bbox output.
    if (arrived)
        return velkaro::testing::printedWords(bbox, velkaro::testing::liberationSansFiles());
    std::vector<velkaro::testing::PrintedWord> words;
    static const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                 "yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                         std::stod((*it)[4]), (*it)[5]});
    return words;
}

// Prints three numbered pages and checks that the job's file and title carry the job name. The
// same report is also written straight to PDF, and each page's first word and ink rectangle are
// compared between the two files.
TEST_F(CupsPrinting, PagesArriveWithTheirTextsWhereTheyWerePlaced) {
    pages.addNumberedPages(3);
    PrintOptions options;
    options.printer = "Oficina_Ventas";
    int job = 0;
    const fs::path arrived = print(options, "factura_textos", &job);
    ASSERT_FALSE(arrived.empty()) << "no PDF from cups-pdf in " << cupsPdfFolder();
    EXPECT_EQ(pageCount(arrived), 3);
    EXPECT_EQ(jobTitle(job), "factura_textos");
    EXPECT_THAT(arrived.filename().string(), ::testing::StartsWith("factura_textos"));

    // The sent file is built from the same report as the print, so any difference comes from the
    // printing path.
    const fs::path sent = fs::temp_directory_path() / "velkaro-preview-sent.pdf";
    {
        std::ofstream out(sent, std::ios::binary);
        (void)pdf::writePdf(pages.report, {}, out);
    }
    for (int page = 1; page <= 3; ++page) {
        const std::string expected = "Página " + std::to_string(page);
        const auto printed = pageWords(arrived, page, true);
        const auto original = pageWords(sent, page, false);
        ASSERT_FALSE(printed.empty()) << "page " << page;
        ASSERT_FALSE(original.empty()) << "page " << page;
        EXPECT_THAT(printed[0].text, ::testing::StartsWith(expected)) << "page " << page;
        EXPECT_EQ(original[0].text, "Página");
        // The text starts where it was placed; its box's height comes from the converted font's
        // metrics, so the baseline side is compared with a looser bound.
        EXPECT_NEAR(printed[0].xMin, original[0].xMin, 0.5) << "page " << page;
        EXPECT_NEAR(printed[0].yMax, original[0].yMax, 2.0) << "page " << page;
        // And the ink covers the same rectangle of the page as the text sent.
        const auto inkSent = inkBox(sent, page);
        const auto inkArrived = inkBox(arrived, page);
        ASSERT_GE(inkSent[0], 0);
        for (size_t side = 0; side < 4; ++side)
            EXPECT_NEAR(inkArrived[side], inkSent[side], 2) << "page " << page << " side " << side;
    }
    // "Página" starts at x = 100 template units (75 pt) plus the text's left gap.
    const auto second = pageWords(arrived, 2, true);
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(second[0].xMin, 75, 10);
    EXPECT_NEAR(second[0].yMin, testing::PagesFixture::numberedTop(2) * 0.75, 6);
}

TEST_F(CupsPrinting, ReceiptPageKeepsItsOwnPaperSize) {
    // 302.36 × 755.9 template units are 226.77 × 566.9 points, the sizes that pdfinfo must report.
    pages.addPage("Ticket 0001", 302.36, 755.9); // 80 x 200 mm
    PrintOptions options;
    options.printer = "Almacen-2";
    const fs::path pdf = print(options, "ticket_papel");
    ASSERT_FALSE(pdf.empty());
    const std::string info = run("pdfinfo '" + pdf.string() + "'");
    static const std::regex size("Page size:\\s+([0-9.]+) x ([0-9.]+) pts");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(info, found, size)) << info;
    EXPECT_NEAR(std::stod(found[1]), 226.8, 1.5);
    EXPECT_NEAR(std::stod(found[2]), 566.9, 1.5);
}

// The page number of each page that arrived, read from its printed text ("Página N").
std::vector<int> arrivedNumbers(const fs::path& pdf) {
    std::vector<int> numbers;
    for (int page = 1; page <= pageCount(pdf); ++page) {
        const auto words = pageWords(pdf, page, true);
        // A page whose first word does not begin with "Página " is recorded as 0, so a wrong or
        // blank page shows up in the comparison.
        int number = 0;
        if (!words.empty() && words[0].text.starts_with("Página "))
            number = std::atoi(words[0].text.c_str() + std::string("Página ").size());
        numbers.push_back(number);
    }
    return numbers;
}

TEST_F(CupsPrinting, CopiesAndRangesShapeTheJob) {
    pages.addNumberedPages(5);
    struct Case {
        const char* pageNumbers;
        int copies;
        bool collate;
        const char* printPages;
        std::vector<int> numbers; // of the pages that arrive, in order
    };
    // Two collated copies repeat the whole range. "2,4-5" keeps only those pages. Two uncollated
    // copies repeat each page in place. ppEven keeps pages 2 and 4.
    const Case cases[] = {
        {"", 2, true, "ppAll", {1, 2, 3, 4, 5, 1, 2, 3, 4, 5}},
        {"2,4-5", 1, true, "ppAll", {2, 4, 5}},
        {"1-2", 2, false, "ppAll", {1, 1, 2, 2}},
        {"", 1, true, "ppEven", {2, 4}},
    };
    for (const Case& c : cases) {
        PrintOptions options;
        options.printer = "Oficina_Ventas";
        options.pageNumbers = c.pageNumbers;
        options.copies = c.copies;
        options.collate = c.collate;
        options.printPages = c.printPages;
        // Every case uses the same job name; the non-collated cases rely on newestJobFile picking
        // the job just sent.
        const fs::path pdf = print(options, "copias_rangos");
        ASSERT_FALSE(pdf.empty());
        EXPECT_EQ(arrivedNumbers(pdf), c.numbers) << c.pageNumbers << " copies " << c.copies;
    }
}

TEST_F(CupsPrinting, UnknownPrinterGoesToTheDefaultOne) {
    // An unknown name, "Default" and an empty name all give the same printer. A known queue's name
    // is matched regardless of case.
    const std::string chosen = choosePrinter("Impresora_Que_No_Existe");
    EXPECT_FALSE(chosen.empty());
    EXPECT_EQ(chosen, choosePrinter("Default"));
    EXPECT_EQ(chosen, choosePrinter(""));
    EXPECT_EQ(choosePrinter("oficina_ventas"), "Oficina_Ventas");

    pages.addNumberedPages(1);
    PrintOptions options;
    options.printer = "Impresora_Que_No_Existe";
    const fs::path pdf = print(options, "sin_impresora");
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(pageCount(pdf), 1);
}

TEST_F(CupsPrinting, WithoutDialogPrintsAtOnceWithoutMessages) {
    pages.addNumberedPages(2);
    PrintRequest request;
    request.options.printer = "Almacen-2";
    request.options.showDialog = false;
    request.jobName = "directo";
    CollectingMessageSink messages;
    request.messages = &messages;
    // Without the dialog, a print to an installed queue succeeds and posts no message to the sink.
    EXPECT_TRUE(printPreparedReport(pages.report, request));
    EXPECT_TRUE(messages.messages().empty());
}

// With ShowDialog the print dialog comes first, pre-filled from the options; cancelling it sends
// nothing and answers false, accepting it prints on the printer it shows.
TEST_F(CupsPrinting, PrintDialogComesFirstWithShowDialog) {
    pages.addNumberedPages(4);
    for (const bool accept : {false, true}) {
        PrintRequest request;
        request.options.printer = "Almacen-2";
        request.options.copies = 3;
        request.options.pageNumbers = "2-3";
        request.options.showDialog = true;
        request.jobName = accept ? "dialogo_aceptado" : "dialogo_cancelado";
        QString printerShown;
        int copiesShown = 0;
        // The zero-delay timer fires once the dialog's own event loop runs. It records what the
        // dialog shows, then accepts or rejects it. A failed ASSERT there returns only from the
        // lambda.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            printerShown = dialog->printer()->printerName();
            copiesShown = dialog->printer()->copyCount();
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        EXPECT_EQ(printPreparedReport(pages.report, request), accept);
        EXPECT_EQ(printerShown, "Almacen-2");
        EXPECT_EQ(copiesShown, 3);
        if (accept) {
            const fs::path pdf = newestJobFile("dialogo_aceptado");
            ASSERT_FALSE(pdf.empty());
            // Pages 2 to 3, three copies, arrive collated.
            EXPECT_EQ(arrivedNumbers(pdf), (std::vector<int>{2, 3, 2, 3, 2, 3}));
        }
    }
}

} // namespace
} // namespace velkaro::report::preview
