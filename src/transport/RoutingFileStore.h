#pragma once
// One store over two: FTP locations go to the server's store, every other
// location to the host's.
#include "transport/FileStore.h"

namespace pv {

class RoutingFileStore : public FileStore {
public:
    RoutingFileStore(FileStore& host, FileStore& ftp) : m_host(host), m_ftp(ftp) {}

    Status Describe(const Location& path, FileEntry& entry) override { return For(path).Describe(path, entry); }
    Status DescribeFolder(const Location& folder) override { return For(folder).DescribeFolder(folder); }
    Status OpenForRead(const Location& path, bool refuseLink, std::unique_ptr<ReadableFile>& file) override {
        return For(path).OpenForRead(path, refuseLink, file);
    }
    Status OpenForWrite(const Location& path, std::unique_ptr<WritableFile>& file) override {
        return For(path).OpenForWrite(path, file);
    }
    Status List(const Location& pattern, std::vector<FileEntry>& entries) override {
        return For(pattern).List(pattern, entries);
    }
    // Both ends are taken to be where the source is: the store says when they are not.
    Status Rename(const Location& from, const Location& to, bool replace) override {
        return For(from).Rename(from, to, replace);
    }
    Status Remove(const Location& path) override { return For(path).Remove(path); }
    Status MakeFolder(const Location& folder) override { return For(folder).MakeFolder(folder); }
    Status SetModifiedTime(const Location& path, std::time_t modified) override {
        return For(path).SetModifiedTime(path, modified);
    }
    Status SyncFolderOf(const Location& path) override { return For(path).SyncFolderOf(path); }

private:
    FileStore& For(const Location& location) { return location.IsFtp() ? m_ftp : m_host; }

    FileStore& m_host;
    FileStore& m_ftp;
};

}  // namespace pv
