#pragma once

#include "report/pages/PreparedPage.h"
#include "report/pdf/PdfDocument.h"

#include "base/Error.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velkaro::report::pdf {

// The PDF export's settings, as the export filter stores them.
struct PdfOptions {
    bool outline = false; // bookmarks from the prepared report's outline
    std::string author;   // empty: the report's own
    std::string subject;  // empty: the report's own
    std::string creator = "Velkaro";
    std::string producer = "Velkaro";
    ViewerPreferences viewer;
    // The protection flags; any restriction encrypts the file (empty user password).
    Permissions permissions;
    // JPEG quality (1-100) of opaque pictures that are not JPEG already.
    int quality = 95;
    // Threads building page contents; 0: one per core. Pages are written in order and at most a
    // few per thread are held at once.
    unsigned threads = 0;
    Compression compression = Compression::Compact;
    // Called after each page is written with the number written so far; false stops the writing
    // (writePdf then throws PdfWritingCancelled). Empty: not called.
    std::function<bool(size_t pagesWritten)> pageWritten;
};

// The pageWritten callback asked to stop; the output holds an unfinished document.
class PdfWritingCancelled : public Error {
public:
    using Error::Error;
};

// Writes every page of the prepared report to `out`. The report's FontLibrary is only read, and
// nobody else may use it meanwhile. Returns what could not be drawn (pictures of unsupported or
// damaged data), in Spanish; throws velkaro::Error when a font cannot be embedded or the output
// fails.
std::vector<std::string> writePdf(const PreparedReport& report, const PdfOptions& options, std::ostream& out);

} // namespace velkaro::report::pdf
