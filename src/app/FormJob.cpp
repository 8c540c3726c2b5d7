#include "app/FormJob.h"

#include "app/TForm1.h"

#include "base/Error.h"
#include "data/LoadReportData.h"

#include <QCoreApplication>

void TForm1::RunReportJob() {
    jobStarted_ = true;
    FormJobSurroundings surroundings(*this);
    ReportJob job(frxReport1, IdHTTP1, *environment_.printers, Memo1, surroundings);
    job.run(environment_.commandUrl);
}

void FormJobSurroundings::processPendingEvents() {
    QCoreApplication::processEvents();
}

void FormJobSurroundings::setApplicationTitle(const std::string& title) {
    form_.setApplicationTitle(QString::fromStdString(title));
}

std::string FormJobSurroundings::applicationTitle() const {
    return form_.applicationTitle().toStdString();
}

void FormJobSurroundings::showPlainMessage(const std::string& text) {
    form_.ShowPlainMessage(QString::fromStdString(text));
}

void FormJobSurroundings::hideSplash() {
    form_.hide();
}

void FormJobSurroundings::loadReportData(const std::string& jobUrl) {
    DataBindingParts parts{form_.frxReport1, form_.IdHTTP1, form_.queryDatasets, &form_.applicationDatasets,
                           [this](const std::string& text) { showPlainMessage(text); }};
    LoadReportData(parts, jobUrl);
}

void FormJobSurroundings::prepareReport() {
    // Not built yet: the preparation engine is called here once it is in.
    throw velkaro::Error("Esta versión todavía no prepara reportes.");
}

void FormJobSurroundings::designReport() {
    // Without a designer component the platform has no designer to open, and says so.
    form_.frxReport1.messageSink().show(
        {velkaro::report::MessageKind::Information, {}, "No hay ningún diseñador de reportes disponible."});
}

bool FormJobSurroundings::printReport() {
    // Not built yet: printing comes with the preview.
    throw velkaro::Error("Esta versión todavía no imprime reportes.");
}

void FormJobSurroundings::showReport() {
    // Not built yet: the preview window.
    throw velkaro::Error("Esta versión todavía no muestra la vista previa.");
}

void FormJobSurroundings::endJob() {
    form_.Timer1->start();
}
