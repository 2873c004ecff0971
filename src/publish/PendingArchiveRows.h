#pragma once
// The rows of publications that their archive database has not stored yet.
//
// A publication's rows are added to the database under its write lock
// before the page goes live, and committed once it is live.  So that they
// survive a commit the database refuses, or a crash between the page going
// live and the commit, they are also written to a record file beside the
// database before the page goes live: "<database name>-pending-" and twelve
// hexadecimal digits (the database's own files are "<database name>-" and a
// word too).  The record is written whole under a hidden name and renamed
// into place, and goes again once the rows are stored.  A record that is
// still there at the next publication into the database is stored then,
// under the same lock (see DatabaseArchive).
//
// The record is Windows-1252 text in lines ending in CR LF, fields
// separated by tabs.  Within a field a backslash, tab, CR and LF are written
// as a backslash followed by a backslash, "t", "r" and "n", and an empty
// (NULL) date or time as a backslash followed by "N":
//   Pressvane archive rows
//   Page<TAB>the page's path as shown (never credentials)
//   TextID<TAB>the text ID the rows were given
//   Text<TAB>the 13 fields of the story's row, as the table orders them (or no such line)
//   Audio<TAB>the 17 fields of an audio row (one line per row)
//   End
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"
#include "publish/ArchiveStore.h"
#include "transport/FileAccess.h"
#include "transport/Location.h"

namespace pv {

struct PendingPublication {
    std::string page;  // where the rows' page went, as shown
    int64_t textId = 0;
    PublicationRows rows;
};

std::string PendingRecordText(const PendingPublication& publication);
// False when the text is not a whole record.
bool ParsePendingRecord(std::string_view text, PendingPublication& publication);

class PendingArchiveRows {
public:
    explicit PendingArchiveRows(FileAccess& files);

    // The records beside the database (a local file), in name order.
    Status List(const Location& database, std::vector<Location>& records) const;
    Status Read(const Location& record, PendingPublication& publication) const;
    // A new record beside the database, whole and on the disk when this
    // returns.
    Status Write(const Location& database, const PendingPublication& publication, Location& record) const;
    // True when the record is gone.
    bool Remove(const Location& record) const;

private:
    FileAccess& m_files;
};

}  // namespace pv
