#pragma once
// Index pages (IndexPageUpdater.h) and the story index of a storage folder.
//
// An index page is never changed in place.  The new page - the old one
// with the story's link line above every marker line, or a new one made
// from the index template - is written under a private hidden name beside
// it and put in its place only once it is complete: on this host's folders
// by one rename over the old page; on an FTP server by renaming it to
// "zzQMDBIndexTemp", deleting the old page and renaming "zzQMDBIndexTemp"
// to the page.  An update cut short between those two leaves the page
// missing and "zzQMDBIndexTemp" complete, and the next update takes it as
// the page before anything else.
//
// A page that already holds the link line is left as it is: it is read,
// and nothing is written (most updates of the archive's year, month and
// day indexes are such).  A page without a marker line cannot take the
// link: the update says so, and the caller reports it.  Nothing here
// writes a status line: every failure is returned.
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "publish/IndexPageUpdater.h"
#include "publish/TemplateCache.h"
#include "publish/TemplateFiles.h"
#include "transport/Location.h"

namespace pv {

class IndexPages final : public IndexPageUpdater {
public:
    static constexpr const char* kMarkerLine = "<!--Quillmark Add new links before this line -->";
    static constexpr const char* kLeftoverName = "zzQMDBIndexTemp";
    static constexpr const char* kStoryIndexName = "Index.htm";
    static constexpr const char* kStoryIndexTemplate = "StoryIndexTemplate.htm";
    static constexpr const char* kStoryIndexLinkTemplate = "StoryIndexLinkTemplate.htm";

    // workingFolder ends with a separator (the stock templates lie in its
    // "Pressvane\Templates\"); templates are read through cache.
    IndexPages(FileAccess& files, const platform::Clock& clock, Location workingFolder, TemplateCache& cache);

    IndexPageOutcome UpdateIndexPage(Publication& publication, const Location& indexPage,
                                     const std::string& indexTemplate, const std::string& linkTemplate) override;
    // The index of the story's storage folder.
    IndexPageOutcome AddToStoryIndex(Publication& publication);

    // Takes every link to the page `pageName` (a file of the index page's
    // folder) off the index page: each line, but a marker line, that names
    // it whole as a file of that folder.  A page that is missing or holds
    // no such line is left as it is.  A failure (the index page may still
    // hold such a line) is returned for the caller to report.
    Status RemoveLinksTo(Publication& publication, const Location& indexPage, const std::string& pageName);

private:
    struct Update;
    enum class Insertion { inserted, alreadyThere, noMarker };

    Update StartUpdate(Publication& publication, const Location& indexPage) const;
    Status TakeLeftover(Update& update);
    Status MakeNewPage(Update& update, const std::string& indexTemplate);
    Status MakeLinkLine(Update& update, const std::string& indexTemplate, const std::string& linkTemplate);
    Status ReadPage(Update& update);
    static Insertion WithLink(const Update& update, std::string& text);
    static bool WithoutLinksTo(const Update& update, const std::string& pageName, std::string& text);
    Status WriteReplacement(Update& update, const std::string& text);
    Status PutInPlace(Update& update);
    Status Fail(Update& update, const std::string& text);

    FileAccess& m_files;
    const platform::Clock& m_clock;
    TemplateFiles m_templates;
    TemplateCache& m_cache;
};

}  // namespace pv
