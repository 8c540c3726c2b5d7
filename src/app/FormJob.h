#pragma once

#include "job/ReportJob.h"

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
    void prepareReport() override;
    void designReport() override;
    [[nodiscard]] bool printReport() override;
    void showReport() override;
    void endJob() override;

private:
    TForm1& form_;
};
