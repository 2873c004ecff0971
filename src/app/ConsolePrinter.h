#pragma once
// The console view: every status line on stdout as shown, time stamp first,
// with "\n" line ends for the terminal.  When stdout is the journal, each
// status line is one journal entry: its lines joined by " | " (blank ones
// left out) after the time stamp, led by its syslog priority ("<3>" for fatal
// errors, "<4>" for a failed output or a failure that is tried again, "<6>"
// otherwise), so the journal files it accordingly.
//
// The lines of one relayed file (its start, found, going out, delivered,
// the input deleted) go out in one write: the printer holds the lines of the events
// that open or continue such a group and writes them with the next line of
// any other kind.  Whoever waits calls Flush first (the service's tick does,
// every quarter second), so no line is held while the service is idle.
#include <cstdio>
#include <mutex>
#include <string>

#include "notify/ProgressObserver.h"

namespace pv {

// Syslog priorities the console gives its lines in the journal.
enum class LinePriority { error = 3, warning = 4, info = 6 };

LinePriority PriorityOf(const ProgressEvent& event);

// The text's lines (at "\n", a "\r" before it dropped) that hold more than
// blanks, joined by " | ".
std::string JoinedLines(const std::string& text);

class ConsolePrinter final : public ProgressObserver {
public:
    explicit ConsolePrinter(std::FILE* out = stdout, bool journalPriorities = false)
        : m_out(out), m_journalPriorities(journalPriorities) {}
    ~ConsolePrinter() override { Flush(); }
    ConsolePrinter(const ConsolePrinter&) = delete;
    ConsolePrinter& operator=(const ConsolePrinter&) = delete;

    void OnProgress(const ProgressEvent& event, const StatusLine& line) override;
    // A line of the console's own (where the service works, when it started).
    void PrintLine(const std::string& line, LinePriority priority = LinePriority::info);
    // Writes out the lines held so far.
    void Flush();

private:
    // One journal entry: words already on one line, led by the priority.
    void WriteJournalEntry(const std::string& words, LinePriority priority, bool hold = false);
    static std::string WithoutCarriageReturns(const std::string& line);
    // Adds a line to those held; writes them all unless hold.
    void Write(const std::string& text, bool hold = false);
    void WriteHeld();

    std::FILE* m_out;
    const bool m_journalPriorities;
    std::string m_held;  // lines not written yet, each with its "\n"
    std::mutex m_mutex;  // the front end prints its own lines while the monitor reports
};

}  // namespace pv
