/*
 * Follows the route that each event concerns and keeps a bounded list holding one last failure
 * line per route; a route's entry is dropped when that route succeeds.
 */
#include "app/RouteFailures.h"

#include <algorithm>

#include "app/ConsolePrinter.h"

namespace pv {

namespace {

std::string AliasRoute(const std::string& alias) { return "alias " + alias; }

}  // namespace

// Route changes are handled first, so a failure reported after FileFound or StoryStarted is
// charged to the new route. Delivery is noted before the priority check, so it counts whatever its
// priority. Every non-info event is charged as a failure of the current route.
bool RouteFailures::Follow(const ProgressEvent& event, const StatusLine& line) {
    if (std::holds_alternative<PassStarted>(event)) return MoveTo({});
    if (const auto* found = std::get_if<FileFound>(&event)) return MoveTo(found->inputFolder);
    if (const auto* started = std::get_if<StoryStarted>(&event)) return MoveTo(AliasRoute(started->alias));
    if (const auto* ended = std::get_if<PassEnded>(&event)) {
        const bool moved = MoveTo({});
        // MoveTo runs first and always; the service's own failure (empty route) is cleared only
        // when the pass had no fatal error.
        return (!ended->hadFatalError && Clear({})) || moved;
    }
    if (const auto* published = std::get_if<AliasPublished>(&event)) return Clear(AliasRoute(published->alias));
    if (const auto* failed = std::get_if<AliasFailed>(&event)) return Set(AliasRoute(failed->alias), line);
    if (std::holds_alternative<OutputDelivered>(event)) m_fileDelivered = true;
    if (PriorityOf(event) == LinePriority::info) return false;
    m_fileFailed = true;
    return Set(m_route, line);
}

std::vector<std::string> RouteFailures::Standing() const {
    std::vector<std::string> lines;
    for (const auto& [route, line] : m_standing) lines.push_back(line);
    return lines;
}

// Leaving a file that reached its outputs and missed none is its route's
// success.
bool RouteFailures::MoveTo(std::string route) {
    // A file that delivered to one output and failed none clears its route; a file that delivered
    // and also failed leaves its failure standing.
    const bool succeeded = m_fileDelivered && !m_fileFailed;
    const bool changed = succeeded && Clear(m_route);
    m_route = std::move(route);
    m_fileFailed = false;
    m_fileDelivered = false;
    return changed;
}

bool RouteFailures::Set(const std::string& route, const StatusLine& line) {
    // Clearing first keeps one entry per route and moves it to the newest end; with kKept at 50, a
    // failure on a 51st route pushes out the oldest.
    Clear(route);
    m_standing.emplace_back(route, JoinedLines(line.stamped));
    if (m_standing.size() > kKept) m_standing.erase(m_standing.begin());
    return true;
}

bool RouteFailures::Clear(const std::string& route) {
    return std::erase_if(m_standing, [&route](const auto& standing) { return standing.first == route; }) > 0;
}

}  // namespace pv
