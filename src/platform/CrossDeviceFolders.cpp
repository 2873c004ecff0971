/*
 * Remembers, per way and per pair of source and destination folders, which fast operations failed;
 * one mutex guards the record so threads share it.
 */
#include "platform/CrossDeviceFolders.h"

namespace pv::platform {

namespace {

std::string FolderOf(const std::string& host) {
    const size_t cut = host.find_last_of('/');
    // Worked: "/in/a/f.txt" gives "/in/a"; a name without '/' gives ".".
    return cut == std::string::npos ? std::string(".") : host.substr(0, cut);
}

}  // namespace

CrossDeviceFolders::Key CrossDeviceFolders::KeyOf(Way way, const std::string& hostFrom, const std::string& hostTo) {
    return {static_cast<int>(way), {FolderOf(hostFrom), FolderOf(hostTo)}};
}

bool CrossDeviceFolders::KnownToFail(Way way, const std::string& hostFrom, const std::string& hostTo) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed.count(KeyOf(way, hostFrom, hostTo)) != 0;
}

void CrossDeviceFolders::NoteFailed(Way way, const std::string& hostFrom, const std::string& hostTo) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Past 256 pairs the whole record is dropped, and each pair is learned again at its next
    // failure.
    if (m_failed.size() >= kMaxPairs) m_failed.clear();
    m_failed.insert(KeyOf(way, hostFrom, hostTo));
}

}  // namespace pv::platform
