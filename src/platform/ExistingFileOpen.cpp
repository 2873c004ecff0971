#include "platform/ExistingFileOpen.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::platform {

namespace {

int Refuse(int fd, int error) {
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

int OpenExistingFile(const std::string& hostPath, int flags) {
    const int fd = ::open(hostPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Checked on what was opened, so an entry swapped after a listing
    // looked at it is still refused.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Refuse(fd, errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return Refuse(fd, ENODEV);
    // Reads and writes of a regular file never wait on O_NONBLOCK's account
    // (it only kept the open itself from waiting), so it may stay set.
    if (S_ISREG(st.st_mode)) return fd;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return Refuse(fd, errno);
    return fd;
}

std::string OpenErrorText(int error) {
    switch (error) {
    case ELOOP: return "it is a symbolic link";
    case ENODEV: return "it is not a regular file";
    default: return std::strerror(error);
    }
}

}  // namespace pv::platform
