#pragma once
// The Delete command under a folder alias whose stories each get a page of
// their own (a fresh number, or unique naming, with an archive database):
// such a page is never rewritten, so a Delete cannot publish the page
// without the story.  It withdraws the story instead, and never writes a
// page or a row.
//
// The archive knows every page filed under the story's slug: its name and
// its day (table "Text"), and the storage folder of its month (table
// "Path").  Each of them goes in this order: its link on the story index
// of its day folder, the files it links to, the page itself.  Once every
// page is gone, the rows go ("Text", and "Audio" of the same text IDs) in
// one transaction.  A withdrawal cut short (a crash, a file that cannot be
// removed) keeps the rows, and with them the way to whatever is still
// there: the Delete stays in the input folder, and its retry finishes the
// work, passing over what is gone already.  The files a page links to go
// before the page, since only the page tells which they are.
//
// A page's linked files are the files of its folder (or below it) that it
// names, in a "[name]" reference or as the address of an href or src
// attribute, except pages (a story's page never takes another page, an
// index or another story, with it) and files that another story filed on
// the same day still names (a cut shared by two stories stays).  Nothing
// outside the storage folder is ever removed.  With
// dont_purge_old_linked_files only the page goes.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "publish/ArchiveStore.h"
#include "publish/IndexPages.h"
#include "publish/Publication.h"
#include "relay/FolderLock.h"
#include "transport/FileAccess.h"
#include "transport/Location.h"

namespace pv {

// How a withdrawal ended: ok, or the failure that stopped it, which the
// driver reports (StoryReports::Fatal) unless `said`: a file that could not
// be deleted has been said by the purge, on its own line, as in every
// removal of linked files, and stops the withdrawal without a report of
// its own.  A failure inside a page's folder leaves that folder locked
// (`locked`): the caller lets it go once the failure is reported, so the
// report comes before the folder is free again, as in every publication.
struct WithdrawalOutcome {
    WithdrawalOutcome(Status failure = Status::OK(), bool said = false) : failure(std::move(failure)), said(said) {}

    Status failure;
    bool said;
    Location locked{};
};

class StoryWithdrawal {
public:
    // workingFolder ends with a separator (the master database lies in it).
    StoryWithdrawal(FileAccess& files, ArchiveStore& store, IndexPages& indexes, FolderLock& lock,
                    Location workingFolder);

    // Whether the publication is a Delete that is done here: under an alias
    // with an archive database, neither replace_file nor modify_file, whose
    // page names are drawn fresh (no output_filename) or unique.
    static bool Withdraws(const Publication& publication);
    // Withdraws every page of the story's slug.  A story the archive does
    // not know is no failure.  The pages withdrawn (or that the archive
    // knows no story of the slug) are said here; a failure is returned for
    // the caller to report.
    WithdrawalOutcome Withdraw(Publication& publication);

private:
    struct Run;

    WithdrawalOutcome WithdrawAll(Run& run);
    WithdrawalOutcome WithdrawPage(Run& run, const FiledStory& filed, const Location& page);
    WithdrawalOutcome RemoveLinkedFiles(Run& run, const FiledStory& filed, const Location& page);
    Status NamesKeptByOthers(Run& run, const FiledStory& filed, std::set<std::string>& kept);
    Status LinkedFilesOf(Run& run, const Location& page, std::vector<Location>& linked);
    std::optional<Location> PageOf(const Publication& publication, const FiledStory& filed) const;

    FileAccess& m_files;
    ArchiveStore& m_store;
    IndexPages& m_indexes;
    FolderLock& m_lock;
    const Location m_workingFolder;
};

}  // namespace pv
