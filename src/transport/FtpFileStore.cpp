/*
 * Turns FTP client operations into FileStore results. Each operation takes a pooled client through
 * ClientFor, which checks the server, logs on and waits between commands. It then sends its
 * commands, turns the client's reply text into a Status and hands the client back to FileAccess on
 * every path after getting one. EntryOf turns listing entries into FileEntry values. The open and
 * SetModifiedTime calls refuse with InvalidArgument, and SyncFolderOf succeeds without doing
 * anything.
 */
#include "transport/FtpFileStore.h"

#include "transport/FileAccess.h"

namespace pv {

namespace {

// A listing's entry as a store's: its name without a line end, trailing
// separator or folder part; its size only when the server gave the bytes.
FileEntry EntryOf(const FtpListEntry& listed) {
    FileEntry entry;
    std::string name = listed.name;
    // Example: "dir/sub/\r" loses the carriage return, then the trailing slash, and the cut at the
    // last separator leaves "sub".
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
    const size_t cut = name.find_last_of("\\/");
    entry.name = cut == std::string::npos ? name : name.substr(cut + 1);
    entry.isDirectory = listed.mayBeFolder;
    entry.kind = listed.mayBeFolder ? platform::EntryKind::folder : platform::EntryKind::regularFile;
    // For any other sizeType the size is reported as 0.
    entry.size = listed.sizeType == 1 ? listed.size : 0;
    entry.modified = static_cast<std::time_t>(listed.time);
    return entry;
}

}  // namespace

std::string FtpFileStore::LogonCause() const {
    const Status& cause = m_access.LastLogonFailure();
    if (cause.ok()) return {};
    // A server's reply may end its sentence itself ("530 Authentication failed.").
    const std::string& text = cause.message();
    // "530 Login incorrect" becomes "\nCause: 530 Login incorrect.", while a reply already ending
    // in a period gets no second one.
    return "\nCause: " + text + (text.ends_with('.') ? "" : ".");
}

CFtpClient* FtpFileStore::ClientFor(const Location& url, Status& failure) {
    // A location without a server never reaches a logon attempt.
    if (url.Server().empty()) {
        failure = Status::InvalidArgument("Invalid URL " + url.Path() + ".");
        return nullptr;
    }
    CFtpClient* client = m_access.GetpFtpClient(url.Server(), url.Port(), url.User(), url.Password(), url.IsTls());
    if (!client) {
        failure = Status::Refused("Can't logon to FTP server " + url.Server() + "." + LogonCause());
        return nullptr;
    }
    // The pause comes after logon and before the caller's first command, so the commands an
    // operation sends in a row are paced too.
    m_access.WaitBetweenCommands();
    return client;
}

Status FtpFileStore::SendCommand(const Location& url, const std::string& command, int expectedClass) {
    Status failure;
    CFtpClient* client = ClientFor(url, failure);
    if (!client) return failure;
    const bool ok = client->SendCommand(command + url.Object(), expectedClass);
    // When the command succeeds, failure is returned just as it was constructed.
    if (!ok) failure = Status::IoError(client->m_strRetMsg);
    m_access.ReleaseClient(client);
    return failure;
}

Status FtpFileStore::Describe(const Location& path, FileEntry& entry) {
    std::vector<FileEntry> entries;
    const Status listed = List(path, entries);
    if (!listed.ok()) return listed;
    // An empty listing counts as not found, with an empty message.
    if (entries.empty()) return Status::NotFound({});
    entry = entries.front();
    return Status::OK();
}

Status FtpFileStore::DescribeFolder(const Location& folder) {
    Status failure;
    CFtpClient* client = ClientFor(folder, failure);
    if (!client) return failure;
    const bool changed = client->SendCommand("CWD " + folder.Object(), 2);
    // The reply class is read before the client goes back to the pool; class 5 means not found,
    // and anything else is an I/O error.
    const int replyClass = client->ReplyClass();
    m_access.ReleaseClient(client);
    if (changed) return Status::OK();
    return replyClass == 5 ? Status::NotFound({}) : Status::IoError({});
}

Status FtpFileStore::OpenForRead(const Location& path, bool, std::unique_ptr<ReadableFile>&) {
    return Status::InvalidArgument(path.Path() + " is read through a local copy.");
}

Status FtpFileStore::OpenForWrite(const Location& path, std::unique_ptr<WritableFile>&) {
    return Status::InvalidArgument(path.Path() + " is written through a local copy.");
}

Status FtpFileStore::List(const Location& pattern, std::vector<FileEntry>& entries) {
    entries.clear();
    m_access.Trace("CFTPFile::FindFirst - Starting. strFilenameIn = " + pattern.Path());
    Status failure;
    CFtpClient* client = ClientFor(pattern, failure);
    if (!client) return failure;
    const FtpFind listing = client->FindFirst(pattern.Object());
    Status listed;
    if (listing.slot < 0) {
        // An empty client message is replaced by "Listing failed." so the caller always gets some
        // text.
        listed = Status::IoError(listing.status.message().empty() ? "Listing failed." : listing.status.message());
    } else {
        while (client->FindNextEntry(listing.slot))
            if (const FtpListEntry* entry = client->FindEntry(listing.slot)) entries.push_back(EntryOf(*entry));
        // The slot is released once all entries are read; a no-such-file result gives NotFound,
        // but the entries gathered so far are kept.
        m_access.Listings().Release(listing.slot);
        if (listing.result == FtpListResult::noSuchFile) listed = Status::NotFound({});
    }
    // The command time is marked in both branches, including when the listing failed.
    m_access.MarkCommandTime();
    m_access.ReleaseClient(client);
    return listed;
}

Status FtpFileStore::Rename(const Location& from, const Location& to, bool) {
    // Both locations must share server, port and TLS, because one client sends both commands.
    if (from.Server().empty() || to.Server().empty() || from.Server() != to.Server() || from.Port() != to.Port() ||
        from.IsTls() != to.IsTls())
        return Status::InvalidArgument("Cannot rename " + from.Path() + " to " + to.Path() +
                                       ": not on the same server.");
    Status failure;
    CFtpClient* client = ClientFor(from, failure);
    if (!client) return failure;
    // RNFR expects an intermediate class 3 reply, and through && RNTO is sent only when RNFR
    // succeeded.
    const bool ok = client->SendCommand("RNFR " + from.Object(), 3) && client->SendCommand("RNTO " + to.Object(), 2);
    if (!ok) failure = Status::IoError(client->m_strRetMsg);
    m_access.ReleaseClient(client);
    return failure;
}

Status FtpFileStore::Remove(const Location& path) { return SendCommand(path, "DELE ", 2); }

Status FtpFileStore::MakeFolder(const Location& folder) { return SendCommand(folder, "MKD ", 2); }

Status FtpFileStore::SetModifiedTime(const Location& path, std::time_t) {
    return Status::InvalidArgument("The modified time of " + path.Path() + " is the server's to set.");
}

Status FtpFileStore::SyncFolderOf(const Location&) { return Status::OK(); }

}  // namespace pv
