#include "publish/StoryWithdrawal.h"

#include <string_view>

#include "config/StoryCommand.h"
#include "platform/Wildcard.h"
#include "publish/DatabaseArchive.h"
#include "publish/LinkedFilePurge.h"
#include "publish/StoryLines.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr unsigned kReadMode = platform::File::modeRead | platform::File::shareDenyNone;
constexpr const char* kStoryIndexName = "Index.htm";

bool IsPageName(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    for (const std::string_view page : {".txt", ".htm", ".html", ".php", ".asp", ".aspx"})
        if (platform::EqualsIgnoringCase(name.substr(dot), page)) return true;
    return false;
}

// The addresses of the href and src attributes on a line (quoted with " or
// '), without what follows a "#" or a "?".
std::vector<std::string> AttributeAddresses(const std::string& line) {
    std::vector<std::string> addresses;
    const std::string lowered = platform::AsciiLowered(line);
    for (const std::string_view attribute : {"href", "src"}) {
        for (size_t at = lowered.find(attribute); at != std::string::npos; at = lowered.find(attribute, at + 1)) {
            if (at > 0 && lowered[at - 1] != ' ' && lowered[at - 1] != '\t') continue;
            size_t next = at + attribute.size();
            while (next < line.size() && line[next] == ' ') ++next;
            if (next >= line.size() || line[next] != '=') continue;
            ++next;
            while (next < line.size() && line[next] == ' ') ++next;
            if (next >= line.size() || (line[next] != '"' && line[next] != '\'')) continue;
            const size_t close = line.find(line[next], next + 1);
            if (close == std::string::npos) continue;
            const std::string address = line.substr(next + 1, close - next - 1);
            addresses.push_back(address.substr(0, address.find_first_of("#?")));
        }
    }
    return addresses;
}

std::string Key(const Location& file) { return platform::AsciiLowered(file.Path()); }

// A file the purge could not delete: the purge has said so.
WithdrawalOutcome PurgeFailed(const Location& file) {
    return {Status::IoError("Cannot delete " + file.Display() + "."), true};
}

}  // namespace

// One withdrawal: the story's pages as the archive has them, and the
// database they are taken out of.
struct StoryWithdrawal::Run {
    Publication& publication;
    std::unique_ptr<ArchiveDatabase> database;
    std::vector<FiledStory> filed;
    LinkedFilePurge purge;
};

StoryWithdrawal::StoryWithdrawal(FileAccess& files, ArchiveStore& store, IndexPages& indexes, FolderLock& lock,
                                 Location workingFolder)
    : m_files(files), m_store(store), m_indexes(indexes), m_lock(lock), m_workingFolder(std::move(workingFolder)) {}

bool StoryWithdrawal::Withdraws(const Publication& publication) {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    if (publication.Story().work.command != kCmdDelete || options.replaceFile || options.modifyFile) return false;
    return options.HasDatabase() && (options.outputFilename.empty() || publication.uniqueNaming);
}

WithdrawalOutcome StoryWithdrawal::Withdraw(Publication& publication) {
    const StoryFileRecord& story = publication.Story();
    const StoryFileRecord::AliasOptions& options = story.options;
    Run run{publication, nullptr, {}, LinkedFilePurge(m_files, publication.reports, options.userId, options.password)};
    const Location master = m_workingFolder.Below(DatabaseArchive::kMasterDatabase);
    const Status opened = !options.databaseServer.empty() ? m_store.OpenServer(options.databaseServer, run.database)
                                                          : m_store.Open(options.database, master, run.database);
    if (!opened.ok()) return opened;
    // The archive files a story under its header's slug.
    const std::string& slug = publication.submission.header.m_strSlug;
    if (Status read = run.database->StoriesWithSlug(slug, run.filed); !read.ok()) return read;
    if (run.filed.empty()) {
        publication.reports.Log("No story with the slug " + slug + " is filed in the archive of alias " +
                                story.work.alias + ": nothing to withdraw.");
        return {};
    }
    return WithdrawAll(run);
}

// Every page first, then the rows of all of them at once.
WithdrawalOutcome StoryWithdrawal::WithdrawAll(Run& run) {
    Publication& publication = run.publication;
    std::vector<std::string> withdrawn;
    for (const FiledStory& filed : run.filed) {
        const std::optional<Location> page = PageOf(publication, filed);
        if (!page)
            return Status::InvalidArgument("The page " + filed.textFilename + " of " + filed.yearAndMonthArchived +
                                           "\\" + filed.dayArchived +
                                           " cannot be found: the archive names no storage folder it may lie in.");
        if (WithdrawalOutcome gone = WithdrawPage(run, filed, *page); !gone.failure.ok()) return gone;
        withdrawn.push_back(page->Display());
    }
    if (Status removed = run.database->RemoveStories(run.filed); !removed.ok()) return removed;
    for (const std::string& page : withdrawn)
        publication.reports.Log("Withdrew " + page + " (slug " + publication.submission.header.m_strSlug +
                                ") from the archive of alias " + publication.Story().work.alias + ".");
    return {};
}

// The link, the linked files, the page; under the folder's lock, whatever
// the route's LockOutputFolders says, as every rewrite of a page folder is
// (another instance may be publishing into it).  The lock stays taken when
// this fails (WithdrawalOutcome).
WithdrawalOutcome StoryWithdrawal::WithdrawPage(Run& run, const FiledStory& filed, const Location& page) {
    Publication& publication = run.publication;
    const Location folder = page.Folder();
    if (Status locked = m_lock.LockDir(publication.output, folder); !locked.ok()) return locked;
    WithdrawalOutcome result = m_indexes.RemoveLinksTo(publication, folder.Join(kStoryIndexName), page.Name());
    if (result.failure.ok() && !publication.Options().dontPurgeOldLinkedFiles)
        result = RemoveLinkedFiles(run, filed, page);
    if (result.failure.ok() && !run.purge.PurgeFile(page, 0)) result = PurgeFailed(page);
    if (result.failure.ok()) m_lock.UnLockDir(publication.output, folder);
    else result.locked = folder;
    return result;
}

WithdrawalOutcome StoryWithdrawal::RemoveLinkedFiles(Run& run, const FiledStory& filed, const Location& page) {
    std::vector<Location> linked;
    if (Status read = LinkedFilesOf(run, page, linked); !read.ok()) return read;
    if (linked.empty()) return {};
    std::set<std::string> kept;
    if (Status others = NamesKeptByOthers(run, filed, kept); !others.ok()) return others;
    for (const Location& file : linked) {
        if (kept.count(Key(file)) != 0) continue;
        if (!run.purge.PurgeFile(file, 0)) return PurgeFailed(file);
    }
    return {};
}

// The files that the other stories of the same day (those that stay) link
// to.
Status StoryWithdrawal::NamesKeptByOthers(Run& run, const FiledStory& filed, std::set<std::string>& kept) {
    std::vector<FiledStory> sameDay;
    if (Status read = run.database->StoriesOfDay(filed.yearAndMonthArchived, filed.dayArchived, sameDay); !read.ok())
        return read;
    std::set<int64_t> going;
    for (const FiledStory& story : run.filed) going.insert(story.rowId);
    for (const FiledStory& other : sameDay) {
        if (going.count(other.rowId) != 0) continue;
        const std::optional<Location> page = PageOf(run.publication, other);
        if (!page) continue;
        std::vector<Location> linked;
        if (Status read = LinkedFilesOf(run, *page, linked); !read.ok()) return read;
        for (const Location& file : linked) kept.insert(Key(file));
    }
    return Status::OK();
}

// The files of the page's folder tree that the page names, pages left out.
// A page that is gone names none.
Status StoryWithdrawal::LinkedFilesOf(Run& run, const Location& page, std::vector<Location>& linked) {
    const StoryFileRecord::AliasOptions& options = run.publication.Options();
    CFTPFile reader(m_files);
    reader.SetCredentials(options.userId, options.password);
    const platform::Existence state = reader.ExistState(page);
    if (state == platform::Existence::absent) return Status::OK();
    if (state == platform::Existence::unknown || !reader.Open(page, kReadMode))
        return Status::IoError("Cannot read " + page.Display() + " for the files it links to.")
            .WithDetail(reader.ErrorText());
    const Location folder = page.Folder();
    std::set<std::string> seen;
    const auto take = [&](std::string_view name) {
        const std::optional<Location> file = LinkedFileIn(folder, name);
        if (file && !IsPageName(file->Name()) && seen.insert(Key(*file)).second) linked.push_back(*file);
    };
    for (std::string line; reader.ReadLine(line);) {
        for (const std::string& name : ReferencesOn(line)) take(name);
        for (const std::string& address : AttributeAddresses(line)) take(address);
    }
    const bool whole = !reader.ReadFailed();
    reader.Close();
    if (!whole)
        return Status::IoError("Cannot read " + page.Display() + " for the files it links to.");
    return Status::OK();
}

// The page in its day folder: the month's storage folder, then the year,
// the month and the day.  Nothing when the archive names no folder for the
// month, or names a page that would lie elsewhere.
std::optional<Location> StoryWithdrawal::PageOf(const Publication& publication, const FiledStory& filed) const {
    if (filed.monthFolder.empty() || filed.textFilename.find_first_of("\\/") != std::string::npos)
        return std::nullopt;
    std::string month = filed.monthFolder;
    AppendPathSeparator(month);
    // The archive stores a month's folder as the alias file names the
    // database: a relative one hangs off the working folder.
    Location folder = Location::Parse(month).Under(m_workingFolder);
    const StoryFileRecord::AliasOptions& options = publication.Options();
    if (folder.IsFtp() && !folder.HasCredentials() && !options.userId.empty())
        folder = folder.WithUser(options.userId, options.password);
    const std::string inMonth =
        filed.yearAndMonthArchived + "\\" + filed.dayArchived + "\\" + filed.textFilename;
    return LinkedFileIn(folder, inMonth);
}

}  // namespace pv
