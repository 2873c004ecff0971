/*
 * Checks a folder alias before it may name folders or files, makes it fit to show in a status
 * line, and adds it to a story's alias list only once whatever its case, so aliases that list each
 * other come to an end.
 */
#include "publish/StoryAliases.h"

#include <algorithm>

#include "platform/HostPath.h"
#include "platform/Wildcard.h"

namespace pv {

namespace {

bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

Status CheckUsableAlias(const std::string& alias) {
    // ".." and ":" are refused here; every other check is left to CheckSafeFileName.
    if (alias.find("..") != std::string::npos) return Status::InvalidArgument("it holds \"..\"");
    for (char c : alias)
        if (c == ':') return Status::InvalidArgument("it holds ':'");
    return platform::CheckSafeFileName(alias);
}

std::string AliasForDisplay(const std::string& alias) {
    std::string shown = alias;
    // For example, "a\tb" shows as "a?b", since tab is below 0x20.
    std::replace_if(shown.begin(), shown.end(), IsControlByte, '?');
    return shown;
}

Status AddStoryAlias(StoryFileRecord::WorkValues& story, const std::string& alias) {
    if (Status usable = CheckUsableAlias(alias); !usable.ok()) return usable;
    const auto same = [&alias](const std::string& listed) { return platform::EqualsIgnoringCase(listed, alias); };
    // A repeat is no error: it returns OK unadded, which is what ends a chain of aliases listing
    // each other or themselves.
    if (same(story.alias) || std::any_of(story.aliases.begin(), story.aliases.end(), same))
        return Status::OK();
    story.aliases.push_back(alias);
    return Status::OK();
}

}  // namespace pv
