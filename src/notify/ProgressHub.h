#pragma once
// Hands every progress event, printed and stamped once, to any number of
// observers.  Any thread may report or add and remove observers; all
// observers see the same lines in the same order, the order they were
// reported in.
//
// The service's hub exists before its status board and trace log, which are
// built once the settings say how: it holds what is reported until then (the
// printed lines, stamped when reported, and the trace lines, in one order)
// and hands it on when they are there.
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notify/ProgressObserver.h"
#include "notify/StatusPrinter.h"
#include "notify/TraceLog.h"
#include "platform/Clock.h"
#include "platform/ProgressEvent.h"

namespace pv {

// Whether a hub holds what is reported before HandOnHeld.
enum class EarlyLines { dropped, held };

class ProgressHub {
public:
    explicit ProgressHub(platform::Clock& clock, EarlyLines early = EarlyLines::dropped)
        : m_clock(clock), m_holding(early == EarlyLines::held) {}
    ProgressHub(const ProgressHub&) = delete;
    ProgressHub& operator=(const ProgressHub&) = delete;

    // Observers are called in the order they were added; adding one twice
    // changes nothing.  Neither call may come from inside OnProgress.
    void AddObserver(ProgressObserver& observer);
    // Once this returns, the observer is not called again.
    void RemoveObserver(ProgressObserver& observer);

    // Prints the event, stamped now, and hands it to every observer.
    void Publish(const ProgressEvent& event);

    // Trace lines and traced scopes: to the trace log handed over; before it
    // is there, held (or dropped).
    void Trace(const std::string& text);
    void BeginScope(const std::string& name, std::string& indent);
    void EndScope(const std::string& name, const std::string& indent);

    // The status board and the trace log are built: the board gets every
    // line held for it and the trace log every trace line held, in the order
    // reported; from now on the board is the first observer and trace lines
    // go straight to the trace log.  Called once.
    void HandOnHeld(ProgressObserver& board, TraceLog& trace);

private:
    // One line reported before the board and the trace log were there.
    struct HeldLine {
        enum Kind { status, trace, scopeBegin, scopeEnd } kind;
        std::optional<ProgressEvent> event;  // status
        StatusLine line;                     // status
        std::string text;                    // trace text or scope name
    };

    void Deliver(const ProgressEvent& event);
    void DeliverReportedMeanwhile();
    // False once the trace log is there (then `trace` is set).
    bool Hold(HeldLine line, TraceLog*& trace);
    static void Replay(const std::vector<HeldLine>& held, ProgressObserver& board, TraceLog& trace);

    platform::Clock& m_clock;
    const StatusPrinter m_printer{};
    std::mutex m_mutex;  // one event at a time, through every observer
    std::vector<ProgressObserver*> m_observers;
    // The thread delivering an event, and what its observers reported
    // meanwhile (delivered next, in order).
    std::atomic<std::thread::id> m_delivering;
    std::deque<ProgressEvent> m_reportedMeanwhile;

    std::mutex m_heldMutex;  // the held lines and the trace log handed over
    bool m_holding;
    std::vector<HeldLine> m_held;
    TraceLog* m_trace = nullptr;
};

}  // namespace pv
