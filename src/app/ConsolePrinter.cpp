#include "app/ConsolePrinter.h"

#include <sstream>

#include "notify/TextLines.h"

namespace pv {

LinePriority PriorityOf(const ProgressEvent& event) {
    if (std::holds_alternative<FatalError>(event) || std::holds_alternative<AliasFailed>(event))
        return LinePriority::error;
    if (std::holds_alternative<OutputFailed>(event)) return LinePriority::warning;
    if (const auto* note = std::get_if<StatusNote>(&event); note && note->warning) return LinePriority::warning;
    return LinePriority::info;
}

std::string JoinedLines(const std::string& text) {
    std::istringstream lines(text);
    std::string joined;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!joined.empty()) joined += " | ";
        joined += line;
    }
    return joined;
}

// Events after which more lines of the same relayed file follow at once:
// the scan's line that starts a file ("Transferring ..."), the file found,
// an output going out and delivered.
bool OpensOrContinuesGroup(const ProgressEvent& event) {
    if (const auto* note = std::get_if<StatusNote>(&event))
        return !note->warning && note->text.starts_with("Transferring ");
    return std::holds_alternative<FileFound>(event) || std::holds_alternative<OutputStarted>(event) ||
           std::holds_alternative<OutputDelivered>(event);
}

// The journal takes one entry per line written, so a status line goes to it
// as one line: its time stamp, then its own lines joined.
void ConsolePrinter::OnProgress(const ProgressEvent& event, const StatusLine& line) {
    const bool hold = OpensOrContinuesGroup(event);
    if (!m_journalPriorities) return Write(WithoutCarriageReturns(line.stamped), hold);
    const std::string shown = ToCrLf(line.text);
    const bool stampFirst = line.stamped.size() >= shown.size() && line.stamped.ends_with(shown);
    const std::string stamp = stampFirst ? line.stamped.substr(0, line.stamped.size() - shown.size()) : std::string();
    const std::string words = JoinedLines(stampFirst ? line.text : line.stamped);
    if (!words.empty()) WriteJournalEntry(stamp + words, PriorityOf(event), hold);
    else if (!hold) Flush();
}

// Status lines keep their "\r\n" inside; a terminal wants "\n".  The
// journal gets no entry without words.
void ConsolePrinter::PrintLine(const std::string& line, LinePriority priority) {
    if (m_journalPriorities) {
        const std::string words = JoinedLines(line);
        if (!words.empty()) WriteJournalEntry(words, priority);
        return;
    }
    Write(WithoutCarriageReturns(line));
}

void ConsolePrinter::Flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteHeld();
}

std::string ConsolePrinter::WithoutCarriageReturns(const std::string& line) {
    std::string text;
    text.reserve(line.size());
    for (char c : line)
        if (c != '\r') text += c;
    return text;
}

void ConsolePrinter::WriteJournalEntry(const std::string& words, LinePriority priority, bool hold) {
    Write("<" + std::to_string(static_cast<int>(priority)) + ">" + words, hold);
}

void ConsolePrinter::Write(const std::string& text, bool hold) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held += text;
    m_held += '\n';
    if (!hold) WriteHeld();
}

// One write for everything held (stdio's buffer is bigger than a group's
// lines; a longer text goes out in as few writes as it needs).
void ConsolePrinter::WriteHeld() {
    if (m_held.empty()) return;
    std::fwrite(m_held.data(), 1, m_held.size(), m_out);
    std::fflush(m_out);
    m_held.clear();
}

}  // namespace pv
