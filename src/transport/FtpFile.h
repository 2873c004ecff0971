#pragma once
// CFTPFile: the one class through which the service opens, reads, writes,
// copies, tests, lists, renames, deletes and creates files and folders, on
// local paths, share paths and "ftp://" URLs alike.  A path may carry FTP
// credentials as "PATH|ID|PASSWORD|"; they are taken out before use and never
// shown.  FTP files are opened through a temporary local copy.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "transport/FileAccess.h"
#include "transport/FileString.h"
#include "transport/FtpPath.h"
#include "transport/Location.h"

namespace pv {

// The in-flight record's key for the hidden copy being written (FileAccess).
inline constexpr const char* kInFlightCopy = "copy";
// Its key for a page's work file while it is written (a name ending in
// ".part", which is never taken for anything once its writer is gone).
inline constexpr const char* kInFlightWorkFile = "work file";

// Notes a local file that is written under a name of its own (a hidden copy,
// a work file) in the in-flight record for as long as the note lives, so that
// a start after a crash removes what the dead process left half-written.
// Files on FTP servers are not noted: the record never holds credentials.
class InFlightNote {
public:
    InFlightNote(FileAccess& access, const char* key, const Location& file) : m_access(access), m_key(key) {
        m_noted = !file.IsFtp();
        if (m_noted) m_access.NoteInFlight(m_key, file.Path());
    }
    ~InFlightNote() {
        if (m_noted) m_access.ClearInFlight(m_key);
    }
    InFlightNote(const InFlightNote&) = delete;
    InFlightNote& operator=(const InFlightNote&) = delete;

private:
    FileAccess& m_access;
    const char* m_key;
    bool m_noted;
};

class CFTPFile : public CFileString {
public:
    explicit CFTPFile(FileAccess& access);
    ~CFTPFile() override;

    // --- operations on paths -------------------------------------------------
    bool CopyFile(const std::string& source, const std::string& destination, bool failIfExists = false);
    // Moves a local file to a local destination by renaming it, where that
    // leaves what CopyFile and then removing the source would (see
    // platform::MoveByRename); the destination's modified time follows the
    // rule of a local copy.  False (nothing changed: copy instead) for FTP
    // paths and wherever a rename cannot stand in for the copy.  Without
    // replace an existing destination is never replaced (the move fails).
    bool MoveLocalFile(const std::string& source, const std::string& destination, bool replace = true);
    bool GetFTPFile(const std::string& source, const std::string& local);
    bool PutFTPFile(const std::string& local, const std::string& destination);
    // A file of at least minSize bytes, or (path ending in a separator) a folder.
    bool Exist(const std::string& path, int64_t minSize = 0);
    // The same question, with "unknown" when a listing or lookup failed.
    // foundSize, when given, receives the size of the file found.
    platform::Existence ExistState(const std::string& path, int64_t minSize = 0, int64_t* foundSize = nullptr);
    // Whether a folder exists: a local test, or "CWD" on the FTP server (a
    // listing cannot tell an empty folder from a missing one on every server).
    platform::Existence FolderExists(const std::string& folder);
    int FindFirst(const std::string& pattern, std::string& name, bool* found = nullptr, int level = 0,
                  bool* busy = nullptr);
    std::string FindNext(int handle, int level = 0);
    int FindClose(int handle, int level = 0);
    int64_t GetFindFileSize(int handle);
    std::time_t GetFindFileTime(int handle);
    // What the entry found is in itself (a local symbolic link, named pipe
    // ...); FTP listings pass over what may be a folder or link, so an FTP
    // entry counts as a regular file.
    platform::EntryKind GetFindFileKind(int handle);
    int64_t GetFileSize(const std::string& path);
    // 0 on success (the file is known to be gone), -1 otherwise.
    int Remove(const std::string& path);
    // A local rename never replaces an existing file, unless replace says so
    // (then in one step); an FTP server decides for itself.
    int Rename(const std::string& oldPath, const std::string& newPath, bool replace = false);
    // Local copies made by this object leave the flush of their folder to
    // the caller, who renames them once more and then calls SyncFolderOf:
    // one folder flush per copy.
    void LeaveFolderSyncToCaller() { m_bCallerSyncsFolder = true; }
    // Flushes the local folder holding path, so that its names survive a
    // power cut (an FTP path: the server keeps its own).
    bool SyncFolderOf(const Location& path);
    int mkdir(const std::string& folder);
    int mkdirInternal(const std::string& folder);

    // --- the same operations on locations ------------------------------------
    // The operations on text above read each path once into a location and
    // come here.  The credentials come with each location and are kept for
    // the paths without credentials that follow.  A location with a problem
    // is refused: the operation fails with the problem as its error text.
    bool CopyFile(const Location& source, const Location& destination, bool failIfExists = false);
    bool MoveLocalFile(const Location& source, const Location& destination, bool replace = true);
    platform::Existence ExistState(const Location& path, int64_t minSize = 0, int64_t* foundSize = nullptr);
    platform::Existence FolderExists(const Location& folder);
    // Lists the entries of folder that match the wildcard pattern.
    int FindFirst(const Location& folder, const std::string& pattern, std::string& name);
    int64_t GetFileSize(const Location& path);
    int Remove(const Location& path);
    int Rename(const Location& oldPath, const Location& newPath, bool replace = false);
    int mkdir(const Location& folder);
    int mkdirInternal(const Location& folder);
    // What Remove, Rename and mkdirInternal do, with the outcome as a Status
    // (its message is what they put in ErrorText).
    Status RemoveFile(const Location& path);
    Status RenameFile(const Location& oldPath, const Location& newPath, bool replace = false);
    Status MakeFolder(const Location& folder);
    // What CopyFile, GetFTPFile and PutFTPFile do, with the outcome as a
    // Status (its message is what they put in ErrorText).
    Status Copy(const Location& source, const Location& destination, bool failIfExists = false);
    Status Download(const Location& source, const std::string& local);
    Status Upload(const std::string& local, const Location& destination);
    bool GetFTPFile(const Location& source, const std::string& local);
    bool PutFTPFile(const std::string& local, const Location& destination);
    using CFileString::Open;
    bool Open(const Location& path, unsigned mode) { return OpenFile(path, mode).ok(); }
    // What Open does, with the outcome as a Status.  A refused location's
    // words, and how the download of an FTP file went, are the error text
    // too; a local file that cannot be opened leaves the error text as it was.
    Status OpenFile(const Location& path, unsigned mode);
    int GetNextNumber(const Location& folder);
    std::string GetNextNumberText(const Location& folder);

    // --- the open file -------------------------------------------------------
    Status OpenFile(const std::string& path, unsigned mode) override;
    // A close that uploads says how the upload went in the error text, as a
    // copy does; one that uploads nothing and went well leaves the error text
    // as it was.  A failure's words are the error text too.
    Status CloseFile() override;
    // Closes the file and lets go of what was written to an FTP file: it is
    // never uploaded (a local file keeps what was written).
    void Abandon();
    // Flushes what was written to a local file to disk (one fdatasync);
    // an FTP file is uploaded whole by Close.
    bool SyncData();
    int64_t Read(void* destination, int64_t count) override;
    bool Write(const void* data, int64_t count) override;
    bool ReadLine(std::string& text) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t SeekToEnd() { return Seek(0, seekEnd); }
    int64_t GetPosition() override;
    bool WriteText(const std::string& text) override;

    bool MakeTempName(std::string& path);
    int GetNextNumber(const std::string& folder);
    std::string GetNextNumberText(const std::string& folder);

    const std::string& ErrorText() const { return m_strErrorText; }
    // The host's files as this object maps local paths.
    const platform::HostFiles& Host() const { return m_access.Host(); }
    void SetSkipDestinationSizeCheck(bool skip) { m_bSkipDestSizeCheck = skip; }
    // Local sources of copies and uploads made by this object arrived in an
    // input folder: a symbolic link at a source's name is refused.
    void RefuseLinkedSources() { m_bRefuseLinkedSources = true; }
    // The size the last FTP transfer's destination was seen to have when it
    // was checked against the source; -1 when it was not checked.
    int64_t CheckedDestinationSize() const { return m_nCheckedDestinationSize; }
    // The size of what the last CopyFile or MoveLocalFile put in place, as
    // that operation saw it (an FTP copy: the size checked); -1 when it did
    // not see it.
    int64_t DeliveredSize() const { return m_nDeliveredSize; }
    void SetCredentials(const std::string& user, const std::string& password);
    const std::string& FtpUser() const { return m_strFtpUser; }
    const std::string& FtpPassword() const { return m_strFtpPassword; }

private:
    std::string m_strErrorText;
    std::vector<std::string> m_strErrorMailAttachments;

    // Whether the location can be used (the failure says why not); takes its
    // credentials when it has some.
    Status Accept(const Location& location);
    Location AsUser(const Location& location) const;
    int Outcome(const Status& status);
    bool Succeeded(const Status& status);
    Status TransferWithRetry(const Location& remote, const Location& local, bool get);
    Status TransferAttempt(const Location& remote, const Location& local, bool get);
    Status TransferSourceSize(const Location& url, const Location& localFile, bool get, int64_t& size);
    Status CheckTransferredSize(const Location& url, const Location& localFile, bool get, int64_t sourceSize);
    Status CopyLocal(const Location& source, const Location& destination, bool failIfExists);
    Status RemovePartialUpload(const Location& url, const Status& failure);
    Status CopyFtpToFtp(const Location& source, const Location& destination);
    Status MailCopyFailure(const Status& failure, const std::string& message, const Location& attachment);
    int FindFirstMatching(const Location& pattern, std::string& name, bool* found = nullptr, int level = 0,
                          bool* busy = nullptr);
    void ListInto(const Location& pattern, FindSlot& slot);
    static std::string ServerReply(const std::string& reply);
    int NextNumberIn(const Location& folder);
    static std::string NumberText(int number);

    bool FillReadBuffer(int64_t wanted);
    void ConsumeRead(int64_t count);
    char BufferedByte(int64_t index) const;  // from the read offset; index < m_available
    void ConsumeLineEnd();
    void DropReadLayer();
    Status OpenFtp(const Location& path, unsigned mode);
    Status CloseOpenFile();

    FileAccess& m_access;
    std::string m_strFtpUser;
    std::string m_strFtpPassword;
    bool m_bSkipDestSizeCheck = false;
    bool m_bRefuseLinkedSources = false;
    bool m_bCallerSyncsFolder = false;
    int64_t m_nCheckedDestinationSize = -1;
    int64_t m_nDeliveredSize = -1;
    bool m_bUploadMayBePartial = false;  // a failed upload may have left a file behind
    int m_nNestingDepth = 0;

    // The open file.
    Location m_openPath;
    bool m_bIsFtp = false;
    bool m_bKnownAbsent = false;
    Location m_tempCopy;
    unsigned m_openMode = 0;
    std::vector<char> m_readBuffer;
    int64_t m_available = 0;
    int64_t m_readOffset = 0;
    int64_t m_position = 0;
    bool m_endOfFile = false;
    bool m_readLayerUsed = false;
};

}  // namespace pv
