#pragma once
// The archive of a folder alias: where the driver's StoryArchive steps are
// done.  Before a story is published (PrepareArchive):
//   the archive date is taken (year and month "2026\12", day "09"), the
//   alias's options are read (FolderAliasReader), and for an alias with a
//   database (that neither replaces nor modifies a fixed page) the database
//   is opened - made from the master "Pressvane\Templates\Master.mdb" of the
//   working folder when it is missing - and the month's storage folder taken
//   from its table "Path" (a new month gets the folder of the last month; an
//   empty table the database folder's "Files\"); the year, month and day
//   folders are made when the route makes sure its paths exist; the story
//   is filed in the day folder.
//   The folder of the alias's fixed output name serves when no day folder
//   does, and the template folder is, unless the alias names one, the
//   database folder's "Templates\" or the storage folder.
// The rows of the publication (the story's "Text" row, an "Audio" row for
// every cut it links to) are added under the database's write lock before
// the page goes live (StageRows) and kept in a record beside the database
// (PendingArchiveRows.h); once the page is live they are committed (Commit)
// and the record goes.  A publication that fails before its page is live
// leaves no rows (Close drops them); one whose commit the database refuses
// stands, and its rows are stored at the next publication into the
// database, as are those of a publication a crash cut short after its page
// went live.  The five archive index pages get the day once the page is in
// place (UpdateArchiveIndexes), so a story that fails leaves no link.
//
// A database on a server (the alias's database= a connection URI, see
// ServerDatabase.h) is opened through the store's OpenServer; the folder of
// the alias's output file name stands for the database folder (the storage
// tree's top, where the records of waiting rows are kept too), and status
// lines name the database by its URI without the password.
//
// Paths in table "Path" are stored as the alias file writes the database:
// relative to the working folder when the database is, so the working
// folder can be moved or restored elsewhere with its archive; they are
// resolved when used.  A month whose folder lies outside the database
// folder is said on a status line.  What a publication's archive work
// holds between the steps (its database, rows and their record) is the
// publication's own (Publication::archive); Close gives up the lock.
#include <string>

#include "platform/Clock.h"
#include "publish/ArchiveInHand.h"
#include "publish/ArchiveStore.h"
#include "publish/FolderAliasReader.h"
#include "publish/IndexPageUpdater.h"
#include "publish/PendingArchiveRows.h"
#include "publish/PublishSteps.h"
#include "transport/FileAccess.h"
#include "transport/Location.h"

namespace pv {

class DatabaseArchive final : public StoryArchive {
public:
    // Under the working folder: the database every new archive database is
    // a copy of.
    static constexpr const char* kMasterDatabase = "Pressvane\\Templates\\Master.mdb";

    // workingFolder ends with a separator.
    DatabaseArchive(FolderAliasReader& aliases, ArchiveStore& store, IndexPageUpdater& indexes, FileAccess& files,
                    platform::Clock& clock, Location workingFolder);

    Status ReadAlias(Publication& publication) override;
    Status PrepareArchive(Publication& publication) override;
    Status WriteStoryRow(Publication& publication) override;
    Status WriteAudioRow(Publication& publication, const std::string& linkedFilename,
                         const CAudioFileHeader& header) override;
    Status StageRows(Publication& publication) override;
    Status Commit(Publication& publication) override;
    std::vector<IndexPageOutcome> UpdateArchiveIndexes(Publication& publication) override;
    void Close(Publication& publication) override;

private:
    ArchiveDay NoteArchiveDay(Publication& publication);
    void AnchorDatabase(StoryFileRecord::AliasOptions& options) const;
    Status FileInDayFolder(Publication& publication, const ArchiveDay& day, const Location& writtenFolder);
    void NoteIfOutside(Publication& publication, const Location& storage, const ArchiveDay& day);
    Status OpenDatabase(Publication& publication);
    void MakeArchiveFolders(Publication& publication, const Location& storage, const ArchiveDay& day);
    Status TakeOutputFolder(Publication& publication);
    void StoreKeptRows(Publication& publication);
    Status StoreKeptRecord(Publication& publication, const Location& record);
    bool PageIsLive(const std::string& page);
    void Unlock(ArchiveInHand& archive);
    Location Database(const Publication& publication) const;
    static std::string Shown(const Publication& publication);
    static void DefaultTemplateFolder(StoryFileRecord& story);
    static void NoteInvalid(Publication& publication, const ArchiveFieldValue& value, const std::string& field,
                            const std::string& text);

    FolderAliasReader& m_aliases;
    ArchiveStore& m_store;
    IndexPageUpdater& m_indexes;
    FileAccess& m_files;
    platform::Clock& m_clock;
    const Location m_workingFolder;

    PendingArchiveRows m_pending;
};

}  // namespace pv
