#pragma once
// The ordered lists of a kept page.  A page kept from one publication to the
// next (modify_file) is its own template: its ordered lists collect the
// stories.  When somebody replaces it with other text, the text is there
// and long enough to count as the page, yet it holds no list, and every
// later story would go into the page without a trace.  Such a page is known
// by the list markers its default page (the alias's template folder + the
// page's name, which started it) has and it lacks.
#include <optional>
#include <vector>

#include "transport/FileAccess.h"
#include "transport/Location.h"

namespace pv {

// How many list markers a page holds: Begin Ordered List markers (any
// parameters) and End Ordered List markers.
struct ListMarkerCount {
    int begins = 0;
    int ends = 0;

    bool Any() const { return begins > 0 || ends > 0; }
    // Whether a page with these markers holds (at least) the lists of one
    // with `wanted`.
    bool Covers(const ListMarkerCount& wanted) const { return begins >= wanted.begins && ends >= wanted.ends; }
};

// The markers of a file, or nothing when it cannot be read.
std::optional<ListMarkerCount> CountListMarkers(FileAccess& files, const Location& page);

// The list markers of the default page when the page lacks some of them;
// nothing when the page holds them all, or either file cannot be read, or
// the default page has no list.
std::optional<ListMarkerCount> ListsLostFrom(FileAccess& files, const Location& page, const Location& defaultPage);

// The first of the candidates that holds the lists, or nothing.
std::optional<Location> FirstHoldingLists(FileAccess& files, const std::vector<Location>& candidates,
                                          const ListMarkerCount& lists);

}  // namespace pv
