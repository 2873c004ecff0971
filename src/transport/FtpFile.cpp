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
bool CFTPFile::Accept(const Location& location, std::string& error) {
    if (!location.Problem().ok()) {
        error = location.Problem().message();
        return false;
    }
    if (location.HasCredentials()) SetCredentials(location.User(), location.Password());
    return true;
}

// The cause of a failed logon, as the line after the operation's own text.
std::string CFTPFile::LogonCause() const {
    const Status& cause = m_access.LastLogonFailure();
    if (cause.ok()) return {};
    // A server's reply may end its sentence itself ("530 Authentication failed.").
    const std::string& text = cause.message();
    return "\nCause: " + text + (text.ends_with('.') ? "" : ".");
}

// The server's last reply, on a line of its own after the failure it explains.
std::string CFTPFile::ServerReply(const std::string& reply) {
    return reply.empty() ? std::string() : "\nThe server replied: " + reply;
}

CFtpClient* CFTPFile::ClientFor(const Location& url) {
    if (url.Server().empty()) {
        m_strErrorText = Format("Invalid URL %s.", url.Path());
        return nullptr;
    }
    CFtpClient* client = m_access.GetpFtpClient(url.Server(), url.Port(), m_strFtpUser, m_strFtpPassword, url.IsTls());
    if (!client) {
        m_strErrorText = Format("Can't logon to FTP server %s.", url.Server()) + LogonCause();
        return nullptr;
    }
    m_access.WaitBetweenCommands();
    return client;
}

// ---------------------------------------------------------------------------
// Transfers

bool CFTPFile::GetFTPFile(const Location& source, const std::string& local) {
    m_access.Host().RemoveFile(local);
    const bool ok = TransferWithRetry(source, local, true);
    if (!ok) m_access.Host().RemoveFile(local);  // never leave half a download behind
    return ok;
}

bool CFTPFile::PutFTPFile(const std::string& local, const Location& destination) {
    return TransferWithRetry(destination, local, false);
}

bool CFTPFile::TransferWithRetry(const Location& remote, const std::string& local, bool get) {
    if (!Accept(remote, m_strErrorText)) return false;
    if (remote.Server().empty()) {
        m_strErrorText = Format("Invalid URL %s.", remote.Path());
        return false;
    }
    bool ok = false;
    m_bUploadMayBePartial = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        m_strErrorText.clear();
        ok = TransferAttempt(remote, local, get);
    }
    if (!ok && m_strErrorText.empty()) m_strErrorText = Format("Failed to get file %s.", remote.Path());
    if (!ok && m_bUploadMayBePartial) RemovePartialUpload(remote);
    m_access.MarkCommandTime();
    return ok;
}

// An upload that failed may have left part of the file under its name on the
// server, where consumers would take it for the whole file.
void CFTPFile::RemovePartialUpload(const Location& url) {
    const std::string reason = m_strErrorText;
    const std::string& shown = url.Path();
    if (SendFtpCommand(url, "DELE ", 2) == 0) {
        m_strErrorText = reason + "\nThe partial file " + shown + " was removed from the server.";
        return;
    }
    const std::string why = m_strErrorText;
    if (ExistState(url) == platform::Existence::absent) {
        m_strErrorText = reason;
        return;
    }
    m_strErrorText = reason + "\nThe partial file " + shown + " could not be removed from the server" +
                     (why.empty() ? std::string(".") : ": " + why);
}

// One attempt: size of the side we copy from, the transfer, then the size
// of the side we copied to.  An empty file is a file like any other: only a
// size that cannot be found, or two sizes that differ, fail the attempt.
bool CFTPFile::TransferAttempt(const Location& url, const std::string& local, bool get) {
    const std::string& shown = url.Path();
    const std::string& object = url.Object();
    int64_t sourceSize = 0;
    m_nCheckedDestinationSize = -1;
    const bool sourceKnown = get ? ExistState(url, 0, &sourceSize) == platform::Existence::present
                                 : (sourceSize = m_access.Host().FileSize(local)) >= 0;
    if (!sourceKnown) {
        m_strErrorText = Format("Failed to get file %s. Failed to get srce size.", get ? shown : local);
        m_access.SleepBetweenAttempts();
        return false;
    }
    CFtpClient* client = m_access.GetpFtpClient(url.Server(), url.Port(), m_strFtpUser, m_strFtpPassword, url.IsTls());
    if (!client) {
        m_strErrorText = Format(get ? "Failed to get file %s. Failed to logon to server."
                                    : "Failed to Put file %s. Failed to logon to server.",
                                shown) +
                         LogonCause();
        m_access.SleepBetweenAttempts();
        return false;
    }
    if (!get) m_access.WaitBetweenCommands();
    m_access.Trace(get ? "CFTPFile::GetFTPFile - Get the file" : "CFTPFile::PutFTPFile - Put the file");
    std::string name;
    SplitFolderAndName(get ? object : local, nullptr, &name);
    TransferProgress progress(m_access.GetReporter(), m_access.Clock(), (get ? "Downloading " : "Uploading ") + name,
                              sourceSize);
    const Status moved = client->MoveFile(object, local, get, m_bRefuseLinkedSources, progress.Callback());
    if (!get && client->StoreMayHaveWritten()) m_bUploadMayBePartial = true;
    const std::string retMsg = client->m_strRetMsg;
    m_access.ReleaseClient(client);
    if (!moved.ok()) {
        m_strErrorText = get ? Format("Failed to get file %s. Failed to move file.", shown) + "\nError:" +
                                   moved.message() + " RetMsg:" + retMsg
                             : Format("Failed to Put file %s. Failed to Put the file.", shown) + ServerReply(retMsg);
        return false;
    }
    if (!get) {
        m_access.WaitBetweenCommands();
        if (m_bSkipDestSizeCheck) return true;
    }
    int64_t destinationSize = -1;
    if (get) destinationSize = m_access.Host().FileSize(local);
    else if (int64_t found = 0; ExistState(url, 0, &found) == platform::Existence::present) destinationSize = found;
    if (destinationSize < 0) {
        // Why the server did not list it (a name it refuses), when it said.
        const std::string listing = m_strErrorText.empty() ? std::string() : "\n" + m_strErrorText;
        m_strErrorText = get ? Format("Failed to get file %s. Failed to get dest size.", shown) + "\nTemp filename " + local
                             : Format("Failed to Put file %s. Failed to get dest size.", shown) +
                                   " The returned size is: " + std::to_string(destinationSize) + listing;
        return false;
    }
    if (destinationSize != sourceSize) {
        m_strErrorText = Format(get ? "Failed to get file %s. File sizes don't match."
                                    : "Failed to Put file %s. File sizes don't match.",
                                shown);
        return false;
    }
    m_nCheckedDestinationSize = destinationSize;
    return true;
}

bool CFTPFile::CopyFile(const Location& source, const Location& destination, bool failIfExists) {
    m_strErrorText.clear();
    m_nDeliveredSize = -1;
    for (const Location* path : {&source, &destination}) {
        if (path->Problem().ok()) continue;
        m_strErrorText = path->Problem().message();
        return false;
    }
    const bool inFtp = source.IsFtp();
    const bool outFtp = destination.IsFtp();
    if (!inFtp && !outFtp) return CopyLocal(source, destination, failIfExists);
    if (inFtp && outFtp) return CopyFtpToFtp(source, destination);
    const bool ok = inFtp ? GetFTPFile(source, destination.Path()) : PutFTPFile(source.Path(), destination);
    if (ok) m_nDeliveredSize = m_nCheckedDestinationSize;
    if (!ok) {
        m_access.Trace(std::string("CFTPFile::CopyFile - FAILED - FTP file ") +
                       (inFtp ? "GetFTPFile1" : "PutFTPFile1") + " failed. Error: " + m_strErrorText);
        MailCopyFailure(std::string(inFtp ? "Error during GetFTPFile(" : "Error during PutFTPFile(") +
                            source.Display() + ", " + destination.Display() +
                            ")\nbInputIsFTP: " + TrueFalse(inFtp) + "\nbOutputIsFTP: " + TrueFalse(outFtp) + "\n",
                        destination.Display());
    }
    return ok;
}

// A local copy keeps the source's modification time, unless the settings ask
// for copies to carry the time they were made.
bool CFTPFile::CopyLocal(const Location& source, const Location& destination, bool failIfExists) {
    if (!Accept(source, m_strErrorText) || !Accept(destination, m_strErrorText)) return false;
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
    std::string error;
    platform::PlacedCopy placed;
    if (m_access.Settings().updateDateTimeForUncDestinations) placed.modified = m_access.Clock().NowSeconds();
    else placed.keepSourceTime = true;
    placed.size = &m_nDeliveredSize;
    placed.callerSyncsFolder = m_bCallerSyncsFolder;
    placed.refuseLinkedSource = m_bRefuseLinkedSources;
    TransferProgress progress(m_access.GetReporter(), m_access.Clock(), "Copying " + name, m_access.Host().FileSize(from));
    placed.progress = progress.Callback();
    const bool copied = m_access.Host().CopyFileIntoPlace(from, to, temporary, failIfExists, &error, placed);
    m_access.ClearInFlight(kInFlightCopy);
    if (copied) return true;
    m_strErrorText = error;
    MailCopyFailure("Error during ::CopyFile(" + from + ", " + to + ", " + TrueFalse(failIfExists) + ")\ndwError: " +
                        error + "\nbInputIsFTP: false\nbOutputIsFTP: false\n",
                    to);
    return false;
}

bool CFTPFile::MoveLocalFile(const Location& source, const Location& destination, bool replace) {
    if (source.IsFtp() || destination.IsFtp()) return false;
    // Nothing moved is no failure of its own: the caller copies instead, and
    // the copy says what is wrong with the paths.
    std::string error;
    if (!Accept(source, error) || !Accept(destination, error)) return false;
    const std::string& to = destination.Path();
    m_nDeliveredSize = -1;
    if (!m_access.Host().MoveByRename(source.Path(), to, replace, &m_nDeliveredSize)) return false;
    // A rename keeps the source's modified time, as a local copy does.
    if (m_access.Settings().updateDateTimeForUncDestinations)
        m_access.Host().SetModifiedTime(to, m_access.Clock().NowSeconds());
    return true;
}

bool CFTPFile::CopyFtpToFtp(const Location& source, const Location& destination) {
    const std::string temporary = m_access.NewTempCopyName();
    const std::string shownSource = source.Display(), shownDestination = destination.Display();
    bool ok = GetFTPFile(source, temporary);
    if (!ok) {
        m_access.Trace("CFTPFile::CopyFile - FAILED - FTP file GetFTPFile2 failed");
        MailCopyFailure("Error during GetFTPFile(" + shownSource + ", " + temporary +
                            ")\nbInputIsFTP: true\nbOutputIsFTP: true\n",
                        temporary);
    } else if (!(ok = PutFTPFile(temporary, destination))) {
        m_access.Trace("CFTPFile::CopyFile - FAILED - FTP file PutFTPFile2 failed");
        MailCopyFailure("Error during PutFTPFile(" + temporary + ", " + shownDestination +
                            ")\nbInputIsFTP: true\nbOutputIsFTP: true\n",
                        temporary);
    }
    if (!m_access.Host().RemoveFile(temporary) && ok) {
        m_access.Trace("CFTPFile::CopyFile - FAILED - FTP file Remove failed");
        m_strErrorText = "Error during Remove(" + temporary + ")";
        ok = false;
    }
    return ok;
}

// The reason stays the error text; a mail that could not go out is added to
// it.  The file is attached only when there is a local file to attach: a
// failed copy usually left none, and the mail matters more than the file.
void CFTPFile::MailCopyFailure(const std::string& message, const std::string& attachment) {
    Mailer* mailer = m_access.GetMailer();
    if (!mailer) return;
    m_strErrorMailAttachments.clear();
    if (!IsFtpUrl(NormalisePath(attachment)) && m_access.Host().Exists(attachment) == platform::Existence::present &&
        !m_access.Host().IsDirectory(attachment))
        m_strErrorMailAttachments.push_back(attachment);
    const Status sent = mailer->SendFileError("CFtpFile::CopyFile Error", message, m_strErrorMailAttachments);
    if (!sent.ok()) m_strErrorText += "\nThe failure e-mail was not sent: " + sent.message();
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
    if (!Accept(folder, m_strErrorText)) return platform::Existence::unknown;
    if (!folder.IsFtp()) {
        if (m_access.Host().IsDirectory(folder.Path())) return platform::Existence::present;
        return m_access.Host().Exists(folder.Path()) == platform::Existence::unknown ? platform::Existence::unknown
                                                                               : platform::Existence::absent;
    }
    CFtpClient* client = ClientFor(folder);
    if (!client) return platform::Existence::unknown;
    const bool changed = client->SendCommand("CWD " + folder.Object(), 2);
    const int replyClass = client->ReplyClass();
    m_access.ReleaseClient(client);
    if (changed) return platform::Existence::present;
    return replyClass == 5 ? platform::Existence::absent : platform::Existence::unknown;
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
        if (Accept(pattern, m_strErrorText)) {
            const bool wholeFolder = found && pattern.IsFolder();
            const Location& listed = wholeFolder ? pattern.Join("*.*") : pattern;
            slot.isFtp = listed.IsFtp();
            if (slot.isFtp) FindFirstFtp(listed, slot);
            else FindFirstLocal(listed.Path(), slot);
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

bool CFTPFile::FindFirstFtp(const Location& pattern, FindSlot& slot) {
    m_access.Trace("CFTPFile::FindFirst - Starting. strFilenameIn = " + pattern.Path());
    CFtpClient* client = ClientFor(pattern);
    if (!client) return false;
    const FtpFind listing = client->FindFirst(pattern.Object());
    if (listing.slot < 0)
        m_strErrorText = listing.status.message().empty() ? "Listing failed." : listing.status.message();
    if (listing.slot >= 0) {
        slot.client = client;
        slot.clientSlot = listing.slot;
        if (listing.result == FtpListResult::noSuchFile) m_strErrorText.clear();
    }
    m_access.MarkCommandTime();
    m_access.ReleaseClient(client);
    return listing.slot >= 0;
}

// A failed listing of a folder that exists is "unknown"; a missing folder
// simply finds nothing.
void CFTPFile::FindFirstLocal(const std::string& pattern, FindSlot& slot) {
    std::string folder, mask;
    const size_t cut = pattern.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut + 1);
    mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (mask.find_first_of("*?") == std::string::npos && !mask.empty()) {
        // One named file: look at it alone instead of listing its whole folder.
        platform::DirEntry entry;
        std::string why;
        const platform::Existence state = m_access.Host().DescribeEntry(pattern, entry, &why);
        if (state == platform::Existence::present) slot.local.push_back(entry);
        else if (state == platform::Existence::unknown)
            m_strErrorText = "Cannot examine " + pattern + (why.empty() ? "." : ": " + why);
        slot.found = state == platform::Existence::present;
        return;
    }
    std::string error;
    if (!m_access.Host().ListFolder(folder, mask, slot.local, &error)) {
        slot.local.clear();
        if (m_access.Host().Exists(folder) != platform::Existence::absent) m_strErrorText = error.empty() ? "Listing failed." : error;
        return;
    }
    slot.found = !slot.local.empty() || platform::WildcardMatch(mask, ".");
}

std::string CFTPFile::FindNext(int handle, int /*level*/) {
    FindSlot* slot = m_access.Slot(handle);
    if (!slot) return {};
    if (!slot->isFtp) {
        while (slot->next < slot->local.size()) {
            const platform::DirEntry& entry = slot->local[slot->next++];
            // A folder is no file; a link to one is found, and passed over by
            // whoever cannot use it.
            if (entry.kind == platform::EntryKind::folder) continue;
            slot->current = &entry;
            return entry.name;
        }
        slot->current = nullptr;
        return {};
    }
    if (!slot->client || slot->clientSlot < 0) return {};
    CFtpClient& client = *slot->client;
    while (client.FindNextEntry(slot->clientSlot)) {
        const FtpListEntry* entry = client.FindEntry(slot->clientSlot);
        if (!entry || entry->mayBeFolder) continue;
        std::string name = entry->name;
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
        const size_t cut = name.find_last_of("\\/");
        return cut == std::string::npos ? name : name.substr(cut + 1);
    }
    return {};
}

int64_t CFTPFile::GetFindFileSize(int handle) {
    FindSlot* slot = m_access.Slot(handle);
    if (!slot) return 0;
    if (!slot->isFtp) return slot->current ? slot->current->size : 0;
    const FtpListEntry* entry = slot->client ? slot->client->FindEntry(slot->clientSlot) : nullptr;
    return entry && entry->sizeType == 1 ? entry->size : 0;
}

std::time_t CFTPFile::GetFindFileTime(int handle) {
    FindSlot* slot = m_access.Slot(handle);
    if (!slot) return 0;
    if (!slot->isFtp) return slot->current ? slot->current->modified : 0;
    const FtpListEntry* entry = slot->client ? slot->client->FindEntry(slot->clientSlot) : nullptr;
    return entry ? static_cast<std::time_t>(entry->time) : 0;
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
    if (handle < 0) return 0;
    FindSlot* slot = m_access.Slot(handle);
    if (!slot) return 0;
    if (slot->isFtp && slot->clientSlot >= 0) m_access.Listings().Release(slot->clientSlot);
    m_access.ReleaseFindSlot(handle);
    return 0;
}

// ---------------------------------------------------------------------------
// Removing, renaming, making folders

int CFTPFile::SendFtpCommand(const Location& url, const std::string& command, int expectedClass) {
    CFtpClient* client = ClientFor(url);
    if (!client) return -1;
    const bool ok = client->SendCommand(command + url.Object(), expectedClass);
    if (!ok) m_strErrorText = client->m_strRetMsg;
    m_access.ReleaseClient(client);
    return ok ? 0 : -1;
}

int CFTPFile::Remove(const Location& path) {
    m_strErrorText.clear();
    if (!Accept(path, m_strErrorText)) return -1;
    const ReportedScope scope(m_access.GetReporter(), "CFTPFile::Remove - Removing file " + path.Path(),
                              m_access.Settings().traceFtpFile);
    int result = -1;
    if (path.IsFtp()) {
        result = SendFtpCommand(path, "DELE ", 2);
    } else {
        std::string error;
        result = m_access.Host().RemoveFile(path.Path(), &error) ? 0 : -1;
        if (result != 0) m_strErrorText = error;
    }
    // Gone is gone: but only a file known to be absent counts, never one we
    // merely failed to see.
    if (result != 0 && ExistState(path) == platform::Existence::absent) result = 0;
    return result;
}

int CFTPFile::Rename(const Location& oldPath, const Location& newPath, bool replace) {
    m_strErrorText.clear();
    if (!Accept(oldPath, m_strErrorText) || !Accept(newPath, m_strErrorText)) return -1;
    const std::string& from = oldPath.Path();
    const std::string& to = newPath.Path();
    const ReportedScope scope(m_access.GetReporter(), "CFTPFile::Rename - Renaming file " + from + " to " + to,
                              m_access.Settings().traceFtpFile);
    if (!oldPath.IsFtp()) {
        std::string error;
        if (replace ? m_access.Host().RenameReplace(from, to, &error) : m_access.Host().RenameNoReplace(from, to, &error)) return 0;
        m_strErrorText = error;
        return -1;
    }
    if (oldPath.Server().empty() || newPath.Server().empty() || oldPath.Server() != newPath.Server() ||
        oldPath.Port() != newPath.Port() || oldPath.IsTls() != newPath.IsTls()) {
        m_strErrorText = "Cannot rename " + from + " to " + to + ": not on the same server.";
        return -1;
    }
    CFtpClient* client = ClientFor(oldPath);
    if (!client) return -1;
    const bool ok =
        client->SendCommand("RNFR " + oldPath.Object(), 3) && client->SendCommand("RNTO " + newPath.Object(), 2);
    if (!ok) m_strErrorText = client->m_strRetMsg;
    m_access.ReleaseClient(client);
    return ok ? 0 : -1;
}

int CFTPFile::mkdir(const Location& made) {
    if (!Accept(made, m_strErrorText)) return 0;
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

int CFTPFile::mkdirInternal(const Location& folder) {
    if (!Accept(folder, m_strErrorText)) return -1;
    if (folder.IsFtp()) return SendFtpCommand(folder, "MKD ", 2);
    return m_access.Host().MakeDirs(folder.Path(), &m_strErrorText) ? 0 : -1;
}

}  // namespace pv
