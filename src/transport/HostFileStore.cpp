/*
 * Adapts the host's platform file functions to the FileStore interface. Each operation hands the
 * Location's Path() form to the held platform::HostFiles, and open files are wrapped in small
 * reader and writer classes over platform::File. Describe, DescribeFolder and List reshape
 * failures so that notFound is reported only for a target that is known to be missing. Their other
 * failures become I/O errors carrying a message, while the remaining methods return the platform
 * status as it stands.
 */
#include "transport/HostFileStore.h"

#include "platform/File.h"
#include "platform/Wildcard.h"

namespace pv {

namespace {

class HostReadableFile : public ReadableFile {
public:
    explicit HostReadableFile(platform::File file) : m_file(std::move(file)) {}
    // A negative count from the platform read is a failure. read is reset to 0 so the caller never
    // sees the negative value, and the error names the host path.
    Status Read(void* buffer, int64_t count, int64_t& read) override {
        read = m_file.Read(buffer, count);
        if (read >= 0) return Status::OK();
        read = 0;
        return Status::IoError("cannot read " + m_file.HostPath());
    }

private:
    platform::File m_file;
};

class HostWritableFile : public WritableFile {
public:
    explicit HostWritableFile(platform::File file) : m_file(std::move(file)) {}
    Status Append(const void* data, int64_t count) override {
        // The platform Write's status is returned unchanged.
        return m_file.Write(data, count);
    }
    Status Close() override { return m_file.Close(); }

private:
    platform::File m_file;
};

}  // namespace

Status HostFileStore::Describe(const Location& path, FileEntry& entry) {
    const Status described = m_files.DescribeEntry(path.Path(), entry);
    // Success and notFound pass through untouched, so a caller can tell a missing file from one
    // that could not be examined. Any other status becomes an I/O error naming the path: a message
    // "access denied" gives "Cannot examine X: access denied", and an empty message gives "Cannot
    // examine X.".
    if (described.ok() || described.code() == Status::Code::notFound) return described;
    const std::string& why = described.message();
    return Status::IoError("Cannot examine " + path.Path() + (why.empty() ? "." : ": " + why));
}

Status HostFileStore::DescribeFolder(const Location& folder) {
    // Only IsDirectory finds a folder. A path that is a file, or is absent, falls through to the
    // checks below.
    if (m_files.IsDirectory(folder.Path())) return Status::OK();
    // Existence unknown means the host could not tell, which is an I/O error rather than not
    // found.
    if (m_files.Exists(folder.Path()) == platform::Existence::unknown) return Status::IoError({});
    return Status::NotFound({});
}

Status HostFileStore::OpenForRead(const Location& path, bool refuseLink, std::unique_ptr<ReadableFile>& file) {
    platform::File opened;
    // refuseLink adds modeNoFollow, so a link at the path is not followed when it is opened.
    const unsigned mode = platform::File::modeRead | (refuseLink ? platform::File::modeNoFollow : 0u);
    // A failed open returns the platform status, and file is left as the caller had it.
    if (Status status = m_files.Open(opened, path.Path(), mode); !status.ok()) return status;
    file = std::make_unique<HostReadableFile>(std::move(opened));
    return Status::OK();
}

Status HostFileStore::OpenForWrite(const Location& path, std::unique_ptr<WritableFile>& file) {
    platform::File opened;
    // modeCreate lets the file be made when it is missing.
    if (Status status = m_files.Open(opened, path.Path(), platform::File::modeWrite | platform::File::modeCreate);
        !status.ok())
        return status;
    file = std::make_unique<HostWritableFile>(std::move(opened));
    return Status::OK();
}

// A single name is looked at alone instead of listing its whole folder.  A
// folder that cannot be listed is a failure unless it is known not to exist.
Status HostFileStore::List(const Location& pattern, std::vector<FileEntry>& entries) {
    entries.clear();
    const std::string& path = pattern.Path();
    // Split at the last separator of either kind. "C:\In\*.txt" gives folder "C:\In\" (separator
    // kept) and mask "*.txt"; a bare "*.txt" lists "." with that mask.
    const size_t cut = path.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
    const std::string mask = cut == std::string::npos ? path : path.substr(cut + 1);
    // An empty mask (a pattern ending in a separator) is not a single name: it goes to ListFolder,
    // not Describe.
    if (!mask.empty() && mask.find_first_of("*?") == std::string::npos) {
        FileEntry entry;
        const Status described = Describe(pattern, entry);
        if (described.ok()) entries.push_back(std::move(entry));
        return described;
    }
    const Status listed = m_files.ListFolder(folder, mask, entries);
    if (listed.ok()) return Status::OK();
    // A failed listing may have left partial entries, so they are dropped before the cause is
    // worked out.
    entries.clear();
    if (m_files.Exists(folder) == platform::Existence::absent) return Status::NotFound({});
    // Not found only when the folder is known to be missing: one that
    // vanished while it was read is a failed listing.
    if (listed.code() == Status::Code::notFound || listed.message().empty())
        return Status::IoError(listed.message().empty() ? "Listing failed." : listed.message());
    // Other failures that carry a message keep their own code and text.
    return listed;
}

Status HostFileStore::Rename(const Location& from, const Location& to, bool replace) {
    // replace picks which platform rename runs, so an existing target is either overwritten or
    // refused by the platform.
    return replace ? m_files.RenameReplace(from.Path(), to.Path()) : m_files.RenameNoReplace(from.Path(), to.Path());
}

Status HostFileStore::Remove(const Location& path) {
    return m_files.RemoveFile(path.Path());
}

Status HostFileStore::MakeFolder(const Location& folder) {
    return m_files.MakeDirs(folder.Path());
}

Status HostFileStore::SetModifiedTime(const Location& path, std::time_t modified) {
    return m_files.SetModifiedTime(path.Path(), modified);
}

Status HostFileStore::SyncFolderOf(const Location& path) {
    return m_files.SyncFolderOf(path.Path());
}

int64_t HostFileStore::FileSize(const Location& path) { return m_files.FileSize(path.Path()); }

Status HostFileStore::CopyIntoPlace(const Location& from, const Location& to, const std::string& temporary,
                                    bool failIfExists, const platform::PlacedCopy& placed) {
    return m_files.CopyFileIntoPlace(from.Path(), to.Path(), temporary, failIfExists, placed);
}

bool HostFileStore::MoveByRename(const Location& from, const Location& to, bool replace, int64_t* movedSize) {
    return m_files.MoveByRename(from.Path(), to.Path(), replace, movedSize);
}

}  // namespace pv
