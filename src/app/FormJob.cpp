#include "app/FormJob.h"

#include "app/TForm1.h"

#include "base/Error.h"
#include "data/LoadReportData.h"
#include "report/preview/ReportPreview.h"
#include "report/preview/ReportPrinting.h"
#include "report/designer/ReportDesigner.h"

#include <QCoreApplication>

#include <algorithm>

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

namespace {

// Keeps the splash painted and the timers ticking while a long report is prepared; attached to the
// engine for one preparation, also when it fails.
class EventsDuringPreparation final : public velkaro::report::ProgressSink {
public:
    explicit EventsDuringPreparation(velkaro::report::ReportEngine& engine) : engine_(engine) {
        engine_.setProgressSink(this);
    }
    ~EventsDuringPreparation() override { engine_.setProgressSink(nullptr); }
    EventsDuringPreparation(const EventsDuringPreparation&) = delete;
    EventsDuringPreparation& operator=(const EventsDuringPreparation&) = delete;

    void pageStarted(int, bool) override { QCoreApplication::processEvents(); }
    bool cancelRequested() override { return false; }

private:
    velkaro::report::ReportEngine& engine_;
};

constexpr size_t kLinesInErrorBox = 20;

// The report reports what went wrong in its own box, as it does for a load; the job goes on.
void showPreparationProblems(TForm1& form, const velkaro::report::DiagnosticList& diagnostics) {
    if (diagnostics.empty())
        return;
    std::string text = "Ha ocurrido el siguiente error:";
    const auto& entries = diagnostics.entries();
    for (size_t i = 0; i < entries.size() && i < kLinesInErrorBox; ++i)
        text += "\n" + entries[i].describe();
    if (const size_t more = entries.size() + diagnostics.dropped() - std::min(entries.size(), kLinesInErrorBox);
        more > 0)
        text += "\n(y " + std::to_string(more) + " más)";
    form.frxReport1.messageSink().show({velkaro::report::MessageKind::Error, "Error", text});
}

} // namespace

void FormJobSurroundings::prepareReport() {
    velkaro::report::PreparationResult result = [this] {
        const EventsDuringPreparation events(form_.reportEngine);
        return form_.reportEngine.prepare();
    }();
    form_.preparedReport = std::move(result.report);
    showPreparationProblems(form_, result.diagnostics);
}

void FormJobSurroundings::designReport() {
    velkaro::report::designer::DesignerHooks hooks;
    hooks.saveReport = [this](velkaro::report::Report& report, bool saveAs) {
        return form_.templateUpload.frxDesigner1SaveReport(report, saveAs);
    };
    hooks.reportError = [this](const QString& text) { form_.ShowApplicationError(text); };
    // Modal and a window of its own; the splash stays up behind it.
    velkaro::report::designer::ReportDesigner designer(form_.frxReport1, hooks);
    form_.designerCaption.setDesignerWindow(&designer);
    designer.exec();
    form_.designerCaption.setDesignerWindow(nullptr);
}

bool FormJobSurroundings::printReport() {
    velkaro::report::preview::PrintRequest request;
    request.options = form_.frxReport1.printOptions();
    request.jobName = form_.frxReport1.fileName();
    request.messages = &form_.frxReport1.messageSink();
    return velkaro::report::preview::printPreparedReport(form_.preparedReport, request);
}

void FormJobSurroundings::showReport() {
    velkaro::report::PreparationResult result =
        velkaro::report::preview::prepareWithProgress(form_.reportEngine, nullptr);
    form_.preparedReport = std::move(result.report);
    showPreparationProblems(form_, result.diagnostics);
    velkaro::report::preview::PreviewSetup setup = velkaro::report::preview::previewSetupOf(form_.frxReport1);
    setup.exports = &form_.exportFilters;
    setup.messages = &form_.frxReport1.messageSink();
    velkaro::report::preview::showPreview(form_.preparedReport, std::move(setup), nullptr);
}

void FormJobSurroundings::endJob() {
    form_.Timer1->start();
}
