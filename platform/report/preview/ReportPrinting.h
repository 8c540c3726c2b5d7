#pragma once

#include "report/model/MessageSink.h"
#include "report/model/ReportOptions.h"
#include "report/pages/PreparedPage.h"
#include "report/preview/SystemPrinters.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace velkaro::report::preview {

struct PrintRequest {
    PrintOptions options; // the report's PrintOptions
    Sides sides = Sides::OneSided;
    std::string jobName;             // the report's file name; the job is listed under it
    QWidget* parent = nullptr;       // of the print dialog and the progress window
    MessageSink* messages = nullptr; // "No hay impresoras instaladas en su sistema"
    // Where the printers are listed: the system's, unless a caller knows better.
    std::function<PrinterList()> printers = systemPrinters;
};

// Prints prepared pages: through Qt's print dialog (pre-filled from the options) when ShowDialog is
// on, otherwise at once on options.printer (see choosePrinter). The selected pages are written as a
// PDF (vectors and text, each page at its own paper size) and that file is the CUPS job; a progress
// window "Imprimiendo página %d" can cancel it. True when the job was accepted; false when the
// dialog or the progress window was cancelled, or no printer is installed (after the message).
// Throws PageNumbersError or PrintingError.
bool printPreparedReport(const PreparedReport& report, const PrintRequest& request);

// The job itself, without dialog or progress window: returns the CUPS job id. `printer` must be
// installed; `pages` are 0-based in print order.
int printPages(const PreparedReport& report, const std::vector<int>& pages, const PrintJobSettings& settings);

} // namespace velkaro::report::preview
