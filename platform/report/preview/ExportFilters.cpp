/*
 * Keeps each export filter registered in its list for exactly its lifetime, and runs the PDF
 * filter's export. An optional options dialog edits a copy of the stored settings, and a save
 * dialog picks the path. exportTo then turns the settings into writer options and streams the PDF
 * to the file, showing a progress window. Because exportTo reads the filter's settings member, the
 * dialog's choices are swapped into that member only while it runs and are restored afterwards,
 * even when it throws. Cancelling the progress window deletes the partly written file.
 */
#include "report/preview/ExportFilters.h"

#include "report/preview/ProgressWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace velkaro::report::preview {

// The list holds raw pointers and the destructor reaches it through list_, so the list must
// outlive every filter made on it.
ExportFilter::ExportFilter(ExportFilterList& list) : list_(list) {
    list_.filters_.push_back(this);
}

ExportFilter::~ExportFilter() {
    auto& filters = list_.filters_;
    // Erase-remove drops this pointer wherever it appears; when it is absent the list is
    // unchanged.
    filters.erase(std::remove(filters.begin(), filters.end(), this), filters.end());
}

namespace {

// Parenting the box to the layout's widget makes the dialog own and delete it; addRow with a
// single widget spans both form columns.
QCheckBox* checkBox(QFormLayout* layout, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, layout->parentWidget());
    box->setChecked(checked);
    layout->addRow(box);
    return box;
}

// The PDF filter's options dialog over its settings. False when cancelled.
bool askPdfSettings(PdfFilterSettings& settings, QWidget* parent) {
    // The form is filled from the settings passed in, and they are written back only after Accept,
    // so a cancel leaves them untouched. Viewer preferences and JPEG quality are not offered here
    // and pass through as they were.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("pdfOptions"));
    dialog.setWindowTitle(QStringLiteral("Exportar a PDF"));
    auto* layout = new QFormLayout(&dialog);
    QCheckBox* outline = checkBox(layout, QStringLiteral("Incluir el esquema"), settings.outline);
    auto* author = new QLineEdit(QString::fromStdString(settings.author), &dialog);
    auto* subject = new QLineEdit(QString::fromStdString(settings.subject), &dialog);
    layout->addRow(QStringLiteral("Autor:"), author);
    layout->addRow(QStringLiteral("Asunto:"), subject);
    QCheckBox* print = checkBox(layout, QStringLiteral("Permitir imprimir"), settings.protection.print);
    QCheckBox* modify = checkBox(layout, QStringLiteral("Permitir modificar"), settings.protection.modify);
    QCheckBox* copy = checkBox(layout, QStringLiteral("Permitir copiar"), settings.protection.copy);
    QCheckBox* annotate = checkBox(layout, QStringLiteral("Permitir anotar"), settings.protection.annotate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.outline = outline->isChecked();
    settings.author = author->text().toStdString();
    settings.subject = subject->text().toStdString();
    settings.protection.print = print->isChecked();
    settings.protection.modify = modify->isChecked();
    settings.protection.copy = copy->isChecked();
    settings.protection.annotate = annotate->isChecked();
    return true;
}

} // namespace

// A field-by-field copy; pageWritten is left as default-constructed here and is set only by
// exportTo.
pdf::PdfOptions pdfWriterOptions(const PdfFilterSettings& settings) {
    pdf::PdfOptions options;
    options.outline = settings.outline;
    options.author = settings.author;
    options.subject = settings.subject;
    options.viewer = settings.viewer;
    options.permissions = settings.protection;
    options.quality = settings.quality;
    return options;
}

bool PdfExportFilter::run(const PreparedReport& report, const std::string& fileName, QWidget* parent) {
    // Working on a copy means that cancelling either dialog leaves the stored settings exactly as
    // they were.
    PdfFilterSettings chosen = settings;
    if (showDialog && !askPdfSettings(chosen, parent))
        return false;
    // completeBaseName drops the directory and only the last suffix, so "ventas.xlsx" becomes
    // "ventas.pdf". An empty name proposes "reporte.pdf".
    const QString proposed =
        QFileInfo(QString::fromStdString(fileName.empty() ? "reporte" : fileName)).completeBaseName() + '.' +
        extension();
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Guardar como"), proposed,
                                                      caption() + QStringLiteral(" (*.") + extension() + ')',
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty path means the save dialog was cancelled; nothing has been written and the settings
    // are untouched.
    if (path.isEmpty())
        return false;
    // What the dialog changed holds for this export only; the stored settings stay.
    const PdfFilterSettings stored = settings;
    settings = chosen;
    // The member is restored on both the normal and the exception path, so a failing export does
    // not leave the dialog's choices stored.
    try {
        const bool done = exportTo(report, path, parent);
        settings = stored;
        return done;
    } catch (...) {
        settings = stored;
        throw;
    }
}

bool PdfExportFilter::exportTo(const PreparedReport& report, const QString& path, QWidget* parent) {
    // The progress window lives for the whole write; the callback below captures it by reference
    // and is only used inside writePdf.
    ProgressWindow progress(parent, QStringLiteral("Exportando"), QStringLiteral("Exportando página %d"));
    pdf::PdfOptions withProgress = pdfWriterOptions(settings);
    // Called with the number of pages written so far; once the window is cancelled it returns
    // false, which tells the writer to stop.
    withProgress.pageWritten = [&progress](size_t written) {
        progress.step(int(written));
        return !progress.cancelled();
    };
    // trunc empties an existing file first, and binary keeps the PDF bytes free of newline
    // translation.
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    if (!out)
        throw Error("No se puede crear el archivo " + path.toStdString());
    try {
        (void)pdf::writePdf(report, withProgress, out);
    } catch (const pdf::PdfWritingCancelled&) {
        // The stream is closed before the remove so the half-written file can be deleted.
        out.close();
        std::remove(path.toStdString().c_str());
        return false;
    }
    // Flushing before the check surfaces write errors that were still buffered.
    out.flush();
    if (!out)
        throw Error("No se pudo escribir el archivo " + path.toStdString());
    return true;
}

} // namespace velkaro::report::preview
