/*
 * Keeps one service instance per user. Acquire takes a non-blocking exclusive flock on
 * "<folder>/pressvane-<uid>.lock" and, once it holds it, listens on a non-blocking local stream
 * socket beside it named ".sock". A later process whose Acquire reports busy calls
 * AskRunningInstanceToShow, which connects and sends "show\n". The holder polls TakeShowRequest,
 * which accepts at most one waiting connection per call. The destructor closes the listener and
 * removes its socket file, then releases the lock by closing its descriptor.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/RunningProgram.h"

namespace pv::platform {

namespace {

constexpr char kShowRequest[] = "show\n";

// The address is zeroed, then the path is copied with its terminating NUL. A path of sizeof
// sun_path bytes or more leaves no room for that NUL, so it gives false.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string InstanceLock::DefaultFolder() {
    for (const char* name : {"PRESSVANE_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        std::string value = EnvironmentValue(name);
        if (!value.empty()) return value;
    }
    return "/tmp";
}

InstanceLock::InstanceLock(std::string folder) {
    // The uid keeps users who share a folder apart: folder /tmp and uid 1000 give
    // /tmp/pressvane-1000.lock and /tmp/pressvane-1000.sock.
    const std::string base = folder + "/pressvane-" + std::to_string(::getuid());
    m_lockPath = base + ".lock";
    m_socketPath = base + ".sock";
}

InstanceLock::~InstanceLock() {
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0) ::close(m_lockFd);
}

Status InstanceLock::Acquire() {
    m_lockFd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) return Status::IoError("cannot open lock file " + m_lockPath + ": " + std::strerror(errno));
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may change it.
        const int error = errno;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (error == EWOULDBLOCK) return Status::Busy("lock file " + m_lockPath + " is held by another instance");
        return Status::IoError("cannot lock lock file " + m_lockPath + ": " + std::strerror(error));
    }
    // We hold the lock, so any socket file left is stale.
    ::unlink(m_socketPath.c_str());
    sockaddr_un address{};
    // A socket path too long for sun_path still returns OK: this process is the instance, only
    // without show requests.
    if (!FillAddress(m_socketPath, address)) return Status::OK();
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A failed bind or listen also returns OK, with the listener closed so that TakeShowRequest
    // always gives false.
    if (m_listenFd >= 0 && (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                            ::listen(m_listenFd, 4) != 0)) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    return Status::OK();
}

bool InstanceLock::AskRunningInstanceToShow() {
    sockaddr_un address{};
    if (!FillAddress(m_socketPath, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) > 0;
    ::close(fd);
    return sent;
}

bool InstanceLock::TakeShowRequest() {
    if (m_listenFd < 0) return false;
    // The listener is non-blocking, so accept4 fails at once when no one is waiting.
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    // Any connection counts as a request; the text is read only to drain it.
    char buffer[16];
    ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    ::close(fd);
    return true;
}

}  // namespace pv::platform
