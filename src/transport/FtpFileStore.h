#pragma once
// An FTP server's files as a FileStore, spoken to through the pooled,
// logged-on clients of FileAccess, with its pacing between commands and its
// trace lines.  The credentials are the location's own.  Files on a server
// are read and written through a local copy (CFTPFile's transfers), so the
// opens here refuse.
#include <string>

#include "transport/FileStore.h"

namespace pv {

class CFtpClient;
class FileAccess;

class FtpFileStore : public FileStore {
public:
    explicit FtpFileStore(FileAccess& access) : m_access(access) {}

    Status Describe(const Location& path, FileEntry& entry) override;
    // "CWD" to it: a listing cannot tell an empty folder from a missing one
    // on every server.
    Status DescribeFolder(const Location& folder) override;
    Status OpenForRead(const Location& path, bool refuseLink, std::unique_ptr<ReadableFile>& file) override;
    Status OpenForWrite(const Location& path, std::unique_ptr<WritableFile>& file) override;
    // Entries that may be folders are listed as folders.
    Status List(const Location& pattern, std::vector<FileEntry>& entries) override;
    // "RNFR" and "RNTO": the server decides whether a target is replaced.
    Status Rename(const Location& from, const Location& to, bool replace) override;
    Status Remove(const Location& path) override;
    Status MakeFolder(const Location& folder) override;
    Status SetModifiedTime(const Location& path, std::time_t modified) override;
    Status SyncFolderOf(const Location& path) override;

    // A logged-on client for the location's server, after the pause between
    // commands; null with why not in failure.  Release it with FileAccess.
    CFtpClient* ClientFor(const Location& url, Status& failure);
    // The cause of the last failed logon, as a line after an operation's text.
    std::string LogonCause() const;

private:
    Status SendCommand(const Location& url, const std::string& command, int expectedClass);

    FileAccess& m_access;
};

}  // namespace pv
