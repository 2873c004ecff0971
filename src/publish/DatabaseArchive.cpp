#include "publish/DatabaseArchive.h"

#include <cstdio>
#include <filesystem>

#include "platform/HostPath.h"
#include "publish/ServerDatabase.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

// The index pages of the archive, from the top down: the database folder's
// year list, then a year's months, then the storage folder's years, a
// year's months and a month's days.
struct ArchiveIndex {
    const char* indexTemplate;
    const char* linkTemplate;
};
constexpr ArchiveIndex kDatabaseYears{"DBYearIndexTemplate.htm", "DBYearIndexLinkTemplate.htm"};
constexpr ArchiveIndex kDatabaseMonths{"DBMonthIndexTemplate.htm", "DBMonthIndexLinkTemplate.htm"};
constexpr ArchiveIndex kStorageYears{"StorageYearIndexTemplate.htm", "StorageYearIndexLinkTemplate.htm"};
constexpr ArchiveIndex kStorageMonths{"StorageMonthIndexTemplate.htm", "StorageMonthIndexLinkTemplate.htm"};
constexpr ArchiveIndex kStorageDays{"StorageDayIndexTemplate.htm", "StorageDayIndexLinkTemplate.htm"};
constexpr const char* kIndexPage = "Index.htm";

std::string TwoDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

std::string FourDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", number);
    return text;
}

// A host path in its plain form: no "." or "..", no separator at its end.
std::string PlainHostPath(const std::string& host) {
    std::string plain = std::filesystem::path(host).lexically_normal().string();
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    return plain;
}

// Whether inner is folder or lies in it, as the host sees them (drive and
// share paths mapped).  A folder on a server lies outside every local one;
// a path that cannot be mapped is not judged.
bool IsWithin(const platform::HostFiles& files, const Location& folder, const Location& inner) {
    if (folder.IsFtp() || inner.IsFtp()) return false;
    std::string outerHost, innerHost;
    if (!files.ToHostPath(folder.Path(), outerHost).ok() || !files.ToHostPath(inner.Path(), innerHost).ok()) return true;
    const std::string outer = PlainHostPath(outerHost), path = PlainHostPath(innerHost);
    return path == outer || path.starts_with(outer == "/" ? outer : outer + "/");
}

}  // namespace

DatabaseArchive::DatabaseArchive(FolderAliasReader& aliases, ArchiveStore& store, IndexPageUpdater& indexes,
                                 FileAccess& files, platform::Clock& clock, Location workingFolder)
    : m_aliases(aliases),
      m_store(store),
      m_indexes(indexes),
      m_files(files),
      m_clock(clock),
      m_workingFolder(std::move(workingFolder)),
      m_pending(files) {}

Status DatabaseArchive::ReadAlias(Publication& publication) {
    StoryFileRecord& story = publication.Story();
    if (story.work.alias.empty()) return Status::InvalidArgument("Invalid alias " + story.work.alias + ".");
    return m_aliases.ReadFolderDat(publication.Route(), publication.routeState, story);
}

Status DatabaseArchive::PrepareArchive(Publication& publication) {
    StoryFileRecord& story = publication.Story();
    const ArchiveDay day = NoteArchiveDay(publication);
    StoryFileRecord::AliasOptions& options = story.options;
    // As the alias file writes it: the first month's folder is stored so.
    const Location writtenFolder = options.databaseFolder;
    AnchorDatabase(options);
    if (!options.databaseFolder.Empty()) {
        CFTPFile probe(m_files);
        if (probe.FolderExists(options.databaseFolder) != platform::Existence::present) {
            options.ForgetDatabase();
            return Status::NotFound("Database path " + writtenFolder.Display() + " does not exist.");
        }
        if (!options.replaceFile && !options.modifyFile) {
            if (Status filed = FileInDayFolder(publication, day, writtenFolder); !filed.ok()) return filed;
        }
    }
    if (Status taken = TakeOutputFolder(publication); !taken.ok()) return taken;
    DefaultTemplateFolder(story);
    return Status::OK();
}

// One moment for every part of the date, so that a story published at
// midnight is not filed under one day and listed under the next.
ArchiveDay DatabaseArchive::NoteArchiveDay(Publication& publication) {
    std::tm now{};
    platform::Clock::LocalTime(m_clock.NowSeconds(), now);
    const ArchiveDay day{FourDigits(now.tm_year + 1900), TwoDigits(now.tm_mon + 1), TwoDigits(now.tm_mday)};
    publication.values.archive = {day.YearAndMonth(), day.day};
    return day;
}

void DatabaseArchive::AnchorDatabase(StoryFileRecord::AliasOptions& options) const {
    options.database = options.database.Under(m_workingFolder);
    options.databaseFolder = options.databaseFolder.Under(m_workingFolder);
}

// The story's day folder in the storage folder of the month, which the
// database's table "Path" names.
Status DatabaseArchive::FileInDayFolder(Publication& publication, const ArchiveDay& day,
                                        const Location& writtenFolder) {
    StoryFileRecord& story = publication.Story();
    if (Status opened = OpenDatabase(publication); !opened.ok()) return opened;

    std::string month;
    MonthRowSource source = MonthRowSource::found;
    const std::string firstPath = JoinPath(writtenFolder.Written(), "Files\\");
    if (Status found = publication.archive.database->MonthFolder(day.YearAndMonth(), firstPath, month, source);
        !found.ok())
        return found;
    if (source == MonthRowSource::firstRow)
        publication.reports.Log("No paths specified in the database. Defaulting to: DatabasePath\\Files.");
    // Names are appended to it: a row written without its separator gets one.
    AppendPathSeparator(month);
    const Location storage = Location::Parse(month).Under(m_workingFolder);
    if (storage.Empty() || !storage.Problem().ok())
        return Status::InvalidArgument("The storage folder \"" + storage.Display() + "\" of " + day.YearAndMonth() +
                                       " in " + Shown(publication) + " cannot be used.")
            .WithDetail(storage.Problem().message());
    NoteIfOutside(publication, storage, day);

    // The archive index pages are made from the alias's templates, so the
    // template folder is settled before they are written.
    DefaultTemplateFolder(story);
    if (publication.Route().relay.m_bMakeSurePathsExist) MakeArchiveFolders(publication, storage, day);
    publication.archive.filed = ArchiveInHand::Filed{storage, day};

    story.work.storagePath = storage.Subfolder(day.year).Subfolder(day.month).Subfolder(day.day);
    story.work.archiveSubfolder = day.year + "\\" + day.month + "\\" + day.day;
    return Status::OK();
}

// A month's folder outside the database folder is allowed (another disk, a
// server), but it is also what a row of the tree this archive was copied
// from looks like: said, so that nobody files pages there unknowingly.
void DatabaseArchive::NoteIfOutside(Publication& publication, const Location& storage, const ArchiveDay& day) {
    const Location& folder = publication.Options().databaseFolder;
    if (IsWithin(m_files.Host(), folder, storage)) return;
    publication.reports.Log("The storage folder " + storage.Display() + " of " + day.YearAndMonth() +
                            " in table Path of " + Shown(publication) +
                            " lies outside the database folder " + folder.Display() + ".");
}

Status DatabaseArchive::OpenDatabase(Publication& publication) {
    std::unique_ptr<ArchiveDatabase>& database = publication.archive.database;
    if (database) return Status::OK();
    const std::string& server = publication.Options().databaseServer;
    const Location master = m_workingFolder.Below(kMasterDatabase);
    const Status opened = !server.empty() ? m_store.OpenServer(server, database)
                                          : m_store.Open(Database(publication), master, database);
    if (!opened.ok()) database.reset();
    return opened;
    return Status::OK();
}

// Whether each was made shows when it is used.
void DatabaseArchive::MakeArchiveFolders(Publication& publication, const Location& storage, const ArchiveDay& day) {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    CFTPFile maker(m_files);
    maker.SetCredentials(options.userId, options.password);
    maker.mkdir(options.databaseFolder.Subfolder(day.year));
    maker.mkdir(storage);
    maker.mkdir(storage.Subfolder(day.year));
    maker.mkdir(storage.Subfolder(day.year).Subfolder(day.month));
    maker.mkdir(storage.Subfolder(day.year).Subfolder(day.month).Subfolder(day.day));
}

// A page that cannot be updated does not stop the publication.
std::vector<IndexPageOutcome> DatabaseArchive::UpdateArchiveIndexes(Publication& publication) {
    if (!publication.archive.filed) return {};
    const Location& storage = publication.archive.filed->storage;
    const ArchiveDay& day = publication.archive.filed->day;
    const Location& database = publication.Options().databaseFolder;
    const struct {
        Location page;
        ArchiveIndex templates;
    } pages[] = {
        {database.Join(kIndexPage), kDatabaseYears},
        {database.Subfolder(day.year).Join(kIndexPage), kDatabaseMonths},
        {storage.Join(kIndexPage), kStorageYears},
        {storage.Subfolder(day.year).Join(kIndexPage), kStorageMonths},
        {storage.Subfolder(day.year).Subfolder(day.month).Join(kIndexPage), kStorageDays},
    };
    std::vector<IndexPageOutcome> outcomes;
    for (const auto& index : pages)
        outcomes.push_back(m_indexes.UpdateIndexPage(publication, index.page, index.templates.indexTemplate,
                                                     index.templates.linkTemplate));
    return outcomes;
}

// The alias's fixed output name keeps only its name; its folder is the
// storage folder of a story that has no day folder.  A relative name hangs
// off the working folder.
Status DatabaseArchive::TakeOutputFolder(Publication& publication) {
    StoryFileRecord& story = publication.Story();
    StoryFileRecord::AliasOptions& options = story.options;
    Location& storage = story.work.storagePath;
    if (!options.outputFilename.empty()) {
        const Location fixed = Location::Parse(options.outputFilename).Under(m_workingFolder);
        options.outputFilename = fixed.Name();
        if (storage.Empty()) storage = fixed.Folder();
    }
    if (storage.Empty()) return Status::NotFound("No storage path is available.");
    return Status::OK();
}

void DatabaseArchive::DefaultTemplateFolder(StoryFileRecord& story) {
    StoryFileRecord::AliasOptions& options = story.options;
    if (!options.templateFolder.Empty()) return;
    // The database folder is anchored at the working folder already.
    options.templateFolder = options.databaseFolder.Empty()
                                 ? story.work.storagePath
                                 : options.databaseFolder.Below("Templates\\");
}

// Every field is the header's as written, the slug included (on routes that
// read descriptors the page may show the descriptor's): the archive files
// the story as its text names it, and a Delete finds it by that name.
Status DatabaseArchive::WriteStoryRow(Publication& publication) {
    if (!publication.Options().HasDatabase()) return Status::OK();
    const CTextFileHeader& header = publication.submission.header;
    const StoryFileRecord& story = publication.Story();
    StoryRow row;
    row.slug = header.m_strSlug;
    row.category = header.m_strCategory;
    row.whom = header.m_strWho;
    row.writer = header.m_strWriter;
    const ArchiveFieldValue created = ArchiveDate(header.m_strDate);
    NoteInvalid(publication, created, "CreationDate", header.m_strDate);
    row.creationDate = created.value;
    const ArchiveFieldValue modified = ArchiveDate(story.work.fileDate);
    NoteInvalid(publication, modified, "ModificationDate", story.work.fileDate);
    row.modificationDate = modified.value;
    row.show = header.m_strShow;
    const ArchiveFieldValue time = ArchiveCreationTime(header.m_strTime);
    NoteInvalid(publication, time, "CreationTime", header.m_strTime);
    row.creationTime = time.value;
    row.nextBroadcastStory = header.m_strNext;
    row.textFilename = publication.values.outputFilename;
    row.keywords = publication.submission.descriptor.m_strKeywords;
    row.yearAndMonthArchived = publication.values.archive.yearAndMonth;
    row.dayArchived = publication.values.archive.day;
    publication.archive.rows.story = std::move(row);
    return Status::OK();
}

Status DatabaseArchive::WriteAudioRow(Publication& publication, const std::string& linkedFilename,
                                      const CAudioFileHeader& header) {
    if (!publication.Options().HasDatabase()) return Status::OK();
    AudioRow row;
    row.linkedFilename = linkedFilename;
    row.description = header.Tag(tagDescription);
    row.outCue = header.Tag(tagOutCue);
    row.lastPlayed = header.Tag(tagLastPlayed);
    row.timesPlayed = ArchiveInteger(header.Tag(tagTimesPlayed));
    row.savedBy = header.Tag(tagSavedBy);
    row.category = header.Tag(tagCategory);
    row.status = header.Tag(tagStatus);
    row.artist = header.Tag(tagArtist);
    const ArchiveFieldValue start = ArchiveDate(header.Tag(tagStartDate));
    NoteInvalid(publication, start, "StartDate", header.Tag(tagStartDate));
    row.startDate = start.value;
    const ArchiveFieldValue stop = ArchiveDate(header.Tag(tagStopDate));
    NoteInvalid(publication, stop, "StopDate", header.Tag(tagStopDate));
    row.stopDate = stop.value;
    // The cue tags count seconds ("7.5"): stored as the time into the cut.
    row.introTime = ArchiveCueTime(header.IntroTimeMs());
    row.outroTime = ArchiveCueTime(header.OutroTimeMs());
    row.introFade = header.Tag(tagIntroFade);
    row.outroFade = header.Tag(tagOutroFade);
    row.cDat = header.Tag(tagCreationDate);
    row.mDat = header.Tag(tagModificationDate);
    publication.archive.rows.audio.push_back(std::move(row));
    return Status::OK();
}

Status DatabaseArchive::StageRows(Publication& publication) {
    ArchiveInHand& archive = publication.archive;
    if (archive.locked || archive.rows.Empty()) return Status::OK();
    if (Status opened = OpenDatabase(publication); !opened.ok()) return opened;
    if (Status locked = archive.database->Lock(); !locked.ok()) return locked;
    archive.locked = true;
    StoreKeptRows(publication);
    PendingPublication mine{publication.paths.output.Display(), 0, archive.rows};
    Status staged = archive.database->Add(mine.rows, mine.textId);
    Location record;
    if (staged.ok()) staged = m_pending.Write(Database(publication), mine, record);
    if (!staged.ok()) {
        Unlock(archive);
        return staged;
    }
    archive.record = record;
    return Status::OK();
}

// The rows earlier publications left waiting, stored under the same lock
// (before this publication's, whose text ID comes after theirs).  Rows whose
// page never went live are dropped; a record that cannot be read or stored
// stays as it is, and says so.
void DatabaseArchive::StoreKeptRows(Publication& publication) {
    std::vector<Location> records;
    if (Status listed = m_pending.List(Database(publication), records); !listed.ok()) {
        publication.reports.Log(listed.message() + " Rows kept there wait for the next publication.");
        return;
    }
    for (const Location& record : records) {
        if (Status stored = StoreKeptRecord(publication, record); !stored.ok())
            publication.reports.Log(stored.message() + " It is left as it is." +
                                    (stored.detail().empty() ? "" : " " + stored.detail()));
    }
}

Status DatabaseArchive::StoreKeptRecord(Publication& publication, const Location& record) {
    PendingPublication kept;
    if (Status read = m_pending.Read(record, kept); !read.ok()) return read;
    const std::string what = "The rows of " + kept.page + " kept in " + record.Display();
    if (!PageIsLive(kept.page)) {
        publication.reports.Log(what + " are dropped: the page never went live.");
        publication.archive.settled.push_back(record);
        return Status::OK();
    }
    bool held = false;
    Status stored = publication.archive.database->Holds(kept.rows, held);
    if (stored.ok() && !held) stored = publication.archive.database->Add(kept.rows, kept.textId);
    if (!stored.ok()) return Status::IoError(what + " cannot be stored.").WithDetail(stored.detail());
    if (!held) publication.reports.Log(what + " are stored with text ID " + std::to_string(kept.textId) + ".");
    publication.archive.settled.push_back(record);
    return Status::OK();
}

// A page that cannot be looked at (on a server, whose logon the record
// never holds) counts as live: its rows are kept rather than lost.
bool DatabaseArchive::PageIsLive(const std::string& page) {
    const Location where = Location::Parse(page);
    if (where.Empty() || where.IsFtp() || !where.Problem().ok()) return true;
    CFTPFile probe(m_files);
    return probe.ExistState(where) != platform::Existence::absent;
}

Status DatabaseArchive::Commit(Publication& publication) {
    if (Status staged = StageRows(publication); !staged.ok()) return staged;
    ArchiveInHand& archive = publication.archive;
    if (!archive.locked) return Status::OK();
    archive.locked = false;
    Status committed = archive.database->Commit();
    if (committed.ok()) {
        if (archive.record) archive.settled.push_back(*archive.record);
        for (const Location& record : archive.settled) m_pending.Remove(record);
    } else {
        committed = committed.WithDetail(committed.detail() + "\nThe story's rows are kept in " +
                                         (archive.record ? archive.record->Display() : "") +
                                         " and stored at the next publication into " + Shown(publication) + ".");
    }
    archive.record.reset();
    archive.settled.clear();
    archive.rows = {};
    return committed;
}

// Rows that were added but never committed go, with their record (while
// the lock still keeps everyone else from taking it for a crash's).
void DatabaseArchive::Unlock(ArchiveInHand& archive) {
    if (!archive.locked) return;
    if (archive.record) m_pending.Remove(*archive.record);
    archive.record.reset();
    archive.settled.clear();
    archive.database->Unlock();
    archive.locked = false;
}

// The database goes with the publication; this gives its lock up first.
void DatabaseArchive::Close(Publication& publication) {
    Unlock(publication.archive);
    publication.archive = {};
}

// A database on a server keeps its records of waiting rows in the folder
// of its storage tree (the alias's database folder), under its name there.
Location DatabaseArchive::Database(const Publication& publication) const {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    if (!options.databaseServer.empty())
        return options.databaseFolder.Join(ServerDatabaseName(options.databaseServer) + ".archive");
    return options.database;
}

// Never with a password.
std::string DatabaseArchive::Shown(const Publication& publication) {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    return !options.databaseServer.empty() ? ShownServerDatabase(options.databaseServer) : options.database.Display();
}

void DatabaseArchive::NoteInvalid(Publication& publication, const ArchiveFieldValue& value, const std::string& field,
                                  const std::string& text) {
    if (value.invalid)
        publication.reports.Log("\"" + text + "\" is not a valid value of " + field + "; the archive keeps it empty.");
}

}  // namespace pv
