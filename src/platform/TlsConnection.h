#pragma once
// TLS (1.2 or newer) as client over a connected non-blocking socket, through
// OpenSSL.  The connection never waits: each call does what it can now and
// says whether it needs the socket readable or writable to go on; TcpSocket
// does the waiting.
#include <cstdint>
#include <memory>
#include <string>

namespace pv::platform {

struct TlsOptions {
    // Check the peer's certificate against the system's authorities and the
    // host name (a dotted address is checked as an address); false accepts
    // any certificate (a server with its own).
    bool verifyPeer = true;
    std::string hostName;
};

// Why a handshake failed: words for the operator, and whether it was the
// peer's certificate that was refused.
struct TlsFailure {
    std::string text;
    bool certificateRefused = false;
};

// One step of a TLS call: bytes moved (> 0), the peer closed (0), nothing
// possible now (wouldBlock, with the direction the socket must be waited in),
// or a failure (error: an errno value; EPROTO for a TLS protocol failure).
struct TlsIo {
    int64_t bytes = 0;
    bool wouldBlock = false;
    bool wantsWrite = false;
    int error = 0;
};

class TlsConnection {
public:
    // Starts a client session on fd; resumeFrom: a connection to the same
    // peer whose session this one offers to resume (null: a new session).
    // Null when OpenSSL cannot make one (failure says why).
    static std::unique_ptr<TlsConnection> Begin(int fd, const TlsOptions& options, const TlsConnection* resumeFrom,
                                                TlsFailure& failure);
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // One handshake step: bytes 1 when done, wouldBlock to be called again,
    // error with failure filled in.
    TlsIo Handshake(TlsFailure& failure);
    TlsIo Write(const void* data, size_t size);
    TlsIo Read(void* buffer, size_t size);
    // Whether decrypted bytes wait to be read (the socket may not be readable).
    bool HasPending() const;
    // Sends our close_notify; true when it went out (or nothing more can).
    TlsIo SendCloseNotify();
    // "TLSv1.3 TLS_AES_256_GCM_SHA384".
    std::string Description() const;
    bool SessionReused() const;

private:
    struct Handles;
    explicit TlsConnection(std::unique_ptr<Handles> handles);
    TlsIo Outcome(int result, bool moved, size_t bytes);

    std::unique_ptr<Handles> m_handles;
    std::string m_lastError;
};

}  // namespace pv::platform
