#pragma once
// Files and folders held in memory, for tests of what sits on a FileStore:
// the same answers as the host gives, deterministic and without a disk.
// "/" and "\" both separate; names compare exactly; the current folder ("")
// and the root ("/") always exist.  A file written gets the store's clock
// (SetNow), 0 unless set.
#include <map>
#include <set>
#include <string>

#include "transport/FileStore.h"

namespace pv {

class MemoryFileStore : public FileStore {
public:
    Status Describe(const Location& path, FileEntry& entry) override;
    Status DescribeFolder(const Location& folder) override;
    Status OpenForRead(const Location& path, bool refuseLink, std::unique_ptr<ReadableFile>& file) override;
    Status OpenForWrite(const Location& path, std::unique_ptr<WritableFile>& file) override;
    Status List(const Location& pattern, std::vector<FileEntry>& entries) override;
    Status Rename(const Location& from, const Location& to, bool replace) override;
    Status Remove(const Location& path) override;
    Status MakeFolder(const Location& folder) override;
    Status SetModifiedTime(const Location& path, std::time_t modified) override;
    Status SyncFolderOf(const Location& path) override;

    void SetNow(std::time_t now) { m_now = now; }
    // What a file holds, for checks; empty for a file that is not there.
    std::string Contents(const Location& path) const;

private:
    struct StoredFile {
        std::string bytes;
        std::time_t modified = 0;
    };
    friend class MemoryWritableFile;

    static std::string Key(const std::string& path);
    static std::string ParentOf(const std::string& key);
    bool FolderExists(const std::string& key) const;
    void ListFolder(const std::string& folder, const std::string& mask, std::vector<FileEntry>& entries) const;

    std::map<std::string, StoredFile> m_files;
    std::set<std::string> m_folders;
    std::time_t m_now = 0;
};

}  // namespace pv
