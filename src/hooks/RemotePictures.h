#pragma once

#include "http/HttpClient.h"
#include "http/TlsTransport.h"
#include "report/language/ReportEvents.h"
#include "report/model/Component.h"

#include <cstddef>
#include <string_view>

// The report component's OnBeforePrint hook of the form: a picture object ("TfrxPictureView"
// exactly) whose template picture is empty and whose TagStr holds a web address gets that
// address downloaded and decoded by its extension (JPG, GIF, BMP, PNG) into its picture.
//
// The picture first becomes an empty bitmap, so a failure (unreachable server, error status,
// refused https, a body that does not decode) leaves the object printing blank and is never
// tried again while the object exists; every failure is dropped silently. What is put in stays in
// the template object the engine passes, so every printed instance, the second pass and later
// preparations show it without a new request, and a template saved afterwards carries it.
//
// The transport stays as the last download chose it: an address starting "https" (lower case)
// attaches the TLS transport to the client, any other detaches it.
class RemotePictures final : public velkaro::report::ReportEvents {
public:
    // Bodies above this size are abandoned while they arrive.
    static constexpr std::size_t maximumDownloadBytes = std::size_t(64) << 20;

    // Both are the form's and must outlive the hook.
    RemotePictures(velkaro::http::HttpClient& IdHTTP1,
                   velkaro::http::TlsTransport& IdSSLIOHandlerSocketOpenSSL1);

    void frxReport1BeforePrint(velkaro::report::Component& Sender);

    void raise(velkaro::report::ReportEvent event, velkaro::report::Component& component,
               std::string_view handlerName) override;

private:
    velkaro::http::HttpClient& IdHTTP1;
    velkaro::http::TlsTransport& IdSSLIOHandlerSocketOpenSSL1;
};
