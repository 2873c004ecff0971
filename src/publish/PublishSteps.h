#pragma once
// The steps of a publication that other components take.  The publish driver
// calls them in its order (StoryPublisher.h); each has a plain version
// (PlainPublishSteps.h) for as long as its full component is not wired in.
#include <string>
#include <vector>

#include "audio/AudioFileHeader.h"
#include "platform/Status.h"
#include "publish/DeferredPurges.h"
#include "publish/Publication.h"

namespace pv {

// The alias's options and where its stories are filed.  The rows a
// publication writes go into the archive together, at Commit, or not at
// all: a publication that fails leaves no rows, and its retry writes them
// once.
class StoryArchive {
public:
    virtual ~StoryArchive() = default;
    // Reads the alias's options into the story (the alias reader), fills
    // the archive folders, the story's storage folder (story.work.storagePath,
    // ending in a separator) and the template folder when the alias names
    // none.  A failure has been reported.
    virtual Status PrepareArchive(Publication& publication) = 0;
    // The story's row, once its page is in place.
    virtual Status WriteStoryRow(Publication& publication) = 0;
    // The row of an audio cut the story links to (linkedFilename as the
    // story's reference names it; header: the cut's metadata).  The driver
    // writes one for every cut a page links to, after the story's row.
    virtual Status WriteAudioRow(Publication& publication, const std::string& linkedFilename,
                                 const CAudioFileHeader& header) = 0;
    // Before the page goes live: takes the archive database's write lock
    // (waiting while another program holds the database) and adds the rows
    // written so far, which are kept where they survive a commit that fails
    // or never comes.  A failure (reported) fails the publication while
    // nothing of it is live.
    virtual Status StageRows(Publication&) { return Status::OK(); }
    // The page is live: the rows are stored, all or none.  When the database
    // refuses them now they are kept and stored at the next publication into
    // it (reported): the publication stands.  A failure only when the rows
    // were not staged and cannot be (reported).
    virtual Status Commit(Publication& publication) = 0;
    // Once the page is in place: the archive's index pages link its day.
    virtual void UpdateArchiveIndexes(Publication&) {}
    // At the end of every publication, whatever its outcome: rows that were
    // not committed are dropped.
    virtual void Close(Publication& publication) = 0;
};

// Keeps the page safe while it is rewritten: restores a missing page before
// the fill, keeps backups, puts the new page in place of the old one, and
// checks afterwards that the page is there.
class PageKeeper {
public:
    virtual ~PageKeeper() = default;
    // Before the fill of a page that is rewritten; a failure (in the words
    // of its fatal report, which the driver writes) fails the story.
    virtual Status RestoreBeforeWrite(Publication& publication) = 0;
    virtual void BackupOutput(Publication& publication) = 0;
    // After a successful fill: paths.work becomes paths.output.  On failure
    // (in the words of its fatal report) the old page is still in place.
    virtual Status ReplaceOutput(Publication& publication) = 0;
    // After the receipt, for a rewritten page; reports only.
    virtual void CheckAfterPublish(Publication& publication) = 0;
};

// The index page of the story's storage folder.
class StoryIndexer {
public:
    virtual ~StoryIndexer() = default;
    virtual Status AddToStoryIndex(Publication& publication) = 0;
};

// The files a story references.
class StoryLinks {
public:
    virtual ~StoryLinks() = default;
    // Rewrites the story text with its linked-file lines first; a failure
    // comes back in the words of its fatal report, for the driver to write.
    virtual Status MoveLinksToTop(Publication& publication) = 0;
    // Publishes the files the story links to.
    virtual Status TransferLinkedFiles(Publication& publication) = 0;
    // Removes the file `name` of the storage folder (as a page names it:
    // it may hold a subfolder) and, to `depth` levels, the files it links
    // to.  Nothing outside the storage folder is ever removed.
    virtual Status PurgePage(Publication& publication, const std::string& name, int depth) = 0;
    // The new page is in place: the copies made for it stay, and what the
    // fill let go of is removed, but for every name the new page still
    // links (dropped list entries sharing a cut with a newer story).
    virtual void PageInPlace(Publication& publication, const std::vector<DeferredPurges::Purge>& dropped) = 0;
    // The publication failed before its page went live: the copies it made
    // of linked files go again, so a retry leaves no litter beside them.
    virtual void PublicationFailed(Publication& publication) = 0;
};

// Publishes one file a story links to, to where the story's linked files
// go.
class AttachedFileTransfer {
public:
    virtual ~AttachedFileTransfer() = default;
    // path: the file as the story names it.  True when the file was
    // transferred; path is then where it went (credentials kept), and
    // *created says whether that file is new (nothing of its name was there
    // before).  A failure has been reported and leaves path as it was.
    virtual bool TransferAttachedFile(Publication& publication, std::string& path, bool* created = nullptr) = 0;
};

// The story summary of the "StorySummary" macro.
class StorySummary {
public:
    virtual ~StorySummary() = default;
    // Reads the story text from its start; the caller rewinds it afterwards.
    virtual std::string BuildSummary(Publication& publication) = 0;
};

}  // namespace pv
