/*
 * Runs a small HTTP/1.x server on a loopback address for tests, with TLS when settings are given.
 * The constructor binds and starts an accept thread, and each accepted connection gets its own
 * thread running serve, which reads requests, records them, picks a Reply by path and writes it,
 * keeping the connection open as keep-alive rules allow. Handlers from on() and the request log
 * sit under mutex_, so a test can add handlers and read requests while connections run. stop(),
 * also run by the destructor, sets stopping_, which the accept loop, each connection loop and the
 * reply writer check, then joins every thread.
 */
#include "LoopbackHttpServer.h"

#include "ServerSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace velkaro::testing {

namespace {

// Cap for a request head; 1024 times it, 1 GiB, bounds the Content-Length parsed in serve.
constexpr size_t maximumRequestHeadBytes = size_t(1) << 20;

// ASCII-only lowering, so header name comparison does not depend on the locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Strips spaces and tabs only, as found around header names and values.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Always an HTTP/1.1 status line, then the extra header lines, then a Content-Length from length
// and the blank line.
std::string statusHead(int code, std::string_view reason, size_t length,
                       const std::vector<std::string>& extra) {
    std::string head = "HTTP/1.1 " + std::to_string(code) + " " + std::string(reason) + "\r\n";
    for (const std::string& line : extra)
        head += line + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    return head;
}

sockaddr_in loopbackAddress(const std::string& address, std::uint16_t port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    // inet_pton returns 1 only for a valid dotted IPv4 address; anything else, a host name
    // included, throws.
    if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
        throw std::runtime_error("test server: not an IPv4 address: " + address);
    return socketAddress;
}

std::uint16_t boundPort(int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

// Parses the head (up to the blank line) into `request`; false when it is no HTTP request.
bool parseHead(std::string_view head, RecordedRequest& request) {
    // With no CRLF, lineEnd is npos and the whole head becomes the request line.
    const size_t lineEnd = head.find("\r\n");
    request.requestLine = std::string(head.substr(0, lineEnd));
    const size_t firstSpace = request.requestLine.find(' ');
    const size_t lastSpace = request.requestLine.rfind(' ');
    // The line needs two distinct spaces: "GET /a?x=1 HTTP/1.1" gives method GET, target /a?x=1,
    // version HTTP/1.1 and path /a.
    if (firstSpace == std::string::npos || lastSpace == firstSpace)
        return false;
    request.method = request.requestLine.substr(0, firstSpace);
    request.target = request.requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.version = request.requestLine.substr(lastSpace + 1);
    request.path = request.target.substr(0, request.target.find('?'));
    size_t position = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        size_t end = head.find("\r\n", position);
        if (end == std::string_view::npos)
            end = head.size();
        const std::string_view line = head.substr(position, end - position);
        const size_t colon = line.find(':');
        // Lines without a colon are skipped; names and values lose surrounding spaces and tabs,
        // and repeated names stay as separate entries.
        if (colon != std::string_view::npos)
            request.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                         std::string(trim(line.substr(colon + 1))));
        position = end + 2;
    }
    return true;
}

class SocketReplyWriter final : public ReplyWriter {
public:
    SocketReplyWriter(ServerSocket& socket, const std::atomic<bool>& stopping)
        : socket_(socket), stopping_(stopping) {}

    // Refuses once the server is stopping, so a streaming writer stops at its next block.
    bool write(std::string_view bytes) override { return !stopping_ && socket_.write(bytes); }

    // Sleeps in slices of at most 10 ms, rechecking stopping_ between them: a 200 ms delay takes
    // about 20 slices, and stop() interrupts it within one slice.
    bool pause(std::chrono::milliseconds duration) override {
        const auto until = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < until) {
            if (stopping_)
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(10), until - std::chrono::steady_clock::now()));
        }
        return !stopping_;
    }

private:
    ServerSocket& socket_;
    const std::atomic<bool>& stopping_;
};

} // namespace

// The first case-insensitive match wins; headerCount below counts every match.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [headerName, value] : headers) {
        if (sameName(headerName, name))
            return value;
    }
    return std::nullopt;
}

size_t RecordedRequest::headerCount(std::string_view name) const {
    size_t count = 0;
    for (const auto& entry : headers)
        count += sameName(entry.first, name) ? 1 : 0;
    return count;
}

Reply Reply::ok(std::string body, const std::vector<std::string>& extraHeaders) {
    return status(200, "OK", std::move(body), extraHeaders);
}

Reply Reply::status(int code, std::string_view reason, std::string body,
                    const std::vector<std::string>& extraHeaders) {
    Reply reply;
    reply.bytes = statusHead(code, reason, body.size(), extraHeaders) + body;
    return reply;
}

// 301 and 303 get their own reason phrases; any other code, 307 included, is sent as "Found", with
// the 5-byte body "moved".
Reply Reply::redirect(int code, std::string_view location, const std::vector<std::string>& extraHeaders) {
    std::vector<std::string> headers = extraHeaders;
    headers.push_back("Location: " + std::string(location));
    const std::string reason = code == 301 ? "Moved Permanently" : code == 303 ? "See Other" : "Found";
    return status(code, reason, "moved", headers);
}

Reply Reply::raw(std::string bytes) {
    Reply reply;
    reply.bytes = std::move(bytes);
    // Raw bytes carry no framing the server controls, so the connection is closed after them,
    // which also ends a close-delimited body.
    reply.after = AfterReply::Close;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(std::string address, std::uint16_t port,
                                       std::optional<TlsServerSettings> tls)
    : address_(std::move(address)) {
    // Ignored for the whole process, so a write to a closed socket fails with an error instead of
    // raising a signal.
    std::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test run
    if (tls)
        tls_ = std::make_unique<ServerTlsContext>(tls->minimumVersion, tls->maximumVersion,
                                                  tls->answerAlpnWithHttp11);
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // SO_REUSEADDR lets a port still in TIME_WAIT be bound again.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in socketAddress = loopbackAddress(address_, port);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        listen(listener_, 64) != 0) {
        close(listener_);
        throw std::runtime_error("test server: cannot listen on " + address_ + ":" + std::to_string(port));
    }
    // With port 0 the real port is known only after bind.
    port_ = boundPort(listener_);
    // Started last, once listener_ and port_ are set, since acceptLoop reads listener_.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop();
}

void LoopbackHttpServer::stop() {
    // exchange makes stop idempotent: only the first call, explicit or from the destructor, does
    // the shutdown.
    if (stopping_.exchange(true))
        return;
    // The accept thread is joined before the listener is closed, so it never polls a closed
    // descriptor and adds no threads after the swap below.
    if (acceptThread_.joinable())
        acceptThread_.join();
    close(listener_);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Joined outside the lock, because each connection thread takes mutex_ to record requests
        // and its end mark.
        threads.swap(connectionThreads_);
    }
    for (std::thread& thread : threads)
        thread.join();
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return std::string(tls_ ? "https://" : "http://") + address_ + ":" + std::to_string(port_) +
           std::string(path);
}

void LoopbackHttpServer::on(std::string path, Reply reply) {
    on(std::move(path), [reply](const RecordedRequest&) { return reply; });
}

void LoopbackHttpServer::on(std::string path, RequestHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[std::move(path)] = std::move(handler);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// The handler is copied under the lock and run without it, so it may register handlers or read
// requests. Unknown paths get 404, and a std::exception from the handler becomes a 500 whose body
// is the exception's message.
Reply LoopbackHttpServer::replyFor(const RecordedRequest& request) const {
    RequestHandler handler;
    {
        std::lock_guard lock(mutex_);
        const auto found = handlers_.find(request.path);
        if (found != handlers_.end())
            handler = found->second;
    }
    if (!handler)
        return Reply::status(404, "Not Found", "no such path");
    try {
        return handler(request);
    } catch (const std::exception& error) {
        return Reply::status(500, "Internal Server Error", error.what());
    }
}

void LoopbackHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms timeout makes the loop recheck stopping_ even when nobody connects.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Ordinals start at 1 and number connections in accept order; serve stores them in each
        // request's connection field.
        const int ordinal = ++connections_;
        std::lock_guard lock(mutex_);
        connectionThreads_.emplace_back([this, fd, ordinal] { serve(fd, ordinal); });
    }
}

bool LoopbackHttpServer::waitUntilConnectionEnds(int ordinal, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // do-while: the ended list is checked once even with a zero timeout, then every 5 ms.
    do {
        {
            std::lock_guard lock(mutex_);
            if (std::find(endedConnections_.begin(), endedConnections_.end(), ordinal) !=
                endedConnections_.end())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

void LoopbackHttpServer::serve(int fd, int ordinal) {
    // Its destructor runs on every return from serve, so the ordinal is marked ended whether the
    // connection failed, closed or finished.
    struct EndMark {
        LoopbackHttpServer& server;
        int ordinal;
        ~EndMark() {
            std::lock_guard lock(server.mutex_);
            server.endedConnections_.push_back(ordinal);
        }
    } endMark{*this, ordinal};
    std::unique_ptr<ServerSocket> socket =
        tls_ ? tls_->accept(fd, stopping_) : plainServerSocket(fd, stopping_);
    // A null socket ends the connection with nothing recorded.
    if (!socket)
        return;
    std::string buffer;
    while (!stopping_) {
        size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            // The size check comes first, so a head that never ends is dropped after 1 MiB instead
            // of growing without bound.
            if (buffer.size() > maximumRequestHeadBytes || !socket->read(buffer))
                return;
        }
        RecordedRequest request;
        if (!parseHead(std::string_view(buffer).substr(0, headEnd), request))
            return;
        size_t bodyLength = 0;
        // Only digits are accepted, and an empty value gives 0; the cap is checked before each
        // multiply, so the value stops near 1 GiB and never overflows: "12" gives 0·10+1 = 1, then
        // 1·10+2 = 12.
        if (const auto length = request.header("Content-Length")) {
            for (char c : *length) {
                if (c < '0' || c > '9' || bodyLength > maximumRequestHeadBytes * 1024)
                    return;
                bodyLength = bodyLength * 10 + size_t(c - '0');
            }
        }
        // The head's CRLF CRLF adds 4 after headEnd: a head of 40 bytes and a body of 5 end at 49.
        const size_t requestEnd = headEnd + 4 + bodyLength;
        while (buffer.size() < requestEnd) {
            if (!socket->read(buffer))
                return;
        }
        request.raw = buffer.substr(0, requestEnd);
        request.body = buffer.substr(headEnd + 4, bodyLength);
        request.connection = ordinal;
        request.tlsVersion = socket->tlsVersion();
        request.alpnOffer = socket->alpnOffer();
        // Only this request's bytes are removed, so a pipelined next request already read stays in
        // buffer.
        buffer.erase(0, requestEnd);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply is made, so requests() lists it even if the delay or the
            // write then fails.
            requests_.push_back(request);
        }

        const Reply reply = replyFor(request);
        SocketReplyWriter writer(*socket, stopping_);
        // The delay runs before any byte is sent; a stop during it closes the connection without a
        // reply.
        if (reply.delay.count() > 0 && !writer.pause(reply.delay))
            return;
        if (!socket->write(reply.bytes))
            return;
        if (reply.writer)
            reply.writer(writer);
        const auto connectionHeader = request.header("Connection");
        // HTTP/1.1 stays open unless Connection is close; any other version closes unless
        // Connection is keep-alive. The whole value must equal the token, ignoring case.
        const bool keepAlive = request.version == "HTTP/1.1"
                                   ? !(connectionHeader && sameName(*connectionHeader, "close"))
                                   : connectionHeader && sameName(*connectionHeader, "keep-alive");
        if (reply.after == AfterReply::Close || !keepAlive)
            return;
    }
}

// Binds port 0 to get a system-chosen port, then releases it.
std::uint16_t unusedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in socketAddress = loopbackAddress("127.0.0.1", 0);
    bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress);
    const std::uint16_t port = boundPort(fd);
    close(fd); // bound but never listening: connects are refused
    return port;
}

UnansweredListener::UnansweredListener() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in socketAddress = loopbackAddress("127.0.0.1", 0);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        listen(listener_, 0) != 0)
        throw std::runtime_error("test listener: cannot listen");
    port_ = boundPort(listener_);
    const sockaddr_in target = loopbackAddress("127.0.0.1", port_);
    // A backlog of 0 still queues one connection; fill the queue so further handshakes go unanswered.
    for (int i = 0; i < 2; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(filler, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        fillers_.push_back(filler);
    }
    // Gives the nonblocking connects time to reach the queue before the listener is used.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnansweredListener::~UnansweredListener() {
    for (int filler : fillers_)
        close(filler);
    close(listener_);
}

} // namespace velkaro::testing
