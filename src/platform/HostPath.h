#pragma once
// Turns a path as the operator wrote it (Windows form in settings files:
// "C:\News\In\", "\\server\share\x", or a plain host path) into a host path.
// This is the one place where that happens.
#include <functional>
#include <map>
#include <string>

#include "platform/Status.h"

struct stat;

namespace pv::platform {

class HostEnvironment;

struct PathMapSettings {
    // Drive letter (upper case) -> host folder, e.g. 'C' -> "/srv/pressvane/c".
    std::map<char, std::string> drives;
    // Host folder where "\\server\share" trees are mounted: "\\srv\news\a"
    // becomes shareRoot + "/srv/news/a".  Empty: UNC paths cannot be mapped.
    std::string shareRoot;
};

// The map lives in a HostEnvironment (HostEnvironment.h), as does the index
// of folder names that keeps case-insensitive lookups cheap; each function
// takes the environment to map through (null: none, see HostFiles).
//
// Maps a local path to a host path:
//   "X:\a\b", "x:/a/b", "X:"   drive table folder + "/a/b"
//   "\\server\share\a"         shareRoot + "/server/share/a"
//   "/a/b"                     host absolute, as written
//   anything else              relative: under the environment's
//                              relative base (the working folder), else
//                              relative to the current folder
// Backslashes become '/', a trailing separator is kept.  When the result does
// not exist as written, each component is looked up in its folder without
// regard to ASCII case; components that do not exist keep their spelling.
// invalidArgument, with the reason, for "ftp://" paths, an unmapped drive, a
// UNC path without share root, a ".." component, '|' or control bytes.  The
// reason never repeats the path (it may carry credentials); callers add context.
Status ToHostPath(HostEnvironment* env, const std::string& path, std::string& host);

// Maps the path of an entry about to be made (a created file, the target of
// a rename or copy): its folders are found as ToHostPath finds them, but its
// own name is always the one written (a path ending in a separator names a
// folder and maps as ToHostPath maps it).  A name that differs only in case from
// an existing entry ("news.txt" beside "News.txt") is a different file, which
// a new file must never replace.
Status ToNewHostPath(HostEnvironment* env, const std::string& path, std::string& host);

// The platform's own file operations map a path when they use it, and look
// at the disk only where the operation itself cannot tell.  A name about to
// be made is mapped by ToNewHostPath.  An operation on an entry that exists goes through
// OnExistingHostPath: attempt runs on the host path as written and returns
// false when that path does not exist (errno ENOENT or ENOTDIR); it then
// runs again on the path with each component looked up without regard to
// case, when that differs (errno is left as the last attempt left it).
// Refused (InvalidArgument, with the reason) when the path cannot be mapped;
// ok once attempt has run.
Status OnExistingHostPath(HostEnvironment* env, const std::string& path,
                          const std::function<bool(const std::string& host)>& attempt);
// The same for an entry about to be made: attempt runs on the path as
// written, and again on the path ToNewHostPath maps when its folder is not
// there as written (attempt returned false with ENOENT or ENOTDIR) and the
// mapping differs.  No look at the disk when the folder is there as written.
Status OnNewHostPath(HostEnvironment* env, const std::string& path,
                     const std::function<bool(const std::string& host)>& attempt);
// This process made, or removed, the entry at hostPath; a folder was just
// examined (st: what stat said).  Keeps the folder name index current.
void NoteHostEntryAdded(HostEnvironment* env, const std::string& hostPath);
void NoteHostEntryRemoved(HostEnvironment* env, const std::string& hostPath);
void NoteHostFolderSeen(HostEnvironment* env, const std::string& hostPath, const struct stat& st);

// Whether a single file name taken from input (a listing, a story, a cart
// chunk) may be used inside a folder: not empty, not "." or "..", and free of
// '/', '\', '|' and control bytes.  InvalidArgument with the reason otherwise.
Status CheckSafeFileName(const std::string& name);

}  // namespace pv::platform
