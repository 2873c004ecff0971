#pragma once
// A non-blocking TCP connection over IPv4, waited on with poll().  The FTP
// client pumps these from the thread that owns it; nothing here blocks
// beyond the deadline it is given.  Sends never raise SIGPIPE.  TLS may be
// started on a connection; from then on its bytes go through TLS.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Status.h"

namespace pv::platform {

using Deadline = std::chrono::steady_clock::time_point;

// Resolves a host name or dotted address to an IPv4 address (host byte order).
// notFound when the name cannot be looked up.
Status ResolveIpv4(const std::string& host, uint32_t& address);
std::string DottedIpv4(uint32_t address);

class TlsConnection;
struct TlsOptions;
struct TlsFailure;
struct TlsIo;

class TcpSocket {
public:
    // Outcome of one send or receive: bytes moved (> 0), peer closed (0, receive
    // only), nothing possible now (wouldBlock), or an error (errno kept).
    struct Io {
        int64_t bytes = 0;
        bool wouldBlock = false;
        int error = 0;
        bool Failed() const { return error != 0; }
    };

    TcpSocket();
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;

    // Starts a connect and waits for it until the deadline.
    Status Connect(uint32_t address, uint16_t port, Deadline deadline);
    bool IsOpen() const { return m_fd >= 0; }

    Io Send(const void* data, size_t size);
    Io Receive(void* buffer, size_t size);
    // Waits until the socket can be read (or the peer closed it) / written.
    // False at the deadline or on a poll error.
    bool WaitReadable(Deadline deadline);
    bool WaitWritable(Deadline deadline);
    // Sends everything, waiting for room as needed; false on error or deadline.
    bool SendAll(const void* data, size_t size, Deadline deadline, int* error = nullptr);

    // Runs a TLS handshake as client until the deadline; from then on Send,
    // Receive and the waits go through TLS.  resumeFrom: a connection to the
    // same server whose TLS session this one offers to resume.
    bool StartTls(const TlsOptions& options, Deadline deadline, const TcpSocket* resumeFrom, TlsFailure& failure);
    bool IsTls() const { return m_tls != nullptr; }
    // The TLS version and cipher ("TLSv1.3 TLS_AES_256_GCM_SHA384"); empty without TLS.
    std::string TlsDescription() const;
    bool TlsSessionReused() const;

    // Ends our sending direction; the peer sees end of file (after our TLS
    // close_notify on a TLS connection).
    void ShutdownWrite();
    void Close();
    // Address and port of the local end (host byte order).
    bool LocalAddress(uint32_t& address, uint16_t& port) const;

private:
    bool WaitFor(short events, Deadline deadline);
    Io FromTls(const TlsIo& tls);
    void EndTls();
    int m_fd = -1;
    std::unique_ptr<TlsConnection> m_tls;
    // What the last TLS call that could not go on waits for (0: nothing).
    short m_tlsWaitsFor = 0;
};

std::string SocketErrorText(int error);

}  // namespace pv::platform
