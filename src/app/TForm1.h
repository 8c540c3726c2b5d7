#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "app/MessageBoxes.h"
#include "app/TemplateScript.h"
#include "data/TUserDataset.h"
#include "hooks/DesignerCaption.h"
#include "hooks/RemotePictures.h"
#include "hooks/TemplateUpload.h"
#include "http/HttpClient.h"
#include "http/TlsTransport.h"
#include "report/language/ReportEvents.h"
#include "report/model/Dataset.h"
#include "report/model/DatasetList.h"
#include "report/model/Report.h"
#include "report/pages/PreparedPage.h"
#include "report/preview/ExportFilters.h"
#include "report/text/Fonts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PrinterList;

// The program's one form: the small half-transparent splash that slides into the bottom-right
// corner of the primary screen, and the owner of every component of the run. Its lifetime is the
// program's lifetime: Timer1's first tick closes it and so ends the program.
class TForm1 final : public QWidget {
    Q_OBJECT

public:
    // What the form takes from its surroundings; tests give their own.
    struct Environment {
        std::string commandUrl;            // the program's first argument, or empty
        std::function<QSize()> screenSize; // full size of the primary screen, in pixels
        std::shared_ptr<const PrinterList> printers;
        MessageBoxes messageBoxes;
    };

    // The platform's defaults: Qt's primary screen, the system's printers, QMessageBox.
    static Environment systemEnvironment(std::string commandUrl);

    explicit TForm1(Environment environment);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    QTimer* tmrShow;
    QTimer* Timer1;
    QTimer* Timer2;

    // Every dataset component of the program; the report looks here only while its dataset
    // lookup is application-wide (the job switches that off).
    velkaro::report::ApplicationDatasets applicationDatasets;

    // The components, in the order they are created. Memo1 is the hidden memo holding the
    // built-in template, used when the server sends an empty body.
    std::string Memo1;
    // Holds its stored content until the job's template load replaces it.
    velkaro::report::Report frxReport1{&applicationDatasets};
    // The program's only HTTP client: connects time out after 120 s; while it waits the form's
    // events are handled (timers, painting); no TLS transport attached at start.
    velkaro::http::HttpClient IdHTTP1;
    // The secure transport for https pictures: TLS 1.0 and up, certificates not checked.
    velkaro::http::TlsTransport IdSSLIOHandlerSocketOpenSSL1{velkaro::http::TlsVersion::Tls1_0,
                                                             velkaro::http::CertificateCheck::None};
    // The report component's OnBeforePrint hook: fills picture objects from the address in TagStr.
    RemotePictures remotePictures{IdHTTP1, IdSSLIOHandlerSocketOpenSSL1};
    // In the application-wide dataset list by presence; no report of a job reaches it.
    velkaro::report::UserDataset frxUserDataSet1{"frxUserDataSet1", &applicationDatasets};
    // The query datasets the data binding creates; the form owns them until the program ends.
    // Declared after the report so that they leave its lists before it goes.
    std::vector<std::unique_ptr<TUserDataset>> queryDatasets;

    // What frxReport1 is prepared with, and the pages it prepared last (for the preview and
    // printing). Each preparation makes its engine with the script's functions and globals.
    velkaro::report::text::FontLibrary fonts;
    // The loaded template's script, compiled at the job's first preparation; its ShowMessage is a
    // plain message box.
    TemplateScript templateScript{
        frxReport1, [this](const std::string& text) { ShowPlainMessage(QString::fromStdString(text)); }};
    // Every listener of the report's events, in order (the picture hook, then the script); the
    // engine raises them in each preparation, the preview's too.
    velkaro::report::ReportEventListeners reportEventListeners;
    velkaro::report::PreparedReport preparedReport;
    // The export filters on the form: the preview offers those present, in this order.
    velkaro::report::preview::ExportFilterList exportFilters;
    velkaro::report::preview::PdfExportFilter frxPDFExport1{exportFilters};

    // The designer's save hook (frxDesigner1SaveReport) and Timer2's caption upkeep.
    TemplateUpload templateUpload;
    DesignerCaption designerCaption{frxReport1, [this] { return applicationTitle_; }};

    // The application title: the taskbar text (the window's title) and the message boxes' caption.
    [[nodiscard]] const QString& applicationTitle() const { return applicationTitle_; }
    void setApplicationTitle(const QString& title);

    // Plain message box, captioned with the application title.
    void ShowPlainMessage(const QString& text);
    // The application's standard error report: the failure's text in a box with the error icon.
    void ShowApplicationError(const QString& text);

    [[nodiscard]] bool jobStarted() const { return jobStarted_; }

public slots:
    void tmrShowTimer();
    void Timer1Timer();
    void Timer2Timer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
    // The one report job of the run; returns when it is over.
    void RunReportJob();

    Environment environment_;
    MessageBoxSink reportMessages_;
    QPixmap Image1;
    QString applicationTitle_;
    bool jobStarted_ = false;
};
