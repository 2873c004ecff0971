/*
 * Wraps a non-blocking IPv4 TCP descriptor, with TLS optionally layered on it. Connect opens the
 * socket and polls until a deadline for the connect to finish. Send and Receive go through
 * TlsConnection while m_tls is set; a wouldBlock result tells the caller to WaitReadable or
 * WaitWritable and try again, as SendAll does. FromTls notes in m_tlsWaitsFor which direction TLS
 * needs, and WaitFor polls for that direction instead. StartTls runs the handshake on a connected
 * socket, and EndTls, ShutdownWrite and Close take down TLS before the descriptor.
 */
#include "platform/Socket.h"

#include "platform/TlsConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pv::platform {

namespace {

// Time left as a poll timeout: 250 ms to go gives 250; a passed deadline gives 0, so poll only
// checks. The count is capped at 1,000,000 so it fits in an int.
int MillisecondsUntil(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return left.count() > 1000000 ? 1000000 : static_cast<int>(left.count());
}

}  // namespace

std::string SocketErrorText(int error) { return std::strerror(error); }

Status ResolveIpv4(const std::string& host, uint32_t& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, host.c_str(), &parsed) == 1) {
        address = ntohl(parsed.s_addr);
        return Status::OK();
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) return Status::NotFound("cannot look up " + host + ": " + ::gai_strerror(rc));
    // Only the first IPv4 result is used.
    address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return Status::OK();
}

std::string DottedIpv4(uint32_t address) {
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

TcpSocket::TcpSocket() = default;

TcpSocket::~TcpSocket() { Close(); }

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : m_fd(other.m_fd), m_tls(std::move(other.m_tls)), m_tlsWaitsFor(other.m_tlsWaitsFor) {
    // The moved-from socket is left with fd -1, so its destructor closes nothing.
    other.m_fd = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        // The connection this socket holds is closed before it takes over the other one.
        Close();
        m_fd = other.m_fd;
        m_tls = std::move(other.m_tls);
        m_tlsWaitsFor = other.m_tlsWaitsFor;
        other.m_fd = -1;
    }
    return *this;
}

Status TcpSocket::Connect(uint32_t address, uint16_t port, Deadline deadline) {
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return Status::IoError("cannot create socket: " + SocketErrorText(errno));
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) return Status::OK();
    int problem = errno;
    // A non-blocking connect normally reports EINPROGRESS. Once the socket is writable, SO_ERROR
    // holds the outcome, and 0 means connected. A wait that runs out becomes ETIMEDOUT, and every
    // failure closes the socket.
    if (problem == EINPROGRESS) {
        if (!WaitWritable(deadline)) {
            problem = ETIMEDOUT;
        } else {
            socklen_t length = sizeof problem;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &problem, &length) != 0) problem = errno;
            if (problem == 0) return Status::OK();
        }
    }
    Close();
    return Status::Refused("cannot connect to " + DottedIpv4(address) + ":" + std::to_string(port) + ": " +
                           SocketErrorText(problem));
}

TcpSocket::Io TcpSocket::FromTls(const TlsIo& tls) {
    Io io;
    io.bytes = tls.bytes;
    io.wouldBlock = tls.wouldBlock;
    io.error = tls.error;
    // POLLOUT when TLS blocked needing to write, POLLIN when it blocked needing to read, 0 when it
    // did not block.
    m_tlsWaitsFor = tls.wouldBlock ? (tls.wantsWrite ? POLLOUT : POLLIN) : 0;
    return io;
}

TcpSocket::Io TcpSocket::Send(const void* data, size_t size) {
    if (m_tls) return FromTls(m_tls->Write(data, size));
    Io io;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE. EINTR counts as
    // would-block, so callers wait and retry.
    const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) io.bytes = n;
    else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) io.wouldBlock = true;
    else io.error = errno;
    return io;
}

TcpSocket::Io TcpSocket::Receive(void* buffer, size_t size) {
    if (m_tls) return FromTls(m_tls->Read(buffer, size));
    Io io;
    // A return of 0 is the peer's end of stream: bytes 0 with neither wouldBlock nor error.
    const ssize_t n = ::recv(m_fd, buffer, size, 0);
    if (n >= 0) io.bytes = n;
    else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) io.wouldBlock = true;
    else io.error = errno;
    return io;
}

// A TLS connection may hold decrypted bytes the socket no longer shows, or
// need the other direction to go on (TLS reads write now and then).
bool TcpSocket::WaitFor(short events, Deadline deadline) {
    if (m_fd < 0) return false;
    if (m_tls && events == POLLIN && m_tls->HasPending()) return true;
    // The direction TLS asked for overrides the one given, so a TLS read that must write waits for
    // POLLOUT.
    if (m_tlsWaitsFor != 0) events = m_tlsWaitsFor;
    for (;;) {
        pollfd entry{m_fd, events, 0};
        const int rc = ::poll(&entry, 1, MillisecondsUntil(deadline));
        if (rc > 0) return true;
        if (rc == 0) return false;
        // After EINTR, poll is restarted with the time recomputed from the deadline.
        if (errno != EINTR) return false;
    }
}

bool TcpSocket::WaitReadable(Deadline deadline) { return WaitFor(POLLIN, deadline); }

bool TcpSocket::WaitWritable(Deadline deadline) { return WaitFor(POLLOUT, deadline); }

bool TcpSocket::SendAll(const void* data, size_t size, Deadline deadline, int* error) {
    const char* bytes = static_cast<const char*>(data);
    // With 10000 bytes, a send that takes 4096 and then would block leads to a wait for room,
    // after which the remaining 5904 are sent. error receives errno, or ETIMEDOUT when the
    // deadline passes.
    while (size > 0) {
        const Io io = Send(bytes, size);
        if (io.Failed()) {
            if (error) *error = io.error;
            return false;
        }
        if (io.wouldBlock) {
            if (!WaitWritable(deadline)) {
                if (error) *error = ETIMEDOUT;
                return false;
            }
            continue;
        }
        bytes += io.bytes;
        size -= static_cast<size_t>(io.bytes);
    }
    return true;
}

bool TcpSocket::StartTls(const TlsOptions& options, Deadline deadline, const TcpSocket* resumeFrom,
                         TlsFailure& failure) {
    // resumeFrom lends its TLS connection so the new one can resume that session; null starts a
    // fresh one.
    m_tls = TlsConnection::Begin(m_fd, options, resumeFrom ? resumeFrom->m_tls.get() : nullptr, failure);
    if (!m_tls) return false;
    for (;;) {
        const Io io = FromTls(m_tls->Handshake(failure));
        // A finished handshake shows as bytes > 0. Otherwise WaitFor uses the direction TLS noted,
        // even though POLLIN is passed.
        if (io.bytes > 0) return true;
        if (io.Failed() || !WaitFor(POLLIN, deadline)) break;
    }
    // A failure the TLS layer left without text is a timeout.
    if (failure.text.empty()) failure.text = "the TLS handshake did not end in time";
    // Only TLS is dropped on failure; the TCP descriptor stays open.
    m_tls.reset();
    m_tlsWaitsFor = 0;
    return false;
}

std::string TcpSocket::TlsDescription() const { return m_tls ? m_tls->Description() : std::string(); }

bool TcpSocket::TlsSessionReused() const { return m_tls && m_tls->SessionReused(); }

// Our close_notify, so that the peer knows the data ended here and was not
// cut; a moment's wait for room to send it at most.
void TcpSocket::EndTls() {
    if (!m_tls) return;
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const Io io = FromTls(m_tls->SendCloseNotify());
        // close_notify is retried only while it would block and room appears before the deadline;
        // any error ends the loop.
        if (!io.wouldBlock || !WaitFor(POLLOUT, deadline)) break;
    }
    m_tls.reset();
    m_tlsWaitsFor = 0;
}

// After TLS, what the peer still sends (session tickets it wrote after the
// handshake, its own close_notify) is read and dropped until it closes: a
// socket closed with unread bytes resets the connection, and the peer may
// lose the end of what we sent.
void TcpSocket::ShutdownWrite() {
    const bool wasTls = m_tls != nullptr;
    EndTls();
    if (m_fd < 0) return;
    ::shutdown(m_fd, SHUT_WR);
    if (!wasTls) return;
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[4096];
    // m_tls is already reset, so Receive reads raw bytes. The loop ends at the peer's close (0
    // bytes), an error, or after 5 seconds.
    for (;;) {
        const Io io = Receive(buffer, sizeof buffer);
        if (io.wouldBlock) {
            if (!WaitReadable(deadline)) break;
        } else if (io.Failed() || io.bytes == 0) {
            break;
        }
    }
}

void TcpSocket::Close() {
    // close_notify is attempted once without waiting, and its result is ignored.
    if (m_tls && m_fd >= 0) FromTls(m_tls->SendCloseNotify());
    m_tls.reset();
    m_tlsWaitsFor = 0;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool TcpSocket::LocalAddress(uint32_t& address, uint16_t& port) const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // The address and port are returned in host byte order; false when closed or when getsockname
    // fails.
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return false;
    address = ntohl(local.sin_addr.s_addr);
    port = ntohs(local.sin_port);
    return true;
}

}  // namespace pv::platform
