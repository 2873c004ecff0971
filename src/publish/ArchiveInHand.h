#pragma once
// What the archive holds for one publication, from the read of its alias to
// its close: the database (once opened), where the story was filed, and
// its rows - written, then added under the database's write lock and kept
// in a record beside the database until they are committed.  It lives in
// the publication, so nothing of one story's archive work is left over for
// the next.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "publish/ArchiveStore.h"
#include "transport/Location.h"

namespace pv {

// The archive date in its parts ("2026", "12", "09").
struct ArchiveDay {
    std::string year;
    std::string month;
    std::string day;
    std::string YearAndMonth() const { return year + "\\" + month; }
};

struct ArchiveInHand {
    std::unique_ptr<ArchiveDatabase> database{};
    // Where the story was filed, for the archive index pages: the month's
    // storage folder and the day.
    struct Filed {
        Location storage;
        ArchiveDay day;
    };
    std::optional<Filed> filed{};
    PublicationRows rows{};
    // The rows are added and the database's write lock is held.
    bool locked = false;
    // The record of this publication's rows, once written.
    std::optional<Location> record{};
    // Records of earlier publications that go once the commit is through.
    std::vector<Location> settled{};
};

}  // namespace pv
