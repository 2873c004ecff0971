#include "platform/HostPath.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/HostEnvironment.h"
#include "platform/Wildcard.h"

namespace pv::platform {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20; }

bool HasDrivePrefix(const std::string& path) { return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':'; }

bool HasSharePrefix(const std::string& path) { return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]); }

// Bytes that must never reach the host: control bytes, and '|' which only
// appears when credentials were not split off.
Status CheckBytes(const std::string& path) {
    for (char c : path) {
        if (IsControlByte(c)) return Status::InvalidArgument("path contains a control character");
        if (c == '|') return Status::InvalidArgument("path contains '|'");
    }
    return Status::OK();
}

std::vector<std::string> SplitComponents(std::string_view rest) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        if (end > start) parts.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Status LookupDrive(const HostEnvironment* env, char letter, std::string& folder) {
    if (env && env->DriveFolder(letter, folder)) return Status::OK();
    return Status::InvalidArgument(std::string("drive ") + AsciiUpper(letter) + ": is not in [Host Paths] Drive Map");
}

Status LookupShareRoot(const HostEnvironment* env, std::string& root) {
    if (env) root = env->ShareRoot();
    if (!root.empty()) return Status::OK();
    return Status::InvalidArgument("share paths (\\\\server\\share) cannot be used: no [Host Paths] Share Root is set");
}

// Splits a local path into the host folder it starts from (for a relative
// path the environment's relative base, "" for the current folder) and the
// text after that start.
Status SplitStart(const HostEnvironment* env, const std::string& path, std::string& base, std::string_view& rest) {
    const std::string_view view(path);
    if (HasDrivePrefix(path)) {
        rest = view.substr(2);
        return LookupDrive(env, path[0], base);
    }
    if (HasSharePrefix(path)) {
        rest = view.substr(2);
        if (rest.empty() || IsSeparator(rest.front())) return Status::InvalidArgument("share path names no server");
        return LookupShareRoot(env, base);
    }
    if (IsSeparator(path[0])) {
        base = "/";
        rest = view.substr(1);
        return Status::OK();
    }
    base = env ? env->RelativeBase() : std::string();
    rest = view;
    return Status::OK();
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string JoinAll(const std::string& base, const std::vector<std::string>& parts) {
    std::string joined = base;
    for (const auto& part : parts) joined = Join(joined, part);
    return joined;
}

bool NameExists(const std::string& hostPath) {
    struct stat st {};
    return ::lstat(hostPath.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to ASCII case:
// the name itself when it is there, else, of several candidates ("news",
// "NEWS"), the byte-wise smallest, so the choice does not depend on
// directory order.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return false;
    found.clear();
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == "..") continue;
        if (candidate == name) {
            found = name;
            return true;
        }
        if (EqualsIgnoringCase(candidate, name) && (found.empty() || candidate < found)) found = candidate;
    }
    return !found.empty();
}

using Holds = FolderCaseIndex::Holds;

// What folder holds under name without regard to case: the environment's
// index knows, or (without an environment) the folder is read each time.
Holds LookUp(HostEnvironment* env, const std::string& folder, const std::string& name) {
    if (env) return env->Names().Lookup(folder, name);
    struct stat st {};
    const bool isFolder = ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return isFolder ? Holds::maybe : Holds::noFolder;
}

// A local path split for the host: the folder its start maps to ("/" for a
// host absolute path, the relative base or "" for the current folder for a
// relative one) and the components after it.
struct SplitPath {
    std::string base;
    std::vector<std::string> parts;
    bool trailingSeparator = false;

    std::string Folder() const { return JoinAll(base, {parts.begin(), parts.end() - 1}); }
    std::string Host() const {
        std::string host = JoinAll(base, parts);
        if (trailingSeparator && (host.empty() || host.back() != '/')) host += '/';
        return host;
    }
};

Status Split(HostEnvironment* env, const std::string& path, SplitPath& split) {
    if (path.rfind("ftp://", 0) == 0 || path.rfind("ftps://", 0) == 0)
        return Status::InvalidArgument("not a local path");
    if (path.empty()) return Status::InvalidArgument("empty path");
    if (Status bytes = CheckBytes(path); !bytes.ok()) return bytes;
    std::string_view rest;
    if (Status start = SplitStart(env, path, split.base, rest); !start.ok()) return start;
    split.parts = SplitComponents(rest);
    for (const auto& part : split.parts)
        if (part == "..") return Status::InvalidArgument("path climbs out of its folder with \"..\"");
    split.trailingSeparator = IsSeparator(path.back());
    return Status::OK();
}

// Replaces each component by the entry that matches it without regard to
// case, from the first one on, where the path as written does not exist.
// Stops at the first component that is missing altogether: nothing below it
// can exist, so the rest stays as written.
void ResolveFromStart(HostEnvironment* env, SplitPath& split) {
    std::vector<std::string>& parts = split.parts;
    std::string current = split.base;
    bool asWritten = true;  // the whole path is known not to exist as written
    for (size_t index = 0; index < parts.size(); ++index) {
        std::string& part = parts[index];
        const std::string candidate = Join(current, part);
        const bool knownMissing = asWritten && index == parts.size() - 1;
        if (!knownMissing && NameExists(candidate)) {
            current = candidate;
            continue;
        }
        std::string found;
        if (LookUp(env, current, part) != Holds::maybe || !FindEntryIgnoringCase(current, part, found)) return;
        part = found;
        asWritten = false;
        current = Join(current, part);
    }
}

// The path as written does not exist.  Usually only its last name differs
// from the disk: its folder's record tells (no look at the disk at all in a
// batch that has seen the folder), and only a name that may be there in
// other letters costs a read of the folder.
void ResolveMissing(HostEnvironment* env, SplitPath& split) {
    if (split.parts.empty()) return;
    const std::string folder = split.Folder();
    std::string found;
    switch (LookUp(env, folder, split.parts.back())) {
        case Holds::no: return;
        case Holds::maybe:
            if (FindEntryIgnoringCase(folder, split.parts.back(), found)) split.parts.back() = found;
            return;
        case Holds::noFolder:
            if (split.parts.size() > 1) ResolveFromStart(env, split);
            return;
    }
}

}  // namespace

Status OnExistingHostPath(HostEnvironment* env, const std::string& path,
                          const std::function<bool(const std::string& host)>& attempt) {
    SplitPath split;
    if (Status splitting = Split(env, path, split); !splitting.ok()) return splitting;
    const std::string asWritten = split.Host();
    if (attempt(asWritten)) return Status::OK();
    const int missing = errno;
    ResolveMissing(env, split);
    const std::string resolved = split.Host();
    if (resolved != asWritten) attempt(resolved);
    else errno = missing;
    return Status::OK();
}

Status OnNewHostPath(HostEnvironment* env, const std::string& path,
                     const std::function<bool(const std::string& host)>& attempt) {
    SplitPath split;
    if (Status splitting = Split(env, path, split); !splitting.ok()) return splitting;
    const std::string asWritten = split.Host();
    if (attempt(asWritten)) return Status::OK();
    const int missing = errno;
    std::string mapped;
    if (Status status = ToNewHostPath(env, path, mapped); !status.ok()) return status;
    if (mapped != asWritten) attempt(mapped);
    else errno = missing;
    return Status::OK();
}

Status ToHostPath(HostEnvironment* env, const std::string& path, std::string& host) {
    SplitPath split;
    if (Status splitting = Split(env, path, split); !splitting.ok()) return splitting;
    if (split.parts.empty()) {
        host = split.Host();
        return Status::OK();
    }
    // A folder checked in this batch tells at once; otherwise a name that is
    // there as written (a file replaced or appended to) costs one look.
    const std::string folder = split.Folder();
    Holds known = Holds::no;
    if (env && env->Names().Known(folder, split.parts.back(), known)) {
        std::string found;
        if (known == Holds::maybe && !NameExists(JoinAll(split.base, split.parts)) &&
            FindEntryIgnoringCase(folder, split.parts.back(), found))
            split.parts.back() = found;
    } else if (!NameExists(JoinAll(split.base, split.parts))) {
        ResolveMissing(env, split);
    }
    host = split.Host();
    return Status::OK();
}

Status ToNewHostPath(HostEnvironment* env, const std::string& path, std::string& host) {
    SplitPath split;
    if (Status splitting = Split(env, path, split); !splitting.ok()) return splitting;
    // A path ending in a separator names a folder, found as any folder is.
    if (split.trailingSeparator) return ToHostPath(env, path, host);
    if (split.parts.empty()) {
        host = split.Host();
        return Status::OK();
    }
    SplitPath folder = split;
    folder.parts.pop_back();
    folder.trailingSeparator = false;
    // A folder whose names this batch has checked is there as written.
    Holds known = Holds::no;
    const bool folderChecked = env && env->Names().Known(split.Folder(), split.parts.back(), known);
    if (!folder.parts.empty() && !folderChecked && !NameExists(folder.Host())) ResolveMissing(env, folder);
    host = Join(folder.Host(), split.parts.back());
    return Status::OK();
}

namespace {

std::string WithoutTrailingSlash(std::string host) {
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host;
}

}  // namespace

void NoteHostEntryAdded(HostEnvironment* env, const std::string& hostPath) {
    if (env) env->Names().NoteAdded(hostPath);
}

void NoteHostEntryRemoved(HostEnvironment* env, const std::string& hostPath) {
    if (env) env->Names().NoteRemoved(hostPath);
}

void NoteHostFolderSeen(HostEnvironment* env, const std::string& hostPath, const struct stat& st) {
    if (env) env->Names().Observed(WithoutTrailingSlash(hostPath), st);
}

Status CheckSafeFileName(const std::string& name) {
    if (name.empty()) return Status::InvalidArgument("empty file name");
    if (name == "." || name == "..")
        return Status::InvalidArgument("file name \"" + name + "\" names a folder, not a file");
    for (char c : name) {
        if (IsControlByte(c)) return Status::InvalidArgument("file name contains a control character");
        if (c == '/' || c == '\\' || c == '|')
            return Status::InvalidArgument(std::string("file name contains '") + c + "'");
    }
    return Status::OK();
}

}  // namespace pv::platform
