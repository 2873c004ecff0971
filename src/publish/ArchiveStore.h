#pragma once
// Where archive databases live.  A folder alias that archives its stories
// has one database file; the store opens it (making it from the master
// database first when it is missing) and gives the operations the archive
// needs, whatever the database behind them.  SqliteArchiveStore keeps each
// database in an SQLite file; a server database shared by several machines
// can stand behind the same interface.
//
// Texts given to and returned by the store are Windows-1252 bytes, as
// everywhere else in the service; the store converts them for its database.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Status.h"
#include "publish/ArchiveValues.h"
#include "transport/Location.h"

namespace pv {

// The row of table "Text" of one published story.
struct StoryRow {
    std::string slug;
    std::string category;
    std::string whom;
    std::string writer;
    FieldText creationDate;      // ISO 8601 date, or empty
    FieldText modificationDate;  // ISO 8601 date, or empty
    std::string show;
    FieldText creationTime;  // ISO 8601 time, or empty
    std::string nextBroadcastStory;
    std::string textFilename;
    std::string keywords;
    std::string yearAndMonthArchived;  // "2026\12"
    std::string dayArchived;           // "09"
};

// A row of table "Audio": one audio cut a story links to.
struct AudioRow {
    std::string linkedFilename;
    std::string description;
    std::string outCue;
    std::string lastPlayed;
    int64_t timesPlayed = 0;
    std::string savedBy;
    std::string category;
    std::string status;
    std::string artist;
    FieldText startDate;
    FieldText stopDate;
    FieldText introTime;
    FieldText outroTime;
    std::string introFade;
    std::string outroFade;
    std::string cDat;
    std::string mDat;
};

// A story the archive has filed: its row of table "Text" and the storage
// folder of its month (table "Path"), where its page lies in the day folder
// yearAndMonthArchived\dayArchived\.
struct FiledStory {
    int64_t rowId = 0;   // the row's "ID"
    int64_t textId = 0;  // the row's "TextID", shared with its "Audio" rows
    std::string textFilename;
    std::string yearAndMonthArchived;  // "2026\12"
    std::string dayArchived;           // "09"
    std::string monthFolder;           // the month's "Path" as stored; empty when the month has no row
};

// How the storage folder of a month was found.
enum class MonthRowSource {
    found,     // the month has its row
    lastRow,   // a row was added for it, with the path of the last row
    firstRow,  // the table was empty: a row was added with the first path
};

// The rows of one publication: the story's row (when there is one) and one
// row for each audio cut its page links to.
struct PublicationRows {
    std::optional<StoryRow> story;
    std::vector<AudioRow> audio;
    bool Empty() const { return !story && audio.empty(); }
};

// One open archive database.  A failure has been reported (the database's
// own words on status lines); its message is the operation's error text.
class ArchiveDatabase {
public:
    virtual ~ArchiveDatabase() = default;

    // The storage folder of the month yearAndMonth ("2026\12"), from table
    // "Path".  A month without a row gets one: with the path of the last
    // row (a separator appended when it has none), or with firstPath when
    // the table is empty.  Two writers never add the same month twice.
    virtual Status MonthFolder(const std::string& yearAndMonth, const std::string& firstPath, std::string& folder,
                               MonthRowSource& source) = 0;

    // Takes the database's write lock for a publication, waiting while
    // another program reads or writes it (up to the store's busy time).
    // Until Commit or Unlock no other program reads or writes the database,
    // so nothing but the disk itself can keep what is added from being
    // stored.
    virtual Status Lock() = 0;
    // Under the lock: whether rows equal to these, field for field, are
    // stored already (a commit whose end nobody saw).
    virtual Status Holds(const PublicationRows& rows, bool& held) = 0;
    // Under the lock: adds the rows, all of them or none, under one text ID:
    // textId when no row of the database has it, else (and for 0) one more
    // than any the database holds.  textId receives the one used.
    virtual Status Add(const PublicationRows& rows, int64_t& textId) = 0;
    // Stores what was added under the lock and gives the lock up.  On a
    // failure nothing was stored; the lock is given up all the same.
    virtual Status Commit() = 0;
    // Gives the lock up (when held); what was added is dropped.
    virtual void Unlock() = 0;

    // The stories filed under slug (compared exactly), in the order they
    // were filed.
    virtual Status StoriesWithSlug(const std::string& slug, std::vector<FiledStory>& stories) = 0;
    // The stories filed on one day (yearAndMonth "2026\12", day "09").
    virtual Status StoriesOfDay(const std::string& yearAndMonth, const std::string& day,
                                std::vector<FiledStory>& stories) = 0;
    // Takes the stories out of the archive: their "Text" rows and the "Audio"
    // rows of their text IDs, in one transaction (all of them or none).
    virtual Status RemoveStories(const std::vector<FiledStory>& stories) = 0;
};

class ArchiveStore {
public:
    virtual ~ArchiveStore() = default;
    // Opens the database file, first making it as a copy of master when it
    // does not exist.  A copy never replaces a database that appeared in the
    // meantime (another instance made it: that one is opened), and a file
    // that is not a database of this store is never written.  A failure has
    // been reported on status lines where the database gave words; its
    // message says what failed, its detail why.
    virtual Status Open(const Location& database, const Location& master, std::unique_ptr<ArchiveDatabase>& opened) = 0;
    // The service has nothing to publish for now (a pass is over): a store
    // that keeps databases open between stories may close them.
    virtual void Idle() {}
    // Opens the database on a server that uri names ("postgresql://...").
    // A store of files alone refuses.
    virtual Status OpenServer(const std::string& uri, std::unique_ptr<ArchiveDatabase>& opened) {
        (void)opened;
        return Status::InvalidArgument("Could not open the database " + uri.substr(0, uri.find(':')) + "://...")
            .WithDetail("This store keeps archive databases in files only.");
    }
};

}  // namespace pv
