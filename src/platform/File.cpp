/*
 * Wraps a POSIX descriptor in File and opens it for HostFiles. HostFiles::Open and File::OpenHost
 * turn mode bits into open flags and open without waiting on a pipe or device. They hand the
 * descriptor to Adopt, which turns a failure into a status, records new entries and takes the
 * share lock. Reads and writes go through ReadFully and WriteFully, which loop over partial
 * transfers and interrupted calls. A descriptor of -1 means closed; Close and the moves keep each
 * descriptor owned by exactly one object.
 */
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/ExistingFileOpen.h"

namespace pv::platform {

namespace {

// Reads until count bytes are in or the file ends, through readMore(bytes
// read so far), which reads once.  A failure after some bytes gives those.
template <typename ReadOnce>
int64_t ReadFully(int64_t count, ReadOnce readMore) {
    int64_t total = 0;
    while (total < count) {
        const ssize_t n = readMore(total);
        // Worked: for count 100, a read of 60 followed by an error returns 60; an error before any
        // byte returns -1; an end after 60 bytes returns 60.
        if (n < 0) {
            if (errno == EINTR) continue;
            return total > 0 ? total : -1;
        }
        if (n == 0) break;
        total += n;
    }
    return total;
}

// Writes all count bytes through writeMore(bytes written so far), which
// writes once; the failure says why ("No space left on device").
template <typename WriteOnce>
Status WriteFully(int64_t count, WriteOnce writeMore) {
    int64_t total = 0;
    while (total < count) {
        const ssize_t n = writeMore(total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::IoError(std::strerror(errno));
        }
        total += n;
    }
    return Status::OK();
}

int OpenFlagsFor(unsigned mode) {
    int flags = O_CLOEXEC;
    // The low two bits pick the access; 0 and the unused value 3 both open read-only.
    const unsigned access = mode & 0x3;
    if (access == File::modeWrite) flags |= O_WRONLY;
    else if (access == File::modeReadWrite) flags |= O_RDWR;
    else flags |= O_RDONLY;
    // An exclusive create wins over modeCreate; modeWrite|modeCreate|modeNoTruncate|modeAppend
    // becomes O_WRONLY|O_CREAT|O_APPEND with O_CLOEXEC and no O_TRUNC.
    if (mode & File::modeCreateNew) flags |= O_CREAT | O_EXCL;
    else if (mode & File::modeCreate) {
        flags |= O_CREAT;
        if (!(mode & File::modeNoTruncate)) flags |= O_TRUNC;
    }
    if (mode & File::modeAppend) flags |= O_APPEND;
    if (mode & File::modeNoFollow) flags |= O_NOFOLLOW;
    return flags;
}

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + OpenErrorText(errno);
}

// A file opened for reading only must be there as a regular file (or a
// folder, whose reads fail); any other is opened as asked.  No open ever
// waits for a reader or writer.
int OpenHostFile(const std::string& hostPath, int flags) {
    // OpenExistingFile refuses pipes, sockets and devices, so this path only hands out regular
    // files and folders.
    if ((flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT)) return OpenExistingFile(hostPath, flags);
    // A file that must be new is a regular file of ours: nothing to wait for.
    if ((flags & O_CREAT) && (flags & O_EXCL)) return ::open(hostPath.c_str(), flags, 0644);
    // O_NONBLOCK keeps the open from waiting on a FIFO with no peer; it is cleared straight after,
    // so reads and writes block as usual.
    const int fd = ::open(hostPath.c_str(), flags | O_NONBLOCK, 0644);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : m_fd(other.m_fd), m_hostPath(std::move(other.m_hostPath)) {
    // The source gives up its descriptor, so only this object closes it.
    other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_hostPath = std::move(other.m_hostPath);
        other.m_fd = -1;
    }
    return *this;
}

Status HostFiles::Open(File& file, const std::string& path, unsigned mode) const {
    file.Close();
    const int flags = OpenFlagsFor(mode);
    std::string host;
    int fd = -1;
    // A path to be created is mapped as a new name; an existing one goes through the mapper's
    // candidates.
    if (flags & O_CREAT) {
        if (Status mapped = platform::ToNewHostPath(m_environment, path, host); !mapped.ok()) return mapped;
        fd = OpenHostFile(host, flags);
    } else if (Status mapped = OnExistingHostPath(m_environment, path,
                                                  [&](const std::string& attempt) {
                                                      host = attempt;
                                                      fd = OpenHostFile(attempt, flags);
                                                      // The callback answers false only for a missing name
                                                      // (ENOENT or ENOTDIR); a success or any other
                                                      // failure ends the search, and host and fd then hold
                                                      // that last attempt for Adopt.
                                                      return fd >= 0 || (errno != ENOENT && errno != ENOTDIR);
                                                  });
               !mapped.ok()) {
        return mapped;
    }
    return file.Adopt(m_environment, fd, host, flags, mode);
}

Status File::OpenHost(const std::string& hostPath, unsigned mode) {
    Close();
    const int flags = OpenFlagsFor(mode);
    return Adopt(nullptr, OpenHostFile(hostPath, flags), hostPath, flags, mode);
}

Status File::Adopt(HostEnvironment* env, int fd, const std::string& hostPath, int flags, unsigned mode) {
    if (fd < 0) {
        // errno still holds the open's error here and is read before anything can change it;
        // ENOENT becomes NotFound, every other error IoError.
        const bool missing = errno == ENOENT;
        std::string text = ErrnoText("cannot open", hostPath);
        return missing ? Status::NotFound(std::move(text)) : Status::IoError(std::move(text));
    }
    // A file this process made keeps the folder's name index current.
    if (flags & O_CREAT) NoteHostEntryAdded(env, hostPath);
    // shareExclusive and shareDenyWrite take the lock; shareDenyRead and shareDenyNone open
    // without one. flock is advisory, so it excludes only others that also take it.
    const unsigned share = mode & 0x70;
    if (share == shareExclusive || share == shareDenyWrite) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // The text is built before close, so it carries flock's errno; LOCK_NB makes a held
            // lock fail at once as Busy instead of waiting.
            std::string text = ErrnoText("file is in use", hostPath);
            ::close(fd);
            return Status::Busy(std::move(text));
        }
    }
    m_fd = fd;
    m_hostPath = hostPath;
    return Status::OK();
}

int64_t File::Read(void* buffer, int64_t count) {
    if (m_fd < 0 || count < 0) return -1;
    return ReadFully(count, [&](int64_t done) {
        return ::read(m_fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
    });
}

Status File::Write(const void* data, int64_t count) {
    if (m_fd < 0 || count < 0) return NotOpen();
    return WriteFully(count, [&](int64_t done) {
        return ::write(m_fd, static_cast<const char*>(data) + done, static_cast<size_t>(count - done));
    });
}

int64_t File::Seek(int64_t offset, SeekFrom from) {
    if (m_fd < 0) return -1;
    // Any value other than fromBegin or fromCurrent seeks from the end.
    const int whence = from == fromBegin ? SEEK_SET : from == fromCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(m_fd, offset, whence);
}

int64_t File::ReadAt(int64_t offset, void* buffer, int64_t count) {
    if (m_fd < 0 || count < 0 || offset < 0) return -1;
    return ReadFully(count, [&](int64_t done) {
        // Each pread starts at offset + done, where the last partial read stopped, and the file
        // position is left where it was.
        return ::pread(m_fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done), offset + done);
    });
}

Status File::WriteAt(int64_t offset, const void* data, int64_t count) {
    if (m_fd < 0 || count < 0 || offset < 0) return NotOpen();
    return WriteFully(count, [&](int64_t done) {
        return ::pwrite(m_fd, static_cast<const char*>(data) + done, static_cast<size_t>(count - done), offset + done);
    });
}

int64_t File::Position() const {
    if (m_fd < 0) return -1;
    return ::lseek(m_fd, 0, SEEK_CUR);
}

int64_t File::Size() const {
    struct stat st {};
    // The size comes from fstat on the open descriptor, so it counts bytes already written through
    // it.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
    return st.st_size;
}

Status File::Truncate(int64_t length) {
    if (m_fd < 0) return NotOpen();
    return ::ftruncate(m_fd, length) == 0 ? Status::OK() : WriteFailure();
}

Status File::Sync() {
    if (m_fd < 0) return NotOpen();
    return ::fsync(m_fd) == 0 ? Status::OK() : WriteFailure();
}

Status File::SyncData() {
    if (m_fd < 0) return NotOpen();
    int rc = 0;
    // An fdatasync interrupted by a signal is retried; any other failure is reported in errno's
    // words.
    do {
        rc = ::fdatasync(m_fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? Status::OK() : WriteFailure();
}

Status File::Close() {
    if (m_fd < 0) return Status::OK();
    const int rc = ::close(m_fd);
    // The status is taken while errno still holds close's error. The descriptor is marked closed
    // even when close fails, so it is never closed twice.
    const Status closed = rc == 0 ? Status::OK() : WriteFailure();
    m_fd = -1;
    m_hostPath.clear();
    return closed;
}

Status File::NotOpen() { return Status::InvalidArgument("file is not open"); }

Status File::WriteFailure() { return Status::IoError(std::strerror(errno)); }

}  // namespace pv::platform
