#pragma once
// Index pages: the story index of a storage folder and the archive's year,
// month and day indexes.  Each lists the stories published into it, one
// link line above every "<!--Quillmark Add new links before this line -->"
// marker, never the same link twice.
#include <string>

#include "platform/Status.h"
#include "publish/Publication.h"

namespace pv {

// How the update of one index page came out: the page holds the link, or
// it could not be updated (failure), or it stands as it was because it has
// no marker line to put the link above (missingMarker, a note).  The
// caller reports it (ReportIndexPage).
struct IndexPageOutcome {
    Status failure{};
    std::string missingMarker{};

    bool Linked() const { return failure.ok() && missingMarker.empty(); }
};

// A failure as a fatal report, a page without its marker line as a note.
inline void ReportIndexPage(StoryReports& reports, const IndexPageOutcome& outcome) {
    if (!outcome.failure.ok()) reports.Fatal(outcome.failure);
    else if (!outcome.missingMarker.empty()) reports.Note(outcome.missingMarker);
}

class IndexPageUpdater {
public:
    virtual ~IndexPageUpdater() = default;
    // Puts the story's link on the index page (made from indexTemplate when
    // it is missing), with the link line made from linkTemplate.  Nothing
    // is reported here: the outcome says what the caller reports.
    virtual IndexPageOutcome UpdateIndexPage(Publication& publication, const Location& indexPage,
                                 const std::string& indexTemplate, const std::string& linkTemplate) = 0;
};

}  // namespace pv
