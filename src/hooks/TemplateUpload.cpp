/*
 * Builds the multipart form from the two parameters and the saved template, posts it to the fixed
 * upload address, and turns the reply into the designer's saved flag; uploading_ stays set for the
 * whole post, so a reentrant save is refused.
 */
#include "hooks/TemplateUpload.h"

#include "http/MultipartFormData.h"

#include <utility>

TemplateUpload::TemplateUpload(velkaro::report::Report& frxReport1, velkaro::http::HttpClient& IdHTTP1,
                               const std::string& ServerHost, const std::string& TemplateParamF,
                               const std::string& TemplateParamP, PlainMessage ShowMessage)
    : frxReport1(frxReport1), IdHTTP1(IdHTTP1), ServerHost(ServerHost), TemplateParamF(TemplateParamF),
      TemplateParamP(TemplateParamP), ShowMessage(std::move(ShowMessage)) {}

std::string TemplateUpload::uploadAddress(const std::string& serverHost) {
    return "http://" + serverHost + "/orvane/savefr3.php";
}

bool TemplateUpload::frxDesigner1SaveReport(velkaro::report::Report& /*Report*/, bool /*SaveAs*/) {
    // A click on Save while the previous upload still pumps events must not start a second
    // request on the same client.
    if (uploading_ || IdHTTP1.busy())
        return false;
    // The destructor clears the flag on every exit, including an HttpError thrown out of post, so
    // a failed upload does not block later saves.
    struct Guard {
        bool& flag;
        explicit Guard(bool& value) : flag(value) { flag = true; }
        ~Guard() { flag = false; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    } guard(uploading_);

    velkaro::http::MultipartFormData form;
    form.addField("f", TemplateParamF);
    form.addField("p", TemplateParamP);
    form.addField("fr3", frxReport1.save());
    const std::string reply = IdHTTP1.post(uploadAddress(ServerHost), form);
    if (reply == "OK")
        return true;
    // ShowMessage may be empty; then a failed reply only returns false.
    if (ShowMessage)
        ShowMessage("No se pudo guardar el reporte. Intente de nuevo\r\n" + reply);
    return false;
}
