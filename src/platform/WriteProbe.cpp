/*
 * Opens the file read-only without blocking and asks for a read lease: granted means no writer has
 * it open, refused with EAGAIN or EBUSY means one has.
 */
#include "platform/WriteProbe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/HostPath.h"

namespace pv::platform {

WriteState ProbeWriters(const HostFiles& files, const std::string& path) {
    int fd = -1;
    const auto open = [&fd](const std::string& host) {
        fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        // Only a missing file or folder answers false; any other failed open answers true with fd
        // still -1.
        return fd >= 0 || (errno != ENOENT && errno != ENOTDIR);
    };
    if (!OnExistingHostPath(files.Environment(), path, open).ok()) return WriteState::unknown;
    // A non-blocking open fails with EWOULDBLOCK when a conflicting lease is held, so that too
    // means a writer.
    if (fd < 0) return errno == EWOULDBLOCK ? WriteState::beingWritten : WriteState::unknown;
    // Closing the only descriptor of the open file gives the lease back.
    const WriteState state = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0           ? WriteState::idle
                             : (errno == EAGAIN || errno == EBUSY) ? WriteState::beingWritten
                                                                   : WriteState::unknown;
    ::close(fd);
    return state;
}

}  // namespace pv::platform
