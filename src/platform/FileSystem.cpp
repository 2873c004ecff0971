#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CrossDeviceFolders.h"
#include "platform/HostEnvironment.h"
#include "platform/ExistingFileOpen.h"
#include "platform/HostPath.h"
#include "platform/Wildcard.h"

namespace pv::platform {

namespace {

std::string WithoutTrailingSeparator(std::string host) {
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host;
}

bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

// One look at an existing path (stat, or lstat without follow); rc and
// errno as the call left them, host the host path it looked at.
struct Look {
    Status mapped;  // refused when the path cannot be mapped
    int rc = -1;
    int error = 0;
    std::string host;
};

Look LookAt(HostEnvironment* env, const std::string& path, struct stat& st, bool follow, bool keepTrailingSeparator = false) {
    Look look;
    look.mapped = OnExistingHostPath(
        env, path,
        [&](const std::string& host) {
            look.host = host;
            const std::string target = keepTrailingSeparator ? host : WithoutTrailingSeparator(host);
            look.rc = follow ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st);
            look.error = look.rc == 0 ? 0 : errno;
            if (look.rc == 0 && S_ISDIR(st.st_mode)) NoteHostFolderSeen(env, target, st);
            return look.rc == 0 || !IsMissing(look.error);
        });
    errno = look.error;
    return look;
}

// The failure errno tells of: notFound when the call found nothing there.
Status ErrnoFailure(const std::string& what, const std::string& path) {
    const int error = errno;
    std::string text = what + " " + path + ": " + std::strerror(error);
    return error == ENOENT ? Status::NotFound(std::move(text)) : Status::IoError(std::move(text));
}

// A file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes now; false when the close reported an error (a lost write).
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regularFile;
    if (S_ISDIR(mode)) return EntryKind::folder;
    if (S_ISLNK(mode)) return EntryKind::symbolicLink;
    if (S_ISFIFO(mode)) return EntryKind::namedPipe;
    if (S_ISSOCK(mode)) return EntryKind::socket;
    return EntryKind::device;
}

// Size and time of one folder entry, following a symbolic link (a dangling
// link counts as an empty file), and its own kind.  False when the entry
// vanished.
bool DescribeEntryAt(int folderFd, const char* name, DirEntry& entry) {
    struct stat st {};
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    entry.kind = KindOf(st.st_mode);
    struct stat target {};
    if (entry.kind == EntryKind::symbolicLink) {
        if (::fstatat(folderFd, name, &target, 0) == 0) st = target;
        else st.st_size = 0;
    }
    entry.name = name;
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    entry.modified = st.st_mtime;
    return true;
}

bool ListingOrder(const DirEntry& a, const DirEntry& b) {
    const int order = CompareIgnoringCase(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
}

bool ReadBlock(int fd, char* buffer, size_t capacity, ssize_t& got) {
    do {
        got = ::read(fd, buffer, capacity);
    } while (got < 0 && errno == EINTR);
    return got >= 0;
}

bool WriteAll(int fd, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The kernel copies (and may share blocks) without the data passing through
// us; file systems that cannot do that fall back to the read/write loop.
enum class KernelCopy { done, failed, unsupported };

using ByteProgress = std::function<void(int64_t)>;

KernelCopy CopyInKernel(int source, int target, int64_t& size, const ByteProgress& progress) {
    // Moderate steps, so that progress can be told while a large file copies.
    constexpr size_t kStep = 64 << 20;
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(source, nullptr, target, nullptr, kStep, 0);
        if (n > 0) {
            size += n;
            if (progress) progress(size);
            continue;
        }
        if (n == 0) return KernelCopy::done;
        if (errno == EINTR) continue;
        const bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
        return first && unsupported ? KernelCopy::unsupported : KernelCopy::failed;
    }
}

// What the environment has found of the pair of folders; without one every
// way is tried.
bool KnownToFail(HostEnvironment* env, CrossDeviceFolders::Way way, const std::string& hostFrom,
                 const std::string& hostTo) {
    return env && env->CrossDevice().KnownToFail(way, hostFrom, hostTo);
}

void NoteFailed(HostEnvironment* env, CrossDeviceFolders::Way way, const std::string& hostFrom,
                const std::string& hostTo) {
    if (env) env->CrossDevice().NoteFailed(way, hostFrom, hostTo);
}

// Adds the bytes copied to size.
Status CopyBytes(HostEnvironment* env, int source, int target, const std::string& hostFrom, const std::string& hostTo,
                 int64_t& size, const ByteProgress& progress) {
    constexpr auto kernelCopy = CrossDeviceFolders::Way::kernelCopy;
    if (!KnownToFail(env, kernelCopy, hostFrom, hostTo)) {
        switch (CopyInKernel(source, target, size, progress)) {
        case KernelCopy::done: return Status::OK();
        case KernelCopy::failed: return ErrnoFailure("cannot copy", hostFrom + " to " + hostTo);
        case KernelCopy::unsupported: NoteFailed(env, kernelCopy, hostFrom, hostTo); break;
        }
    }
    constexpr size_t bufferSize = 256 * 1024;
    const auto buffer = std::make_unique<char[]>(bufferSize);
    for (;;) {
        ssize_t got = 0;
        if (!ReadBlock(source, buffer.get(), bufferSize, got)) return ErrnoFailure("cannot read", hostFrom);
        if (got == 0) return Status::OK();
        if (!WriteAll(target, buffer.get(), static_cast<size_t>(got))) return ErrnoFailure("cannot write", hostTo);
        size += got;
        if (progress) progress(size);
    }
}

// One fdatasync, retried when a signal cut it short.
bool SyncData(int fd) {
    int rc = 0;
    do {
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The folder holding host (a path without a trailing separator), flushed so
// that a name made, renamed or removed in it is on disk.
Status SyncHostFolder(const std::string& host) {
    const size_t cut = host.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : host.substr(0, cut);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen()) return ErrnoFailure("cannot open folder", folder);
    int rc = 0;
    do {
        rc = ::fsync(dir.Get());
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? Status::OK() : ErrnoFailure("cannot flush folder", folder);
}

// True when hostTo already names the file that is open as the source, so
// replacing it would destroy what is about to be copied.
bool IsSameFile(const struct stat& source, const std::string& hostTo) {
    struct stat target {};
    return ::stat(hostTo.c_str(), &target) == 0 && target.st_dev == source.st_dev &&
           target.st_ino == source.st_ino;
}

void Renamed(HostEnvironment* env, const std::string& hostFrom, const std::string& hostTo) {
    NoteHostEntryRemoved(env, hostFrom);
    NoteHostEntryAdded(env, hostTo);
}

constexpr mode_t kNewFileMode = 0644;  // less the process's umask

int OpenTarget(const std::string& hostTo, bool failIfExists) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    return ::open(hostTo.c_str(), flags, kNewFileMode);
}

// The umask, read without changing it (umask() would, for a moment, for
// every thread).
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        mode_t found = 022;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            unsigned value = 0;
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "Umask: %o", &value) == 1) found = static_cast<mode_t>(value & 0777);
            std::fclose(status);
        }
        return found;
    }();
    return mask;
}

// The user the service runs as (it never changes it).
uid_t EffectiveUser() {
    static const uid_t user = ::geteuid();
    return user;
}

// A copy writes through a symbolic link at the target; a rename would
// replace the link itself.
bool IsSymbolicLink(const std::string& host) {
    struct stat st {};
    return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A rename leaves what a copy and the removal of the source would only for
// a plain file of ours with no other name.
bool SourceMayBeRenamed(const struct stat& source) {
    return S_ISREG(source.st_mode) && source.st_nlink == 1 && source.st_uid == EffectiveUser();
}

// Renames; 0, or -1 with errno.
int RenameOnHost(const std::string& hostFrom, const std::string& hostTo, bool replace) {
    if (replace) return ::rename(hostFrom.c_str(), hostTo.c_str());
    if (::renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // File systems without RENAME_NOREPLACE: link refuses an existing target.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(hostFrom.c_str(), hostTo.c_str()) != 0) return -1;
    ::unlink(hostFrom.c_str());
    return 0;
}

Status RenameHost(HostEnvironment* env, const std::string& hostFrom, const std::string& hostTo, bool replace) {
    if (RenameOnHost(hostFrom, hostTo, replace) != 0) return ErrnoFailure("cannot rename", hostFrom + " to " + hostTo);
    Renamed(env, hostFrom, hostTo);
    return Status::OK();
}

// Renames from (a path as the operator wrote it) to a host path: the source
// is looked up without regard to case only when it is not there as written.
Status RenameTo(HostEnvironment* env, const std::string& from, const std::string& hostTo, bool replace) {
    std::string hostFrom;
    int rc = -1;
    if (Status mapped = OnExistingHostPath(env, from,
                                   [&](const std::string& host) {
                                       hostFrom = host;
                                       rc = RenameOnHost(host, hostTo, replace);
                                       return rc == 0 || errno != ENOENT;
                                   });
        !mapped.ok())
        return mapped;
    if (rc != 0) return ErrnoFailure("cannot rename", hostFrom + " to " + hostTo);
    Renamed(env, hostFrom, hostTo);
    return Status::OK();
}

// The source of a copy, opened: its host path, descriptor and description.
struct OpenSource {
    std::string host;
    int fd = -1;
    struct stat st {};
    ~OpenSource() {
        if (fd >= 0) ::close(fd);
    }
};

Status OpenCopySource(HostEnvironment* env, const std::string& from, OpenSource& source, bool refuseLink = false) {
    if (Status mapped = OnExistingHostPath(env, from,
                                   [&](const std::string& host) {
                                       source.host = host;
                                       source.fd = OpenExistingFile(host, O_RDONLY | (refuseLink ? O_NOFOLLOW : 0));
                                       return source.fd >= 0 || !IsMissing(errno);
                                   });
        !mapped.ok())
        return mapped;
    if (source.fd < 0 || ::fstat(source.fd, &source.st) != 0) {
        const int error = errno;
        std::string text = "cannot open " + source.host + ": " + OpenErrorText(error);
        return error == ENOENT ? Status::NotFound(std::move(text)) : Status::IoError(std::move(text));
    }
    if (S_ISDIR(source.st.st_mode)) return Status::IoError("cannot copy " + source.host + ": it is a folder");
    return Status::OK();
}

// Copies the bytes of the open source into hostTarget (created, or replaced
// unless failIfExists).  hostFinal is the name the copy ends up under: when
// it may exist already, the source must not be that file.  A target left
// incomplete is removed.
Status CopyHost(HostEnvironment* env, const OpenSource& source, const std::string& hostTarget, const std::string& hostFinal,
                bool failIfExists, bool finalMayExist, int64_t& size, const ByteProgress& progress = {}) {
    if (finalMayExist && IsSameFile(source.st, hostFinal))
        return Status::InvalidArgument("cannot copy " + source.host + " onto itself");
    UniqueFd target(OpenTarget(hostTarget, failIfExists));
    if (!target.IsOpen()) return ErrnoFailure("cannot create", hostTarget);
    Status status = CopyBytes(env, source.fd, target.Get(), source.host, hostTarget, size, progress);
    // Flushed once, when whole: the copy's bytes are on disk before it
    // is closed.
    if (status.ok() && !SyncData(target.Get())) status = ErrnoFailure("cannot flush", hostTarget);
    const bool flushed = status.ok();
    const bool closed = target.Close();
    if (flushed && closed) {
        NoteHostEntryAdded(env, hostTarget);
        return status;
    }
    if (flushed) status = ErrnoFailure("cannot write", hostTarget);
    ::unlink(hostTarget.c_str());
    return status;
}

// Flushes the bytes of a file about to be renamed to where it goes.
bool SyncFileData(const std::string& host) {
    UniqueFd file(::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file.IsOpen() && SyncData(file.Get());
}

// "folder\name" and "folder\other" are in the same folder as written.
bool InFolderOf(const std::string& path, const std::string& other) {
    const size_t cut = path.find_last_of("\\/");
    const size_t otherCut = other.find_last_of("\\/");
    if (cut == std::string::npos || otherCut == std::string::npos) return cut == otherCut;
    return cut == otherCut && path.compare(0, cut, other, 0, otherCut) == 0;
}

}  // namespace

Status HostFiles::ToHostPath(const std::string& path, std::string& host) const {
    return platform::ToHostPath(m_environment, path, host);
}

Status HostFiles::ToNewHostPath(const std::string& path, std::string& host) const {
    return platform::ToNewHostPath(m_environment, path, host);
}

Existence HostFiles::Exists(const std::string& path) const {
    struct stat st {};
    const Look look = LookAt(m_environment, path, st, true);
    if (!look.mapped.ok()) return Existence::unknown;
    if (look.rc == 0) return Existence::present;
    return IsMissing(look.error) ? Existence::absent : Existence::unknown;
}

bool HostFiles::PathExists(const std::string& path) const { return Exists(path) == Existence::present; }

Status HostFiles::SyncFolderOf(const std::string& path) const {
    std::string host;
    if (Status mapped = OnExistingHostPath(m_environment, path,
                                   [&](const std::string& attempt) {
                                       host = attempt;
                                       return ::access(WithoutTrailingSeparator(attempt).c_str(), F_OK) == 0 ||
                                              !IsMissing(errno);
                                   });
        !mapped.ok())
        return mapped;
    return SyncHostFolder(WithoutTrailingSeparator(host));
}

bool HostFiles::IsDirectory(const std::string& path) const {
    struct stat st {};
    const Look look = LookAt(m_environment, path, st, true);
    return look.mapped.ok() && look.rc == 0 && S_ISDIR(st.st_mode);
}

Status HostFiles::MakeDirs(const std::string& path) const {
    struct stat st {};
    if (const Look look = LookAt(m_environment, path, st, true); look.rc == 0 && S_ISDIR(st.st_mode)) return Status::OK();
    std::string host;
    if (Status mapped = platform::ToNewHostPath(m_environment, path, host); !mapped.ok()) return mapped;
    std::error_code ec;
    std::filesystem::create_directories(WithoutTrailingSeparator(host), ec);
    if (::stat(WithoutTrailingSeparator(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!ec) NoteHostEntryAdded(m_environment, host);
        return Status::OK();
    }
    std::string text = "cannot create folder " + host + ": " + (ec ? ec.message() : "not a folder");
    return ec == std::errc::no_such_file_or_directory ? Status::NotFound(std::move(text)) : Status::IoError(std::move(text));
}

Status HostFiles::RemoveFile(const std::string& path) const {
    std::string host;
    int rc = -1;
    if (Status mapped = OnExistingHostPath(m_environment, path,
                                   [&](const std::string& attempt) {
                                       host = attempt;
                                       rc = ::unlink(attempt.c_str());
                                       return rc == 0 || errno != ENOENT;
                                   });
        !mapped.ok())
        return mapped;
    if (rc == 0) {
        NoteHostEntryRemoved(m_environment, host);
        return Status::OK();
    }
    if (errno == ENOENT) return Status::OK();
    return ErrnoFailure("cannot remove", host);
}

Status HostFiles::RenameReplace(const std::string& from, const std::string& to) const {
    std::string hostTo;
    if (Status mapped = platform::ToNewHostPath(m_environment, to, hostTo); !mapped.ok()) return mapped;
    return RenameTo(m_environment, from, hostTo, true);
}

Status HostFiles::RenameNoReplace(const std::string& from, const std::string& to) const {
    std::string hostTo;
    if (Status mapped = platform::ToNewHostPath(m_environment, to, hostTo); !mapped.ok()) return mapped;
    return RenameTo(m_environment, from, hostTo, false);
}

bool HostFiles::IsExecutable(const std::string& path) const {
    int rc = -1;
    return OnExistingHostPath(m_environment, path,
                              [&](const std::string& host) {
                                  rc = ::access(host.c_str(), X_OK);
                                  return rc == 0 || !IsMissing(errno);
                              }).ok() &&
           rc == 0;
}

int64_t HostFiles::FileSize(const std::string& path) const {
    struct stat st {};
    const Look look = LookAt(m_environment, path, st, true, true);
    return look.mapped.ok() && look.rc == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::time_t HostFiles::ModifiedTime(const std::string& path) const {
    struct stat st {};
    const Look look = LookAt(m_environment, path, st, true);
    return look.mapped.ok() && look.rc == 0 ? st.st_mtime : -1;
}

Status HostFiles::SetModifiedTime(const std::string& path, std::time_t modified) const {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
    std::string host;
    int rc = -1;
    if (Status mapped = OnExistingHostPath(m_environment, path,
                                   [&](const std::string& attempt) {
                                       host = attempt;
                                       rc = ::utimensat(AT_FDCWD, WithoutTrailingSeparator(attempt).c_str(), times, 0);
                                       return rc == 0 || !IsMissing(errno);
                                   });
        !mapped.ok())
        return mapped;
    return rc == 0 ? Status::OK() : ErrnoFailure("cannot set the modified time of", host);
}

Status HostFiles::DescribeEntry(const std::string& path, DirEntry& entry) const {
    struct stat st {};
    const Look look = LookAt(m_environment, path, st, true, true);
    if (!look.mapped.ok()) return look.mapped;
    if (look.rc != 0 && IsMissing(look.error)) return Status::NotFound({});
    if (look.rc != 0) return Status::IoError(std::strerror(look.error));
    const size_t cut = look.host.find_last_of('/');
    entry.name = cut == std::string::npos ? look.host : look.host.substr(cut + 1);
    struct stat own {};
    const std::string host = WithoutTrailingSeparator(look.host);
    entry.kind = ::lstat(host.c_str(), &own) == 0 ? KindOf(own.st_mode) : KindOf(st.st_mode);
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.size = st.st_size;
    entry.modified = st.st_mtime;
    return Status::OK();
}

Status HostFiles::ListFolder(const std::string& folder, const std::string& pattern, std::vector<DirEntry>& out) const {
    out.clear();
    std::string host;
    DirHandle dir(nullptr, ::closedir);
    if (Status mapped = OnExistingHostPath(m_environment, folder,
                                   [&](const std::string& attempt) {
                                       host = attempt;
                                       dir.reset(::opendir(attempt.empty() ? "." : attempt.c_str()));
                                       return dir != nullptr || !IsMissing(errno);
                                   });
        !mapped.ok())
        return mapped;
    if (!dir) return ErrnoFailure("cannot list folder", host);
    const std::string wanted = pattern.empty() ? "*" : pattern;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(dir.get());
        if (!found) break;
        const std::string_view name(found->d_name);
        if (name == "." || name == ".." || !WildcardMatch(wanted, found->d_name)) continue;
        DirEntry entry;
        if (DescribeEntryAt(::dirfd(dir.get()), found->d_name, entry)) out.push_back(std::move(entry));
    }
    if (errno != 0) {
        out.clear();
        return ErrnoFailure("cannot read folder", host);
    }
    std::sort(out.begin(), out.end(), ListingOrder);
    return Status::OK();
}

Status HostFiles::CopyFileContents(const std::string& from, const std::string& to, bool failIfExists) const {
    OpenSource source;
    std::string hostTo;
    int64_t size = 0;
    Status status = OpenCopySource(m_environment, from, source);
    if (status.ok()) status = platform::ToNewHostPath(m_environment, to, hostTo);
    if (status.ok()) status = CopyHost(m_environment, source, hostTo, hostTo, failIfExists, !failIfExists, size);
    if (status.ok()) status = SyncHostFolder(hostTo);
    return status;
}

Status HostFiles::CopyFileIntoPlace(const std::string& from, const std::string& to, const std::string& temporary,
                                    bool failIfExists, const PlacedCopy& placed) const {
    std::string hostTo, hostTemporary;
    if (Status mapped = platform::ToNewHostPath(m_environment, to, hostTo); !mapped.ok()) return mapped;
    // The temporary name is new in the target's folder: no need to look for it there.
    if (InFolderOf(temporary, to)) {
        const size_t cut = hostTo.find_last_of('/');
        const size_t nameCut = temporary.find_last_of("\\/");
        hostTemporary = (cut == std::string::npos ? std::string() : hostTo.substr(0, cut + 1)) +
                        (nameCut == std::string::npos ? temporary : temporary.substr(nameCut + 1));
    } else if (Status mapped = platform::ToNewHostPath(m_environment, temporary, hostTemporary); !mapped.ok()) {
        return mapped;
    }
    if (failIfExists && ::access(hostTo.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return ErrnoFailure("cannot create", hostTo);
    }
    OpenSource source;
    int64_t size = 0;
    Status status = OpenCopySource(m_environment, from, source, placed.refuseLinkedSource);
    if (status.ok())
        status = CopyHost(m_environment, source, hostTemporary, hostTo, true, !failIfExists, size, placed.progress);
    if (!status.ok()) return status;
    const std::time_t modified = placed.keepSourceTime ? source.st.st_mtime : placed.modified;
    if (modified >= 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
        ::utimensat(AT_FDCWD, hostTemporary.c_str(), times, 0);
    }
    status = RenameHost(m_environment, hostTemporary, hostTo, !failIfExists);
    if (status.ok()) {
        // In place under its name: a copy whose name might not survive a
        // power cut is no copy (the file stays, the caller keeps the source).
        if (!placed.callerSyncsFolder) status = SyncHostFolder(hostTo);
        if (status.ok() && placed.size) *placed.size = size;
        return status;
    }
    if (::unlink(hostTemporary.c_str()) == 0) NoteHostEntryRemoved(m_environment, hostTemporary);
    return status;
}

bool HostFiles::MoveByRename(const std::string& from, const std::string& to, bool replace, int64_t* movedSize) const {
    std::string hostFrom, hostTo;
    struct stat st {};
    const Look look = LookAt(m_environment, from, st, false);
    hostFrom = look.host;
    if (look.rc != 0 || !SourceMayBeRenamed(st)) return false;
    // Between two file systems the caller copies: found once per pair of folders.
    bool synced = false, crossDevice = false;
    int renamed = -1;
    // Where the target does not exist yet, a rename that never replaces
    // cannot meet the source itself or a link; otherwise look first.  The
    // target's folder is taken as written until the rename finds it missing.
    const auto attempt = [&](const std::string& host) {
        hostTo = host;
        crossDevice = KnownToFail(m_environment, CrossDeviceFolders::Way::rename, hostFrom, hostTo);
        if (crossDevice || !(synced = synced || SyncFileData(hostFrom))) return true;
        renamed = ::renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE);
        return renamed == 0 || (errno != ENOENT && errno != ENOTDIR);
    };
    if (!OnNewHostPath(m_environment, to, attempt).ok() || crossDevice || !synced) return false;
    if (renamed != 0 && errno == EXDEV) {
        NoteFailed(m_environment, CrossDeviceFolders::Way::rename, hostFrom, hostTo);
        return false;
    }
    const bool looked = renamed != 0 && (errno == EEXIST || errno == EINVAL || errno == ENOSYS);
    if (looked && (replace || errno != EEXIST)) {
        if (IsSameFile(st, hostTo) || IsSymbolicLink(hostTo)) return false;
        renamed = replace ? ::rename(hostFrom.c_str(), hostTo.c_str()) : -1;
    }
    if (renamed != 0) return false;
    // A target whose name might not survive a power cut is put back: the
    // caller then copies, and reports why that failed too.
    if (!SyncHostFolder(hostTo).ok() && ::rename(hostTo.c_str(), hostFrom.c_str()) == 0) return false;
    Renamed(m_environment, hostFrom, hostTo);
    const mode_t copyMode = kNewFileMode & ~ProcessUmask();
    if ((st.st_mode & 07777) != copyMode) ::chmod(hostTo.c_str(), copyMode);
    if (movedSize) *movedSize = st.st_size;
    return true;
}

}  // namespace pv::platform

