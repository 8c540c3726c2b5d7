/*
 * Prints prepared pages by writing them to a temporary PDF and handing that file to CUPS.
 * printPreparedReport picks the queue and may run Qt's print dialog to edit a copy of the request.
 * It then turns the options into an ordered 0-based page list, expands uncollated copies, and
 * writes under a progress window whose Cancelar stops the job. printPages writes and submits the
 * same way, with no dialog or window. Both go through printPagesWithProgress, which writes the
 * whole report or a selection and takes the job's paper from the first selected page.
 */
#include "report/preview/ReportPrinting.h"

#include "report/pdf/ReportPdf.h"
#include "report/preview/PrintSelection.h"
#include "report/preview/ProgressWindow.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

#include <fstream>
#include <functional>

namespace velkaro::report::preview {

namespace {

// The pages to print as a report of their own; the shared tables stay the same.
PreparedReport selection(const PreparedReport& report, const std::vector<int>& pages) {
    PreparedReport chosen;
    chosen.appearances = report.appearances;
    chosen.textFormats = report.textFormats;
    chosen.names = report.names;
    chosen.pictures = report.pictures;
    chosen.information = report.information;
    chosen.fonts = report.fonts;
    chosen.pages.reserve(pages.size());
    for (int page : pages)
        chosen.pages.push_back(report.pages.at(size_t(page)));
    return chosen;
}

// True only for the list 0,1,…,n-1 in that order; the report is then written without copying its
// pages, while a reversed or filtered list needs a selection.
bool isWholeReport(const PreparedReport& report, const std::vector<int>& pages) {
    if (pages.size() != report.pages.size())
        return false;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] != int(i))
            return false;
    return true;
}

int printPagesWithProgress(const PreparedReport& report, const std::vector<int>& pages,
                           const PrintJobSettings& settings, std::function<bool(size_t)> progress) {
    // The temporary file reserves a unique name and removes the file when this function returns.
    // The PDF is written through a separate stream to the same path.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velkaro-print-XXXXXX.pdf"));
    if (!file.open())
        throw PrintingError("No se pudo crear el archivo temporal de impresión");
    const std::string path = file.fileName().toStdString();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        pdf::PdfOptions options;
        options.pageWritten = std::move(progress);
        if (isWholeReport(report, pages))
            pdf::writePdf(report, options, out);
        else
            pdf::writePdf(selection(report, pages), options, out);
        out.flush();
        // Checked after the flush, so a failed write is reported before the file is submitted.
        if (!out)
            throw PrintingError("No se pudo escribir el archivo temporal de impresión");
    }
    PrintJobSettings sized = settings;
    // Only the first selected page sets the paper, converted at 72/96. For example 794×1123
    // becomes 595.5×842.25 points, which submitPdf names A4.
    if (!pages.empty() && sized.paperWidth <= 0) {
        const PreparedPage& first = report.pages.at(size_t(pages.front()));
        sized.paperWidth = first.paperWidth * 72.0 / 96.0;
        sized.paperHeight = first.paperHeight * 72.0 / 96.0;
    }
    // CUPS copies the file into its spool before answering, so it may go with this function.
    return submitPdf(path, sized);
}

Sides sidesOf(QPrinter::DuplexMode mode) {
    switch (mode) {
    case QPrinter::DuplexLongSide:
        return Sides::LongEdge;
    case QPrinter::DuplexShortSide:
        return Sides::ShortEdge;
    // DuplexNone and DuplexAuto both print one-sided.
    default:
        return Sides::OneSided;
    }
}

// Qt's print dialog over the request; false when the user cancelled it.
bool askUser(PrintRequest& request, const PrinterList& printers, std::string& printer, int pageCount) {
    QPrinter printer_(QPrinter::HighResolution);
    printer_.setPrinterName(QString::fromStdString(printer));
    printer_.setCopyCount(int(std::max<int64_t>(1, request.options.copies)));
    printer_.setCollateCopies(request.options.collate);
    printer_.setFromTo(1, std::max(1, pageCount));
    // Bad page text throws PageNumbersError before the dialog opens. The dialog shows only one
    // from-to range, so only a single range is preselected.
    const PageRanges ranges = parsePageNumbers(request.options.pageNumbers, pageCount);
    if (!request.options.pageNumbers.empty() && ranges.size() == 1) {
        printer_.setPrintRange(QPrinter::PageRange);
        printer_.setFromTo(ranges.front().first, ranges.front().second);
    }
    QPrintDialog dialog(&printer_, request.parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, std::max(1, pageCount));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The name picked in the dialog is mapped back onto an installed queue, in the spelling
    // choosePrinter returns.
    printer = choosePrinter(printer_.printerName().toStdString(), printers);
    request.options.copies = printer_.copyCount();
    request.options.collate = printer_.collateCopies();
    if (printer_.printRange() == QPrinter::PageRange)
        request.options.pageNumbers =
            std::to_string(printer_.fromPage()) + "-" + std::to_string(printer_.toPage());
    else if (printer_.printRange() == QPrinter::AllPages)
        request.options.pageNumbers.clear();
    request.sides = sidesOf(printer_.duplex());
    return true;
}

} // namespace

int printPages(const PreparedReport& report, const std::vector<int>& pages,
               const PrintJobSettings& settings) {
    return printPagesWithProgress(report, pages, settings, {});
}

bool printPreparedReport(const PreparedReport& report, const PrintRequest& original) {
    PrintRequest request = original;
    // An empty printers function falls back to the system list.
    const PrinterList printers = request.printers ? request.printers() : systemPrinters();
    std::string printer = choosePrinter(request.options.printer, printers);
    if (printer.empty()) {
        if (request.messages)
            request.messages->show(
                {MessageKind::Information, {}, "No hay impresoras instaladas en su sistema"});
        return false;
    }
    const int pageCount = int(report.pages.size());
    if (request.options.showDialog && !askUser(request, printers, printer, pageCount))
        return false;
    std::vector<int> pages = selectPages(request.options, pageCount);
    int copies = int(std::max<int64_t>(1, request.options.copies));
    if (!request.options.collate && copies > 1) {
        // Queues that leave uncollated copies to the device (cups-pdf) would give one copy, so
        // the job carries each page as often as asked.
        std::vector<int> repeated;
        for (int page : pages)
            repeated.insert(repeated.end(), size_t(copies), page);
        pages = std::move(repeated);
        copies = 1;
    }

    ProgressWindow progress(request.parent, QStringLiteral("Imprimiendo"),
                            QStringLiteral("Imprimiendo página %d"));
    const PrintJobSettings settings{printer, request.jobName, copies, request.options.collate, request.sides};
    try {
        printPagesWithProgress(report, pages, settings, [&](size_t written) {
            // written counts the pages finished, starting at 1, so pages[written-1]+1 is the
            // report page just written. With Reverse on 5 pages, the first step shows 5.
            progress.step(pages[written - 1] + 1);
            return !progress.cancelled();
        });
    } catch (const pdf::PdfWritingCancelled&) {
        // A cancelled writing returns false, like a cancelled dialog, and nothing is submitted.
        return false;
    }
    return true;
}

} // namespace velkaro::report::preview
