/*
 * Fans each published event out to the registered observers under one mutex, so each event reaches
 * every observer before the next one starts. An event published from inside an observer on the
 * delivering thread is queued and delivered after the current one. Until HandOnHeld, status lines
 * and trace calls go to a held list under a second mutex, when holding is on. HandOnHeld replays
 * that list into the board and the trace log, then makes the board the first observer. m_mutex is
 * always taken before m_heldMutex.
 */
#include "notify/ProgressHub.h"

#include <algorithm>

namespace pv {

void ProgressHub::AddObserver(ProgressObserver& observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_observers.begin(), m_observers.end(), &observer) == m_observers.end())
        m_observers.push_back(&observer);
}

void ProgressHub::RemoveObserver(ProgressObserver& observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_observers, &observer);
}

// An observer reporting from inside OnProgress already holds the lock on
// this thread: its event waits until the current one has reached everyone.
void ProgressHub::Publish(const ProgressEvent& event) {
    // This check comes before locking because the delivering thread already owns m_mutex, and
    // locking it again would deadlock. Only that thread touches m_reportedMeanwhile, so the queue
    // needs no lock of its own.
    if (m_delivering.load() == std::this_thread::get_id()) {
        m_reportedMeanwhile.push_back(event);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delivering = std::this_thread::get_id();
    Deliver(event);
    // The queue is drained while the lock is still held, so queued events reach observers before
    // any other thread's event.
    DeliverReportedMeanwhile();
    m_delivering = std::thread::id();
}

void ProgressHub::Deliver(const ProgressEvent& event) {
    const StatusLine line = m_printer.Print(event, m_clock.NowSeconds());
    for (ProgressObserver* observer : m_observers) observer->OnProgress(event, line);
    std::lock_guard<std::mutex> lock(m_heldMutex);
    // This is checked under the held mutex after the observers have run, so status lines and lines
    // held by Hold keep one shared order.
    if (m_holding) m_held.push_back({HeldLine::status, event, line, {}});
}

void ProgressHub::DeliverReportedMeanwhile() {
    while (!m_reportedMeanwhile.empty()) {
        // The event is moved out and popped before delivery because Deliver may queue more events
        // at the back.
        const ProgressEvent next = std::move(m_reportedMeanwhile.front());
        m_reportedMeanwhile.pop_front();
        Deliver(next);
    }
}

bool ProgressHub::Hold(HeldLine line, TraceLog*& trace) {
    std::lock_guard<std::mutex> lock(m_heldMutex);
    trace = m_trace;
    if (trace) return false;
    // When holding is off, the line is dropped but true is still returned, so the caller writes
    // nothing.
    if (m_holding) m_held.push_back(std::move(line));
    return true;
}

void ProgressHub::Trace(const std::string& text) {
    TraceLog* trace = nullptr;
    if (!Hold({HeldLine::trace, {}, {}, text}, trace)) trace->Write(text);
}

void ProgressHub::BeginScope(const std::string& name, std::string& indent) {
    TraceLog* trace = nullptr;
    if (!Hold({HeldLine::scopeBegin, {}, {}, name}, trace)) trace->BeginScope(name, indent);
}

void ProgressHub::EndScope(const std::string& name, const std::string& indent) {
    TraceLog* trace = nullptr;
    if (!Hold({HeldLine::scopeEnd, {}, {}, name}, trace)) trace->EndScope(name, indent);
}

// No event is delivered meanwhile: the board sees the held lines before any
// later one.
void ProgressHub::HandOnHeld(ProgressObserver& board, TraceLog& trace) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HeldLine> held;
    {
        std::lock_guard<std::mutex> heldLock(m_heldMutex);
        // The held list is swapped and m_trace is set under both locks. Later trace calls go
        // straight to the log, and later events wait on m_mutex until the replay and reordering
        // are done.
        held.swap(m_held);
        m_holding = false;
        m_trace = &trace;
    }
    Replay(held, board, trace);
    std::erase(m_observers, &board);
    m_observers.insert(m_observers.begin(), &board);
}

void ProgressHub::Replay(const std::vector<HeldLine>& held, ProgressObserver& board, TraceLog& trace) {
    std::vector<std::string> indents;
    for (const HeldLine& line : held) {
        switch (line.kind) {
        case HeldLine::status: board.OnProgress(*line.event, line.line); break;
        case HeldLine::trace: trace.Write(line.text); break;
        case HeldLine::scopeBegin:
            // Each begun scope gets its own indent string on a stack, so its matching end reuses
            // it.
            trace.BeginScope(line.text, indents.emplace_back());
            break;
        case HeldLine::scopeEnd:
            // An end with no held begin gets an empty indent instead of reading past the stack.
            trace.EndScope(line.text, indents.empty() ? std::string() : indents.back());
            if (!indents.empty()) indents.pop_back();
            break;
        }
    }
}

}  // namespace pv
