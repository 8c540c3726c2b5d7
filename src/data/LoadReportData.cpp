#include "data/LoadReportData.h"

#include "base/CodePage.h"
#include "job/CommandUrl.h"
#include "json/Parse.h"

#include <exception>
#include <string_view>

using velkaro::json::Value;
using velkaro::report::Variant;

namespace {

// The text form is exactly "[]": an empty array, or a string of those two characters.
bool textFormIsEmptyArray(const Value& value) {
    return (value.isArray() && value.size() == 0) || (value.isString() && value.string() == "[]");
}

Variant quoted(std::string_view text) {
    // Nothing inside is escaped: templates and servers rely on the value going in as written.
    std::string value;
    value.reserve(text.size() + 2);
    value += '\'';
    value += text;
    value += '\'';
    return Variant(std::move(value));
}

void addParams(velkaro::report::VariableList& variables, const Value& root,
               const std::vector<std::string>& parameters) {
    const Value params = root.member("params");
    if (!params || textFormIsEmptyArray(params))
        return;
    variables.set(" Recibidas", Variant());
    for (const auto& [name, value] : params.members()) {
        std::string text = ReadParameter(parameters, name);
        if (text.empty())
            text = value.text();
        variables.addToCategory("Recibidas", name, quoted(text));
    }
}

void addConsts(velkaro::report::VariableList& variables, const Value& root) {
    variables.set(" Internas", Variant());
    const Value consts = root.member("consts");
    if (!consts || textFormIsEmptyArray(consts))
        return;
    for (const auto& [name, value] : consts.members())
        variables.addToCategory("Internas", name, quoted(value.text()));
}

} // namespace

std::string DataUrlOf(const std::string& jobUrl) {
    std::string url = jobUrl;
    if (const std::size_t script = url.find("/fr3.php"); script != std::string::npos)
        url.replace(script, 8, "/getdata.php");
    return url;
}

void LoadReportData(DataBindingParts& form, const std::string& jobUrl) {
    form.frxReport1.variables().clear();
    const std::string dataUrl = DataUrlOf(jobUrl);
    BindDataDocument(form, dataUrl, form.IdHTTP1.get(dataUrl));
}

void BindDataDocument(DataBindingParts& form, const std::string& dataUrl, std::string body) {
    velkaro::report::VariableList& variables = form.frxReport1.variables();
    velkaro::json::ParseFailure failure;
    Value root = velkaro::json::parse(std::move(body), velkaro::userCodePage(), &failure);
    {
        const std::vector<std::string> parameters = BuildParameterList(dataUrl);
        // Each section on its own: a failure ends it silently and keeps what it added.
        try {
            addParams(variables, root, parameters);
        } catch (const std::exception&) {
        }
        try {
            addConsts(variables, root);
        } catch (const std::exception&) {
        }
    }
    std::string reason;
    if (!root)
        reason = failure.reason + " (posición " + std::to_string(failure.offset) + ")";
    RunQueryStep(form, root, reason);
    // The root goes here; each dataset keeps its own query object, and with it the document.
}
