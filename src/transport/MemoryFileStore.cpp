/*
 * Keeps a FileStore wholly in memory. Files are a map from a normalised key to their bytes and
 * modified time, folders are a set of keys, and m_now stamps every write. Each operation first
 * turns the Location's Path() into a key with "/" separators and no trailing one, so "a\b\" and
 * "a/b" are the same entry. A writer adds an empty file when it is opened and replaces it with its
 * bytes on Close, so the file reads as empty until then. Contents gives a file's bytes back for
 * inspection.
 */
#include "transport/MemoryFileStore.h"

#include <algorithm>
#include <cstring>

#include "platform/Wildcard.h"

namespace pv {

namespace {

// The text after the last "/", or the whole key when there is none.
std::string NameOf(const std::string& key) {
    const size_t cut = key.rfind('/');
    return cut == std::string::npos ? key : key.substr(cut + 1);
}

class MemoryReadableFile : public ReadableFile {
public:
    explicit MemoryReadableFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    Status Read(void* buffer, int64_t count, int64_t& read) override {
        // The reader holds its own copy of the bytes taken at open. With 10 bytes, offset 8 and
        // count 5, read is 2 and the offset moves to 10; at the end, read is 0 and the status is
        // still ok.
        read = std::min<int64_t>(count, static_cast<int64_t>(m_bytes.size() - m_at));
        std::memcpy(buffer, m_bytes.data() + m_at, static_cast<size_t>(read));
        m_at += static_cast<size_t>(read);
        return Status::OK();
    }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

}  // namespace

// Written whole into the store when closed, as a copy put in place is.
class MemoryWritableFile : public WritableFile {
public:
    MemoryWritableFile(MemoryFileStore& store, std::string key) : m_store(store), m_key(std::move(key)) {}
    Status Append(const void* data, int64_t count) override {
        m_bytes.append(static_cast<const char*>(data), static_cast<size_t>(count));
        return Status::OK();
    }
    Status Close() override {
        // The whole entry is replaced by the appended bytes, stamped with the store's current time
        // and written straight into the store's m_files.
        m_store.m_files[m_key] = {std::move(m_bytes), m_store.m_now};
        return Status::OK();
    }

private:
    MemoryFileStore& m_store;
    std::string m_key;
    std::string m_bytes;
};

// "C:\In\" gives "C:/In". A lone "/" stays "/", and empty stays empty.
std::string MemoryFileStore::Key(const std::string& path) {
    std::string key = path;
    std::replace(key.begin(), key.end(), '\\', '/');
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// "a/b" gives "a" and "/a" gives "/". A key with no "/" gives the empty key, which FolderExists
// takes as the top.
std::string MemoryFileStore::ParentOf(const std::string& key) {
    const size_t cut = key.rfind('/');
    if (cut == std::string::npos) return {};
    return cut == 0 ? std::string("/") : key.substr(0, cut);
}

bool MemoryFileStore::FolderExists(const std::string& key) const {
    // The empty key and "/" always exist as roots; any other folder exists only once MakeFolder
    // has made it.
    return key.empty() || key == "/" || m_folders.contains(key);
}

Status MemoryFileStore::Describe(const Location& path, FileEntry& entry) {
    const std::string key = Key(path.Path());
    entry = FileEntry{};
    entry.name = NameOf(key);
    // Files are looked up before folders. The roots "" and "/" are in neither, so Describe gives
    // notFound for them even though FolderExists accepts them.
    if (const auto file = m_files.find(key); file != m_files.end()) {
        entry.size = static_cast<int64_t>(file->second.bytes.size());
        entry.modified = file->second.modified;
        return Status::OK();
    }
    if (!m_folders.contains(key)) return Status::NotFound({});
    entry.isDirectory = true;
    entry.kind = platform::EntryKind::folder;
    return Status::OK();
}

Status MemoryFileStore::DescribeFolder(const Location& folder) {
    return FolderExists(Key(folder.Path())) ? Status::OK() : Status::NotFound({});
}

Status MemoryFileStore::OpenForRead(const Location& path, bool, std::unique_ptr<ReadableFile>& file) {
    const auto found = m_files.find(Key(path.Path()));
    // The link flag is ignored, as every entry here is a plain file or a folder.
    if (found == m_files.end()) return Status::NotFound("cannot open " + path.Path() + ": No such file or directory");
    file = std::make_unique<MemoryReadableFile>(found->second.bytes);
    return Status::OK();
}

Status MemoryFileStore::OpenForWrite(const Location& path, std::unique_ptr<WritableFile>& file) {
    const std::string key = Key(path.Path());
    // Creating a file needs an existing parent folder and refuses a folder's own key; both cases
    // report notFound.
    if (!FolderExists(ParentOf(key)) || m_folders.contains(key))
        return Status::NotFound("cannot create " + path.Path() + ": No such file or directory");
    // An existing file is emptied at open and stamped with the current time, before any byte is
    // appended.
    m_files[key] = {{}, m_now};
    file = std::make_unique<MemoryWritableFile>(*this, key);
    return Status::OK();
}

void MemoryFileStore::ListFolder(const std::string& folder, const std::string& mask,
                                 std::vector<FileEntry>& entries) const {
    const auto add = [&](const std::string& key, bool isFolder, const StoredFile* file) {
        // Only direct children count. The folder's own key is skipped because the root "/" is its
        // own parent.
        if (ParentOf(key) != folder || key == folder) return;
        const std::string name = NameOf(key);
        // An empty mask lists every child.
        if (!mask.empty() && !platform::WildcardMatch(mask, name)) return;
        FileEntry entry;
        entry.name = name;
        entry.isDirectory = isFolder;
        entry.kind = isFolder ? platform::EntryKind::folder : platform::EntryKind::regularFile;
        if (file) entry.size = static_cast<int64_t>(file->bytes.size()), entry.modified = file->modified;
        entries.push_back(std::move(entry));
    };
    for (const auto& [key, file] : m_files) add(key, false, &file);
    for (const std::string& key : m_folders) add(key, true, nullptr);
    // Files and folders share one order: by name ignoring case, with an exact comparison breaking
    // ties so "A" and "a" always sort the same way.
    std::sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        const int order = platform::CompareIgnoringCase(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
}

Status MemoryFileStore::List(const Location& pattern, std::vector<FileEntry>& entries) {
    entries.clear();
    const std::string& path = pattern.Path();
    const size_t cut = path.find_last_of("\\/");
    const std::string mask = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::string folder = cut == std::string::npos ? std::string() : Key(path.substr(0, cut + 1));
    // A missing folder is notFound before a single name is described.
    if (!FolderExists(folder)) return Status::NotFound({});
    if (!mask.empty() && mask.find_first_of("*?") == std::string::npos) {
        FileEntry entry;
        const Status described = Describe(pattern, entry);
        if (described.ok()) entries.push_back(std::move(entry));
        return described;
    }
    ListFolder(folder, mask, entries);
    return Status::OK();
}

Status MemoryFileStore::Rename(const Location& from, const Location& to, bool replace) {
    const std::string source = Key(from.Path()), target = Key(to.Path());
    const auto file = m_files.find(source);
    if (file == m_files.end()) return Status::NotFound("cannot rename " + from.Path() + ": No such file or directory");
    if (!FolderExists(ParentOf(target)) || m_folders.contains(target))
        return Status::IoError("cannot rename " + from.Path() + " to " + to.Path() + ": No such file or directory");
    // Renaming a file onto itself succeeds with nothing changed, even without replace, once the
    // target checks have passed.
    if (source == target) return Status::OK();
    if (!replace && m_files.contains(target))
        return Status::IoError("cannot rename " + from.Path() + " to " + to.Path() + ": File exists");
    // The entry is moved out before erase frees it. With replace, an existing target is
    // overwritten.
    StoredFile moved = std::move(file->second);
    m_files.erase(file);
    m_files[target] = std::move(moved);
    return Status::OK();
}

Status MemoryFileStore::Remove(const Location& path) {
    const std::string key = Key(path.Path());
    // Removing a missing file is not an error; only a folder is refused.
    if (m_folders.contains(key)) return Status::IoError("cannot remove " + path.Path() + ": Is a directory");
    m_files.erase(key);
    return Status::OK();
}

Status MemoryFileStore::MakeFolder(const Location& folder) {
    std::vector<std::string> missing;
    // Walks up from the folder to the first one that exists, collecting each missing level. A file
    // at any level stops the walk before anything is inserted, so a failure leaves the store as it
    // was. Making "a/b/c" with only "a" present inserts "a/b/c" and "a/b".
    for (std::string at = Key(folder.Path()); !FolderExists(at); at = ParentOf(at)) {
        if (m_files.contains(at)) return Status::IoError("cannot make folder " + folder.Path() + ": File exists");
        missing.push_back(at);
    }
    m_folders.insert(missing.begin(), missing.end());
    return Status::OK();
}

Status MemoryFileStore::SetModifiedTime(const Location& path, std::time_t modified) {
    const auto file = m_files.find(Key(path.Path()));
    // Folders carry no time, so only a file's time can be set.
    if (file == m_files.end()) return Status::NotFound("cannot set the time of " + path.Path() + ": No such file");
    file->second.modified = modified;
    return Status::OK();
}

// There is nothing to flush in memory, so this always succeeds.
Status MemoryFileStore::SyncFolderOf(const Location&) { return Status::OK(); }

std::string MemoryFileStore::Contents(const Location& path) const {
    const auto file = m_files.find(Key(path.Path()));
    // A missing file gives the same empty text as an empty one.
    return file == m_files.end() ? std::string() : file->second.bytes;
}

}  // namespace pv
