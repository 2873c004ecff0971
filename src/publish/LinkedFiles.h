#pragma once
// The files a story links to, as steps of its publication: the story text
// rewritten with its links on top (into a private copy, LinksToTop.h), the
// transfer of every linked file before the page is filled
// (StoryReferences.h), and the removal of a page with the files it links
// to (LinkedFilePurge.h) - for the Delete command, and for the files that
// page content dropped by the fill linked to, once the new page is in
// place; a name the new page still mentions (a cut a newer story shares
// with a dropped entry) stays.  The copies a failed publication made go
// again.
#include <optional>
#include <string>
#include <vector>

#include "publish/DeferredPurges.h"
#include "publish/Publication.h"
#include "publish/StoryOptions.h"
#include "transport/FileAccess.h"

namespace pv {

class LinkedFiles final {
public:
    LinkedFiles(FileAccess& files, const StoryOptions& options);

    // Rewrites the story text with its linked-file lines first; a failure
    // comes back in the words of its fatal report, for the driver to write.
    Status MoveLinksToTop(Publication& publication);
    // Publishes the files the story links to.
    Status TransferLinkedFiles(Publication& publication);
    // Removes the file `name` of the storage folder (as a page names it:
    // it may hold a subfolder) and, to `depth` levels, the files it links
    // to.  Nothing outside the storage folder is ever removed.
    Status PurgePage(Publication& publication, const std::string& name, int depth);
    // The new page is in place: the copies made for it stay, and what the
    // fill let go of is removed, but for every name the new page still
    // links (dropped list entries sharing a cut with a newer story).
    void PageInPlace(Publication& publication, const std::vector<DeferredPurges::Purge>& dropped);
    // The publication failed before its page went live: the copies it made
    // of linked files go again, so a retry leaves no litter beside them.
    void PublicationFailed(Publication& publication);

private:
    std::optional<std::string> PageText(Publication& publication);

    FileAccess& m_files;
    const int m_linesToIgnore;
};

}  // namespace pv
