#pragma once
// The archive step of a publication: the one step the publish driver takes
// through an interface, since the driver's tests stand a kept-page archive
// in for the database archive.
#include <string>
#include <vector>

#include "audio/AudioFileHeader.h"
#include "platform/Status.h"
#include "publish/IndexPageUpdater.h"
#include "publish/Publication.h"

namespace pv {

// The alias's options and where its stories are filed.  The rows a
// publication writes go into the archive together, at Commit, or not at
// all: a publication that fails leaves no rows, and its retry writes them
// once.
class StoryArchive {
public:
    virtual ~StoryArchive() = default;
    // Reads the alias's options into the story (the alias reader).  The
    // caller reports a failure (StoryReports::Refused).
    virtual Status ReadAlias(Publication&) { return Status::OK(); }
    // Once the options are read: fills the archive folders, the story's
    // storage folder (story.work.storagePath, ending in a separator) and the
    // template folder when the alias names none.  The caller reports a
    // failure.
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
    // or never comes.  A failure (the caller reports it) fails the
    // publication while nothing of it is live.
    virtual Status StageRows(Publication&) { return Status::OK(); }
    // The page is live: the rows are stored, all or none.  When the database
    // refuses them now they are kept and stored at the next publication into
    // it: the failure, which says so, is returned, as is one of staging rows
    // that were not staged yet.  The caller reports it; the publication
    // stands either way.
    virtual Status Commit(Publication& publication) = 0;
    // Once the page is in place: the archive's index pages link its day.
    // How each page came out, in the order they were updated, for the
    // caller to report; a page that cannot be updated does not stop the
    // others.
    virtual std::vector<IndexPageOutcome> UpdateArchiveIndexes(Publication&) { return {}; }
    // At the end of every publication, whatever its outcome: rows that were
    // not committed are dropped.
    virtual void Close(Publication& publication) = 0;
};

}  // namespace pv
