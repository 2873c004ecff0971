#include "publish/SqliteArchiveStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"
#include "transport/Windows1252.h"

namespace pv {

namespace {

// The first 16 bytes of every SQLite database file.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
// Access (Jet and ACE) databases name their engine from byte 4 on.
constexpr size_t kAccessMagicOffset = 4;
constexpr std::string_view kJetMagic{"Standard Jet DB\0", 16};
constexpr std::string_view kAceMagic{"Standard ACE DB\0", 16};
constexpr size_t kMagicBytes = 20;

struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
// Shared between the store, which keeps a local database open from story
// to story, and the database object a story works with.
using Connection = std::shared_ptr<sqlite3>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// One prepared statement.  Values are bound by number; text goes in as
// UTF-8 and comes out as Windows-1252.  The first failure (of the prepare
// or of a bind) is kept and returned by the next Step.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) {
        sqlite3_stmt* raw = nullptr;
        m_rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
        m_statement.reset(raw);
    }

    void Bind(int index, const std::string& text) {
        const std::string utf8 = Utf8FromWindows1252(text);
        Keep(sqlite3_bind_text(m_statement.get(), index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    }
    void Bind(int index, const FieldText& value) {
        if (value) Bind(index, *value);
        else Keep(sqlite3_bind_null(m_statement.get(), index));
    }
    void Bind(int index, int64_t value) { Keep(sqlite3_bind_int64(m_statement.get(), index, value)); }

    // SQLITE_ROW, SQLITE_DONE or the error.
    int Step() {
        if (m_rc != SQLITE_OK) return m_rc;
        const int rc = sqlite3_step(m_statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_rc = rc;
        return rc;
    }
    // For the next row of values.
    void Reset() {
        if (!m_statement) return;
        sqlite3_reset(m_statement.get());
        sqlite3_clear_bindings(m_statement.get());
    }

    bool IsNull(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL; }
    int64_t Integer(int column) const { return sqlite3_column_int64(m_statement.get(), column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
        const int size = sqlite3_column_bytes(m_statement.get(), column);
        return text ? Windows1252FromUtf8(std::string_view(text, static_cast<size_t>(size))) : std::string();
    }

private:
    void Keep(int rc) {
        if (m_rc == SQLITE_OK) m_rc = rc;
    }

    std::unique_ptr<sqlite3_stmt, FinalizeStatement> m_statement;
    int m_rc = SQLITE_OK;
};

std::string Hex(const char* format, unsigned long value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// What a message box showed on the platform the archive came from, as two
// status lines (also in the status log): the provider's error, then the
// error's code, its meaning, where it came from and what it says.
void ShowDatabaseError(Reporter& reporter, const std::string& shown, int code, const std::string& description) {
    const auto number = static_cast<unsigned long>(code);
    reporter.Status("Provider Error:" + Hex("\t Error number: %lx\t", number) + description, true);
    reporter.Status("COM Error: Error\n\tCode = " + Hex("%08lx", number) + "\n\tCode meaning = " +
                        sqlite3_errstr(code) + "\n\tSource = SQLite " + shown + "\n\tDescription = " + description +
                        "\n",
                    true);
}

class SqliteArchiveDatabase final : public ArchiveDatabase {
public:
    SqliteArchiveDatabase(Connection db, std::string shown, Reporter& reporter)
        : m_db(std::move(db)), m_shown(std::move(shown)), m_reporter(reporter) {}

    // The journal and sync modes every connection works in (a write-ahead
    // log unless the file lies on a network file system), and how long a
    // statement waits for another program's lock.
    Status Configure(int busyTimeoutMs, bool writeAheadLog);
    Status MonthFolder(const std::string& yearAndMonth, const std::string& firstPath, std::string& folder,
                       MonthRowSource& source) override;
    Status Lock() override;
    Status Holds(const PublicationRows& rows, bool& held) override;
    Status Add(const PublicationRows& rows, int64_t& textId) override;
    Status Commit() override;
    void Unlock() override { m_publication.reset(); }
    Status StoriesWithSlug(const std::string& slug, std::vector<FiledStory>& stories) override;
    Status StoriesOfDay(const std::string& yearAndMonth, const std::string& day,
                        std::vector<FiledStory>& stories) override;
    Status RemoveStories(const std::vector<FiledStory>& stories) override;

private:
    // A write transaction, rolled back unless committed.
    class Transaction {
    public:
        explicit Transaction(SqliteArchiveDatabase& owner) : m_owner(owner) {}
        ~Transaction() {
            if (m_open) Statement(m_owner.m_db.get(), "ROLLBACK").Step();
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // begin: "BEGIN IMMEDIATE" takes the writer's lock (or waits for it)
        // before anything is read, so two instances never both find a month
        // missing; "BEGIN EXCLUSIVE" keeps readers out as well, so that no
        // reader can hold up the commit.
        int Begin(std::string_view begin) {
            const int rc = Statement(m_owner.m_db.get(), begin).Step();
            m_open = rc == SQLITE_DONE;
            return rc;
        }
        int Commit() {
            const int rc = Statement(m_owner.m_db.get(), "COMMIT").Step();
            if (rc == SQLITE_DONE) m_open = false;
            return rc;
        }

    private:
        SqliteArchiveDatabase& m_owner;
        bool m_open = false;
    };

    Status Fail(const std::string& text, int rc);
    Status FreeTextId(int64_t& textId);
    Status AddStoryRow(const StoryRow& row, int64_t textId);
    Status AddAudioRows(const std::vector<AudioRow>& rows, int64_t textId);
    Status HoldsStoryRow(const StoryRow& row, bool& held);
    Status HoldsAudioRow(const AudioRow& row, bool& held);
    Status ReadFiledStories(Statement& query, std::vector<FiledStory>& stories);

    Connection m_db;
    const std::string m_shown;
    Reporter& m_reporter;
    // The publication's transaction while its lock is held.
    std::optional<Transaction> m_publication;
};

// The failure of an operation, with what the connection says of it.
Status SqliteArchiveDatabase::Fail(const std::string& text, int rc) {
    // The connection's own code and words where they are about this failure.
    const int last = sqlite3_extended_errcode(m_db.get());
    const bool connectionSaysWhy = (last & 0xff) == (rc & 0xff);
    const int code = connectionSaysWhy ? last : rc;
    const std::string description = connectionSaysWhy ? sqlite3_errmsg(m_db.get()) : sqlite3_errstr(rc);
    ShowDatabaseError(m_reporter, m_shown, code, description);
    return Status::IoError(text).WithDetail(m_shown + ": " + description);
}

Status SqliteArchiveDatabase::Configure(int busyTimeoutMs, bool writeAheadLog) {
    sqlite3_busy_timeout(m_db.get(), busyTimeoutMs);
    Statement journal(m_db.get(), writeAheadLog ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    if (const int rc = journal.Step(); rc != SQLITE_ROW) return Fail("Could not open the database " + m_shown, rc);
    // Another connection that keeps the file in WAL mode stops the switch;
    // a WAL journal is not safe on a shared folder.  Where a log cannot be
    // had, the rollback journal serves as well.
    const std::string mode = journal.Text(0);
    if (mode != "delete" && !(writeAheadLog && mode == "wal"))
        return Fail("Could not open the database " + m_shown, SQLITE_BUSY)
            .WithDetail(m_shown + " is kept in journal mode " + journal.Text(0) + " by another program.");
    Statement sync(m_db.get(), "PRAGMA synchronous=FULL");
    if (const int rc = sync.Step(); rc != SQLITE_DONE) return Fail("Could not open the database " + m_shown, rc);
    return Status::OK();
}

Status SqliteArchiveDatabase::MonthFolder(const std::string& yearAndMonth, const std::string& firstPath,
                                          std::string& folder, MonthRowSource& source) {
    const std::string openFailed = "Could not open the Table Path";
    Transaction transaction(*this);
    if (const int rc = transaction.Begin("BEGIN IMMEDIATE"); rc != SQLITE_DONE) return Fail(openFailed, rc);

    // The last row of the month, as a backward search from the end finds it.
    Statement month(m_db.get(),
                    "SELECT \"Path\" FROM \"Path\" WHERE \"YearAndMonthArchived\" = ?1 ORDER BY \"ID\" DESC LIMIT 1");
    month.Bind(1, yearAndMonth);
    int rc = month.Step();
    if (rc == SQLITE_ROW) {
        folder = month.Text(0);
        source = MonthRowSource::found;
        return Status::OK();  // nothing written: the rollback ends the transaction
    }
    if (rc != SQLITE_DONE) return Fail(openFailed, rc);

    Statement last(m_db.get(), "SELECT \"Path\" FROM \"Path\" ORDER BY \"ID\" DESC LIMIT 1");
    rc = last.Step();
    if (rc == SQLITE_ROW) {
        folder = last.Text(0);
        AppendPathSeparator(folder);
        source = MonthRowSource::lastRow;
    } else if (rc == SQLITE_DONE) {
        folder = firstPath;
        source = MonthRowSource::firstRow;
    } else {
        return Fail(openFailed, rc);
    }

    Statement add(m_db.get(), "INSERT INTO \"Path\" (\"YearAndMonthArchived\", \"Path\") VALUES (?1, ?2)");
    add.Bind(1, yearAndMonth);
    add.Bind(2, folder);
    const std::string storeFailed = "Could not store the row of " + yearAndMonth + " in the Table Path";
    if (rc = add.Step(); rc != SQLITE_DONE) return Fail(storeFailed, rc);
    if (rc = transaction.Commit(); rc != SQLITE_DONE) return Fail(storeFailed, rc);
    return Status::OK();
}

Status SqliteArchiveDatabase::Lock() {
    if (m_publication) return Status::OK();
    m_publication.emplace(*this);
    if (const int rc = m_publication->Begin("BEGIN EXCLUSIVE"); rc != SQLITE_DONE) {
        m_publication.reset();
        return Fail("Could not open the Table Text", rc);
    }
    return Status::OK();
}

// The story's row stands for the publication (its audio rows were stored
// with it); rows of audio cuts alone are held when each of them is.
Status SqliteArchiveDatabase::Holds(const PublicationRows& rows, bool& held) {
    held = true;
    if (rows.story) return HoldsStoryRow(*rows.story, held);
    for (const AudioRow& row : rows.audio) {
        if (Status found = HoldsAudioRow(row, held); !found.ok() || !held) return found;
    }
    return Status::OK();
}

// The thirteen fields of a story row, in the order of the table's columns,
// from parameter `first` on: the same order finds a row and adds one.
void BindStoryFields(Statement& statement, int first, const StoryRow& row) {
    statement.Bind(first + 0, row.slug);
    statement.Bind(first + 1, row.category);
    statement.Bind(first + 2, row.whom);
    statement.Bind(first + 3, row.writer);
    statement.Bind(first + 4, row.creationDate);
    statement.Bind(first + 5, row.modificationDate);
    statement.Bind(first + 6, row.show);
    statement.Bind(first + 7, row.creationTime);
    statement.Bind(first + 8, row.nextBroadcastStory);
    statement.Bind(first + 9, row.textFilename);
    statement.Bind(first + 10, row.keywords);
    statement.Bind(first + 11, row.yearAndMonthArchived);
    statement.Bind(first + 12, row.dayArchived);
}

Status SqliteArchiveDatabase::HoldsStoryRow(const StoryRow& row, bool& held) {
    Statement find(m_db.get(),
                   "SELECT count(*) FROM \"Text\" WHERE \"Slug\" IS ?1 AND \"Category\" IS ?2 AND \"Whom\" IS ?3 "
                   "AND \"Writer\" IS ?4 AND \"CreationDate\" IS ?5 AND \"ModificationDate\" IS ?6 AND \"Show\" IS ?7 "
                   "AND \"CreationTime\" IS ?8 AND \"NextBroadcastStory\" IS ?9 AND \"TextFilename\" IS ?10 "
                   "AND \"Keywords\" IS ?11 AND \"YearAndMonthArchived\" IS ?12 AND \"DayArchived\" IS ?13");
    BindStoryFields(find, 1, row);
    if (const int rc = find.Step(); rc != SQLITE_ROW) return Fail("Could not open the Table Text", rc);
    held = find.Integer(0) > 0;
    return Status::OK();
}

// An audio row is known by its cut and the story it belongs to; the tags
// read from the cut are not compared.
Status SqliteArchiveDatabase::HoldsAudioRow(const AudioRow& row, bool& held) {
    Statement find(m_db.get(), "SELECT count(*) FROM \"Audio\" WHERE \"LinkedFilename\" IS ?1 AND \"Description\" IS ?2");
    find.Bind(1, row.linkedFilename);
    find.Bind(2, row.description);
    if (const int rc = find.Step(); rc != SQLITE_ROW) return Fail("Could not open the Table Audio", rc);
    held = find.Integer(0) > 0;
    return Status::OK();
}

// The wanted text ID when no row has it, else one more than any text ID
// either table holds.  Asked under the write lock, so no other writer can
// take the same one.
Status SqliteArchiveDatabase::FreeTextId(int64_t& textId) {
    if (textId > 0) {
        Statement taken(m_db.get(),
                        "SELECT EXISTS (SELECT 1 FROM \"Text\" WHERE \"TextID\" = ?1) "
                        "OR EXISTS (SELECT 1 FROM \"Audio\" WHERE \"TextID\" = ?1)");
        taken.Bind(1, textId);
        if (const int rc = taken.Step(); rc != SQLITE_ROW) return Fail("Could not open the Table Text", rc);
        if (taken.Integer(0) == 0) return Status::OK();
    }
    Statement highest(m_db.get(),
                      "SELECT max(\"Highest\") FROM (SELECT max(\"TextID\") AS \"Highest\" FROM \"Text\" "
                      "UNION ALL SELECT max(\"TextID\") FROM \"Audio\")");
    if (const int rc = highest.Step(); rc != SQLITE_ROW) return Fail("Could not open the Table Text", rc);
    textId = (highest.IsNull(0) ? 0 : highest.Integer(0)) + 1;
    return Status::OK();
}

// Within a savepoint of its own: rows that cannot all be added leave none,
// and what was added before under the same lock stays.
Status SqliteArchiveDatabase::Add(const PublicationRows& rows, int64_t& textId) {
    if (!m_publication) return Status::IoError("Could not open the Table Text").WithDetail(m_shown + " is not locked.");
    if (const int rc = Statement(m_db.get(), "SAVEPOINT \"Publication\"").Step(); rc != SQLITE_DONE)
        return Fail("Could not open the Table Text", rc);
    Status added = FreeTextId(textId);
    if (added.ok() && rows.story) added = AddStoryRow(*rows.story, textId);
    if (added.ok()) added = AddAudioRows(rows.audio, textId);
    if (!added.ok()) Statement(m_db.get(), "ROLLBACK TO \"Publication\"").Step();
    Statement(m_db.get(), "RELEASE \"Publication\"").Step();
    return added;
}

Status SqliteArchiveDatabase::Commit() {
    if (!m_publication) return Status::OK();
    const int rc = m_publication->Commit();
    m_publication.reset();  // rolls back what a failed commit left
    if (rc != SQLITE_DONE) return Fail("Could not store the rows in the Table Text", rc);
    return Status::OK();
}

// A "Text" row with the storage folder of its month: the "Path" of the
// month's last row, as the archive preparation finds it.
constexpr std::string_view kFiledStories =
    "SELECT t.\"ID\", t.\"TextID\", t.\"TextFilename\", t.\"YearAndMonthArchived\", t.\"DayArchived\", "
    "(SELECT p.\"Path\" FROM \"Path\" p WHERE p.\"YearAndMonthArchived\" = t.\"YearAndMonthArchived\" "
    "ORDER BY p.\"ID\" DESC LIMIT 1) FROM \"Text\" t ";

Status SqliteArchiveDatabase::StoriesWithSlug(const std::string& slug, std::vector<FiledStory>& stories) {
    Statement query(m_db.get(), std::string(kFiledStories) + "WHERE t.\"Slug\" = ?1 ORDER BY t.\"ID\"");
    query.Bind(1, slug);
    return ReadFiledStories(query, stories);
}

Status SqliteArchiveDatabase::StoriesOfDay(const std::string& yearAndMonth, const std::string& day,
                                           std::vector<FiledStory>& stories) {
    Statement query(m_db.get(), std::string(kFiledStories) +
                                    "WHERE t.\"YearAndMonthArchived\" = ?1 AND t.\"DayArchived\" = ?2 ORDER BY t.\"ID\"");
    query.Bind(1, yearAndMonth);
    query.Bind(2, day);
    return ReadFiledStories(query, stories);
}

Status SqliteArchiveDatabase::ReadFiledStories(Statement& query, std::vector<FiledStory>& stories) {
    stories.clear();
    int rc = SQLITE_OK;
    while ((rc = query.Step()) == SQLITE_ROW)
        stories.push_back({query.Integer(0), query.Integer(1), query.Text(2), query.Text(3), query.Text(4),
                           query.Text(5)});
    if (rc != SQLITE_DONE) return Fail("Could not open the Table Text", rc);
    return Status::OK();
}

Status SqliteArchiveDatabase::RemoveStories(const std::vector<FiledStory>& stories) {
    const std::string failed = "Could not remove the rows of the withdrawn stories";
    Transaction transaction(*this);
    if (const int rc = transaction.Begin("BEGIN EXCLUSIVE"); rc != SQLITE_DONE) return Fail(failed, rc);
    Statement text(m_db.get(), "DELETE FROM \"Text\" WHERE \"ID\" = ?1");
    Statement audio(m_db.get(), "DELETE FROM \"Audio\" WHERE \"TextID\" = ?1");
    for (const FiledStory& story : stories) {
        text.Reset();
        text.Bind(1, story.rowId);
        if (const int rc = text.Step(); rc != SQLITE_DONE) return Fail(failed, rc);
        if (story.textId == 0) continue;  // a row without a text ID has no audio rows
        audio.Reset();
        audio.Bind(1, story.textId);
        if (const int rc = audio.Step(); rc != SQLITE_DONE) return Fail(failed, rc);
    }
    if (const int rc = transaction.Commit(); rc != SQLITE_DONE) return Fail(failed, rc);
    return Status::OK();
}

Status SqliteArchiveDatabase::AddStoryRow(const StoryRow& row, int64_t textId) {
    Statement add(m_db.get(),
                  "INSERT INTO \"Text\" (\"TextID\", \"Slug\", \"Category\", \"Whom\", \"Writer\", \"CreationDate\", "
                  "\"ModificationDate\", \"Show\", \"CreationTime\", \"NextBroadcastStory\", \"TextFilename\", "
                  "\"Keywords\", \"YearAndMonthArchived\", \"DayArchived\") "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    add.Bind(1, textId);
    BindStoryFields(add, 2, row);
    if (const int rc = add.Step(); rc != SQLITE_DONE) return Fail("Could not open the Table Text", rc);
    return Status::OK();
}

Status SqliteArchiveDatabase::AddAudioRows(const std::vector<AudioRow>& rows, int64_t textId) {
    if (rows.empty()) return Status::OK();
    Statement add(m_db.get(),
                  "INSERT INTO \"Audio\" (\"TextID\", \"LinkedFilename\", \"Description\", \"OutCue\", "
                  "\"LastPlayed\", \"TimesPlayed\", \"SavedBy\", \"Category\", \"Status\", \"Artist\", "
                  "\"StartDate\", \"StopDate\", \"IntroTime\", \"OutroTime\", \"IntroFade\", \"OutroFade\", "
                  "\"CDat\", \"MDat\") "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
    for (const AudioRow& row : rows) {
        add.Reset();
        add.Bind(1, textId);
        add.Bind(2, row.linkedFilename);
        add.Bind(3, row.description);
        add.Bind(4, row.outCue);
        add.Bind(5, row.lastPlayed);
        add.Bind(6, row.timesPlayed);
        add.Bind(7, row.savedBy);
        add.Bind(8, row.category);
        add.Bind(9, row.status);
        add.Bind(10, row.artist);
        add.Bind(11, row.startDate);
        add.Bind(12, row.stopDate);
        add.Bind(13, row.introTime);
        add.Bind(14, row.outroTime);
        add.Bind(15, row.introFade);
        add.Bind(16, row.outroFade);
        add.Bind(17, row.cDat);
        add.Bind(18, row.mDat);
        if (const int rc = add.Step(); rc != SQLITE_DONE) return Fail("Could not open the Table Audio", rc);
    }
    return Status::OK();
}

}  // namespace

DatabaseFileInspection InspectDatabaseFile(const platform::HostFiles& files, const Location& file) {
    platform::File reader;
    if (Status opened = files.Open(reader, file.Path(), platform::File::modeRead | platform::File::shareDenyNone);
        !opened.ok())
        return {DatabaseFileKind::unreadable, opened};
    char head[kMagicBytes] = {};
    int64_t got = 0;
    while (got < static_cast<int64_t>(kMagicBytes)) {
        const int64_t read = reader.Read(head + got, static_cast<int64_t>(kMagicBytes) - got);
        if (read < 0)
            return {DatabaseFileKind::unreadable,
                    Status::IoError("cannot read " + file.Display() + ": " + std::strerror(errno))};
        if (read == 0) break;
        got += read;
    }
    const std::string_view bytes(head, static_cast<size_t>(got));
    if (bytes.substr(0, kSqliteMagic.size()) == kSqliteMagic) return {DatabaseFileKind::sqlite, Status::OK()};
    const std::string_view engine = bytes.size() > kAccessMagicOffset ? bytes.substr(kAccessMagicOffset) : "";
    if (engine == kJetMagic || engine == kAceMagic) return {DatabaseFileKind::access, Status::OK()};
    return {DatabaseFileKind::other, Status::OK()};
}

SqliteArchiveStore::SqliteArchiveStore(FileAccess& files, Reporter& reporter, int busyTimeoutMs)
    : m_files(files), m_reporter(reporter), m_busyTimeoutMs(busyTimeoutMs) {}

Status SqliteArchiveStore::Open(const Location& database, const Location& master,
                                std::unique_ptr<ArchiveDatabase>& opened) {
    const std::string shown = database.Display();
    const std::string openFailed = "Could not open the database " + shown;
    if (database.IsFtp())
        return Status::InvalidArgument(openFailed).WithDetail("An archive database cannot be on an FTP server.");
    if (!database.Problem().ok()) return Status::InvalidArgument(openFailed).WithDetail(database.Problem().message());

    platform::FileIdentity identity;
    switch (platform::IdentifyFile(m_files.Host(), database.Path(), identity)) {
    case platform::Existence::absent:
        if (Status made = MakeFromMaster(database, master); !made.ok()) return made;
        if (platform::IdentifyFile(m_files.Host(), database.Path(), identity) != platform::Existence::present)
            return Status::IoError(openFailed).WithDetail("Cannot tell whether " + shown + " exists.");
        break;
    case platform::Existence::unknown:
        return Status::IoError(openFailed).WithDetail("Cannot tell whether " + shown + " exists.");
    case platform::Existence::present:
        break;
    }

    std::string host;
    if (Status mapped = m_files.Host().ToHostPath(database.Path(), host); !mapped.ok())
        return Status::InvalidArgument(openFailed).WithDetail(mapped.message());
    // The same file as a story before (under whatever name): its
    // connection serves again.  No other descriptor of the file may be
    // opened and closed while it is open: closing one gives up the locks
    // the connection holds on it.
    if (const auto kept = m_kept.find(identity); kept != m_kept.end()) {
        opened = std::make_unique<SqliteArchiveDatabase>(kept->second, shown, m_reporter);
        return Status::OK();
    }
    if (const DatabaseFileInspection inspected = InspectDatabaseFile(m_files.Host(), database);
        inspected.kind != DatabaseFileKind::sqlite)
        return RefuseFile(database, inspected.kind, inspected.problem.message());

    // Never made here: a database comes into being only as a copy of the master.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(host.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    Connection db(raw, CloseConnection{});
    if (rc != SQLITE_OK) {
        const int code = db ? sqlite3_extended_errcode(db.get()) : rc;
        const std::string description = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
        ShowDatabaseError(m_reporter, shown, code, description);
        return Status::IoError(openFailed).WithDetail(shown + ": " + description);
    }
    const bool local = !platform::IsOnNetworkFileSystem(m_files.Host(), host);
    auto archive = std::make_unique<SqliteArchiveDatabase>(db, shown, m_reporter);
    if (Status configured = archive->Configure(m_busyTimeoutMs, local); !configured.ok()) return configured;
    if (local) {
        m_kept[identity] = std::move(db);
        m_logged.insert(host);
    }
    opened = std::move(archive);
    return Status::OK();
}

// Closing the last connection of a database in WAL mode copies the log
// into it (flushed) and removes the log.
void SqliteArchiveStore::Idle() {
    for (auto kept = m_kept.begin(); kept != m_kept.end();)
        kept = kept->second.use_count() == 1 ? m_kept.erase(kept) : std::next(kept);
}

// At the end the databases go back to the rollback journal, as every
// reader knows them: one that may not write to the folder can read them.
// (Switching modes costs flushes of its own, so it is not done at every
// idle moment.)  Where another program has one open, it stays as it is.
SqliteArchiveStore::~SqliteArchiveStore() {
    m_kept.clear();
    for (const std::string& host : m_logged) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(host.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close_v2(raw);
    }
}

// The master, checked first (an Access master cannot serve), is copied under
// a hidden name and renamed into place without replacing.  When the rename
// finds a database there, another instance made it meanwhile: that one is
// used.
Status SqliteArchiveStore::MakeFromMaster(const Location& database, const Location& master) {
    const std::string failed = "Could not database the master database to " + database.Display();
    const DatabaseFileInspection inspected = InspectDatabaseFile(m_files.Host(), master);
    const std::string& error = inspected.problem.message();
    switch (inspected.kind) {
    case DatabaseFileKind::sqlite:
        break;
    case DatabaseFileKind::access:
        return Status::InvalidArgument(failed).WithDetail(
            "The master database " + master.Display() + " is an Access database, not an SQLite one.");
    case DatabaseFileKind::other:
        return Status::InvalidArgument(failed).WithDetail("The master database " + master.Display() +
                                                          " is not an SQLite database.");
    case DatabaseFileKind::unreadable:
        return Status::NotFound(failed).WithDetail(error.empty() ? "Cannot read " + master.Display() + "." : error);
    }
    CFTPFile copier(m_files);
    if (copier.CopyFile(master, database, true)) return Status::OK();
    if (m_files.Host().Exists(database.Path()) == platform::Existence::present) return Status::OK();
    return Status::IoError(failed).WithDetail(copier.ErrorText());
}

Status SqliteArchiveStore::RefuseFile(const Location& file, DatabaseFileKind kind, const std::string& error) {
    const std::string shown = file.Display();
    switch (kind) {
    case DatabaseFileKind::access:
        return Status::InvalidArgument("The database " + shown +
                                       " is an Access database; it is left as it is.")
            .WithDetail("Archive databases are SQLite files: move it away, or name another database file.");
    case DatabaseFileKind::other:
        return Status::InvalidArgument("The database " + shown + " is not an SQLite database; it is left as it is.")
            .WithDetail("Move it away, or name another database file.");
    case DatabaseFileKind::unreadable:
    case DatabaseFileKind::sqlite:
        break;
    }
    return Status::IoError("Could not open the database " + shown).WithDetail(error);
}

}  // namespace pv
