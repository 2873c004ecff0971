#include "platform/WorkingFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/HostPath.h"

namespace pv::platform {

namespace {

constexpr size_t kMaxHolderBytes = 256;

std::string UserName() {
    char buffer[1024];
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return "#" + std::to_string(::getuid());
}

// Read-only when the file is another user's: enough to find it held.
int OpenLockFile(const std::string& host) {
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) return fd;
    return ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

WorkingFolderLock::~WorkingFolderLock() {
    if (m_fd < 0) return;
    // The file stays: removing it could let a start that opened it before
    // the removal lock a file nobody else sees.  It names nobody once its
    // holder is gone, and every clean run leaves it the same; closing frees
    // the lock.
    [[maybe_unused]] const int emptied = ::ftruncate(m_fd, 0);
    ::close(m_fd);
}

Status WorkingFolderLock::Acquire(const HostFiles& files, const std::string& path) {
    std::string host;
    if (Status mapped = files.ToNewHostPath(path, host); !mapped.ok()) return mapped;
    const int fd = OpenLockFile(host);
    if (fd < 0) return Status::IoError("cannot open " + host + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Status::Busy(host + " is held by another service");
        return Status::IoError("cannot lock " + host + ": " + std::strerror(error));
    }
    m_fd = fd;
    WriteHolder();
    return Status::OK();
}

// Best effort: the lock is the flock, the text only names its holder.
void WorkingFolderLock::WriteHolder() {
    const std::string text = std::to_string(::getpid()) + " " + UserName() + "\r\n";
    if (::ftruncate(m_fd, 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, text.data(), text.size(), 0);
}

std::string WorkingFolderLock::Holder(const HostFiles& files, const std::string& path) {
    std::string host;
    if (!files.ToHostPath(path, host).ok()) return {};
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    char buffer[kMaxHolderBytes];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    if (got <= 0) return {};
    std::string text(buffer, static_cast<size_t>(got));
    text = text.substr(0, text.find_first_of("\r\n"));
    const size_t blank = text.find(' ');
    if (blank == std::string::npos || blank == 0 || blank + 1 == text.size()) return {};
    return "process " + text.substr(0, blank) + " of user " + text.substr(blank + 1);
}

}  // namespace pv::platform
