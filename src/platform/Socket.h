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

namespace pv::platform {

using Deadline = std::chrono::steady_clock::time_point;

// Resolves a host name or dotted address to an IPv4 address (host byte order).
bool ResolveIpv4(const std::string& host, uint32_t& address, std::string* error = nullptr);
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
    bool Connect(uint32_t address, uint16_t port, Deadline deadline, std::string* error = nullptr);
    bool IsOpen() const { return m_fd >= 0; }

    Io Send(const void* data, size_t size);
    // Up to count bytes of an open file, from its current position on, by
    // the kernel without passing through our memory; the file's position
    // moves past them.  Only on a plain connection (IsPlain).
    Io SendFile(int fileDescriptor, size_t count);
    // Open and without TLS: SendFile and ReceiveIntoFile work on it.
    bool IsPlain() const { return m_fd >= 0 && !m_tls; }
    // Whether a SendFile failed only because the kernel cannot send from
    // that kind of file (nothing was sent: copying through memory works).
    static bool KernelCannotSendFrom(const Io& io);
    Io Receive(void* buffer, size_t size);
    // Up to count received bytes written straight to an open file at its
    // position, by the kernel (through a pipe of this connection's own),
    // without passing through our memory.  As Receive, but bytes > 0 are
    // in the file; fileFailed: the file refused bytes already taken off the
    // connection.  Only on a plain connection (IsPlain).
    Io ReceiveIntoFile(int fileDescriptor, size_t count, bool& fileFailed);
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
    bool DrainPipeInto(int fileDescriptor, size_t count);
    void ClosePipe();
    int m_fd = -1;
    int m_pipe[2] = {-1, -1};  // ReceiveIntoFile's way from the socket to the file
    std::unique_ptr<TlsConnection> m_tls;
    // What the last TLS call that could not go on waits for (0: nothing).
    short m_tlsWaitsFor = 0;
};

std::string SocketErrorText(int error);

}  // namespace pv::platform
