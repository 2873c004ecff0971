/*
 * Keeps the last displayed lines and the standing route failures under one mutex, for the monitor
 * thread to add to and the window to take from.
 */
#include "app/StatusFeed.h"

#include <algorithm>

namespace pv {

void StatusFeed::OnProgress(const ProgressEvent& event, const StatusLine& line) {
    const auto* progress = std::get_if<WorkProgress>(&event);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second WorkProgress event for the same work replaces the previous line; any other line in
    // between resets m_lastProgressOf, so the next progress line is appended.
    if (progress && !m_lines.empty() && m_lastProgressOf == progress->what) m_lines.pop_back();
    m_lastProgressOf = progress ? progress->what : std::string();
    m_lines.push_back(line.stamped);
    if (m_lines.size() > kKept) m_lines.pop_front();
    m_changed = true;
    if (m_failures.Follow(event, line)) m_failuresChanged = true;
}

bool StatusFeed::TakeDisplay(int lines, std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_changed) return false;
    m_changed = false;
    // The count is clamped to 0..kept, so a negative or oversized request cannot step past the
    // start of the deque.
    const size_t shown = std::min(m_lines.size(), static_cast<size_t>(std::max(lines, 0)));
    text.clear();
    for (auto line = m_lines.end() - static_cast<std::ptrdiff_t>(shown); line != m_lines.end(); ++line)
        text += *line + "\r\n";
    return true;
}

bool StatusFeed::TakeFailures(std::vector<std::string>& failures) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failuresChanged) return false;
    m_failuresChanged = false;
    failures = m_failures.Standing();
    return true;
}

}  // namespace pv
