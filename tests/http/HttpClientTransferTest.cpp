// Bodies as bytes, large bodies, and what the client does while a transfer runs.
#include "LoopbackHttpServer.h"
#include "http/HttpClient.h"

#include <gtest/gtest.h>

#include <streambuf>

namespace velkaro::http {
namespace {

using testing::LoopbackHttpServer;
using testing::Reply;
using testing::ReplyWriter;

// The byte at `index` of the generated large body: varies within and across blocks.
char patternByte(std::uint64_t index) {
    // Multiplying by 7 walks through byte values, and the index / 65536 term shifts each 64 KiB
    // block, so equal offsets in different blocks differ: index 0 gives 0, index 1 gives 7, and
    // index 65536 gives (458752 + 1) & 0xFF = 1.
    return static_cast<char>((index * 7 + index / 65536) & 0xFF);
}

// FNV-1a over the bytes, so that a 100 MB body need not be kept twice.
struct Digest {
    // The 64-bit FNV-1a offset basis; the multiplier below is the matching FNV prime.
    std::uint64_t value = 1469598103934665603ULL;
    std::uint64_t size = 0;
    // Hashes byte after byte, so feeding a body in several chunks gives the same value and size as
    // feeding it at once, which lets a streamed result be compared with a whole-string one.
    void add(std::string_view bytes) {
        for (char c : bytes) {
            value = (value ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        size += bytes.size();
    }
};

// Rebuilds the pattern in 64 KiB blocks, as largeReply does, so only one block is held at a time.
Digest patternDigest(std::uint64_t size) {
    Digest digest;
    std::string block;
    for (std::uint64_t done = 0; done < size;) {
        block.clear();
        for (std::uint64_t i = 0; i < 65536 && done < size; ++i, ++done)
            block += patternByte(done);
        digest.add(block);
    }
    return digest;
}

Reply largeReply(std::uint64_t size) {
    Reply reply;
    // The head declares the full length up front while the body is streamed after it, so the
    // client must read exactly size bytes past the head.
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    reply.writer = [size](ReplyWriter& writer) {
        std::string block;
        for (std::uint64_t done = 0; done < size;) {
            block.clear();
            for (std::uint64_t i = 0; i < 65536 && done < size; ++i, ++done)
                block += patternByte(done);
            // write returns false once the server is stopping or the socket fails, and the writer
            // then gives up on the rest.
            if (!writer.write(block))
                return;
        }
    };
    return reply;
}

// No put area is set, so every byte an ostream inserts goes through xsputn or overflow into the
// digest and none is stored.
class DigestBuffer : public std::streambuf {
public:
    Digest digest;

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        digest.add(std::string_view(data, static_cast<size_t>(count)));
        return count;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char byte = traits_type::to_char_type(c);
            digest.add(std::string_view(&byte, 1));
        }
        // not_eof keeps a call with eof from being taken as a failure.
        return traits_type::not_eof(c);
    }
};

TEST(HttpClientTransfer, BodiesAreBytesNulAndInvalidUtf8Included) {
    // The literal begins with a NUL, so its 21 bytes are given explicitly; it also holds invalid
    // UTF-8 and a CRLF CRLF sequence that could be mistaken for the end of a head.
    const std::string bytes("\0\x01\xFF\xFE\xC3(\xE2\x82 end\r\n\0\r\n\r\n\xC0\x80", 21);
    LoopbackHttpServer server;
    server.on("/bin", Reply::ok(bytes));
    server.on("/empty", Reply::ok(""));
    server.on("/after-interim",
              Reply::raw("HTTP/1.1 100 Continue\r\nSet-Cookie: early=1\r\n\r\nHTTP/1.1 200 OK\r\n"
                         "Content-Length: " +
                         std::to_string(bytes.size()) + "\r\n\r\n" + bytes));
    // No Content-Length and an HTTP/1.0 status line: the body ends only when the raw reply closes
    // the connection.
    server.on("/close-delimited", Reply::raw("HTTP/1.0 200 OK\r\n\r\n" + bytes));
    HttpClient client;
    EXPECT_EQ(client.get(server.url("/bin")), bytes);
    EXPECT_EQ(client.get(server.url("/close-delimited")), bytes);
    EXPECT_EQ(client.get(server.url("/empty")), "");
    EXPECT_EQ(client.get(server.url("/after-interim")), bytes);
    EXPECT_EQ(client.cookies().size(), 0u); // headers of an interim reply are not the reply's
    std::ostringstream out;
    client.get(server.url("/bin"), out);
    EXPECT_EQ(out.str(), bytes);

    server.on("/echo", [](const testing::RecordedRequest& request) { return Reply::ok(request.body); });
    MultipartFormData form;
    form.addField("fr3", bytes);
    // The echo handler returns the body it received, so the reply must match the encoded form byte
    // for byte, binary field value included.
    EXPECT_EQ(client.post(server.url("/echo"), form), form.body());
}

// The client sends no Accept-Encoding, yet must decode a body whose Content-Encoding names gzip or
// deflate, and must return the bytes untouched when no encoding is named.
TEST(HttpClientTransfer, CompressedBodiesSentUnaskedArriveDecodedAndNothingIsAsked) {
    std::string expected;
    for (int i = 0; i < 3; ++i)
        expected += "{\"consts\":{\"empresa\":\"Ferreter\xC3\xAD"
                    "a L\xC3\xB3"
                    "pez\"}}";
    // The same body gzipped and zlib-deflated.
    const std::string gzipped(
        "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\xAB\x56\x4A\xCE\xCF\x2B\x2E\x29\x56\xB2\xAA\x56\x4A\xCD\x2D"
        "\x28\x4A\x2D\x4E\x54\xB2\x52\x72\x4B\x2D\x2A\x4A\x2D\x49\x2D\x3A\xBC\x36\x51\xC1\xE7\xF0\xE6\x82\xD4"
        "\x2A\xA5\xDA\xDA\x6A\x9A\x28\x05\x00\x10\x81\xF7\x6A\x81\x00\x00\x00",
        67);
    const std::string deflated(
        "\x78\x9C\xAB\x56\x4A\xCE\xCF\x2B\x2E\x29\x56\xB2\xAA\x56\x4A\xCD\x2D\x28\x4A\x2D"
        "\x4E\x54\xB2\x52\x72\x4B\x2D\x2A\x4A\x2D\x49\x2D\x3A\xBC\x36\x51\xC1\xE7\xF0\xE6"
        "\x82\xD4\x2A\xA5\xDA\xDA\x6A\x9A\x28\x05\x00\xB3\x0A\x32\xE9",
        55);
    LoopbackHttpServer server;
    server.on("/gzip", Reply::ok(gzipped, {"Content-Encoding: gzip"}));
    server.on("/deflate", Reply::ok(deflated, {"Content-Encoding: deflate"}));
    server.on("/plain", Reply::ok(gzipped)); // no encoding named: the bytes as they are
    HttpClient client;
    EXPECT_EQ(client.get(server.url("/gzip")), expected);
    EXPECT_EQ(client.get(server.url("/deflate")), expected);
    EXPECT_EQ(client.get(server.url("/plain")), gzipped);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.headerCount("Accept-Encoding"), 0u) << request.raw;
}

TEST(HttpClientTransfer, HundredMegabyteBodyArrivesWhole) {
    constexpr std::uint64_t size = 100ULL * 1024 * 1024;
    // The expected digest is computed from the pattern without building the 100 MiB body.
    const Digest expected = patternDigest(size);
    LoopbackHttpServer server;
    server.on("/big", largeReply(size));
    HttpClient client;

    const std::string body = client.get(server.url("/big"));
    Digest received;
    received.add(body);
    EXPECT_EQ(received.size, size);
    EXPECT_EQ(received.value, expected.value);

    // The second transfer streams into a DigestBuffer, checking that the stream path delivers the
    // same bytes without holding the body.
    DigestBuffer buffer;
    std::ostream out(&buffer);
    client.get(server.url("/big"), out);
    EXPECT_EQ(buffer.digest.size, size);
    EXPECT_EQ(buffer.digest.value, expected.value);
}

TEST(HttpClientTransfer, WorkHandlerReportsBytesMovedInBothDirections) {
    LoopbackHttpServer server;
    server.on("/big", largeReply(3 * 1024 * 1024));
    server.on("/save", Reply::ok("OK"));
    HttpClient client;
    std::vector<std::pair<TransferDirection, std::int64_t>> events;
    client.setWorkHandler(
        [&](TransferDirection direction, std::int64_t count) { events.emplace_back(direction, count); });

    (void)client.get(server.url("/big"));
    ASSERT_GE(events.size(), 2u);
    std::int64_t previous = 0;
    // Counts are running totals, so each Receive event must exceed the one before it.
    for (const auto& [direction, count] : events) {
        EXPECT_EQ(direction, TransferDirection::Receive);
        EXPECT_GT(count, previous);
        previous = count;
    }
    EXPECT_GT(previous, 3 * 1024 * 1024); // the body and the reply's head

    events.clear();
    MultipartFormData form;
    form.addField("fr3", std::string(200000, 'x'));
    (void)client.post(server.url("/save"), form);
    std::int64_t sent = 0;
    // Only the last Send count is kept; it must equal the form body's size exactly, so the
    // reported total leaves out the request head.
    for (const auto& [direction, count] : events) {
        if (direction == TransferDirection::Send)
            sent = count;
    }
    EXPECT_EQ(sent, static_cast<std::int64_t>(form.body().size()));
}

TEST(HttpClientTransfer, RequestStartedFromAHookIsRefusedAndTheFirstGoesOn) {
    LoopbackHttpServer server;
    Reply slow = Reply::ok("first body");
    // The 200 ms delay keeps the first request in flight long enough for the idle hook and the
    // work handler to fire while the client is busy.
    slow.delay = std::chrono::milliseconds(200);
    server.on("/first", slow);
    server.on("/second", Reply::ok("second body"));
    HttpClient client;
    std::vector<std::string> refusals;
    auto tryAnother = [&] {
        // Tried only while a request runs; a call outside a transfer would send a real request and
        // be recorded as "accepted".
        if (!client.busy())
            return;
        try {
            (void)client.get(server.url("/second"));
            refusals.push_back("accepted");
        } catch (const HttpError& error) {
            // A refused nested get records the error message, so the check below also pins its
            // text.
            refusals.push_back(error.failure() == HttpFailure::RequestInProgress ? error.what()
                                                                                 : "other error");
        }
    };
    client.setIdleHook(tryAnother);
    client.setWorkHandler([&](TransferDirection, std::int64_t) {
        tryAnother();
        MultipartFormData form;
        form.addField("f", "x");
        try {
            (void)client.post(server.url("/second"), form);
        } catch (const HttpError& error) {
            refusals.push_back(error.failure() == HttpFailure::RequestInProgress ? "post refused"
                                                                                 : "other error");
        }
    });

    EXPECT_EQ(client.get(server.url("/first")), "first body");
    ASSERT_FALSE(refusals.empty());
    for (const std::string& refusal : refusals) {
        EXPECT_TRUE(refusal == "post refused" ||
                    refusal ==
                        "El cliente HTTP está atendiendo otra solicitud; no se puede iniciar una nueva hasta "
                        "que termine.")
            << refusal;
    }
    EXPECT_FALSE(client.busy());
    // One recorded request shows that no nested attempt reached the server.
    ASSERT_EQ(server.requests().size(), 1u);

    client.setIdleHook(nullptr);
    client.setWorkHandler(nullptr);
    EXPECT_EQ(client.get(server.url("/second")), "second body");
}

TEST(HttpClientTransfer, ExceptionFromAHookAbandonsTheRequestAndTheClientStaysUsable) {
    LoopbackHttpServer server;
    Reply slow = Reply::ok("late");
    // The delay gives the idle hook a chance to run, and it throws at its first call.
    slow.delay = std::chrono::milliseconds(300);
    server.on("/slow", slow);
    server.on("/fast", Reply::ok("fast"));
    HttpClient client;
    struct Cancelled {};
    client.setIdleHook([] { throw Cancelled{}; });
    // The hook's own exception type must come out of get as it is, not replaced by an HttpError.
    EXPECT_THROW((void)client.get(server.url("/slow")), Cancelled);
    // Throwing out of the transfer still clears the busy state.
    EXPECT_FALSE(client.busy());
    client.setIdleHook(nullptr);
    EXPECT_EQ(client.get(server.url("/fast")), "fast");
}

} // namespace
} // namespace velkaro::http
