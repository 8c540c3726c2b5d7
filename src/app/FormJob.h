#pragma once

#include "job/ReportJob.h"
#include "report/engine/Engine.h"
#include "report/language/Diagnostics.h"

class TForm1;

// The form's answers to the report job: its splash, title, message boxes and timers, and the
// report platform's windows over the form's report.
class FormJobSurroundings final : public ReportJobSurroundings {
public:
    explicit FormJobSurroundings(TForm1& form) : form_(form) {}

    void processPendingEvents() override;
    void setApplicationTitle(const std::string& title) override;
    [[nodiscard]] std::string applicationTitle() const override;
    void showPlainMessage(const std::string& text) override;
    void hideSplash() override;
    void loadReportData(const std::string& jobUrl) override;
    [[nodiscard]] bool prepareReport() override;
    void designReport() override;
    [[nodiscard]] bool printReport() override;
    void showReport() override;
    void endJob() override;

private:
    enum class Start { Go, Failed, Cancelled };

    // Before each preparation: the script (compiled at the job's first), its main block, and at
    // the first the template's dialog pages.
    Start startPreparation(velkaro::report::DiagnosticList& problems);
    bool askDialogPages(velkaro::report::DiagnosticList& problems);
    // An engine over the form's report with the script's functions, globals and the form's listeners.
    void setUpEngine(velkaro::report::ReportEngine& engine);

    TForm1& form_;
    bool scriptCompiled_ = false;
    bool dialogsAsked_ = false;
};
