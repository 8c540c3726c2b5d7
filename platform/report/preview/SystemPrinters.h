#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace velkaro::report::preview {

// CUPS refused a job or a printer vanished on the way.
class PrintingError : public Error {
public:
    using Error::Error;
};

enum class Sides { OneSided, LongEdge, ShortEdge };

// What goes with a document to the print system.
struct PrintJobSettings {
    std::string printer; // an installed queue (see choosePrinter)
    std::string title;   // the job's name as the queue lists it
    int copies = 1;
    bool collate = true;
    Sides sides = Sides::OneSided;
    // The paper of the job in points; 0: the queue's own. The queue formats every page to one
    // paper, so a receipt-width page only prints at its size when the job asks for it.
    double paperWidth = 0, paperHeight = 0;
};

// The printers a job can go to, and which of them is the default (empty: none is).
struct PrinterList {
    std::vector<std::string> names;
    std::string defaultName;
};

// The printers of the CUPS server this process talks to.
[[nodiscard]] PrinterList systemPrinters();
[[nodiscard]] std::vector<std::string> installedPrinters();

// The queue a requested name prints on: the installed printer of that name (case-insensitive),
// else the default printer, else the first installed one. "Default" and empty ask for the
// default. Empty when no printer is installed.
[[nodiscard]] std::string choosePrinter(const std::string& requested, const PrinterList& printers);
// The same among the system's printers.
[[nodiscard]] std::string choosePrinter(const std::string& requested);

// Submits a PDF file as one job; returns the job id. The PDF goes as it is (vectors and text),
// with each page at its own paper size. Throws PrintingError with CUPS's message.
int submitPdf(const std::string& pdfPath, const PrintJobSettings& settings);

} // namespace velkaro::report::preview
