#pragma once
// The pages one story got under the folder aliases that published it so far
// in this attempt, so that a page written later for the story can link to
// one written earlier: the front page's headline to the story's own page in
// the archive.  Kept by the intake for one story and handed to each of its
// publications.
#include <map>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "transport/Location.h"

namespace pv {

class StoryPages {
public:
    // The story's page under alias (a later page of the same alias replaces it).
    void Note(std::string_view alias, const Location& page);

    // The address of the story's page under alias as a link on the page at
    // `from`: relative to from's folder, "/" between folders, when both lie
    // on this host or both on one FTP server; otherwise the page as shown
    // (never with credentials).  Empty when the story has no page under
    // alias in this attempt.
    std::string LinkFrom(const platform::HostFiles& files, const Location& from, std::string_view alias) const;

private:
    std::map<std::string, Location> m_pages;  // by alias, lower case
};

}  // namespace pv
