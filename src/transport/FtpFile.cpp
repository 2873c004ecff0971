// CFTPFile: copying, testing, listing, renaming, deleting and making folders
// on local, share and FTP paths.
#include "transport/FtpFile.h"

#include "platform/Wildcard.h"
#include "transport/Credentials.h"
#include "transport/FileNames.h"
#include "transport/FtpListing.h"
#include "transport/TransferProgress.h"

namespace pv {

namespace {

std::string Format(const char* pattern, const std::string& a) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, a);
    return text;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// The same failure in other words: what became of it added to its message.
Status Reworded(const Status& failure, std::string message) {
    Status reworded;
    switch (failure.code()) {
        case Status::Code::notFound: reworded = Status::NotFound(std::move(message)); break;
        case Status::Code::invalidArgument: reworded = Status::InvalidArgument(std::move(message)); break;
        case Status::Code::refused: reworded = Status::Refused(std::move(message)); break;
        case Status::Code::busy: reworded = Status::Busy(std::move(message)); break;
        default: reworded = Status::IoError(std::move(message)); break;
    }
    return failure.detail().empty() ? reworded : reworded.WithDetail(failure.detail());
}

}  // namespace

CFTPFile::CFTPFile(FileAccess& access) : CFileString(access.Host()), m_access(access) {}

CFTPFile::~CFTPFile() {
    if (IsOpen()) Close();
}

void CFTPFile::SetCredentials(const std::string& user, const std::string& password) {
    m_strFtpUser = user;
    m_strFtpPassword = password;
}

// A location's credentials, when it has some, are the ones used from then
// on, for it and for the paths without credentials that follow.
Status CFTPFile::Accept(const Location& location) {
    if (!location.Problem().ok()) return location.Problem();
    if (location.HasCredentials()) SetCredentials(location.User(), location.Password());
    return Status::OK();
}

// A location on a server as this object reaches it: with its own
// credentials, or else with the ones given last.
Location CFTPFile::AsUser(const Location& location) const {
    if (location.HasCredentials() || m_strFtpUser.empty()) return location;
    return location.WithUser(m_strFtpUser, m_strFtpPassword);
}

// 0 or -1 for a core's outcome; a failure's words become the error text.
int CFTPFile::Outcome(const Status& status) {
    if (status.ok()) return 0;
    m_strErrorText = status.message();
    return -1;
}

// True for a core's success; a failure's words become the error text (and a
// success leaves it empty).
bool CFTPFile::Succeeded(const Status& status) {
    m_strErrorText = status.message();
    return status.ok();
}

// The server's last reply, on a line of its own after the failure it explains.
std::string CFTPFile::ServerReply(const std::string& reply) {
    return reply.empty() ? std::string() : "\nThe server replied: " + reply;
}

// ---------------------------------------------------------------------------
// Transfers

bool CFTPFile::GetFTPFile(const Location& source, const std::string& local) { return Succeeded(Download(source, local)); }

bool CFTPFile::PutFTPFile(const std::string& local, const Location& destination) {
    return Succeeded(Upload(local, destination));
}

Status CFTPFile::Download(const Location& source, const std::string& local) {
    const Location file = Location::ParseWithoutPathChecks(local);
    m_access.HostStore().Remove(file);
    const Status got = TransferWithRetry(source, file, true);
    if (!got.ok()) m_access.HostStore().Remove(file);  // never leave half a download behind
    return got;
}

Status CFTPFile::Upload(const std::string& local, const Location& destination) {
    return TransferWithRetry(destination, Location::ParseWithoutPathChecks(local), false);
}

Status CFTPFile::TransferWithRetry(const Location& remote, const Location& local, bool get) {
    if (const Status accepted = Accept(remote); !accepted.ok()) return accepted;
    if (remote.Server().empty()) return Status::InvalidArgument(Format("Invalid URL %s.", remote.Path()));
    m_bUploadMayBePartial = false;
    Status outcome = TransferAttempt(remote, local, get);
    if (!outcome.ok()) outcome = TransferAttempt(remote, local, get);  // one retry
    if (!outcome.ok() && outcome.message().empty())
        outcome = Reworded(outcome, Format("Failed to get file %s.", remote.Path()));
    if (!outcome.ok() && m_bUploadMayBePartial) outcome = RemovePartialUpload(remote, outcome);
    m_access.MarkCommandTime();
    return outcome;
}

// An upload that failed may have left part of the file under its name on the
// server, where consumers would take it for the whole file.  The failure
// comes back with what became of that part added to its words.
Status CFTPFile::RemovePartialUpload(const Location& url, const Status& failure) {
    const std::string& reason = failure.message();
    const std::string& shown = url.Path();
    const Status removed = m_access.Store().Remove(AsUser(url));
    if (removed.ok()) return Reworded(failure, reason + "\nThe partial file " + shown + " was removed from the server.");
    const std::string& why = removed.message();
    if (ExistState(url) == platform::Existence::absent) return failure;
    return Reworded(failure, reason + "\nThe partial file " + shown + " could not be removed from the server" +
                                 (why.empty() ? std::string(".") : ": " + why));
}

// The size of the side a transfer copies from: the file on the server for a
// download, the local file for an upload.
Status CFTPFile::TransferSourceSize(const Location& url, const Location& localFile, bool get, int64_t& size) {
    size = 0;
    if (get) {
        const platform::Existence state = ExistState(url, 0, &size);
        if (state == platform::Existence::present) return Status::OK();
        const std::string text = Format("Failed to get file %s. Failed to get srce size.", url.Path());
        return state == platform::Existence::absent ? Status::NotFound(text) : Status::IoError(text);
    }
    if ((size = m_access.HostStore().FileSize(localFile)) >= 0) return Status::OK();
    return Status::NotFound(Format("Failed to get file %s. Failed to get srce size.", localFile.Written()));
}

// One attempt: size of the side we copy from, the transfer, then the size
// of the side we copied to.  An empty file is a file like any other: only a
// size that cannot be found, or two sizes that differ, fail the attempt.
Status CFTPFile::TransferAttempt(const Location& url, const Location& localFile, bool get) {
    const std::string& local = localFile.Written();
    const std::string& shown = url.Path();
    const std::string& object = url.Object();
    int64_t sourceSize = 0;
    m_nCheckedDestinationSize = -1;
    if (const Status known = TransferSourceSize(url, localFile, get, sourceSize); !known.ok()) {
        m_access.SleepBetweenAttempts();
        return known;
    }
    CFtpClient* client = m_access.GetpFtpClient(url.Server(), url.Port(), m_strFtpUser, m_strFtpPassword, url.IsTls());
    if (!client) {
        const std::string text = Format(get ? "Failed to get file %s. Failed to logon to server."
                                            : "Failed to Put file %s. Failed to logon to server.",
                                        shown) +
                                 m_access.Ftp().LogonCause();
        m_access.SleepBetweenAttempts();
        return Status::Refused(text);
    }
    if (!get) m_access.WaitBetweenCommands();
    m_access.Trace(get ? "CFTPFile::GetFTPFile - Get the file" : "CFTPFile::PutFTPFile - Put the file");
    std::string name;
    SplitFolderAndName(get ? object : local, nullptr, &name);
    TransferProgress progress(m_access.GetReporter(), m_access.Clock(), (get ? "Downloading " : "Uploading ") + name,
                              sourceSize);
    const Status moved =
        client->MoveFile(object, m_access.HostStore(), localFile, get, m_bRefuseLinkedSources, progress.Callback());
    if (!get && client->StoreMayHaveWritten()) m_bUploadMayBePartial = true;
    const std::string retMsg = client->m_strRetMsg;
    m_access.ReleaseClient(client);
    if (!moved.ok())
        return Reworded(moved, get ? Format("Failed to get file %s. Failed to move file.", shown) + "\nError:" +
                                         moved.message() + " RetMsg:" + retMsg
                                   : Format("Failed to Put file %s. Failed to Put the file.", shown) + ServerReply(retMsg));
    if (!get) {
        m_access.WaitBetweenCommands();
        if (m_bSkipDestSizeCheck) return Status::OK();
    }
    return CheckTransferredSize(url, localFile, get, sourceSize);
}

// The side copied to must be there with the source's size.
Status CFTPFile::CheckTransferredSize(const Location& url, const Location& localFile, bool get, int64_t sourceSize) {
    const std::string& shown = url.Path();
    int64_t destinationSize = -1;
    std::string listing;
    if (get) {
        destinationSize = m_access.HostStore().FileSize(localFile);
    } else if (int64_t found = 0; ExistState(url, 0, &found) == platform::Existence::present) {
        destinationSize = found;
    } else if (!m_strErrorText.empty()) {
        listing = "\n" + m_strErrorText;  // why the server did not list it (a name it refuses), when it said
    }
    if (destinationSize < 0)
        return Status::IoError(get ? Format("Failed to get file %s. Failed to get dest size.", shown) +
                                         "\nTemp filename " + localFile.Written()
                                   : Format("Failed to Put file %s. Failed to get dest size.", shown) +
                                         " The returned size is: " + std::to_string(destinationSize) + listing);
    if (destinationSize != sourceSize)
        return Status::IoError(Format(get ? "Failed to get file %s. File sizes don't match."
                                          : "Failed to Put file %s. File sizes don't match.",
                                      shown));
    m_nCheckedDestinationSize = destinationSize;
    return Status::OK();
}

bool CFTPFile::CopyFile(const Location& source, const Location& destination, bool failIfExists) {
    return Succeeded(Copy(source, destination, failIfExists));
}

Status CFTPFile::Copy(const Location& source, const Location& destination, bool failIfExists) {
    m_nDeliveredSize = -1;
    for (const Location* path : {&source, &destination})
        if (!path->Problem().ok()) return path->Problem();
    const bool inFtp = source.IsFtp();
    const bool outFtp = destination.IsFtp();
    if (!inFtp && !outFtp) return CopyLocal(source, destination, failIfExists);
    if (inFtp && outFtp) return CopyFtpToFtp(source, destination);
    const Status copied = inFtp ? Download(source, destination.Path()) : Upload(source.Path(), destination);
    if (copied.ok()) {
        m_nDeliveredSize = m_nCheckedDestinationSize;
        return copied;
    }
    m_access.Trace(std::string("CFTPFile::CopyFile - FAILED - FTP file ") + (inFtp ? "GetFTPFile1" : "PutFTPFile1") +
                   " failed. Error: " + copied.message());
    return MailCopyFailure(copied,
                           std::string(inFtp ? "Error during GetFTPFile(" : "Error during PutFTPFile(") +
                               source.Display() + ", " + destination.Display() + ")\nbInputIsFTP: " +
                               TrueFalse(inFtp) + "\nbOutputIsFTP: " + TrueFalse(outFtp) + "\n",
                           destination);
}

// A local copy keeps the source's modification time, unless the settings ask
// for copies to carry the time they were made.
Status CFTPFile::CopyLocal(const Location& source, const Location& destination, bool failIfExists) {
    for (const Location* path : {&source, &destination})
        if (const Status accepted = Accept(*path); !accepted.ok()) return accepted;
    const std::string& from = source.Path();
    const std::string& to = destination.Path();
    // The bytes go to a hidden name in the destination folder, which is then
    // renamed into place: nobody ever sees part of the file under its name,
    // and a copy cut short by a crash is removed at the next start.
    std::string folder, name;
    SplitFolderAndName(to, &folder);
    SplitFolderAndName(from, nullptr, &name);
    const std::string temporary = folder + HiddenCopyName();
    m_access.NoteInFlight(kInFlightCopy, temporary);
    platform::PlacedCopy placed;
    if (m_access.Settings().updateDateTimeForUncDestinations) placed.modified = m_access.Clock().NowSeconds();
    else placed.keepSourceTime = true;
    placed.size = &m_nDeliveredSize;
    placed.callerSyncsFolder = m_bCallerSyncsFolder;
    placed.refuseLinkedSource = m_bRefuseLinkedSources;
    HostFileStore& host = m_access.HostStore();
    TransferProgress progress(m_access.GetReporter(), m_access.Clock(), "Copying " + name, host.FileSize(source));
    placed.progress = progress.Callback();
    const Status copied = host.CopyIntoPlace(source, destination, temporary, failIfExists, placed);
    m_access.ClearInFlight(kInFlightCopy);
    if (copied.ok()) return copied;
    return MailCopyFailure(copied,
                           "Error during ::CopyFile(" + from + ", " + to + ", " + TrueFalse(failIfExists) +
                               ")\ndwError: " + copied.message() + "\nbInputIsFTP: false\nbOutputIsFTP: false\n",
                           destination);
}

bool CFTPFile::MoveLocalFile(const Location& source, const Location& destination, bool replace) {
    if (source.IsFtp() || destination.IsFtp()) return false;
    // Nothing moved is no failure of its own: the caller copies instead, and
    // the copy says what is wrong with the paths.
    if (!Accept(source).ok() || !Accept(destination).ok()) return false;
    m_nDeliveredSize = -1;
    if (!m_access.HostStore().MoveByRename(source, destination, replace, &m_nDeliveredSize)) return false;
    // A rename keeps the source's modified time, as a local copy does.
    if (m_access.Settings().updateDateTimeForUncDestinations)
        m_access.HostStore().SetModifiedTime(destination, m_access.Clock().NowSeconds());
    return true;
}

Status CFTPFile::CopyFtpToFtp(const Location& source, const Location& destination) {
    const std::string temporary = m_access.NewTempCopyName();
    const Location temporaryFile = Location::ParseWithoutPathChecks(temporary);
    const std::string shownSource = source.Display(), shownDestination = destination.Display();
    Status outcome = Download(source, temporary);
    if (!outcome.ok()) {
        m_access.Trace("CFTPFile::CopyFile - FAILED - FTP file GetFTPFile2 failed");
        outcome = MailCopyFailure(outcome,
                                  "Error during GetFTPFile(" + shownSource + ", " + temporary +
                                      ")\nbInputIsFTP: true\nbOutputIsFTP: true\n",
                                  temporaryFile);
    } else if (outcome = Upload(temporary, destination); !outcome.ok()) {
        m_access.Trace("CFTPFile::CopyFile - FAILED - FTP file PutFTPFile2 failed");
        outcome = MailCopyFailure(outcome,
                                  "Error during PutFTPFile(" + temporary + ", " + shownDestination +
                                      ")\nbInputIsFTP: true\nbOutputIsFTP: true\n",
                                  temporaryFile);
    }
    if (!m_access.HostStore().Remove(temporaryFile).ok() && outcome.ok()) {
        m_access.Trace("CFTPFile::CopyFile - FAILED - FTP file Remove failed");
        return Status::IoError("Error during Remove(" + temporary + ")");
    }
    return outcome;
}

// The failure comes back as it was; a mail that could not go out is added to
// its words.  The file is attached only when there is a local file to attach:
// a failed copy usually left none, and the mail matters more than the file.
Status CFTPFile::MailCopyFailure(const Status& failure, const std::string& message, const Location& attachment) {
    Mailer* mailer = m_access.GetMailer();
    if (!mailer) return failure;
    m_strErrorMailAttachments.clear();
    FileEntry entry;
    if (!attachment.IsFtp() && m_access.HostStore().Describe(attachment, entry).ok() && !entry.isDirectory)
        m_strErrorMailAttachments.push_back(attachment.Path());
    const Status sent = mailer->SendFileError("CFtpFile::CopyFile Error", message, m_strErrorMailAttachments);
    if (sent.ok()) return failure;
    return Reworded(failure, failure.message() + "\nThe failure e-mail was not sent: " + sent.message());
}

// ---------------------------------------------------------------------------
// Finding files

platform::Existence CFTPFile::ExistState(const Location& path, int64_t minSize, int64_t* foundSize) {
    // A folder is looked for through what is in it - unless its credentials
    // were written after its last separator ("ftp://h/out/|u|p|"): then it
    // is looked for by its name, as it always was.
    const bool folder = EndsWithSeparator(path.Written());
    std::string name;
    bool found = false;
    const int handle = FindFirstMatching(folder ? path.Join("*.*") : path, name, &found);
    const bool unknown = handle < 0 && !m_strErrorText.empty();
    const int64_t size = handle >= 0 ? GetFindFileSize(handle) : 0;
    FindClose(handle);
    if (foundSize) *foundSize = name.empty() ? 0 : size;
    if ((!name.empty() && size >= minSize) || (folder && found)) return platform::Existence::present;
    return unknown ? platform::Existence::unknown : platform::Existence::absent;
}

platform::Existence CFTPFile::FolderExists(const Location& folder) {
    if (Outcome(Accept(folder)) != 0) return platform::Existence::unknown;
    const Status state = m_access.Store().DescribeFolder(AsUser(folder));
    if (state.ok()) return platform::Existence::present;
    if (!state.message().empty()) m_strErrorText = state.message();
    return state.code() == Status::Code::notFound ? platform::Existence::absent : platform::Existence::unknown;
}

int CFTPFile::FindFirstMatching(const Location& pattern, std::string& name, bool* found, int level, bool* busy) {
    ++m_nNestingDepth;
    if (busy) *busy = true;
    name.clear();
    m_strErrorText.clear();
    int handle = m_access.TakeFindSlot();
    if (handle < 0) {
        m_strErrorText = "Too many levels of FindFirst.";
    } else {
        FindSlot& slot = *m_access.Slot(handle);
        if (Outcome(Accept(pattern)) == 0) {
            const bool wholeFolder = found && pattern.IsFolder();
            ListInto(wholeFolder ? pattern.Join("*.*") : pattern, slot);
        }
        name = FindNext(handle, level + 1);
        // An FTP folder shows itself only through the files in it.
        if (slot.isFtp) slot.found = !name.empty();
        if (found) *found = slot.found;
        if (name.empty()) {
            FindClose(handle, level + 1);
            handle = -1;
        }
    }
    --m_nNestingDepth;
    if (busy) *busy = false;
    return handle;
}

// A failed listing of a folder that exists is "unknown"; a missing folder
// simply finds nothing.  A folder listed whole is found even when empty.
void CFTPFile::ListInto(const Location& pattern, FindSlot& slot) {
    slot.isFtp = pattern.IsFtp();
    const Status listed = m_access.Store().List(AsUser(pattern), slot.entries);
    if (!listed.ok() && listed.code() != Status::Code::notFound) m_strErrorText = listed.message();
    slot.found = listed.ok() && (!slot.entries.empty() || platform::WildcardMatch(pattern.Name(), "."));
}

// A folder is no file; a link to one is found, and passed over by whoever
// cannot use it.  An FTP entry that may be a folder is passed over too.
std::string CFTPFile::FindNext(int handle, int /*level*/) {
    FindSlot* slot = m_access.Slot(handle);
    if (!slot) return {};
    while (slot->next < slot->entries.size()) {
        const FileEntry& entry = slot->entries[slot->next++];
        if (entry.kind == platform::EntryKind::folder) continue;
        slot->current = &entry;
        return entry.name;
    }
    slot->current = nullptr;
    return {};
}

int64_t CFTPFile::GetFindFileSize(int handle) {
    FindSlot* slot = m_access.Slot(handle);
    return slot && slot->current ? slot->current->size : 0;
}

std::time_t CFTPFile::GetFindFileTime(int handle) {
    FindSlot* slot = m_access.Slot(handle);
    return slot && slot->current ? slot->current->modified : 0;
}

platform::EntryKind CFTPFile::GetFindFileKind(int handle) {
    FindSlot* slot = m_access.Slot(handle);
    if (!slot || slot->isFtp || !slot->current) return platform::EntryKind::regularFile;
    return slot->current->kind;
}

int64_t CFTPFile::GetFileSize(const Location& path) {
    std::string name;
    const int handle = FindFirstMatching(path, name);
    const int64_t size = name.empty() ? 0 : GetFindFileSize(handle);
    FindClose(handle);
    return size;
}

int CFTPFile::FindClose(int handle, int /*level*/) {
    if (handle >= 0) m_access.ReleaseFindSlot(handle);
    return 0;
}

// ---------------------------------------------------------------------------
// Removing, renaming, making folders

int CFTPFile::Remove(const Location& path) {
    m_strErrorText.clear();
    return Outcome(RemoveFile(path));
}

// Gone is gone: but only a file known to be absent counts, never one we
// merely failed to see.
Status CFTPFile::RemoveFile(const Location& path) {
    if (!path.Problem().ok()) return path.Problem();
    Accept(path);
    const ReportedScope scope(m_access.GetReporter(), "CFTPFile::Remove - Removing file " + path.Path(),
                              m_access.Settings().traceFtpFile);
    const Status removed = m_access.Store().Remove(AsUser(path));
    if (removed.ok() || ExistState(path) == platform::Existence::absent) return Status::OK();
    return removed;
}

int CFTPFile::Rename(const Location& oldPath, const Location& newPath, bool replace) {
    m_strErrorText.clear();
    return Outcome(RenameFile(oldPath, newPath, replace));
}

// A local rename never replaces an existing file unless replace says so; a
// server decides for itself.
Status CFTPFile::RenameFile(const Location& oldPath, const Location& newPath, bool replace) {
    for (const Location* path : {&oldPath, &newPath})
        if (!path->Problem().ok()) return path->Problem();
    Accept(oldPath);
    Accept(newPath);
    const ReportedScope scope(m_access.GetReporter(),
                              "CFTPFile::Rename - Renaming file " + oldPath.Path() + " to " + newPath.Path(),
                              m_access.Settings().traceFtpFile);
    return m_access.Store().Rename(AsUser(oldPath), AsUser(newPath), replace);
}

int CFTPFile::mkdir(const Location& made) {
    if (Outcome(Accept(made)) != 0) return 0;
    std::string folder = made.Path();
    const char separator = folder.find('/') != std::string::npos ? '/' : '\\';
    if (!EndsWithSeparator(folder)) folder += separator;
    size_t start = 0;
    if (made.IsFtp()) {
        const size_t serverEnd = folder.find('/', 7);
        start = serverEnd == std::string::npos ? folder.size() : serverEnd + 1;
    } else if (folder.size() >= 2 && folder[1] == ':') {
        start = 3;
    } else if (folder.front() == '/' || folder.front() == '\\') {
        start = 1;
    }
    for (size_t at = folder.find_first_of("\\/", start); at != std::string::npos;
         at = folder.find_first_of("\\/", at + 1))
        if (at > 0) mkdirInternal(made.AtPath(folder.substr(0, at)));
    return 0;
}

int CFTPFile::mkdirInternal(const Location& folder) { return Outcome(MakeFolder(folder)); }

Status CFTPFile::MakeFolder(const Location& folder) {
    if (!folder.Problem().ok()) return folder.Problem();
    Accept(folder);
    return m_access.Store().MakeFolder(AsUser(folder));
}

}  // namespace pv
