/*
 * Splits a path once into drive, folder, title and extension, and asks the host's files whether
 * the whole path exists.
 */
#include "transport/Filename.h"

namespace pv {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

CFilename::CFilename(const std::string& path) : m_path(path) {
    std::string::size_type start = 0;
    // Example: "C:\News\a.b.txt" gives drive "C:", dir "\News\", title "a.b" and extension ".txt".
    // A name of ".profile" has an empty title.
    if (path.size() >= 2 && path[1] == ':') {
        m_drive = path.substr(0, 2);
        start = 2;
    }
    const std::string rest = path.substr(start);
    const auto lastSeparator = rest.find_last_of("\\/");
    const auto nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    m_dir = rest.substr(0, nameStart);
    const std::string name = rest.substr(nameStart);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        m_title = name;
    } else {
        m_title = name.substr(0, dot);
        m_ext = name.substr(dot);
    }
}

platform::Existence CFilename::CheckExists(const platform::HostFiles& files) const {
    std::string path = m_path;
    if (!path.empty() && IsSeparator(path.back())) path.pop_back();
    // A path that was empty, or was a single separator, is reported absent without asking files.
    if (path.empty()) return platform::Existence::absent;
    return files.Exists(path);
}

bool CFilename::Exists(const platform::HostFiles& files) const {
    return CheckExists(files) == platform::Existence::present;
}

}  // namespace pv
