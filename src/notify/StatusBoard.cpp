/*
 * Keeps the board's status lines. AddLine puts each stamped line into a 100-slot display ring and
 * copies it to the trace log. When logging is on and the line asks for it, AddLine also queues it
 * in a 100-slot status log ring tracked by two ever-growing counters. Refresh, run on the window
 * tick, does file work only when a line was added since the last refresh: it appends queued lines
 * to the day's status log and rewrites the heartbeat file from the display text. One mutex guards
 * the rings and counters, and the trace write happens after it is released.
 */
#include "notify/StatusBoard.h"

#include <algorithm>
#include <cstdio>

#include "notify/TextLines.h"
#include "platform/File.h"

namespace pv {

using platform::File;

namespace {

// The trace copy of a stamped line: "\n" line ends only, ending in one.
std::string TraceCopy(const std::string& stamped) {
    // Example: a stamped line ending in "\r\n" becomes "...\r\n\n", then "...\n\n", and finally
    // ends in a single "\n".
    std::string copy = stamped + "\n";
    copy = ReplaceAll(copy, "\r\r\n", "\n");
    copy = ReplaceAll(copy, "\r\n", "\n");
    return ReplaceAll(copy, "\n\n", "\n");
}

}  // namespace

StatusBoard::StatusBoard(platform::Clock& clock, TraceLog& trace, const StatusBoardSettings& settings)
    : m_clock(clock),
      m_trace(trace),
      m_displayLines(std::clamp(settings.displayLines, 0, kRingSize)),
      m_logOn(settings.statusLog),
      m_logFolder(settings.statusLogFolder),
      m_heartbeat(settings.heartbeat),
      m_files(settings.files) {}

void StatusBoard::OnProgress(const ProgressEvent&, const StatusLine& line) { AddLine(line); }

void StatusBoard::AddStatusLine(const std::string& text, bool toStatusLog) {
    AddLine(StatusPrinter().Print(StatusNote{text, toStatusLog}, m_clock.NowSeconds()));
}

void StatusBoard::AddLine(const StatusLine& line) {
    const std::string traceCopy = TraceCopy(line.stamped);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_writeIndex starts at 99, so the first line lands in slot 0. Past 100 lines, each new
        // one overwrites the oldest.
        m_writeIndex = (m_writeIndex + 1) % kRingSize;
        m_display[m_writeIndex] = line.stamped;
        // The count stops at the clamped display limit, so a limit of 0 shows nothing.
        if (m_shownCount < m_displayLines) ++m_shownCount;
        m_changed = true;
        if (m_logOn && line.toStatusLog) {
            // The slot is the write count modulo 100, so an unwritten line is overwritten once
            // more than 100 lines are waiting.
            m_logQueue[m_logWriteCount % kRingSize] = traceCopy;
            ++m_logWriteCount;
        }
    }
    // This write happens outside the lock, so the trace log write does not hold the board's mutex.
    m_trace.Write(traceCopy);
}

bool StatusBoard::Refresh() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_changed) return false;
    if (m_logOn) WriteStatusLogLocked();
    const std::string display = DisplayTextLocked();
    if (m_heartbeat.enabled) WriteHeartbeatLocked(display);
    m_changed = false;
    return true;
}

std::string StatusBoard::DisplayText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return DisplayTextLocked();
}

int StatusBoard::WriteIndex() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writeIndex;
}

std::string StatusBoard::StatusLogFileName(std::time_t when) const {
    std::tm local{};
    platform::Clock::LocalTime(when, local);
    char name[32];
    std::snprintf(name, sizeof name, "%02u-%02u-%04u.STSIN.log", static_cast<unsigned>(local.tm_mon + 1),
                  static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_year + 1900));
    return m_logFolder + name;
}

std::string StatusBoard::DisplayTextLocked() const {
    std::string text;
    for (int i = 0; i < m_shownCount; ++i) {
        // The oldest shown line sits shownCount - 1 slots behind the newest. Example: after 3
        // lines, writeIndex is 2 and shownCount is 3, so i = 0 gives (2 + 101 - 3) % 100 = 0, the
        // first line.
        const int index = (m_writeIndex + kRingSize + 1 - m_shownCount + i) % kRingSize;
        text += m_display[index];
        text += "\r\n";
    }
    return text;
}

// Lines stay queued while the file cannot be opened.  When more than a ring's
// worth waited, the oldest were overwritten: only the newest 100 are written,
// each once and in order.
void StatusBoard::WriteStatusLogLocked() {
    if (m_logReadCount == m_logWriteCount) return;
    File file;
    if (!m_files.Open(file, StatusLogFileName(m_clock.NowSeconds()),
                   File::modeWrite | File::modeCreate | File::modeNoTruncate | File::modeAppend).ok())
        return;
    // Jumping the read count to the write count minus 100 is where overwritten lines are skipped.
    if (m_logWriteCount - m_logReadCount > kRingSize) m_logReadCount = m_logWriteCount - kRingSize;
    std::string batch;
    for (; m_logReadCount < m_logWriteCount; ++m_logReadCount)
        batch += ReplaceAll(m_logQueue[m_logReadCount % kRingSize], "\n", "\r\n");
    file.Write(batch);
    file.Close();
}

// Written over the start of the file without truncating it: a shorter text
// leaves the tail of the previous one behind.
void StatusBoard::WriteHeartbeatLocked(const std::string& display) const {
    const size_t limit = static_cast<size_t>(std::max(0, m_heartbeat.maxFileSizeInBytes));
    // Only the last maxFileSizeInBytes bytes of the display are written; a negative limit counts
    // as 0, which writes nothing.
    const std::string tail = display.size() > limit ? display.substr(display.size() - limit) : display;
    File file;
    if (!m_files.Open(file, m_heartbeat.fileName, File::modeWrite | File::modeCreate | File::modeNoTruncate).ok()) return;
    file.Write(tail);
    file.Close();
}

}  // namespace pv
