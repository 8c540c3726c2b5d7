// What goes over the wire: request lines, headers, the multipart body, cookies and redirects.
#include "LoopbackHttpServer.h"
#include "http/HttpClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace velkaro::http {
namespace {

using testing::LoopbackHttpServer;
using testing::RecordedRequest;
using testing::Reply;

std::set<std::string> headerNames(const RecordedRequest& request) {
    std::set<std::string> names;
    for (const auto& header : request.headers)
        names.insert(header.first);
    return names;
}

TEST(HttpClientRequest, GetIsHttp11WithTheTwoFixedHeadersAndNothingElse) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok("template"));
    HttpClient client;
    // Credentials in the address are never sent.
    const std::string url =
        "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/app/fr3.php?p=12&f=x";
    EXPECT_EQ(client.get(url), "template");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.requestLine, "GET /app/fr3.php?p=12&f=x HTTP/1.1");
    EXPECT_EQ(request.header("Accept"), "text/html, */*");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(headerNames(request), (std::set<std::string>{"Host", "Accept", "User-Agent"}));
    EXPECT_EQ(request.raw.substr(request.raw.size() - 4), "\r\n\r\n");
}

TEST(HttpClientRequest, BackslashesAndCapitalSchemeReachTheServerAsAPlainAddress) {
    LoopbackHttpServer server;
    server.on("/app/fr3.php", Reply::ok("found"));
    HttpClient client;
    EXPECT_EQ(client.get("http:\\\\127.0.0.1:" + std::to_string(server.port()) + "\\app\\fr3.php?a=1"),
              "found");
    EXPECT_EQ(client.get("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/app/fr3.php"), "found");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "GET /app/fr3.php?a=1 HTTP/1.1");
    EXPECT_EQ(requests[1].requestLine, "GET /app/fr3.php HTTP/1.1");
}

TEST(HttpClientRequest, ProxySettingsOfTheEnvironmentAreIgnored) {
    LoopbackHttpServer server;
    server.on("/a", Reply::ok("direct"));
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort());
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
        setenv(name, deadProxy.c_str(), 1);
    HttpClient client;
    std::string body;
    EXPECT_NO_THROW(body = client.get(server.url("/a")));
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    EXPECT_EQ(body, "direct");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].requestLine, "GET /a HTTP/1.1");
}

TEST(HttpClientRequest, PostIsHttp10OnANewConnectionWithTheMultipartBodyByteForByte) {
    LoopbackHttpServer server;
    server.on("/a", Reply::ok("first"));
    server.on("/orvane/savefr3.php", Reply::ok("OK"));
    HttpClient client;
    EXPECT_EQ(client.get(server.url("/a")), "first");
    ASSERT_FALSE(server.waitUntilConnectionEnds(1, std::chrono::milliseconds(50))); // kept alive

    MultipartFormData form(LocalDateTime{2026, 3, 15, 14, 5, 9, 7});
    const std::string templateBytes = std::string("<?xml version=\"1.0\"?>\r\n<a b=\"\xF1\"/>\0end", 33);
    form.addField("f", "invoice");
    form.addField("p", "");
    form.addField("fr3", templateBytes);
    EXPECT_EQ(client.post(server.url("/orvane/savefr3.php"), form), "OK");
    EXPECT_EQ(client.get(server.url("/a")), "first");
    EXPECT_EQ(client.get(server.url("/a")), "first");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    const RecordedRequest& post = requests[1];
    EXPECT_EQ(post.requestLine, "POST /orvane/savefr3.php HTTP/1.0");
    const std::string boundary = "--------031526140509007";
    EXPECT_EQ(post.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    const std::string expectedBody = "--" + boundary + "\r\n" +
                                     "Content-Disposition: form-data; name=\"f\"\r\n\r\ninvoice\r\n"
                                     "--" +
                                     boundary + "\r\n" +
                                     "Content-Disposition: form-data; name=\"p\"\r\n\r\n\r\n"
                                     "--" +
                                     boundary + "\r\n" +
                                     "Content-Disposition: form-data; name=\"fr3\"\r\n\r\n" + templateBytes +
                                     "\r\n" + "--" + boundary + "--\r\n";
    EXPECT_EQ(post.body, expectedBody);
    EXPECT_EQ(post.header("Content-Length"), std::to_string(expectedBody.size()));
    EXPECT_EQ(post.header("Accept"), "text/html, */*");
    EXPECT_EQ(post.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(headerNames(post),
              (std::set<std::string>{"Host", "Accept", "User-Agent", "Content-Type", "Content-Length"}));
    EXPECT_NE(post.connection, requests[0].connection);
    // The kept-alive connection was closed for the POST, which got one of its own.
    EXPECT_TRUE(server.waitUntilConnectionEnds(requests[0].connection, std::chrono::seconds(2)));
    EXPECT_TRUE(server.waitUntilConnectionEnds(post.connection, std::chrono::seconds(2)));

    // Back to HTTP/1.1 afterwards, on a kept-alive connection again.
    EXPECT_EQ(requests[2].requestLine, "GET /a HTTP/1.1");
    EXPECT_NE(requests[2].connection, post.connection);
    EXPECT_EQ(requests[3].connection, requests[2].connection);
}

TEST(HttpClientRequest, CookiesOfEveryReplyGoWithLaterRequestsAlsoAcrossRedirectsAndPosts) {
    LoopbackHttpServer server;
    server.on("/fr3.php",
              Reply::ok("t", {"Set-Cookie: session=abc; Path=/", "Set-Cookie2: v2=\"xyz\"; Version=\"1\""}));
    server.on("/login", Reply::redirect(302, "/home", {"Set-Cookie: token=1; Path=/"}));
    server.on("/home", Reply::ok("home"));
    server.on("/save", Reply::ok("OK"));
    HttpClient client;
    EXPECT_EQ(client.get(server.url("/fr3.php")), "t");
    EXPECT_EQ(client.get(server.url("/login")), "home");
    MultipartFormData form;
    form.addField("f", "x");
    EXPECT_EQ(client.post(server.url("/save"), form), "OK");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].header("Cookie"), std::nullopt);
    EXPECT_EQ(requests[1].header("Cookie"), "session=abc; v2=\"xyz\"");
    EXPECT_EQ(requests[2].requestLine, "GET /home HTTP/1.1");
    EXPECT_EQ(requests[2].header("Cookie"), "session=abc; v2=\"xyz\"; token=1");
    EXPECT_EQ(requests[3].header("Cookie"), "session=abc; v2=\"xyz\"; token=1");
    EXPECT_EQ(requests[3].headerCount("Cookie"), 1u);

    // The store belongs to the client: a new client starts empty.
    HttpClient other;
    EXPECT_EQ(other.get(server.url("/home")), "home");
    EXPECT_EQ(server.requests().back().header("Cookie"), std::nullopt);
}

TEST(HttpClientRequest, RedirectChainOfTwoDeliversTheFinalBody) {
    LoopbackHttpServer server;
    server.on("/r1", Reply::redirect(301, server.url("/r2")));
    server.on("/r2", Reply::redirect(302, "final?x=1"));
    server.on("/final", Reply::ok("final body"));
    HttpClient client;
    std::ostringstream out;
    client.get(server.url("/r1"), out);
    EXPECT_EQ(out.str(), "final body"); // no bytes of the redirect replies
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].requestLine, "GET /r2 HTTP/1.1");
    EXPECT_EQ(requests[2].requestLine, "GET /final?x=1 HTTP/1.1");
}

TEST(HttpClientRequest, RedirectOfAPostBecomesAGetExceptFor307And308) {
    LoopbackHttpServer server;
    server.on("/save303", Reply::redirect(303, "/done"));
    server.on("/save307", Reply::status(307, "Temporary Redirect", "", {"Location: /again"}));
    server.on("/done", Reply::ok("done"));
    server.on("/again", Reply::ok("again"));
    HttpClient client;
    MultipartFormData form(LocalDateTime{2026, 1, 2, 3, 4, 5, 6});
    form.addField("f", "x");
    EXPECT_EQ(client.post(server.url("/save303"), form), "done");
    EXPECT_EQ(client.post(server.url("/save307"), form), "again");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].requestLine, "GET /done HTTP/1.1");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_EQ(requests[3].requestLine, "POST /again HTTP/1.0");
    EXPECT_EQ(requests[3].body, form.body());
}

// /hop/N redirects to /hop/N+1 until N reaches the chain's length, which answers.
void serveChain(LoopbackHttpServer& server, int length) {
    for (int hop = 0; hop <= length; ++hop) {
        if (hop < length)
            server.on("/hop/" + std::to_string(hop), Reply::redirect(302, "/hop/" + std::to_string(hop + 1)));
        else
            server.on("/hop/" + std::to_string(hop), Reply::ok("end of chain"));
    }
}

TEST(HttpClientRequest, FifteenRedirectsAreFollowedSixteenFail) {
    LoopbackHttpServer fifteen;
    serveChain(fifteen, 15);
    HttpClient client;
    EXPECT_EQ(client.get(fifteen.url("/hop/0")), "end of chain");
    EXPECT_EQ(fifteen.requests().size(), 16u);

    LoopbackHttpServer sixteen;
    serveChain(sixteen, 16);
    try {
        (void)client.get(sixteen.url("/hop/0"));
        FAIL() << "a 16th redirect was followed";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.failure(), HttpFailure::TooManyRedirects);
        EXPECT_EQ(std::string(error.what()),
                  "Demasiadas redirecciones (más de 15) al solicitar \"" + sixteen.url("/hop/0") + "\".");
    }
    EXPECT_EQ(sixteen.requests().size(), 16u);
}

} // namespace
} // namespace velkaro::http
