/*
 * Runs client TLS through OpenSSL over a socket the caller has already connected. Begin builds an
 * SSL object from one of two shared contexts, attaches a BIO that calls send and recv on the
 * descriptor, and sets the name the certificate must match. Handshake, Write, Read and
 * SendCloseNotify each make one OpenSSL call after clearing its error queue. Outcome turns the
 * result into a TlsIo: bytes moved, the direction to wait in, or an errno.
 */
#include "platform/TlsConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

namespace pv::platform {

namespace {

// A socket BIO whose writes never raise SIGPIPE (send with MSG_NOSIGNAL):
// OpenSSL's own socket BIO writes with write().
int BioWrite(BIO* bio, const char* data, int size) {
    // Retry flags are set only for EAGAIN, EWOULDBLOCK or EINTR, so OpenSSL reports WANT_WRITE for
    // those and SYSCALL for a real socket error.
    BIO_clear_retry_flags(bio);
    // The descriptor rides in the BIO's data pointer, where Begin puts it.
    const ssize_t n = ::send(static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))), data,
                             static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* buffer, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t n =
        ::recv(static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))), buffer, static_cast<size_t>(size), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

// Writes go straight to send, so a flush has nothing to do and answers success; every other
// command answers 0.
long BioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    static BIO_METHOD* method = [] {
        // Made once per process under a fresh type index and never freed, since every BIO built
        // from it points at it.
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "pressvane socket");
        BIO_meth_set_write(made, BioWrite);
        BIO_meth_set_read(made, BioRead);
        BIO_meth_set_ctrl(made, BioControl);
        BIO_meth_set_create(made, BioCreate);
        return made;
    }();
    return method;
}

SSL_CTX* MakeContext(bool verifyPeer) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // Partial writes let SSL_write_ex return a short count when the socket fills; a moving buffer
    // lets the retry pass a different pointer.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (verifyPeer) {
        SSL_CTX_set_default_verify_paths(context);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    } else {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    }
    return context;
}

// One context for each way of checking, made on first use and kept.
SSL_CTX* ContextFor(bool verifyPeer) {
    // Function-local statics are built once, thread-safely, on first use; a null context makes
    // every later Begin fail.
    static SSL_CTX* const verifying = MakeContext(true);
    static SSL_CTX* const trusting = MakeContext(false);
    return verifyPeer ? verifying : trusting;
}

bool IsDottedAddress(const std::string& host) {
    in_addr parsed{};
    return ::inet_pton(AF_INET, host.c_str(), &parsed) == 1;
}

// The oldest error OpenSSL queued, in its words.
std::string OpenSslErrorText() {
    const unsigned long code = ERR_peek_error();
    if (code == 0) return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

}  // namespace

struct TlsConnection::Handles {
    SSL* ssl = nullptr;
    bool verifyPeer = true;
    ~Handles() {
        if (ssl) SSL_free(ssl);
    }
};

TlsConnection::TlsConnection(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

TlsConnection::~TlsConnection() = default;

std::unique_ptr<TlsConnection> TlsConnection::Begin(int fd, const TlsOptions& options,
                                                    const TlsConnection* resumeFrom, TlsFailure& failure) {
    ERR_clear_error();
    SSL_CTX* context = ContextFor(options.verifyPeer);
    auto handles = std::make_unique<Handles>();
    handles->verifyPeer = options.verifyPeer;
    handles->ssl = context ? SSL_new(context) : nullptr;
    BIO* bio = handles->ssl ? BIO_new(SocketMethod()) : nullptr;
    // A null context, SSL or BIO all end here; the Handles destructor frees an SSL already made.
    if (!bio) {
        failure.text = "cannot set up TLS: " + OpenSslErrorText();
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    // One BIO serves both directions; the SSL takes ownership of it and frees it with itself.
    SSL_set_bio(handles->ssl, bio, bio);
    SSL* ssl = handles->ssl;
    // Server name indication is sent only for names, since it may not carry an IP address.
    if (!IsDottedAddress(options.hostName)) SSL_set_tlsext_host_name(ssl, options.hostName.c_str());
    if (options.verifyPeer) {
        X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
        // A dotted host is checked against the certificate's IP entries, any other name against
        // its DNS names.
        const bool named = IsDottedAddress(options.hostName)
                               ? X509_VERIFY_PARAM_set1_ip_asc(check, options.hostName.c_str()) == 1
                               : SSL_set1_host(ssl, options.hostName.c_str()) == 1;
        if (!named) {
            failure.text = "cannot set up TLS for the host name " + options.hostName;
            return nullptr;
        }
    }
    if (resumeFrom) {
        // SSL_get1_session adds a reference and SSL_set_session takes its own, so this one is
        // released at once.
        if (SSL_SESSION* session = SSL_get1_session(resumeFrom->m_handles->ssl)) {
            SSL_set_session(ssl, session);
            SSL_SESSION_free(session);
        }
    }
    SSL_set_connect_state(ssl);
    return std::unique_ptr<TlsConnection>(new TlsConnection(std::move(handles)));
}

TlsIo TlsConnection::Outcome(int result, bool moved, size_t bytes) {
    TlsIo io;
    if (moved) {
        io.bytes = static_cast<int64_t>(bytes);
        return io;
    }
    // errno is saved before SSL_get_error and the error-text calls can change it.
    const int savedErrno = errno;
    switch (SSL_get_error(m_handles->ssl, result)) {
    case SSL_ERROR_WANT_READ: io.wouldBlock = true; return io;
    case SSL_ERROR_WANT_WRITE:
        io.wouldBlock = true;
        io.wantsWrite = true;
        return io;
    case SSL_ERROR_ZERO_RETURN: return io;  // the peer ended TLS: end of data
    case SSL_ERROR_SYSCALL:
        m_lastError = OpenSslErrorText();
        // SYSCALL with errno 0 means the socket ended without close_notify; it is reported as
        // EPROTO so callers still see a failure.
        io.error = savedErrno != 0 ? savedErrno : EPROTO;
        // With errno set and no OpenSSL text, the text stays empty and Handshake says "connection
        // lost".
        if (m_lastError.empty()) m_lastError = savedErrno != 0 ? "" : "the peer closed the connection in mid-TLS";
        return io;
    default:
        m_lastError = OpenSslErrorText();
        io.error = EPROTO;
        return io;
    }
}

TlsIo TlsConnection::Handshake(TlsFailure& failure) {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_handles->ssl);
    // A finished handshake reports 1 byte so callers can tell it from wouldBlock, which has 0.
    TlsIo io = Outcome(result, result == 1, 1);
    if (io.error == 0) return io;
    // A refused certificate shows as a generic SSL error, so the verify result decides which text
    // is given.
    const long verdict = SSL_get_verify_result(m_handles->ssl);
    if (m_handles->verifyPeer && verdict != X509_V_OK) {
        failure.certificateRefused = true;
        failure.text = std::string("the server's certificate was refused: ") + X509_verify_cert_error_string(verdict);
    } else {
        failure.text = "the TLS handshake failed: " + (m_lastError.empty() ? std::string("connection lost") : m_lastError);
    }
    return io;
}

TlsIo TlsConnection::Write(const void* data, size_t size) {
    ERR_clear_error();
    size_t written = 0;
    const int result = SSL_write_ex(m_handles->ssl, data, size, &written);
    return Outcome(result, result == 1, written);
}

TlsIo TlsConnection::Read(void* buffer, size_t size) {
    ERR_clear_error();
    size_t read = 0;
    const int result = SSL_read_ex(m_handles->ssl, buffer, size, &read);
    return Outcome(result, result == 1, read);
}

bool TlsConnection::HasPending() const { return SSL_has_pending(m_handles->ssl) == 1; }

TlsIo TlsConnection::SendCloseNotify() {
    ERR_clear_error();
    const int result = SSL_shutdown(m_handles->ssl);
    // SSL_shutdown gives 0 once close_notify is sent and 1 when the peer's arrived too; both count
    // as done.
    if (result >= 0) return TlsIo{1, false, false, 0};
    return Outcome(result, false, 0);
}

std::string TlsConnection::Description() const {
    return std::string(SSL_get_version(m_handles->ssl)) + " " + SSL_get_cipher_name(m_handles->ssl);
}

bool TlsConnection::SessionReused() const { return SSL_session_reused(m_handles->ssl) == 1; }

}  // namespace pv::platform
