/*
 * Describes files as FileStamp values and sets permission bits on open files. StatOf tries each
 * host spelling of a path through OnExistingHostPath and sorts the outcome into present, absent or
 * unknown. StampOf by path builds on StatOf, and StampOf by file uses fstat; both convert through
 * FromStat.
 */
#include "platform/FileMode.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/HostPath.h"

namespace pv::platform {

namespace {

FileStamp FromStat(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    // Keeps sub-second precision, so 10 s plus 500000000 ns gives 10.5 s, truncated to the clock's
    // resolution.
    const auto sinceEpoch = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    stamp.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
    // Drops the file-type bits but keeps setuid, setgid and sticky along with rwx.
    stamp.permissions = static_cast<unsigned>(st.st_mode & 07777);
    stamp.regular = S_ISREG(st.st_mode);
    return stamp;
}

}  // namespace

Existence StatOf(const HostFiles& files, const std::string& path, struct stat& st) {
    int rc = -1;
    if (!OnExistingHostPath(files.Environment(), path, [&](const std::string& host) {
            rc = ::stat(host.c_str(), &st);
            // True stops the search: only a missing entry lets another spelling be tried.
            return rc == 0 || (errno != ENOENT && errno != ENOTDIR);
        }).ok())
        return Existence::unknown;
    // errno is read as the last stat left it.
    if (rc != 0) return (errno == ENOENT || errno == ENOTDIR) ? Existence::absent : Existence::unknown;
    return Existence::present;
}

Existence StampOf(const HostFiles& files, const std::string& path, FileStamp& stamp) {
    struct stat st {};
    const Existence state = StatOf(files, path, st);
    if (state == Existence::present) stamp = FromStat(st);
    return state;
}

bool StampOf(const File& file, FileStamp& stamp) {
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &st) != 0) return false;
    stamp = FromStat(st);
    return true;
}

Status SetPermissions(File& file, unsigned permissions) {
    if (!file.IsOpen()) return Status::InvalidArgument("cannot set the permissions of a file that is not open");
    // Masking keeps higher bits from reaching fchmod.
    if (::fchmod(file.Descriptor(), static_cast<mode_t>(permissions & 07777)) == 0) return Status::OK();
    return Status::IoError("cannot set the permissions of " + file.HostPath() + ": " + std::strerror(errno));
}

}  // namespace pv::platform
