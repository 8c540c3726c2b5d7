// https through the attached TLS transport, against local servers with a self-signed certificate.
#include "LoopbackHttpServer.h"
#include "http/HttpClient.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

namespace velkaro::http {
namespace {

using testing::LoopbackHttpServer;
using testing::Reply;
using testing::TlsServerSettings;

// Each case limits the server to a TLS version range and names the version the handshake must
// reach; {0, 0} sets no bounds and is expected to reach TLSv1.3, while the single-version cases
// check that the transport still accepts TLS 1.2 and TLS 1.0. The certificate is self-signed, so
// every case also shows that the default transport skips the certificate check.
TEST(HttpClientTls, AttachedTransportNegotiatesTheHighestVersionAndAcceptsAnUnverifiedCertificate) {
    struct Case {
        const char* name;
        TlsServerSettings server;
        const char* negotiated;
    };
    const Case cases[] = {
        {"modern", {0, 0}, "TLSv1.3"},
        {"tls12-only", {TLS1_2_VERSION, TLS1_2_VERSION}, "TLSv1.2"},
        {"tls10-only", {TLS1_VERSION, TLS1_VERSION}, "TLSv1"},
    };
    const TlsTransport transport; // TLS 1.0 and up, certificate not checked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Port 0 lets the system pick a free port, and a new server per case keeps the request log
        // to that case's two requests.
        LoopbackHttpServer server("127.0.0.1", 0, c.server);
        server.on("/img/logo.png",
                  Reply::ok(std::string("\x89PNG\r\n\x1A\n\0", 9), {"Set-Cookie: s=1; Path=/"}));
        server.on("/next", Reply::ok("next"));
        HttpClient client;
        client.setTlsTransport(&transport);
        // The body holds a NUL, so both sides are built with an explicit length of 9; a comparison
        // through a C string would stop early.
        EXPECT_EQ(client.get(server.url("/img/logo.png")), std::string("\x89PNG\r\n\x1A\n\0", 9));
        EXPECT_EQ(client.get(server.url("/next")), "next");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].tlsVersion, c.negotiated);
        EXPECT_EQ(requests[0].requestLine, "GET /img/logo.png HTTP/1.1");
        EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
        // The second request must carry the cookie from the first reply, so the client keeps
        // cookies across https requests.
        EXPECT_EQ(requests[1].header("Cookie"), "s=1");
    }
}

TEST(HttpClientTls, PlainAddressesStayPlainWhileAttachedAndHttpsIsRefusedAgainOnceDetached) {
    LoopbackHttpServer secure("127.0.0.1", 0, TlsServerSettings{});
    secure.on("/a", Reply::ok("secure"));
    LoopbackHttpServer plain;
    plain.on("/orvane/savefr3.php", Reply::ok("OK"));
    const TlsTransport transport;
    HttpClient client;
    client.setTlsTransport(&transport);
    EXPECT_EQ(client.get(secure.url("/a")), "secure");
    MultipartFormData form;
    form.addField("f", "x");
    EXPECT_EQ(client.post(plain.url("/orvane/savefr3.php"), form), "OK");
    // A plain address goes out over plain TCP even with a transport attached, and the form post is
    // sent as HTTP/1.0.
    EXPECT_EQ(plain.requests().at(0).requestLine, "POST /orvane/savefr3.php HTTP/1.0");

    client.setTlsTransport(nullptr);
    try {
        (void)client.get(secure.url("/a"));
        FAIL() << "https served while detached";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.failure(), HttpFailure::TlsNotAttached);
    }
    // Still one request: the refusal after detaching sent nothing the server could record.
    EXPECT_EQ(secure.requests().size(), 1u);
}

TEST(HttpClientTls, PostRedirectedToHttpsOffersNoAlpnSoAServerAnsweringHttp11Accepts) {
    TlsServerSettings apacheLike;
    apacheLike.answerAlpnWithHttp11 = true;
    LoopbackHttpServer secure("127.0.0.1", 0, apacheLike);
    secure.on("/orvane/savefr3.php", Reply::ok("OK"));
    secure.on("/a", Reply::ok("page"));
    LoopbackHttpServer plain;
    // A 307 keeps the method and body, so the client must repeat the multipart POST against the
    // https server.
    plain.on("/orvane/savefr3.php", Reply::redirect(307, secure.url("/orvane/savefr3.php")));
    const TlsTransport transport;
    HttpClient client;
    client.setTlsTransport(&transport);
    MultipartFormData form;
    form.addField("f", "x");
    EXPECT_EQ(client.post(plain.url("/orvane/savefr3.php"), form), "OK");
    EXPECT_EQ(client.get(secure.url("/a")), "page");
    const auto requests = secure.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "POST /orvane/savefr3.php HTTP/1.0");
    // The redirected POST offers no ALPN at all, while the later GET to the same server offers
    // http/1.1.
    EXPECT_EQ(requests[0].alpnOffer, "");
    EXPECT_EQ(requests[0].body, form.body());
    EXPECT_EQ(requests[1].alpnOffer, "http/1.1");
}

TEST(HttpClientTls, VerifyingTransportRefusesTheSelfSignedCertificate) {
    LoopbackHttpServer server("127.0.0.1", 0, TlsServerSettings{});
    server.on("/a", Reply::ok("secure"));
    // A transport that verifies certificates, so the self-signed one must fail the handshake.
    const TlsTransport verifying{TlsVersion::Tls1_2, CertificateCheck::Verify};
    HttpClient client;
    client.setTlsTransport(&verifying);
    try {
        (void)client.get(server.url("/a"));
        FAIL() << "self-signed certificate accepted";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.failure(), HttpFailure::TlsFailure);
        EXPECT_EQ(std::string(error.what()),
                  "No se pudo establecer la conexión segura con 127.0.0.1 en el puerto " +
                      std::to_string(server.port()) + ".");
    }
    // The handshake fails before any request is read, so the log stays empty.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace velkaro::http
