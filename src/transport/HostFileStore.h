#pragma once
// The host's files (local, drive and share paths) as a FileStore: a thin
// adapter over the platform file functions, which map each path as the
// operator wrote it through the host environment they are given.  It also offers what only the host can do: a copy put
// in place under a hidden name, a move by rename, a file's size in one look.
#include <string>

#include "transport/FileStore.h"

namespace pv {

class HostFileStore : public FileStore {
public:
    explicit HostFileStore(platform::HostFiles files = {}) : m_files(files) {}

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

    // The size in bytes, or -1 when the file cannot be examined.
    int64_t FileSize(const Location& path);
    // See platform::CopyFileIntoPlace; temporary is a name in to's folder.
    Status CopyIntoPlace(const Location& from, const Location& to, const std::string& temporary, bool failIfExists,
                         const platform::PlacedCopy& placed);
    // See platform::MoveByRename: false when nothing was moved.
    bool MoveByRename(const Location& from, const Location& to, bool replace, int64_t* movedSize);

private:
    platform::HostFiles m_files;
};

}  // namespace pv
