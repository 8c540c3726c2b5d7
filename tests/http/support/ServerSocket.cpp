/*
 * Wraps accepted connection descriptors in ServerSocket objects, plain or TLS, and builds the TLS
 * server context with a certificate made in memory. Every descriptor gets short send and receive
 * timeouts, so each blocking call returns regularly and the read, write and handshake loops can
 * check the shared stopping flag between attempts. ServerTlsContext::accept runs the handshake,
 * collecting the client's ALPN offer through selectAlpn into a string lent through the SSL app
 * data. It then hands the SSL object, the descriptor and the offer to a TlsSocket that owns them.
 * Both socket kinds close their descriptor on destruction.
 */
#include "ServerSocket.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace velkaro::testing {

namespace {

// 0 s plus 50000 µs: a recv, send, SSL_read, SSL_write or SSL_accept blocked on this socket gives
// up after 50 ms, and the callers take that as a chance to look at the stopping flag and try
// again.
void setSocketTimeouts(int fd) {
    timeval timeout{0, 50000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// The errors after which a call is simply tried again: a timeout from the socket options, or an
// interrupted call.
bool isRetry(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

class PlainSocket final : public ServerSocket {
public:
    PlainSocket(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {
        setSocketTimeouts(fd_);
    }
    ~PlainSocket() override { close(fd_); }

    // Returns after the first chunk that arrives, at most 64 KiB; a caller that needs more calls
    // again. A recv result of 0 is the peer's orderly close.
    bool read(std::string& into) override {
        char buffer[65536];
        while (!stopping_) {
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                into.append(buffer, static_cast<size_t>(got));
                return true;
            }
            if (got == 0 || !isRetry(errno))
                return false;
        }
        return false;
    }

    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            if (stopping_)
                return false;
            // MSG_NOSIGNAL turns a write to a client that has gone into an EPIPE error instead of
            // a SIGPIPE that would end the test process. A partial send drops only the bytes sent
            // and loops for the rest.
            const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0)
                bytes.remove_prefix(static_cast<size_t>(sent));
            else if (sent < 0 && !isRetry(errno))
                return false;
        }
        return true;
    }

private:
    int fd_;
    const std::atomic<bool>& stopping_;
};

// The client's ALPN offer as "a,b"; the callback keeps it in the connection's app data.
int selectAlpn(SSL* ssl, const unsigned char** out, unsigned char* outLength, const unsigned char* offer,
               unsigned int offerLength, void* answerWithHttp11) {
    if (auto* offered = static_cast<std::string*>(SSL_get_app_data(ssl))) {
        // The offer is in wire format: each entry is a length byte followed by that many bytes.
        // For the bytes 2,'h','2',8,"http/1.1" the loop appends "h2", then a comma and "http/1.1".
        // The min clamps an entry whose length byte runs past the end of the offer.
        for (unsigned int at = 0; at < offerLength; at += 1u + offer[at]) {
            if (!offered->empty())
                *offered += ',';
            offered->append(reinterpret_cast<const char*>(offer) + at + 1,
                            std::min<unsigned int>(offer[at], offerLength - at - 1));
        }
    }
    // Without the flag no protocol is selected; NOACK lets the handshake go on with no ALPN
    // protocol.
    if (answerWithHttp11 == nullptr)
        return SSL_TLSEXT_ERR_NOACK;
    // Eight is the length of "http/1.1" without the array's terminating NUL, since ALPN lengths
    // count no terminator.
    static const unsigned char http11[] = "http/1.1";
    *out = http11;
    *outLength = 8;
    return SSL_TLSEXT_ERR_OK;
}

class TlsSocket final : public ServerSocket {
public:
    TlsSocket(SSL* ssl, int fd, const std::atomic<bool>& stopping, std::string alpnOffer)
        : ssl_(ssl), fd_(fd), stopping_(stopping), alpnOffer_(std::move(alpnOffer)) {}
    // The shutdown sends the TLS close notification while the descriptor is still open; the SSL
    // object is freed before its descriptor is closed.
    ~TlsSocket() override {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        close(fd_);
    }

    bool read(std::string& into) override {
        char buffer[65536];
        while (!stopping_) {
            // With the receive timeout, SSL_read on an idle socket reports WANT_READ, and the loop
            // retries until data arrives, an error occurs or the server stops.
            const int got = SSL_read(ssl_, buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<size_t>(got));
                return true;
            }
            const int error = SSL_get_error(ssl_, got);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return false;
        }
        return false;
    }

    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            if (stopping_)
                return false;
            // SSL_write takes an int length, so each call sends at most 1 << 20 bytes (1 MiB) and
            // the loop continues with what remains.
            const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
            const int sent = SSL_write(ssl_, bytes.data(), chunk);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<size_t>(sent));
                continue;
            }
            const int error = SSL_get_error(ssl_, sent);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return false;
        }
        return true;
    }

    std::string tlsVersion() const override { return SSL_get_version(ssl_); }
    std::string alpnOffer() const override { return alpnOffer_; }

private:
    SSL* ssl_;
    int fd_;
    const std::atomic<bool>& stopping_;
    std::string alpnOffer_;
};

void addNameEntry(X509_NAME* name, const char* field, const char* value) {
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, reinterpret_cast<const unsigned char*>(value), -1,
                               -1, 0);
}

} // namespace

std::unique_ptr<ServerSocket> plainServerSocket(int fd, const std::atomic<bool>& stopping) {
    return std::make_unique<PlainSocket>(fd, stopping);
}

ServerTlsContext::ServerTlsContext(int minimumVersion, int maximumVersion, bool answerAlpnWithHttp11) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (context == nullptr || key == nullptr || certificate == nullptr)
        throw std::runtime_error("test TLS context: out of resources");

    // Version field 2 is X.509 v3, which the subject alternative name extension needs.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from one hour (3600 s) before now until one day (86400 s) after, so a small clock
    // difference between client and server does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    addNameEntry(name, "O", "Velkaro test server");
    addNameEntry(name, "CN", "127.0.0.1");
    // Issuer and subject are the same name, and the certificate is signed below with its own key,
    // which makes it self-signed.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX extensionContext;
    X509V3_set_ctx_nodb(&extensionContext);
    X509V3_set_ctx(&extensionContext, certificate, certificate, nullptr, nullptr, 0);
    if (X509_EXTENSION* altNames = X509V3_EXT_conf_nid(nullptr, &extensionContext, NID_subject_alt_name,
                                                       "IP:127.0.0.1,DNS:localhost")) {
        X509_add_ext(certificate, altNames, -1);
        X509_EXTENSION_free(altNames);
    }
    X509_sign(certificate, key, EVP_sha256());

    // Level 0 so that the old protocol versions can be offered at all.
    SSL_CTX_set_security_level(context, 0);
    // Zero leaves the library's own bound in place.
    if (minimumVersion != 0)
        SSL_CTX_set_min_proto_version(context, minimumVersion);
    if (maximumVersion != 0)
        SSL_CTX_set_max_proto_version(context, maximumVersion);
    // The cipher string carries its own security level, also 0, so the ciphers of the old protocol
    // versions stay selectable.
    SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
    const bool ready =
        SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context keeps its own references after SSL_CTX_use_certificate and
    // SSL_CTX_use_PrivateKey, so the local ones are released whether or not the context took them.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!ready) {
        SSL_CTX_free(context);
        throw std::runtime_error("test TLS context: certificate refused");
    }
    // Lets a retried SSL_write pass the same bytes at a different address; without this mode,
    // OpenSSL requires the identical buffer after WANT_WRITE.
    SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Only whether the callback argument is null matters; a static variable gives the non-null
    // pointer a lifetime longer than any context.
    static int answer = 1;
    SSL_CTX_set_alpn_select_cb(context, selectAlpn, answerAlpnWithHttp11 ? &answer : nullptr);
    context_ = context;
}

ServerTlsContext::~ServerTlsContext() {
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::unique_ptr<ServerSocket> ServerTlsContext::accept(int fd, const std::atomic<bool>& stopping) {
    setSocketTimeouts(fd);
    // The descriptor is owned from here on: every path that returns nullptr closes it.
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    if (ssl == nullptr) {
        close(fd);
        return nullptr;
    }
    SSL_set_fd(ssl, fd);
    std::string alpnOffer;
    // selectAlpn writes the client's offer into this local string while SSL_accept runs.
    SSL_set_app_data(ssl, &alpnOffer);
    // The handshake gets at most about 10 s.
    for (int attempt = 0; attempt < 200 && !stopping; ++attempt) {
        // Each attempt waits at most the 50 ms socket timeout, so 200 attempts bound the handshake
        // to about 200 × 50 ms.
        const int result = SSL_accept(ssl);
        if (result == 1) {
            // Cleared before the string is moved out and goes out of scope, so a later callback
            // cannot write into it.
            SSL_set_app_data(ssl, nullptr);
            return std::make_unique<TlsSocket>(ssl, fd, stopping, std::move(alpnOffer));
        }
        const int error = SSL_get_error(ssl, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            break;
    }
    // Drops the failed handshake's entries from this thread's OpenSSL error queue, so they do not
    // surface in a later, unrelated error check.
    ERR_clear_error();
    SSL_free(ssl);
    close(fd);
    return nullptr;
}

} // namespace velkaro::testing
