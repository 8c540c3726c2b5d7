/*
 * Connects the form to a report job. RunReportJob runs the single ReportJob of a run on a new
 * FormJobSurroundings, which turns the job's requests into the form's title, boxes, splash, data
 * loading and the report windows. Every preparation goes through startPreparation: the script is
 * compiled once, its main block runs, and the dialog pages are asked once per job. An engine is
 * then set up with the form's listeners and the script's globals. The pages go to
 * form_.preparedReport, and any problems appear in one box through the report's message sink.
 * scriptCompiled_ and dialogsAsked_ carry over between the job's preparations, the designer's and
 * the preview's page-setup ones included.
 */
#include "app/FormJob.h"

#include "app/TForm1.h"

#include "base/Error.h"
#include "data/LoadReportData.h"
#include "report/designer/ReportDesigner.h"
#include "report/dialog/DialogWindow.h"
#include "report/preview/ReportPreview.h"
#include "report/preview/ReportPrinting.h"
#include "report/script/DialogForm.h"

#include <QCoreApplication>

#include <algorithm>

void TForm1::RunReportJob() {
    // Set before run, so jobStarted() reads true even when the job throws.
    jobStarted_ = true;
    // A new surroundings object for each call, so the compiled and dialogs-asked flags start false
    // for every job.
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
    // Only hides the splash; the form is closed and the program ended later, by Timer1 after
    // endJob.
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
        // Registered in the constructor and removed in the destructor, so the sink is attached for
        // exactly this object's lifetime, even when prepare() throws.
        engine_.setProgressSink(this);
    }
    ~EventsDuringPreparation() override { engine_.setProgressSink(nullptr); }
    EventsDuringPreparation(const EventsDuringPreparation&) = delete;
    EventsDuringPreparation& operator=(const EventsDuringPreparation&) = delete;

    void pageStarted(int, bool) override { QCoreApplication::processEvents(); }
    void keepResponsive() override { QCoreApplication::processEvents(); }
    // Never asks to cancel, so a preparation runs to its end.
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
    // With 25 entries and 3 dropped, 20 lines are shown and more = 25 + 3 - 20 = 8.
    if (const size_t more =
            entries.size() + diagnostics.dropped() - std::min(entries.size(), kLinesInErrorBox);
        more > 0)
        text += "\n(y " + std::to_string(more) + " más)";
    form.frxReport1.messageSink().show({velkaro::report::MessageKind::Error, "Error", text});
}

void addAll(velkaro::report::DiagnosticList& to, const velkaro::report::DiagnosticList& from) {
    // Appends after what `to` already holds, so script-start and dialog problems are listed before
    // the engine's.
    for (const velkaro::report::ReportDiagnostic& entry : from.entries())
        to.add(entry);
}

} // namespace

FormJobSurroundings::Start FormJobSurroundings::startPreparation(velkaro::report::DiagnosticList& problems) {
    if (!scriptCompiled_) {
        // The template and the server's data are in the report by now; the script names both.
        form_.templateScript.compile();
        scriptCompiled_ = true;
    }
    // On failure dialogsAsked_ stays false, so a later preparation asks the dialog pages again.
    if (!form_.templateScript.start(problems))
        return Start::Failed;
    if (dialogsAsked_)
        return Start::Go;
    // Asked once a job: the later preparations (printing's, the preview's) keep the answers.
    dialogsAsked_ = true;
    // Cancelled when any page is closed without being accepted; the pages that follow are not
    // shown.
    return askDialogPages(problems) ? Start::Go : Start::Cancelled;
}

bool FormJobSurroundings::askDialogPages(velkaro::report::DiagnosticList& problems) {
    for (velkaro::report::Component* page : velkaro::report::visibleDialogPages(form_.frxReport1)) {
        velkaro::report::DialogForm dialog(*page, form_.templateScript.script());
        velkaro::report::DialogWindow window(dialog);
        const bool accepted = window.run();
        // A page's error is recorded even when the page was accepted.
        if (window.error()) {
            velkaro::report::ReportDiagnostic failure;
            failure.objectName = std::string(page->name());
            failure.message = *window.error();
            failure.stage = velkaro::report::DiagnosticStage::Evaluate;
            problems.add(std::move(failure));
        }
        if (!accepted)
            return false;
    }
    return true;
}

void FormJobSurroundings::setUpEngine(velkaro::report::ReportEngine& engine) {
    // The engine keeps pointers to members of the form, which outlives every engine made here.
    engine.setEvents(&form_.reportEventListeners);
    engine.setScriptGlobals(form_.templateScript.globals());
    engine.setControlListener(form_.templateScript.controlListener());
}

bool FormJobSurroundings::prepareReport() {
    velkaro::report::DiagnosticList problems;
    const Start start = startPreparation(problems);
    velkaro::report::PreparationResult result;
    // On Failed or Cancelled no engine runs, and preparedReport takes the report of a default
    // PreparationResult.
    if (start == Start::Go) {
        velkaro::report::ReportEngine engine(form_.frxReport1, form_.fonts, form_.templateScript.functions());
        setUpEngine(engine);
        // Declared after the engine so that it is destroyed first and unregisters while the engine
        // still exists.
        const EventsDuringPreparation events(engine);
        result = engine.prepare();
    }
    form_.preparedReport = std::move(result.report);
    addAll(problems, result.diagnostics);
    showPreparationProblems(form_, problems);
    // A failed start still returns true, so the job goes on; only Cancelled stops it.
    return start != Start::Cancelled;
}

void FormJobSurroundings::designReport() {
    velkaro::report::designer::DesignerHooks hooks;
    hooks.saveReport = [this](velkaro::report::Report& report, bool saveAs) {
        return form_.templateUpload.frxDesigner1SaveReport(report, saveAs);
    };
    hooks.reportError = [this](const QString& text) { form_.ShowApplicationError(text); };
    // The designer's preview prepares as the job does: the script as edited (compiled again),
    // the dialog pages, the picture hook; and shows the form's export filters.
    hooks.prepareReport = [this](velkaro::report::Report&, QWidget* parent) {
        velkaro::report::DiagnosticList problems;
        // Compiled on every designer preview so that edits take effect. The flag keeps a later job
        // preparation from compiling again over the edited script.
        form_.templateScript.compile();
        scriptCompiled_ = true;
        velkaro::report::PreparationResult result;
        if (!form_.templateScript.start(problems)) {
            result.outcome = velkaro::report::PreparationOutcome::Failed;
        } else if (!askDialogPages(problems)) {
            result.outcome = problems.entries().empty() ? velkaro::report::PreparationOutcome::Cancelled
                                                        : velkaro::report::PreparationOutcome::Failed;
        } else {
            velkaro::report::ReportEngine engine(form_.frxReport1, form_.fonts,
                                                 form_.templateScript.functions());
            setUpEngine(engine);
            result = velkaro::report::preview::prepareWithProgress(engine, parent);
        }
        addAll(problems, result.diagnostics);
        // The start and dialog problems come first, followed by the engine's, and the list
        // replaces the result's diagnostics.
        result.diagnostics = std::move(problems);
        return result;
    };
    hooks.showPreview = [this](velkaro::report::PreparedReport& pages, velkaro::report::Report& report,
                               QWidget* parent) {
        velkaro::report::preview::PreviewSetup setup = velkaro::report::preview::previewSetupOf(report);
        setup.exports = &form_.exportFilters;
        setup.messages = &report.messageSink();
        velkaro::report::preview::showPreview(pages, std::move(setup), parent);
    };
    // Modal and a window of its own; the splash stays up behind it.
    velkaro::report::designer::ReportDesigner designer(form_.frxReport1, hooks);
    // The caption upkeep run by Timer2 sees the designer only while exec() runs.
    form_.designerCaption.setDesignerWindow(&designer);
    designer.exec();
    form_.designerCaption.setDesignerWindow(nullptr);
}

bool FormJobSurroundings::printReport() {
    velkaro::report::preview::PrintRequest request;
    request.options = form_.frxReport1.printOptions();
    request.jobName = form_.frxReport1.fileName();
    request.messages = &form_.frxReport1.messageSink();
    // Prints the pages left by the last prepareReport or showReport call.
    return velkaro::report::preview::printPreparedReport(form_.preparedReport, request);
}

void FormJobSurroundings::showReport() {
    velkaro::report::DiagnosticList problems;
    const Start start = startPreparation(problems);
    velkaro::report::PreparationResult result;
    if (start == Start::Go) {
        velkaro::report::ReportEngine engine(form_.frxReport1, form_.fonts, form_.templateScript.functions());
        setUpEngine(engine);
        result = velkaro::report::preview::prepareWithProgress(engine, nullptr);
    }
    form_.preparedReport = std::move(result.report);
    addAll(problems, result.diagnostics);
    showPreparationProblems(form_, problems);
    // A failed start still opens the preview, with whatever pages the default result holds.
    if (start == Start::Cancelled)
        return;
    velkaro::report::preview::PreviewSetup setup = velkaro::report::preview::previewSetupOf(form_.frxReport1);
    setup.exports = &form_.exportFilters;
    setup.messages = &form_.frxReport1.messageSink();
    // Configurar página prepares again the way these pages were made.
    setup.pageSetup = velkaro::report::preview::pageSetupAction(
        form_.frxReport1, [this](QWidget* parent) -> std::optional<velkaro::report::PreparedReport> {
            velkaro::report::DiagnosticList again;
            std::optional<velkaro::report::PreparedReport> pages;
            if (startPreparation(again) == Start::Go) {
                velkaro::report::ReportEngine engine(form_.frxReport1, form_.fonts,
                                                     form_.templateScript.functions());
                setUpEngine(engine);
                velkaro::report::PreparationResult prepared =
                    velkaro::report::preview::prepareWithProgress(engine, parent);
                addAll(again, prepared.diagnostics);
                pages = std::move(prepared.report);
            }
            showPreparationProblems(form_, again);
            return pages;
        });
    velkaro::report::preview::showPreview(form_.preparedReport, std::move(setup), nullptr);
}

void FormJobSurroundings::endJob() {
    // Timer1's tick closes the form and quits the application.
    form_.Timer1->start();
}
