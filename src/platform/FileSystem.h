#pragma once
// File-system operations on paths as the operator wrote them, mapped
// through one host environment (HostFiles).  Failures come back as a
// Status (its message the error text), never as exceptions: a path that
// cannot be mapped or is unsafe is invalidArgument, a file or folder the
// operation needs that is not there notFound, a file held by another
// (flock) busy, anything else ioError.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace pv::platform {

enum class Existence { absent, present, unknown };

// What an entry is in itself: a symbolic link is a link, whatever it
// points to (or when it points nowhere).
enum class EntryKind { regularFile, folder, symbolicLink, namedPipe, socket, device };

struct DirEntry {
    std::string name;
    bool isDirectory = false;  // a folder, or a link to one
    int64_t size = 0;
    std::time_t modified = 0;
    EntryKind kind = EntryKind::regularFile;
};

// What a copy into place may set on the copy, and what it tells of it.
struct PlacedCopy {
    // The copy's modified time: the source's (keepSourceTime), or this one
    // (when not negative); otherwise the time it was made.
    bool keepSourceTime = false;
    std::time_t modified = -1;
    int64_t* size = nullptr;  // receives the size of the copy
    // The caller renames the copy again and flushes the folder after that
    // rename (SyncFolderOf): the copy's own folder flush would be a second.
    bool callerSyncsFolder = false;
    // The source arrived in an input folder: a symbolic link at its name is
    // refused, not followed.
    bool refuseLinkedSource = false;
    // Called as the bytes move, with the bytes copied so far.
    std::function<void(int64_t)> progress;
};

class HostEnvironment;
class File;

// The host's files as the operator's paths name them, seen through one host
// environment (its drive map, share root, relative base and the index of
// folder names).  Cheap to copy; it holds no more than the environment's
// address, and the environment must outlive it.  Made without one, it maps
// only host paths (drive and share paths are refused), relative paths hang
// off the current folder, names are looked up by reading their folder each
// time, and a rename or kernel copy between two folders is tried every time.
class HostFiles {
public:
    HostFiles() = default;
    explicit HostFiles(HostEnvironment* environment) : m_environment(environment) {}
    HostEnvironment* Environment() const { return m_environment; }

    // Maps a path as ToHostPath / ToNewHostPath (HostPath.h) do, through
    // this environment.
    Status ToHostPath(const std::string& path, std::string& host) const;
    Status ToNewHostPath(const std::string& path, std::string& host) const;
    // Opens file at path (see File::OpenHost for the modes).
    Status Open(File& file, const std::string& path, unsigned mode) const;

    // Whether a file or folder exists.  "unknown" when the question could not be
    // answered (permission denied on a parent, unmapped path, I/O error).
    Existence Exists(const std::string& path) const;
    bool PathExists(const std::string& path) const;  // Exists(path) == present
    bool IsDirectory(const std::string& path) const;

    // Creates the folder and all missing parents; ok when it exists afterwards.
    Status MakeDirs(const std::string& path) const;
    // Removes a file; ok only when the file is known to be absent afterwards
    // (a file that was not there is ok too).
    Status RemoveFile(const std::string& path) const;
    // Renames, replacing an existing target atomically.
    Status RenameReplace(const std::string& from, const std::string& to) const;
    // Renames only when the target does not exist (never replaces).
    Status RenameNoReplace(const std::string& from, const std::string& to) const;
    // Whether the file exists and may be run by us.
    bool IsExecutable(const std::string& path) const;
    // Size in bytes, or -1 when the file cannot be examined.
    int64_t FileSize(const std::string& path) const;

    // Last-modified time, or -1 when the file cannot be examined.
    std::time_t ModifiedTime(const std::string& path) const;
    // Sets the last-modified time (the access time is left alone).
    Status SetModifiedTime(const std::string& path, std::time_t modified) const;

    // One entry, found without listing its folder (the name is the one on disk,
    // which may differ from the path in letter case).  NotFound (without a
    // message) when nothing is there; otherwise a failure says why it is not
    // known (an unmapped drive, "Permission denied").
    Status DescribeEntry(const std::string& path, DirEntry& entry) const;

    // The entries of folder whose names match the wildcard pattern (Windows rules,
    // see WildcardMatch; an empty pattern means "*"), without "." and "..", sorted
    // by name without regard to ASCII case (equal names then byte-wise), so the
    // order is the same on every pass.  Symbolic links are described by their
    // target (kind aside); a dangling link is listed as a file of size 0.  A failure
    // when the folder cannot be read, which is not the same as an empty folder.
    Status ListFolder(const std::string& folder, const std::string& pattern, std::vector<DirEntry>& out) const;

    // Makes the entries of the folder holding path (a file's name made, renamed
    // or removed there) survive a power cut: one fsync of the folder.
    Status SyncFolderOf(const std::string& path) const;

    // Every copy below is on disk when it returns ok: its bytes are flushed
    // (one fdatasync) before it is closed, and its folder (one fsync) once it
    // has its final name - a copy is what lets its source be deleted.

    // Copies the bytes of one file to another through a fixed-size buffer.
    // failIfExists: an existing target is an error and is left untouched;
    // otherwise it is replaced.  A target left incomplete by a failure is removed.
    // Only the contents are copied: the target gets a new modified time.
    Status CopyFileContents(const std::string& from, const std::string& to, bool failIfExists) const;

    // Copies as CopyFileContents does, but into `temporary` (a new name in the
    // target's folder) first, which is then renamed to the target in one step -
    // replacing it, or never (failIfExists) - so that no reader, and no crash,
    // ever leaves part of the file under the target's name.  The temporary file
    // is removed again on failure; a copy in place whose folder could not be
    // flushed stays there, and the result is a failure all the same.
    Status CopyFileIntoPlace(const std::string& from, const std::string& to, const std::string& temporary,
                             bool failIfExists, const PlacedCopy& placed = {}) const;

    // Moves a file by renaming it, where that leaves exactly what copying it and
    // then removing the source would: both names on one file system, the source
    // a regular file owned by this user with no other name (hard link), the
    // target not the source itself.  An existing target is replaced atomically
    // (or, without replace, makes the move fail), and the moved file gets the
    // permissions a copy would get.  False when the file was not moved - nothing
    // was changed, and the caller copies instead (which also reports whatever
    // made the rename fail).  movedSize receives the size of the file moved.
    // As a copy, the moved file is on disk when it returns true: its bytes are
    // flushed before the rename and the target's folder after it.  The source's
    // folder is not: should a power cut bring the old name back, the file is
    // there twice, never lost.
    bool MoveByRename(const std::string& from, const std::string& to, bool replace = true, int64_t* movedSize = nullptr) const;

private:
    HostEnvironment* m_environment = nullptr;
};

}  // namespace pv::platform
