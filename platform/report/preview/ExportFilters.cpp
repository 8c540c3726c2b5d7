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

ExportFilter::ExportFilter(ExportFilterList& list) : list_(list) {
    list_.filters_.push_back(this);
}

ExportFilter::~ExportFilter() {
    auto& filters = list_.filters_;
    filters.erase(std::remove(filters.begin(), filters.end(), this), filters.end());
}

namespace {

// The PDF filter's options: outline, author, subject. False when cancelled.
bool askPdfOptions(pdf::PdfOptions& options, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Exportar a PDF"));
    auto* layout = new QFormLayout(&dialog);
    auto* outline = new QCheckBox(QStringLiteral("Incluir el esquema"), &dialog);
    outline->setChecked(options.outline);
    auto* author = new QLineEdit(QString::fromStdString(options.author), &dialog);
    auto* subject = new QLineEdit(QString::fromStdString(options.subject), &dialog);
    layout->addRow(outline);
    layout->addRow(QStringLiteral("Autor:"), author);
    layout->addRow(QStringLiteral("Asunto:"), subject);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.outline = outline->isChecked();
    options.author = author->text().toStdString();
    options.subject = subject->text().toStdString();
    return true;
}

} // namespace

bool PdfExportFilter::run(const PreparedReport& report, const std::string& fileName, QWidget* parent) {
    pdf::PdfOptions chosen = options;
    if (showDialog && !askPdfOptions(chosen, parent))
        return false;
    const QString proposed =
        QFileInfo(QString::fromStdString(fileName.empty() ? "reporte" : fileName)).completeBaseName() + '.' +
        extension();
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Guardar como"), proposed,
                                                      caption() + QStringLiteral(" (*.") + extension() + ')',
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return false;
    const pdf::PdfOptions stored = options;
    options = chosen;
    const bool done = exportTo(report, path, parent);
    options = stored;
    return done;
}

bool PdfExportFilter::exportTo(const PreparedReport& report, const QString& path, QWidget* parent) {
    ProgressWindow progress(parent, QStringLiteral("Exportando"), QStringLiteral("Exportando página %d"));
    pdf::PdfOptions withProgress = options;
    withProgress.pageWritten = [&progress](size_t written) {
        progress.step(int(written));
        return !progress.cancelled();
    };
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    if (!out)
        throw Error("No se puede crear el archivo " + path.toStdString());
    try {
        (void)pdf::writePdf(report, withProgress, out);
    } catch (const pdf::PdfWritingCancelled&) {
        out.close();
        std::remove(path.toStdString().c_str());
        return false;
    }
    out.flush();
    if (!out)
        throw Error("No se pudo escribir el archivo " + path.toStdString());
    return true;
}

} // namespace velkaro::report::preview
