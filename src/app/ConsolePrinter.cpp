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

// The journal takes one entry per line written, so a status line goes to it
// as one line: its time stamp, then its own lines joined.
void ConsolePrinter::OnProgress(const ProgressEvent& event, const StatusLine& line) {
    if (!m_journalPriorities) return PrintLine(line.stamped);
    const std::string shown = ToCrLf(line.text);
    const bool stampFirst = line.stamped.size() >= shown.size() && line.stamped.ends_with(shown);
    const std::string stamp = stampFirst ? line.stamped.substr(0, line.stamped.size() - shown.size()) : std::string();
    const std::string words = JoinedLines(stampFirst ? line.text : line.stamped);
    if (!words.empty()) WriteJournalEntry(stamp + words, PriorityOf(event));
}

// Status lines keep their "\r\n" inside; a terminal wants "\n".  The
// journal gets no entry without words.
void ConsolePrinter::PrintLine(const std::string& line, LinePriority priority) {
    if (m_journalPriorities) {
        const std::string words = JoinedLines(line);
        if (!words.empty()) WriteJournalEntry(words, priority);
        return;
    }
    std::string text;
    text.reserve(line.size());
    for (char c : line)
        if (c != '\r') text += c;
    Write(text);
}

void ConsolePrinter::WriteJournalEntry(const std::string& words, LinePriority priority) {
    Write("<" + std::to_string(static_cast<int>(priority)) + ">" + words);
}

void ConsolePrinter::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fputs(text.c_str(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

}  // namespace pv
