/*
 * Talks to the CUPS server: it lists the queues and the default, maps a requested name to an
 * installed queue, and submits a PDF as a job. The job carries copies, collation, sides, no
 * scaling and, when known, a paper size. Destinations owns the list from cupsGetDests2 for the
 * length of one call and frees it in its destructor.
 */
#include "report/preview/SystemPrinters.h"

#include <cups/cups.h>

#include <QString>

#include <cmath>
#include <cstdio>

namespace velkaro::report::preview {

namespace {

// The destination list of one call, freed on every path.
class Destinations {
public:
    // list_ is declared before count_, so it is already initialised when cupsGetDests2 writes into
    // it.
    Destinations() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &list_)) {}
    ~Destinations() { cupsFreeDests(count_, list_); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    [[nodiscard]] std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (int i = 0; i < count_; ++i)
            if (!list_[i].instance)
                result.emplace_back(list_[i].name);
        return result;
    }
    [[nodiscard]] std::string defaultName() const {
        for (int i = 0; i < count_; ++i)
            if (list_[i].is_default)
                return list_[i].name;
        // Empty when no destination is marked as the default.
        return {};
    }

private:
    cups_dest_t* list_ = nullptr;
    int count_ = 0;
};

const char* sidesKeyword(Sides sides) {
    switch (sides) {
    case Sides::LongEdge:
        return "two-sided-long-edge";
    case Sides::ShortEdge:
        return "two-sided-short-edge";
    case Sides::OneSided:
        break;
    }
    return "one-sided";
}

bool near(double a, double b) {
    // Two points of tolerance absorb conversion rounding, for example 595.5 against A4's 595.3.
    return std::abs(a - b) < 2.0;
}

// The PageSize choice for a paper in points: the usual names where they fit, else a custom size.
std::string pageSizeChoice(double width, double height) {
    // Comparing short and long sides matches a paper in either orientation. A custom name keeps
    // width and height as given: 226.8 by 600 gives "Custom.226.8x600.0".
    const double shortSide = std::min(width, height), longSide = std::max(width, height);
    if (near(shortSide, 595.3) && near(longSide, 841.9))
        return "A4";
    if (near(shortSide, 612) && near(longSide, 792))
        return "Letter";
    if (near(shortSide, 612) && near(longSide, 1008))
        return "Legal";
    char text[64];
    std::snprintf(text, sizeof text, "Custom.%.1fx%.1f", width, height);
    return text;
}

} // namespace

PrinterList systemPrinters() {
    const Destinations destinations;
    return {destinations.names(), destinations.defaultName()};
}

std::vector<std::string> installedPrinters() {
    return Destinations().names();
}

std::string choosePrinter(const std::string& requested, const PrinterList& printers) {
    // An empty result is what callers read as no printer installed.
    if (printers.names.empty())
        return {};
    const QString wanted = QString::fromStdString(requested);
    // The match ignores case but returns the name as CUPS listed it.
    for (const std::string& name : printers.names)
        if (QString::fromStdString(name).compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    // A name that is not installed, empty included, falls to the default, then to the first queue.
    if (!printers.defaultName.empty())
        return printers.defaultName;
    return printers.names.front();
}

std::string choosePrinter(const std::string& requested) {
    return choosePrinter(requested, systemPrinters());
}

int submitPdf(const std::string& pdfPath, const PrintJobSettings& settings) {
    cups_option_t* options = nullptr;
    int count = 0;
    // A copy count below 1 is sent as 1.
    count = cupsAddOption("copies", std::to_string(std::max(1, settings.copies)).c_str(), count, &options);
    count = cupsAddOption("collate", settings.collate ? "true" : "false", count, &options);
    count = cupsAddOption("sides", sidesKeyword(settings.sides), count, &options);
    // Each page keeps its own paper (receipt rolls, labels): never fitted to the queue's default.
    count = cupsAddOption("print-scaling", "none", count, &options);
    // With no paper given, no PageSize is sent and the queue uses its own.
    if (settings.paperWidth > 0 && settings.paperHeight > 0) {
        count = cupsAddOption("PageSize", pageSizeChoice(settings.paperWidth, settings.paperHeight).c_str(),
                              count, &options);
    }
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, settings.printer.c_str(), pdfPath.c_str(),
                                   settings.title.c_str(), count, options);
    // The options are freed before the result is checked, so the throw below leaks nothing.
    cupsFreeOptions(count, options);
    // cupsPrintFile2 returns 0 when the job was not accepted; cupsLastErrorString carries the
    // reason.
    if (job == 0)
        throw PrintingError("No se pudo imprimir en \"" + settings.printer + "\": " + cupsLastErrorString());
    return job;
}

} // namespace velkaro::report::preview
