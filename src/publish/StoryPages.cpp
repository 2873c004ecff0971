#include "publish/StoryPages.h"

#include <filesystem>
#include <optional>

#include "platform/HostPath.h"
#include "platform/Wildcard.h"

namespace pv {

namespace {

// The paths the two pages are compared by: host paths for pages on this
// host, paths on the server for pages on one FTP server; nothing when they
// lie on different stores (or a path cannot be mapped).
std::optional<std::pair<std::string, std::string>> ComparablePaths(const platform::HostFiles& files, const Location& from,
                                                                   const Location& to) {
    if (from.IsFtp() || to.IsFtp()) {
        if (!from.IsFtp() || !to.IsFtp() || from.Server().empty() || from.Port() != to.Port() ||
            !platform::EqualsIgnoringCase(from.Server(), to.Server()))
            return std::nullopt;
        return std::make_pair(from.Object(), to.Object());
    }
    std::string fromHost, toHost;
    if (!files.ToNewHostPath(from.Path(), fromHost).ok() || !files.ToNewHostPath(to.Path(), toHost).ok())
        return std::nullopt;
    return std::make_pair(fromHost, toHost);
}

}  // namespace

void StoryPages::Note(std::string_view alias, const Location& page) {
    m_pages.insert_or_assign(platform::AsciiLowered(alias), page);
}

std::string StoryPages::LinkFrom(const platform::HostFiles& files, const Location& from, std::string_view alias) const {
    const auto found = m_pages.find(platform::AsciiLowered(alias));
    if (found == m_pages.end()) return {};
    const Location& page = found->second;
    if (const auto paths = ComparablePaths(files, from, page)) {
        const std::filesystem::path folder = std::filesystem::path(paths->first).parent_path();
        const std::filesystem::path relative = std::filesystem::path(paths->second).lexically_relative(folder);
        if (!relative.empty()) return relative.generic_string();
    }
    return page.Display();
}

}  // namespace pv
