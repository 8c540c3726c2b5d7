#pragma once

#include "http/HttpClient.h"
#include "report/model/Report.h"

#include <functional>
#include <string>

// The designer component's OnSaveReport hook of the form: uploads the template of frxReport1 to
// the server's "/orvane/savefr3.php" on port 80 of ServerHost, in one HTTP/1.0 multipart POST with
// the fields "f", "p" and "fr3" in that order. Nothing is written locally and nothing is retried.
//
// The result tells the designer whether the template counts as saved: true only for a reply body
// that is "OK" byte for byte. Any other reply is shown in a plain box, "No se pudo guardar el
// reporte. Intente de nuevo", CR LF, the reply unchanged. Transport failures and error statuses
// are not caught: the HttpError reaches the designer's caller, which gives it to the application's
// standard error report and keeps the template modified.
//
// The transfer pumps events, so the user can ask for a second save while the first uploads; that
// one is refused (false, no box) and the first decides.
class TemplateUpload {
public:
    using PlainMessage = std::function<void(const std::string& text)>;

    // Everything is the form's and must outlive the hook; the three strings are read at each save.
    TemplateUpload(velkaro::report::Report& frxReport1, velkaro::http::HttpClient& IdHTTP1,
                   const std::string& ServerHost, const std::string& TemplateParamF,
                   const std::string& TemplateParamP, PlainMessage ShowMessage);

    // Reads neither argument: always frxReport1, Save and Save As alike.
    bool frxDesigner1SaveReport(velkaro::report::Report& Report, bool SaveAs);

    [[nodiscard]] bool uploading() const { return uploading_; }

    // "http://" + host + "/orvane/savefr3.php": no port, whatever the command URL had.
    [[nodiscard]] static std::string uploadAddress(const std::string& serverHost);

private:
    velkaro::report::Report& frxReport1;
    velkaro::http::HttpClient& IdHTTP1;
    const std::string& ServerHost;
    const std::string& TemplateParamF;
    const std::string& TemplateParamP;
    PlainMessage ShowMessage;
    bool uploading_ = false;
};
