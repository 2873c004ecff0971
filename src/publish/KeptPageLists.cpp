/*
 * Counts the ordered-list markers of pages, so a kept page that has lost the lists its default
 * page started with can be recognised, and a candidate that still holds them found.
 * CountListMarkers reads a page line by line and tallies Begin and End markers. ListsLostFrom
 * compares the page's tally with its default page's. FirstHoldingLists scans candidates in order.
 * An unreadable file yields nothing rather than a zero count, so callers can tell a failed read
 * from a page without lists.
 */
#include "publish/KeptPageLists.h"

#include <string>
#include <string_view>

#include "publish/TemplateMarker.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr std::string_view kBeginList = "Begin Ordered List ";
// The end of a list is known by its exact name.
constexpr std::string_view kEndList = "End Ordered List";

void CountLine(std::string_view line, ListMarkerCount& count) {
    while (const std::optional<FoundMarker> marker = FindMarker(line)) {
        // A corrupt marker ends the scan of this line: markers after it on the same line are not
        // counted.
        if (marker->corrupt) return;
        if (marker->name.size() > kBeginList.size() && NameStartsWith(marker->name, kBeginList)) ++count.begins;
        else if (marker->name == kEndList) ++count.ends;
        // Going on from just after the marker lets several markers on one line each count.
        line = marker->after;
    }
}

}  // namespace

std::optional<ListMarkerCount> CountListMarkers(FileAccess& files, const Location& page) {
    CFTPFile file(files);
    // A page that cannot be opened gives nullopt, never a zero count.
    if (!file.Open(page, platform::File::modeRead | platform::File::shareDenyNone)) return std::nullopt;
    ListMarkerCount count;
    for (std::string line; file.ReadLine(line);) CountLine(line, count);
    file.Close();
    return count;
}

std::optional<ListMarkerCount> ListsLostFrom(FileAccess& files, const Location& page, const Location& defaultPage) {
    if (defaultPage.Empty()) return std::nullopt;
    const std::optional<ListMarkerCount> wanted = CountListMarkers(files, defaultPage);
    // A default page with no markers expects nothing, so nothing can be lost. With the default at
    // 2 begins and 2 ends and the page at 1 begin and 2 ends, Covers fails and {2,2} is returned.
    if (!wanted || !wanted->Any()) return std::nullopt;
    const std::optional<ListMarkerCount> held = CountListMarkers(files, page);
    if (!held || held->Covers(*wanted)) return std::nullopt;
    return wanted;
}

std::optional<Location> FirstHoldingLists(FileAccess& files, const std::vector<Location>& candidates,
                                          const ListMarkerCount& lists) {
    // The first candidate in order that covers the lists wins; unreadable candidates are passed
    // over.
    for (const Location& candidate : candidates) {
        const std::optional<ListMarkerCount> held = CountListMarkers(files, candidate);
        if (held && held->Covers(lists)) return candidate;
    }
    return std::nullopt;
}

}  // namespace pv
