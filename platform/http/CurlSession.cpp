/*
 * Runs one HTTP exchange at a time through libcurl's multi interface. A single easy handle is
 * reused for every request, and the multi handle holds the connection cache. run resets the easy
 * handle, sets its options and headers, attaches it to the multi handle, and loops on perform and
 * poll. Between polls it reports byte counts, enforces the read timeout and calls the idle hook,
 * so hooks never run inside libcurl's callbacks. The header and body callbacks share an
 * ExchangeState with that loop: they read the status line and cookies, decide whether a body is
 * passed on, and park any exception for run to rethrow once the transfer has ended.
 */
#include "http/CurlSession.h"

#include "base/AsciiCase.h"
#include "http/HttpError.h"
#include "http/TransferFailure.h"

#include <exception>
#include <memory>
#include <mutex>

namespace velkaro::http::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char acceptHeader[] = "Accept: text/html, */*";
constexpr char userAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
// A reply whose header block never ends would otherwise keep the request alive forever. Below
// libcurl's own bound, so that the failure is recognised as ours.
constexpr size_t maximumHeaderBytes = 256 * 1024;
// flushCookie counts the cookies of each final reply and silently drops those past this bound; the
// count restarts at every status line.
constexpr int maximumCookiesPerReply = 1000;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// What the callbacks of one exchange share with the loop.
struct ExchangeState {
    // Held by reference, so the callbacks object must outlive the exchange; run keeps it alive for
    // the whole loop.
    const ExchangeCallbacks& callbacks;
    CURL* easy = nullptr;

    bool awaitingStatusLine = true; // at the start of a reply (interim 1xx replies repeat this)
    // True while the head of a 1xx reply is being read; cookies seen then are not passed on.
    bool interimReply = false;
    bool headersDone = false;
    // Set only when a final header block ends with a 2xx code; the bodies of redirects and errors
    // are counted but dropped.
    bool bodyWanted = false;
    std::string statusLine;
    size_t headerBytes = 0;
    bool headersTooLong = false;
    int cookiesInReply = 0;
    // A cookie value is held back until the next header line or the blank line, because folded
    // continuation lines may still extend it.
    bool cookiePending = false;
    CookieSyntax pendingSyntax = CookieSyntax::SetCookie;
    std::string pendingCookie;

    bool connected = false;
    std::int64_t received = 0; // reply bytes, headers included
    // An exception from a hook is parked here, since it cannot cross libcurl's C frames; run
    // rethrows it after the loop.
    std::exception_ptr failure;

    // The counter grows only for final replies, so the 1001st cookie of a reply is counted but
    // never delivered.
    void flushCookie() {
        if (!cookiePending)
            return;
        cookiePending = false;
        if (!interimReply && ++cookiesInReply <= maximumCookiesPerReply && callbacks.cookie)
            callbacks.cookie(pendingSyntax, pendingCookie);
        pendingCookie.clear();
    }

    // Gives 0 while libcurl has no status code yet, or when the query fails.
    long responseCode() const {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // libcurl hands over one complete header line per call, line ending included.
    void headerLine(std::string_view line) {
        // Stripping CR and LF makes the blank line that closes a header block arrive as empty.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (awaitingStatusLine) {
            statusLine = std::string(line);
            awaitingStatusLine = false;
            cookiesInReply = 0;
            // libcurl has read the status line before handing it over.
            const long code = responseCode();
            interimReply = code >= 100 && code < 200;
            return;
        }
        if (line.empty()) {
            flushCookie();
            const long code = responseCode();
            // After an interim head such as "100 Continue", the next line is the status line of
            // another reply, so the state waits for it again instead of finishing.
            if (code >= 100 && code < 200) {
                awaitingStatusLine = true; // the real reply follows
                return;
            }
            headersDone = true;
            bodyWanted = code >= 200 && code < 300;
            // libcurl reports -1 when it knows no length; only positive lengths of 2xx replies are
            // announced, so zero is never passed on.
            curl_off_t length = -1;
            if (bodyWanted && callbacks.announcedLength &&
                curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
                length > 0)
                callbacks.announcedLength(length);
            return;
        }
        // Continuation lines extend only a pending cookie, joined with one blank after trimming;
        // any other folded line is ignored.
        if (line.front() == ' ' || line.front() == '\t') { // folded continuation of the previous header
            if (cookiePending) {
                pendingCookie += ' ';
                pendingCookie += trimBlanks(line);
            }
            return;
        }
        // A new header line completes the previous cookie before it is itself parsed.
        flushCookie();
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view name = trimBlanks(line.substr(0, colon));
        // Names are matched without regard to ASCII case, so "set-cookie:  a=1 " leaves "a=1"
        // pending; every other header is ignored.
        if (equalsIgnoreAsciiCase(name, "Set-Cookie"))
            pendingSyntax = CookieSyntax::SetCookie;
        else if (equalsIgnoreAsciiCase(name, "Set-Cookie2"))
            pendingSyntax = CookieSyntax::SetCookie2;
        else
            return;
        cookiePending = true;
        pendingCookie = std::string(trimBlanks(line.substr(colon + 1)));
    }
};

// Returning anything other than the byte count makes libcurl abort the transfer; the size limit
// and hook exceptions both stop it this way.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<ExchangeState*>(user);
    const size_t length = size * count;
    state.received += static_cast<std::int64_t>(length);
    // Header data after the final header block are chunked trailers: they are counted in received
    // but neither parsed nor held to the size limit.
    if (state.headersDone)
        return length; // trailers of a chunked body
    // The total runs across interim heads as well, so the bound covers the whole head of the
    // exchange; the line that takes it past 262144 bytes aborts.
    state.headerBytes += length;
    if (state.headerBytes > maximumHeaderBytes) {
        state.headersTooLong = true;
        return 0;
    }
    try {
        state.headerLine(std::string_view(data, length));
    } catch (...) {
        state.failure = std::current_exception();
        return 0;
    }
    return length;
}

// Bytes of 2xx replies go to the body hook unchanged, in the chunks libcurl delivers, already
// decoded when the server compressed them.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<ExchangeState*>(user);
    const size_t length = size * count;
    state.received += static_cast<std::int64_t>(length);
    if (!state.bodyWanted)
        return length; // a redirect's or an error's body
    try {
        state.callbacks.body(std::string_view(data, length));
    } catch (...) {
        state.failure = std::current_exception();
        return 0;
    }
    return length;
}

// libcurl calls this once a connection exists and before the request is sent; the flag lets the
// loop start counting silence only from then.
int onConnected(void* user, char*, char*, int, int) {
    static_cast<ExchangeState*>(user)->connected = true;
    return CURL_PREREQFUNC_OK;
}

// The minimum version is combined with libcurl's default maximum, so newer versions can still be
// negotiated; the initial value covers an enumerator outside the cases.
long tlsVersionOption(TlsVersion minimum) {
    long floor = CURL_SSLVERSION_TLSv1_0;
    switch (minimum) {
    case TlsVersion::Tls1_0:
        floor = CURL_SSLVERSION_TLSv1_0;
        break;
    case TlsVersion::Tls1_1:
        floor = CURL_SSLVERSION_TLSv1_1;
        break;
    case TlsVersion::Tls1_2:
        floor = CURL_SSLVERSION_TLSv1_2;
        break;
    case TlsVersion::Tls1_3:
        floor = CURL_SSLVERSION_TLSv1_3;
        break;
    }
    return floor | static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT);
}

// Any option libcurl refuses becomes an HttpError that carries the option's numeric id.
template <typename Value> void setOption(CURL* easy, CURLoption option, Value value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw HttpError(HttpFailure::TransferFailed, "La biblioteca de red no admite la opción " +
                                                         std::to_string(static_cast<int>(option)) + ".");
}

// call_once makes the global initialisation happen once per process, before the first handle, even
// when sessions are created on several threads.
void initializeLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Removes the handle from the multi handle however the exchange ends; mid-transfer this drops the
// connection.
class AttachedTransfer {
public:
    // When the add fails, the constructor throws, so the destructor never removes a handle that
    // was never added.
    AttachedTransfer(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
            throw HttpError(HttpFailure::TransferFailed, "No se pudo iniciar la transferencia.");
    }
    ~AttachedTransfer() { curl_multi_remove_handle(multi_, easy_); }
    AttachedTransfer(const AttachedTransfer&) = delete;
    AttachedTransfer& operator=(const AttachedTransfer&) = delete;

private:
    CURLM* multi_;
    CURL* easy_;
};

} // namespace

// A failed construction frees whichever handle was created, since no destructor runs after a
// constructor throws.
CurlSession::CurlSession() {
    initializeLibraryOnce();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr) {
        if (easy_ != nullptr)
            curl_easy_cleanup(easy_);
        if (multi_ != nullptr)
            curl_multi_cleanup(multi_);
        throw HttpError(HttpFailure::TransferFailed, "No se pudo preparar el cliente HTTP.");
    }
}

CurlSession::~CurlSession() {
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
}

// The new handle is created before the old one is freed, so a failure leaves the session with its
// previous multi handle.
void CurlSession::closeConnections() {
    // The connection cache belongs to the multi handle: a new one starts with none.
    CURLM* fresh = curl_multi_init();
    if (fresh == nullptr)
        throw HttpError(HttpFailure::TransferFailed, "No se pudo preparar el cliente HTTP.");
    curl_multi_cleanup(multi_);
    multi_ = fresh;
}

ExchangeReply CurlSession::run(const Exchange& exchange, const ExchangeCallbacks& callbacks) {
    // Reset clears every option of the previous exchange, including the callback data that pointed
    // at its ExchangeState.
    curl_easy_reset(easy_);
    ExchangeState state{callbacks};
    state.easy = easy_;

    HeaderList headers(curl_slist_append(nullptr, acceptHeader));
    // Servers compress bodies unasked; libcurl decodes them once an encoding is enabled, and the
    // empty header keeps the request from asking for one.
    headers.reset(curl_slist_append(headers.release(), "Accept-Encoding:"));
    if (exchange.method == Method::Post) {
        headers.reset(
            curl_slist_append(headers.release(), ("Content-Type: " + exchange.contentType).c_str()));
        // The empty Expect header stops libcurl from waiting for a 100 Continue before it sends
        // the body.
        headers.reset(curl_slist_append(headers.release(), "Expect:"));
    }
    // A null list means one of the appends failed to allocate.
    if (!headers)
        throw std::bad_alloc();

    setOption(easy_, CURLOPT_URL, exchange.address.url.c_str());
    setOption(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed here; the target is read out after the transfer and returned in
    // the reply.
    setOption(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    setOption(easy_, CURLOPT_PROXY, ""); // also overrides the *_proxy environment variables
    setOption(easy_, CURLOPT_NOSIGNAL, 1L);
    setOption(easy_, CURLOPT_HTTPHEADER, headers.get());
    setOption(easy_, CURLOPT_USERAGENT, userAgent);
    setOption(easy_, CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl knows
    setOption(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(exchange.connectTimeout.count()));
    setOption(easy_, CURLOPT_HEADERFUNCTION, onHeader);
    // All three callbacks share the stack-held state; attached is declared after it, so on every
    // exit the handle is detached before state is destroyed.
    setOption(easy_, CURLOPT_HEADERDATA, &state);
    setOption(easy_, CURLOPT_WRITEFUNCTION, onBody);
    setOption(easy_, CURLOPT_WRITEDATA, &state);
    setOption(easy_, CURLOPT_PREREQFUNCTION, onConnected);
    setOption(easy_, CURLOPT_PREREQDATA, &state);
    // An empty cookie header sends no Cookie header at all.
    if (!exchange.cookieHeader.empty())
        setOption(easy_, CURLOPT_COOKIE, exchange.cookieHeader.c_str());

    if (exchange.method == Method::Post) {
        setOption(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        setOption(easy_, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the data, so the body must stay alive until
        // the loop ends; the explicit size also sends zero bytes inside it.
        setOption(easy_, CURLOPT_POSTFIELDS, exchange.body->data());
        setOption(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body->size()));
        setOption(easy_, CURLOPT_FRESH_CONNECT, 1L);
        setOption(easy_, CURLOPT_FORBID_REUSE, 1L);
        // Offering only "http/1.0" in ALPN makes servers that speak http/1.1 pick it anyway (Apache
        // does), and the handshake fails; without ALPN they serve HTTP/1.0 as such.
        setOption(easy_, CURLOPT_SSL_ENABLE_ALPN, 0L);
    } else {
        setOption(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        setOption(easy_, CURLOPT_HTTPGET, 1L);
    }

    // Without a transport, or for plain http, libcurl's own TLS defaults stay in force.
    if (exchange.address.scheme == "https" && exchange.tls != nullptr) {
        if ((curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL) == 0)
            throw HttpError(HttpFailure::TlsFailure, "Could not load SSL library.");
        const TlsTransport& tls = *exchange.tls;
        setOption(easy_, CURLOPT_SSLVERSION, tlsVersionOption(tls.minimumVersion));
        const long verify = tls.certificateCheck == CertificateCheck::Verify ? 1L : 0L;
        setOption(easy_, CURLOPT_SSL_VERIFYPEER, verify);
        // Host checking takes 2 to verify the name and 0 to skip it, hence verify times two.
        setOption(easy_, CURLOPT_SSL_VERIFYHOST, verify * 2);
        // At its default security level the TLS library refuses 1.0 and 1.1 outright.
        if (tls.minimumVersion == TlsVersion::Tls1_0 || tls.minimumVersion == TlsVersion::Tls1_1)
            setOption(easy_, CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
    }

    AttachedTransfer attached(multi_, easy_);
    // These hold what has already been passed to the work handler, so each call gets only the
    // bytes moved since the last report.
    std::int64_t reportedReceived = 0;
    std::int64_t reportedSent = 0;
    // Only time spent in poll since the last byte moved, or since the connection came up, is
    // counted.
    Clock::duration silence{};
    bool wasConnected = false;
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK)
            throw HttpError(HttpFailure::TransferFailed,
                            "Falló la transferencia con " + exchange.address.host + ".");
        int pending = 0;
        // Every pending message is drained each round; only the DONE message of this session's
        // easy handle ends the loop.
        while (CURLMsg* message = curl_multi_info_read(multi_, &pending)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
                result = message->data.result;
                done = true;
            }
        }

        // The upload count comes from libcurl, because no callback sees the request body go out.
        curl_off_t sent = 0;
        curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent);
        bool moved = false;
        if (state.received != reportedReceived) {
            const std::int64_t delta = state.received - reportedReceived;
            reportedReceived = state.received;
            moved = true;
            if (callbacks.moved)
                callbacks.moved(TransferDirection::Receive, delta);
        }
        if (sent != reportedSent) {
            const std::int64_t delta = sent - reportedSent;
            reportedSent = sent;
            moved = true;
            if (callbacks.moved)
                callbacks.moved(TransferDirection::Send, delta);
        }
        // Counts are reported before leaving, so the hook sees even the bytes of the final round.
        if (done || running == 0)
            break;
        // Restarting at connection time keeps connect time, which the connect timeout covers, out
        // of the read timeout.
        if (state.connected && !wasConnected) {
            wasConnected = true;
            silence = {};
        }
        if (moved)
            silence = {};
        // Only time spent waiting on the network counts as silence, not time spent in the hooks.
        if (exchange.readTimeout.count() > 0 && wasConnected && silence >= exchange.readTimeout)
            throwReadTimeout(exchange.address, exchange.readTimeout);

        if (callbacks.idle)
            callbacks.idle();
        const auto pollStart = Clock::now();
        // Each wait lasts at most pollInterval (20 ms); with a 300000 ms read timeout, about 15000
        // silent polls after connecting end the request.
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(HttpClient::pollInterval.count()), nullptr);
        silence += Clock::now() - pollStart;
    }

    // Hook exceptions take precedence over header limits, and both over libcurl's own result
    // codes.
    if (state.failure)
        std::rethrow_exception(state.failure);
    // libcurl refuses a single header line over its limit as if memory had run out.
    if (state.headersTooLong || (result == CURLE_OUT_OF_MEMORY && !state.headersDone))
        throwOversizedHeaders(exchange.address);
    if (result == CURLE_OK && !state.headersDone)
        throwTransferFailure(CURLE_PARTIAL_FILE, 0, exchange.address); // closed amid the headers
    if (result != CURLE_OK) {
        long osErrno = 0;
        // The OS error number, or 0 when there is none, goes into the failure text.
        curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
        throwTransferFailure(result, osErrno, exchange.address);
    }

    ExchangeReply reply;
    // This is the code of the last reply read, which is the final one after any 1xx heads.
    reply.statusCode = static_cast<int>(state.responseCode());
    reply.statusLine = state.statusLine;
    char* redirect = nullptr;
    // libcurl resolves a 3xx Location header against the request address even when following is
    // off; it gives null when there is none.
    if (curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr)
        reply.redirectUrl = redirect;
    return reply;
}

} // namespace velkaro::http::detail
