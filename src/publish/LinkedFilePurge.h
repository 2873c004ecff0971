#pragma once
// Removes a published page together with the files it links to: every
// "[name]" on every line of a page (".txt", ".htm", ".html", ".php", ".asp",
// ".aspx") names a file beside it, which goes too, and so on for the pages
// among them, down to a depth.
//
// Every removal stays inside one folder tree (the storage folder): a name
// is followed only when it is relative and stays below its page's folder.
// Absolute names, drive and share forms, URLs (anything with ":"), ".."
// components, credential parts and control bytes are never followed.  Each
// file is visited once per purge, so pages that link to each other end the
// walk instead of multiplying it.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "publish/StoryFileRecord.h"
#include "publish/StoryReports.h"
#include "transport/FileAccess.h"
#include "transport/Location.h"

namespace pv {

// The story's storage folder as a location, with the alias's FTP user when
// the folder is on a server and names none itself; ending in a separator.
Location StorageFolderOf(const StoryFileRecord& story);

// The file `name` names in folder, when it stays below the folder.
std::optional<Location> LinkedFileIn(const Location& folder, std::string_view name);

// The name of file relative to folder ("cut.wav", "audio/cut.wav"), when
// the file lies below the folder (letter case aside).
std::optional<std::string> NameInFolder(const Location& folder, const Location& file);

// Whether text holds name (letter case aside) as a whole file name: not
// part of a longer one ("cut.wav" stands in "[cut.wav]", "href=\"cut.wav\""
// and "a/cut.wav", not in "00041_cut.wav").
bool MentionsFileName(std::string_view text, std::string_view name);

class LinkedFilePurge {
public:
    // The FTP user and password go with every operation on a server.
    LinkedFilePurge(FileAccess& files, StoryReports& reports, std::string user, std::string password);

    // Removes the file (and, for a page, what it links to, `depth` levels
    // down).  False when the file is still there afterwards.
    bool PurgeFile(const Location& file, int depth);
    // The same for the file a name in a page of `folder` names; a name that
    // would leave the folder is passed over.
    void PurgeName(const Location& folder, std::string_view name, int depth);

    // Files still linked stay, at every level of the walk (a page among
    // them is not followed either): a file whose name one of these texts
    // mentions (MentionsFileName).
    void KeepLinkedBy(std::string text) { m_linkedBy.push_back(std::move(text)); }
    // The file stays whatever names it (the page whose dropped content is
    // purged: a hand-edited page may name itself among its links).
    void Spare(const Location& file);

private:
    std::set<std::string> ReferencesOf(const Location& page);
    bool StillLinked(const Location& file) const;

    FileAccess& m_files;
    StoryReports& m_reports;
    const std::string m_user;
    const std::string m_password;
    std::set<std::string> m_visited;
    std::vector<std::string> m_linkedBy;
};

}  // namespace pv
