#pragma once
// The failures the window keeps in view after their status lines scrolled
// away: the last failure of each route, until that route next succeeds.
// Idle passes add a few lines every few seconds, so without this an error
// leaves the status display before anyone looks.
//
// A route is the input folder of the file in hand, or the folder alias of
// the story in hand; a failure outside both is the service's own, and a pass
// that ends without a fatal error is its success.  A relay route succeeds
// when one of its files reached every output it tried; an alias when it
// published a story.
#include <string>
#include <utility>
#include <vector>

#include "notify/StatusPrinter.h"
#include "platform/ProgressEvent.h"

namespace pv {

class RouteFailures {
public:
    // Routes remembered at most; the oldest failure goes first.
    static constexpr size_t kKept = 50;

    // Follows one reported event and the status line printed from it; true
    // when the failures standing changed.
    bool Follow(const ProgressEvent& event, const StatusLine& line);

    // The standing failures, oldest first: each its status line as shown
    // (time stamp and words), its own lines joined by " | ".
    std::vector<std::string> Standing() const;

private:
    bool MoveTo(std::string route);
    bool Set(const std::string& route, const StatusLine& line);
    bool Clear(const std::string& route);

    std::string m_route;          // the route the events are about now
    bool m_fileFailed = false;    // the file in hand missed an output
    bool m_fileDelivered = false; // it reached one
    std::vector<std::pair<std::string, std::string>> m_standing;  // route, line
};

}  // namespace pv
