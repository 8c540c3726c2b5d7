#pragma once

#include "report/pages/PreparedPage.h"
#include "report/pdf/ReportPdf.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace velkaro::report::preview {

class ExportFilterList;

// An export filter as a component: it joins the list it is given when made and leaves it when
// destroyed, so the preview offers exactly the filters that exist.
class ExportFilter {
public:
    explicit ExportFilter(ExportFilterList& list);
    virtual ~ExportFilter();
    ExportFilter(const ExportFilter&) = delete;
    ExportFilter& operator=(const ExportFilter&) = delete;

    [[nodiscard]] virtual QString caption() const = 0;   // "Archivo PDF"
    [[nodiscard]] virtual QString extension() const = 0; // "pdf"
    // The filter's options dialog (when it shows one), then the save dialog proposing
    // `fileName` with the filter's extension, never asking before overwriting, then the export with
    // its progress window. False when the user cancelled; throws velkaro::Error on failure.
    virtual bool run(const PreparedReport& report, const std::string& fileName, QWidget* parent) = 0;

    bool showDialog = true;

private:
    ExportFilterList& list_;
};

// The filters present, in the order they were made.
class ExportFilterList {
public:
    [[nodiscard]] const std::vector<ExportFilter*>& filters() const { return filters_; }

private:
    friend class ExportFilter;
    std::vector<ExportFilter*> filters_;
};

// The PDF filter's stored settings, as the form keeps them.
struct PdfFilterSettings {
    bool outline = false;
    std::string author;  // empty: the report's own
    std::string subject; // empty: the report's own
    // The protection flags: what a reader may do; any restriction encrypts the file.
    pdf::Permissions protection;
    int quality = 95; // JPEG quality of pictures
    // HideToolbar, HideMenubar, HideWindowUI, FitWindow, CenterWindow, PrintScaling.
    pdf::ViewerPreferences viewer;
};

// The PDF writer's options for the filter's settings: the one place where the two meet.
[[nodiscard]] pdf::PdfOptions pdfWriterOptions(const PdfFilterSettings& settings);

// "Archivo PDF": the PDF writer with its stored settings.
class PdfExportFilter final : public ExportFilter {
public:
    using ExportFilter::ExportFilter;

    [[nodiscard]] QString caption() const override { return QStringLiteral("Archivo PDF"); }
    [[nodiscard]] QString extension() const override { return QStringLiteral("pdf"); }
    bool run(const PreparedReport& report, const std::string& fileName, QWidget* parent) override;

    // Writes the file without dialogs; false when the progress window was cancelled.
    bool exportTo(const PreparedReport& report, const QString& path, QWidget* parent);

    PdfFilterSettings settings;
};

} // namespace velkaro::report::preview
