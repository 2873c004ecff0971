#include "platform/InFlightRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/HostPath.h"
#include "platform/TextLines.h"

namespace pv::platform {

namespace {

constexpr size_t kMaxRecordBytes = 64 * 1024;

std::map<std::string, std::string> ParseRecord(const std::string& text) {
    std::map<std::string, std::string> entries;
    for (const std::string& line : SplitLines(text)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0) entries[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return entries;
}

// The record's text: newest keys first ("lock 2" before "lock", "lock"
// before "copy"), so that what is noted last and cleared first - a copy
// under a lock - is the end of the file.
std::string TextOf(const std::map<std::string, std::string>& entries) {
    std::string text;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        text += entry->first + "\t" + entry->second + "\r\n";
    return text;
}

constexpr size_t kUnknownFileLength = static_cast<size_t>(-1);

// Puts text in the file, which holds old when length says so, in one call
// where the change allows: entries taken off the end are a new length,
// entries added at the end one write there.  Anything else is written at
// offset 0 before the length is set: a reader after a crash sees either the
// old entries or the new ones followed by stale bytes, which it skips as
// lines without a key.  Returns the file's length (kUnknownFileLength when
// a call failed).
size_t Rewrite(int fd, const std::string& old, const std::string& text, size_t length) {
    const bool oldKnown = length == old.size();
    if (text.empty() || (oldKnown && old.starts_with(text)))
        return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 ? text.size() : kUnknownFileLength;
    if (oldKnown && text.starts_with(old)) {
        const size_t added = text.size() - old.size();
        const bool appended = ::pwrite(fd, text.data() + old.size(), added, static_cast<off_t>(old.size())) ==
                              static_cast<ssize_t>(added);
        return appended ? text.size() : kUnknownFileLength;
    }
    const bool written = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    const bool cut = !written || text.size() >= length || ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    return written && cut ? text.size() : kUnknownFileLength;
}

}  // namespace

InFlightRecord::~InFlightRecord() {
    if (m_fd < 0) return;
    // What is still noted at a clean end could not be undone (a lock on a
    // server that went away): it stays for the next start, and only that.
    if (m_entries.empty()) {
        [[maybe_unused]] const int truncated = ::ftruncate(m_fd, 0);
    }
    ::close(m_fd);
}

Status InFlightRecord::Open(const HostFiles& files, const std::string& path) {
    std::string host;
    if (Status mapped = files.ToHostPath(path, host); !mapped.ok()) return mapped;
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Status::IoError("cannot open " + host + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Status::Busy(host + " is held by another running process");
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; text.size() < kMaxRecordBytes && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    m_leftover = ParseRecord(text);
    m_fd = fd;
    Write();
    return Status::OK();
}

void InFlightRecord::Set(const std::string& key, const std::string& value) {
    if (m_fd < 0) return;
    const std::string old = TextOf(m_entries);
    m_entries[key] = value;
    m_length = Rewrite(m_fd, old, TextOf(m_entries), m_length);
}

void InFlightRecord::Clear(const std::string& key) {
    if (m_fd < 0 || !m_entries.count(key)) return;
    const std::string old = TextOf(m_entries);
    m_entries.erase(key);
    m_length = Rewrite(m_fd, old, TextOf(m_entries), m_length);
}

// The whole record written again (at the start: it is empty).
void InFlightRecord::Write() { m_length = Rewrite(m_fd, std::string(), TextOf(m_entries), kUnknownFileLength); }

}  // namespace pv::platform
