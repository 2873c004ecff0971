#pragma once
// Where files live, seen through locations: describe an entry, open a file to
// read or to write, list what matches a pattern, rename, remove, make a
// folder, set a modified time, flush a folder's names.  Every operation
// answers with a Status whose message is the words an operator reads.
//
// FileAccess holds the stores and hands them to the file objects: the host's
// files (HostFileStore), an FTP server's (FtpFileStore), both behind one
// store that picks by the location (RoutingFileStore); a test may give it an
// in-memory one (MemoryFileStore) for the files that are not on a server.
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Status.h"
#include "transport/Location.h"

namespace pv {

// One entry: its name (the last part of its path), whether it is a folder,
// its size, its modified time and what it is in itself.
using FileEntry = platform::DirEntry;

// A file open for reading, from its start.
class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // Up to count bytes into buffer; read receives how many (0 at the end).
    virtual Status Read(void* buffer, int64_t count, int64_t& read) = 0;
};

// A file open for writing, created or emptied by the open.
class WritableFile {
public:
    virtual ~WritableFile() = default;
    virtual Status Append(const void* data, int64_t count) = 0;
    // What was written is in place once this returns ok; a failure says why
    // (a write lost to a full disk).
    virtual Status Close() = 0;
};

class FileStore {
public:
    virtual ~FileStore() = default;

    // The entry at path.  NotFound: nothing there; another failure: whether
    // anything is there could not be told.
    virtual Status Describe(const Location& path, FileEntry& entry) = 0;
    // Whether a folder is there: ok, NotFound, or another failure when that
    // could not be told.
    virtual Status DescribeFolder(const Location& folder) = 0;
    // refuseLink: a symbolic link at the file's name is not followed.
    virtual Status OpenForRead(const Location& path, bool refuseLink, std::unique_ptr<ReadableFile>& file) = 0;
    virtual Status OpenForWrite(const Location& path, std::unique_ptr<WritableFile>& file) = 0;
    // The entries of the folder of pattern whose names match its last part
    // (a wildcard pattern with Windows rules; no wildcard: that one entry;
    // nothing: every entry), sorted by name.  NotFound: no such folder (or,
    // for a single name, no such entry); ok with no entries: an empty match.
    virtual Status List(const Location& pattern, std::vector<FileEntry>& entries) = 0;
    // Without replace an existing target makes the rename fail, unless the
    // store cannot tell (a server decides for itself).
    virtual Status Rename(const Location& from, const Location& to, bool replace) = 0;
    // Ok when the file is gone afterwards (a file that was never there is
    // gone), as far as the store can tell.
    virtual Status Remove(const Location& path) = 0;
    // Makes the folder.  The host and memory stores make its missing parents
    // too; a server is asked for the one folder.
    virtual Status MakeFolder(const Location& folder) = 0;
    virtual Status SetModifiedTime(const Location& path, std::time_t modified) = 0;
    // Makes the names in the folder holding path survive a power cut (a
    // server keeps its own: ok).
    virtual Status SyncFolderOf(const Location& path) = 0;
};

}  // namespace pv
