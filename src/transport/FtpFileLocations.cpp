// CFTPFile's operations on paths as text: each reads the text once into a
// location - credentials taken out, nothing refused but credentials written
// badly, as these operations always did - and hands it to the operation on
// locations.
#include "transport/FtpFile.h"

namespace pv {

namespace {

// Every text overload below goes through this parse, so a path that is only partly valid still
// reaches the location operation, carrying any fault in its Problem.
Location AsLocation(const std::string& text) { return Location::ParseWithoutPathChecks(text); }

}  // namespace

bool CFTPFile::CopyFile(const std::string& source, const std::string& destination, bool failIfExists) {
    return CopyFile(AsLocation(source), AsLocation(destination), failIfExists);
}

bool CFTPFile::MoveLocalFile(const std::string& source, const std::string& destination, bool replace) {
    return MoveLocalFile(AsLocation(source), AsLocation(destination), replace);
}

bool CFTPFile::GetFTPFile(const std::string& source, const std::string& local) {
    return GetFTPFile(AsLocation(source), local);
}

bool CFTPFile::PutFTPFile(const std::string& local, const std::string& destination) {
    return PutFTPFile(local, AsLocation(destination));
}

bool CFTPFile::Exist(const std::string& path, int64_t minSize) {
    // Only a present state counts as existing; any other existence state gives false.
    return ExistState(AsLocation(path), minSize) == platform::Existence::present;
}

platform::Existence CFTPFile::ExistState(const std::string& path, int64_t minSize, int64_t* foundSize) {
    return ExistState(AsLocation(path), minSize, foundSize);
}

platform::Existence CFTPFile::FolderExists(const std::string& folder) { return FolderExists(AsLocation(folder)); }

int CFTPFile::FindFirst(const std::string& pattern, std::string& name, bool* found, int level, bool* busy) {
    return FindFirstMatching(AsLocation(pattern), name, found, level, busy);
}

int CFTPFile::FindFirst(const Location& folder, const std::string& pattern, std::string& name) {
    // The pattern is joined onto the folder, and only the location and the name are passed on.
    return FindFirstMatching(folder.Join(pattern), name);
}

int64_t CFTPFile::GetFileSize(const std::string& path) { return GetFileSize(AsLocation(path)); }

int CFTPFile::Remove(const std::string& path) { return Remove(AsLocation(path)); }

int CFTPFile::Rename(const std::string& oldPath, const std::string& newPath, bool replace) {
    return Rename(AsLocation(oldPath), AsLocation(newPath), replace);
}

int CFTPFile::mkdir(const std::string& folder) { return mkdir(AsLocation(folder)); }

int CFTPFile::mkdirInternal(const std::string& folder) { return mkdirInternal(AsLocation(folder)); }

Status CFTPFile::OpenFile(const std::string& path, unsigned mode) { return OpenFile(AsLocation(path), mode); }

// Unlike the Location overloads, which stop with the Problem's text, these two call NextNumberIn
// directly, so a path with badly written credentials still gets a number.
int CFTPFile::GetNextNumber(const std::string& folder) { return NextNumberIn(AsLocation(folder)); }

std::string CFTPFile::GetNextNumberText(const std::string& folder) { return NumberText(NextNumberIn(AsLocation(folder))); }

bool CFTPFile::SyncFolderOf(const Location& path) {
    if (path.IsFtp()) return true;
    // The store's sync runs only when Accept's outcome is 0, through the short-circuit of &&; for
    // an FTP path neither is asked.
    return Outcome(Accept(path)) == 0 && Outcome(m_access.Store().SyncFolderOf(path)) == 0;
}

}  // namespace pv
