/*
 * One mutex guards both the path map and the relative base, and each getter returns a copy, so no
 * caller holds the lock or a reference into the map once it returns.
 */
#include "platform/HostEnvironment.h"

#include "platform/Wildcard.h"

namespace pv::platform {

void HostEnvironment::SetPathMap(const PathMapSettings& map) {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_map = map;
}

PathMapSettings HostEnvironment::PathMap() const {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_map;
}

bool HostEnvironment::DriveFolder(char letter, std::string& folder) const {
    // The letter is upper-cased first to match upper-case keys; the lower-case key is tried next,
    // so 'c' finds a table keyed 'C' or 'c'.
    const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto found = m_map.drives.find(upper);
    if (found == m_map.drives.end()) found = m_map.drives.find(AsciiLower(upper));
    // A letter mapped to an empty folder counts as unmapped.
    if (found == m_map.drives.end() || found->second.empty()) return false;
    folder = found->second;
    return true;
}

std::string HostEnvironment::ShareRoot() const {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_map.shareRoot;
}

void HostEnvironment::SetRelativeBase(const std::string& hostFolder) {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_relativeBase = hostFolder;
}

std::string HostEnvironment::RelativeBase() const {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_relativeBase;
}

}  // namespace pv::platform
