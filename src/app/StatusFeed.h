#pragma once
// The status lines as the window shows them: an observer of the service's
// progress that keeps the last lines it saw.  The monitor thread adds lines;
// the window takes the display text on its timer tick.  A progress line of
// long work takes the place of the one before it for the same work, so that
// a long copy shows one line that moves on rather than filling the display.
// Beside the lines it keeps each route's last failure until the route next
// succeeds (RouteFailures), which the display's lines soon push away.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/RouteFailures.h"
#include "notify/ProgressObserver.h"

namespace pv {

class StatusFeed final : public ProgressObserver {
public:
    // Lines kept; "Display Lines" never asks for more.
    static constexpr size_t kKept = 100;

    void OnProgress(const ProgressEvent& event, const StatusLine& line) override;

    // When a line came since the last call: the last `lines` lines, oldest
    // first, each followed by "\r\n", and true.  False otherwise.
    bool TakeDisplay(int lines, std::string& text);
    // When they changed since the last call: the failures standing, oldest
    // first, and true.  False otherwise.
    bool TakeFailures(std::vector<std::string>& failures);

private:
    std::mutex m_mutex;
    std::deque<std::string> m_lines;
    std::string m_lastProgressOf;  // the work whose progress the last line shows; empty: none
    bool m_changed = false;
    RouteFailures m_failures;
    bool m_failuresChanged = false;
};

}  // namespace pv
