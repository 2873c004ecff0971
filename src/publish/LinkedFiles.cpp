#include "publish/LinkedFiles.h"

#include "publish/LinkedFilePurge.h"
#include "publish/LinksToTop.h"
#include "publish/MacroPaths.h"
#include "publish/StoryReferences.h"

namespace pv {

LinkedFiles::LinkedFiles(FileAccess& files, const StoryOptions& options)
    : m_files(files), m_linesToIgnore(options.linesToIgnoreOnTopOfStory) {}

// Always from the story as it arrived, so a retry rewrites the same text.
Status LinkedFiles::MoveLinksToTop(Publication& publication) {
    publication.storyCopy.reset();
    auto copy = std::make_unique<StoryTextCopy>(m_files);
    if (!copy->Create()) return Status::IoError("Cannot create " + copy->Path() + ".\n");
    const bool written = WriteLinksOnTop(publication.Route().story, m_linesToIgnore, publication.StoryText(), copy->File());
    if (!written || !copy->Reopen()) return Status::IoError("Cannot Open " + copy->Path() + ".\n");
    publication.storyCopy = std::move(copy);
    return Status::OK();
}

Status LinkedFiles::TransferLinkedFiles(Publication& publication) {
    if (publication.references) publication.references->TransferAll(publication.StoryText());
    return Status::OK();
}

// The name as the page (or the publisher) writes it, relative to the
// storage folder; a name that would leave the folder is refused.
Status LinkedFiles::PurgePage(Publication& publication, const std::string& name, int depth) {
    const std::optional<Location> page = LinkedFileIn(publication.paths.storage, name);
    if (!page) {
        publication.reports.Log("Cannot delete " + ShownPath(name) + ": it is not a file of the storage folder.");
        return Status::InvalidArgument("Cannot delete " + ShownPath(name) + ".");
    }
    const StoryFileRecord::AliasOptions& options = publication.Options();
    LinkedFilePurge purge(m_files, publication.reports, options.userId, options.password);
    if (purge.PurgeFile(*page, depth)) return Status::OK();
    return Status::IoError("Cannot delete " + page->Display() + ".");
}

// What the fill let go of goes now, but for the page itself and every file
// the new page (its kept entries, lists and regions included) or this
// story's own links still name.
void LinkedFiles::PageInPlace(Publication& publication, const std::vector<DeferredPurges::Purge>& dropped) {
    if (publication.references) publication.references->KeepCopies();
    if (dropped.empty()) return;
    const StoryFileRecord::AliasOptions& options = publication.Options();
    std::optional<std::string> page = PageText(publication);
    if (!page) {
        publication.reports.Log("Cannot read " + publication.paths.output.Display() +
                                ": the files its dropped content linked to stay.");
        return;
    }
    LinkedFilePurge purge(m_files, publication.reports, options.userId, options.password);
    purge.KeepLinkedBy(std::move(*page));
    purge.Spare(publication.paths.output);
    if (publication.references) {
        for (const ReferenceRecord& record : publication.references->Records()) {
            purge.KeepLinkedBy(record.file.Linked());
            purge.KeepLinkedBy(record.low.Linked());
        }
    }
    for (const DeferredPurges::Purge& name : dropped) {
        const std::optional<Location> file = LinkedFileIn(publication.paths.storage, name.name);
        if (file) purge.PurgeFile(*file, name.depth);
        else
            publication.reports.Log("Cannot delete " + ShownPath(name.name) + ": it is not a file of the storage folder.");
    }
}

// The whole page as it went live.  A page that cannot be read keeps every
// file: nothing is removed that it might still link.
std::optional<std::string> LinkedFiles::PageText(Publication& publication) {
    CFTPFile page(m_files);
    page.SetCredentials(publication.Options().userId, publication.Options().password);
    std::string text;
    if (!page.Open(publication.paths.output, platform::File::modeRead | platform::File::shareDenyNone))
        return std::nullopt;
    for (std::string line; page.ReadLine(line);) text += line + "\n";
    page.Close();
    return text;
}

void LinkedFiles::PublicationFailed(Publication& publication) {
    if (publication.references) publication.references->WithdrawAllCopies();
}

}  // namespace pv
