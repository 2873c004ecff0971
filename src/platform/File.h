#pragma once
// A plain binary file on the host, opened by its host path or, through
// HostFiles::Open, by the path as the operator wrote it.  The only file
// handle type the rest of the program uses; text handling (CRLF) lives
// above it.
#include <cstdint>
#include <string>

#include "platform/Status.h"

namespace pv::platform {

class HostEnvironment;

class File {
public:
    // Mode bits with the values the settings and callers use.
    enum Mode : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,      // create; truncates unless modeNoTruncate
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        modeCreateNew = 0x10000,  // fail if the file exists (exclusive create)
        modeAppend = 0x20000,     // every write goes to the end
        modeNoFollow = 0x40000,   // never through a symbolic link at the file's name
    };
    enum SeekFrom { fromBegin = 0, fromCurrent = 1, fromEnd = 2 };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Opens a path that is already a host path (no mapping); a failure says
    // why, as HostFiles::Open's does.  Share-exclusive modes take a
    // non-blocking flock, so two holders of our own files exclude each other.
    Status OpenHost(const std::string& hostPath, unsigned mode);
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to count bytes; returns the number read, 0 at end of file, -1 on error.
    int64_t Read(void* buffer, int64_t count);
    // Writes all bytes; a failure says why ("No space left on device").
    Status Write(const void* data, int64_t count);
    Status Write(const std::string& text) { return Write(text.data(), static_cast<int64_t>(text.size())); }
    // Reads or writes at offset, leaving the file position alone; as Read
    // and Write otherwise.  The operations below need an open file
    // (InvalidArgument otherwise).
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
    Status WriteAt(int64_t offset, const void* data, int64_t count);
    // Returns the new position, or -1 on error.
    int64_t Seek(int64_t offset, SeekFrom from);
    int64_t Position() const;
    int64_t Size() const;
    Status Truncate(int64_t length);
    Status Sync();
    // Flushes the bytes (and the size), not the times: what a reader of
    // the file needs after a power cut.
    Status SyncData();
    // Closes; a failure when the close reported an error (a lost write).
    Status Close();

    const std::string& HostPath() const { return m_hostPath; }
    int Descriptor() const { return m_fd; }

private:
    friend class HostFiles;
    Status Adopt(HostEnvironment* env, int fd, const std::string& hostPath, int flags, unsigned mode);

    static Status NotOpen();
    // The failure errno tells of, in the system's words.
    static Status WriteFailure();

    int m_fd = -1;
    std::string m_hostPath;
};

}  // namespace pv::platform
