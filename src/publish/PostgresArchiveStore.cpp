/*
 * Keeps the archive's rows in a PostgreSQL database through libpq. PostgresArchiveStore opens a
 * PostgresArchiveDatabase for a URI and hands it a Session. A Session holds one connection with
 * its prepared statements and the SQLSTATE of its last failure. On destruction the database
 * unlocks and gives the Session back, and the store keeps healthy, idle sessions for the next Open
 * of the same URI. Every transaction first takes one advisory lock, so instances working on the
 * same database take turns. Texts cross as UTF-8 and are converted from and to Windows-1252 at the
 * boundary. A publication calls Lock, then Holds and Add, and then Commit, or Unlock to drop the
 * rows.
 */
#include "publish/PostgresArchiveStore.h"

#include <libpq-fe.h>

#include <optional>
#include <string_view>

#include "publish/ArchiveSchemaText.h"
#include "publish/ServerDatabase.h"
#include "transport/FileNames.h"
#include "transport/Windows1252.h"

namespace pv {

namespace {

// The archive's lock on the server: one number every instance uses.
constexpr const char* kTakeArchiveLock = "SELECT pg_advisory_xact_lock(7351824090417)";
// How long a statement waits for another instance's lock.
constexpr const char* kSessionSettings =
    "SET lock_timeout = '15s'; SET standard_conforming_strings = on; SET client_min_messages = warning";
// How many times a transaction is tried while the session's last failure is a serialization
// failure or a deadlock.
constexpr int kTransactionTries = 5;

struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// Values bound to a statement, as text in UTF-8 (NULL for none).
class Values {
public:
    // Each text is converted to UTF-8, the connection's client encoding.
    Values& Text(const std::string& text) {
        m_values.emplace_back(Utf8FromWindows1252(text));
        return *this;
    }
    Values& Nullable(const FieldText& value) {
        if (value) return Text(*value);
        // An unset value is bound as nullptr, which libpq sends as SQL NULL.
        m_values.emplace_back(std::nullopt);
        return *this;
    }
    Values& Number(int64_t value) {
        m_values.emplace_back(std::to_string(value));
        return *this;
    }
    // The pointers point into this object's strings, so it must outlive the statement's execution
    // and get no more values in the meantime.
    std::vector<const char*> Pointers() const {
        std::vector<const char*> pointers;
        for (const auto& value : m_values) pointers.push_back(value ? value->c_str() : nullptr);
        return pointers;
    }

private:
    std::vector<std::optional<std::string>> m_values;
};

std::string Sqlstate(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "08006";  // no answer: the connection failed
}

// 40001 is serialization_failure and 40P01 is deadlock_detected; these are the only states that
// lead to another try.
bool IsRetryable(const std::string& sqlstate) { return sqlstate == "40001" || sqlstate == "40P01"; }

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

struct PostgresArchiveStore::Session {
    struct FinishConnection {
        void operator()(PGconn* connection) const { PQfinish(connection); }
    };
    // The key under which an idle session is found again; shown is the form used in every message.
    std::string uri;
    std::string shown;
    std::unique_ptr<PGconn, FinishConnection> connection;
    // std::less<> lets a string_view look up a statement without building a string.
    std::map<std::string, std::string, std::less<>> prepared;  // statement -> its name
    // Empty after a success: every Exec and Run overwrites it through Note.
    std::string lastState;  // the SQLSTATE of the last failure

    bool Healthy() const { return PQstatus(connection.get()) == CONNECTION_OK; }

    // Runs a statement without values (transaction control, the schema).
    Result Exec(const char* sql) {
        Result result(PQexec(connection.get(), sql));
        Note(result.get());
        return result;
    }

    // Runs a statement with its values bound, prepared on its first use.
    Result Run(std::string_view sql, const Values& values) {
        auto known = prepared.find(sql);
        if (known == prepared.end()) {
            // Names run pv1, pv2, ... by map size. Entries are never removed, so no name repeats
            // on one connection.
            const std::string name = "pv" + std::to_string(prepared.size() + 1);
            Result made(PQprepare(connection.get(), name.c_str(), std::string(sql).c_str(), 0, nullptr));
            // A failed preparation is not recorded, so the next Run of the same statement prepares
            // it again under the same name.
            if (!Note(made.get())) return made;
            known = prepared.emplace(std::string(sql), name).first;
        }
        const std::vector<const char*> pointers = values.Pointers();
        Result result(PQexecPrepared(connection.get(), known->second.c_str(), static_cast<int>(pointers.size()),
                                     pointers.data(), nullptr, nullptr, 0));
        Note(result.get());
        return result;
    }

    static bool Good(const PGresult* result) {
        // No result at all counts as a fatal error.
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

    std::string Message(const PGresult* result) const {
        const char* text = result ? PQresultErrorMessage(result) : "";
        // The result's own message comes first; without one the connection's message is used, and
        // "The server gave no answer." when both are empty.
        std::string message = Trimmed(text && *text ? text : PQerrorMessage(connection.get()));
        return message.empty() ? "The server gave no answer." : message;
    }

private:
    bool Note(const PGresult* result) {
        const bool good = Good(result);
        lastState = good ? "" : Sqlstate(result);
        return good;
    }
};

class PostgresArchiveDatabase final : public ArchiveDatabase {
public:
    // Takes the session over until destruction; the store must outlive the database.
    PostgresArchiveDatabase(PostgresArchiveStore& store, std::unique_ptr<PostgresArchiveStore::Session> session)
        : m_store(store), m_session(std::move(session)) {}
    ~PostgresArchiveDatabase() override {
        // Unlock first rolls back any transaction still open, so GiveBack sees an idle connection
        // and can keep it.
        Unlock();
        m_store.GiveBack(std::move(m_session));
    }

    Status EnsureSchema();
    Status MonthFolder(const std::string& yearAndMonth, const std::string& firstPath, std::string& folder,
                       MonthRowSource& source) override;
    Status Lock() override;
    Status Holds(const PublicationRows& rows, bool& held) override;
    Status Add(const PublicationRows& rows, int64_t& textId) override;
    Status Commit() override;
    void Unlock() override;
    Status StoriesWithSlug(const std::string& slug, std::vector<FiledStory>& stories) override;
    Status StoriesOfDay(const std::string& yearAndMonth, const std::string& day,
                        std::vector<FiledStory>& stories) override;
    Status RemoveStories(const std::vector<FiledStory>& stories) override;

private:
    Status Fail(const std::string& text, const PGresult* result);
    Result Begin();
    void Rollback() { m_session->Exec("ROLLBACK"); }
    Status FindMonth(const std::string& yearAndMonth, const std::string& firstPath, std::string& folder,
                     MonthRowSource& source);
    Status FreeTextId(int64_t& textId);
    Status AddRows(const PublicationRows& rows, int64_t textId);
    Status ReadFiledStories(const PGresult* result, std::vector<FiledStory>& stories);
    static int64_t Number(const PGresult* result, int row, int column);
    static std::string Text(const PGresult* result, int row, int column);

    PostgresArchiveStore& m_store;
    std::unique_ptr<PostgresArchiveStore::Session> m_session;
    // True from Lock until Commit or Unlock, while the transaction that holds the archive's lock
    // is open.
    bool m_locked = false;
};

Status PostgresArchiveDatabase::Fail(const std::string& text, const PGresult* result) {
    // The SQLSTATE comes from this result, not from lastState; a missing result reports 08006.
    // Fail does not roll back; callers do that.
    const std::string state = Sqlstate(result);
    const std::string message = m_session->Message(result);
    m_store.m_reporter.Status("Provider Error:\t Error number: " + state + "\t" + message, true);
    m_store.m_reporter.Status("COM Error: Error\n\tCode = " + state + "\n\tCode meaning = " +
                                  (IsRetryable(state) ? "the server broke the transaction off" : "the server refused") +
                                  "\n\tSource = PostgreSQL " + m_session->shown + "\n\tDescription = " + message + "\n",
                              true);
    // The detail names the database in its shown form and adds the server's message.
    return Status::IoError(text).WithDetail(m_session->shown + ": " + message);
}

// Opens a transaction holding the archive's lock.
Result PostgresArchiveDatabase::Begin() {
    // Callers test only the returned result. A failed BEGIN is returned as it is, and a failed
    // lock is rolled back before its result is returned.
    Result begun = m_session->Exec("BEGIN");
    if (!PostgresArchiveStore::Session::Good(begun.get())) return begun;
    Result locked = m_session->Exec(kTakeArchiveLock);
    if (!PostgresArchiveStore::Session::Good(locked.get())) Rollback();
    return locked;
}

int64_t PostgresArchiveDatabase::Number(const PGresult* result, int row, int column) {
    // A NULL reads as 0, for example a max() over an empty table.
    if (PQgetisnull(result, row, column)) return 0;
    return std::stoll(PQgetvalue(result, row, column));
}

std::string PostgresArchiveDatabase::Text(const PGresult* result, int row, int column) {
    // A NULL comes back from PQgetvalue as "", so it reads as empty text.
    return Windows1252FromUtf8(PQgetvalue(result, row, column));
}

// Made from the schema when none of the archive's tables is there; under
// the archive's lock, so two instances starting on an empty database at
// once make them once.
Status PostgresArchiveDatabase::EnsureSchema() {
    const std::string failed = "Could not open the database " + m_session->shown;
    constexpr std::string_view kCount =
        "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
        "AND table_name IN ('Path', 'Text', 'Audio')";
    // Each try is one transaction under the archive's lock. A second instance starting at the same
    // time counts only after the first has committed.
    for (int tries = 0; tries < kTransactionTries; ++tries) {
        if (Result begun = Begin(); !PostgresArchiveStore::Session::Good(begun.get())) {
            if (IsRetryable(m_session->lastState)) continue;
            return Fail(failed, begun.get());
        }
        Result counted = m_session->Run(kCount, Values());
        if (!PostgresArchiveStore::Session::Good(counted.get())) {
            Status failure = Fail(failed, counted.get());
            Rollback();
            return failure;
        }
        const int64_t tables = Number(counted.get(), 0, 0);
        // All three tables are there: the read-only transaction is rolled back and nothing is
        // made.
        if (tables == 3) {
            Rollback();
            return Status::OK();
        }
        if (tables != 0) {
            Rollback();
            return Status::InvalidArgument("The database " + m_session->shown +
                                           " holds some of the archive's tables only; it is left as it is.")
                .WithDetail("An archive database has the tables Path, Text and Audio, or none of them.");
        }
        // The schema's statements run inside the locked transaction, and COMMIT makes them visible
        // all at once.
        Result made = m_session->Exec(PostgresArchiveSchema().c_str());
        if (PostgresArchiveStore::Session::Good(made.get())) made = m_session->Exec("COMMIT");
        if (PostgresArchiveStore::Session::Good(made.get())) {
            m_store.m_reporter.Status("The archive's tables were made in " + m_session->shown + ".", true);
            return Status::OK();
        }
        // A retryable failure is rolled back and tried again. Any other failure is reported once
        // and returned.
        const bool retry = IsRetryable(m_session->lastState);
        Status failure = retry ? Status::OK() : Fail(failed, made.get());
        Rollback();
        if (!retry) return failure;
    }
    return Status::IoError(failed).WithDetail(m_session->shown + ": the server kept breaking the transaction off.");
}

// One try: the month's last row, else a new row with the last row's path
// (or firstPath), committed at once.
Status PostgresArchiveDatabase::FindMonth(const std::string& yearAndMonth, const std::string& firstPath,
                                          std::string& folder, MonthRowSource& source) {
    const std::string openFailed = "Could not open the Table Path";
    // A failure below returns without rolling back; MonthFolder does that.
    if (Result begun = Begin(); !PostgresArchiveStore::Session::Good(begun.get())) return Fail(openFailed, begun.get());
    Result month = m_session->Run(
        "SELECT \"Path\" FROM \"Path\" WHERE \"YearAndMonthArchived\" = $1 ORDER BY \"ID\" DESC LIMIT 1",
        Values().Text(yearAndMonth));
    if (!PostgresArchiveStore::Session::Good(month.get())) return Fail(openFailed, month.get());
    // The month already has a row: the newest one, by ID, gives the folder, and the transaction is
    // rolled back because nothing was written.
    if (PQntuples(month.get()) > 0) {
        folder = Text(month.get(), 0, 0);
        source = MonthRowSource::found;
        Rollback();
        return Status::OK();
    }
    Result last = m_session->Run("SELECT \"Path\" FROM \"Path\" ORDER BY \"ID\" DESC LIMIT 1", Values());
    if (!PostgresArchiveStore::Session::Good(last.get())) return Fail(openFailed, last.get());
    if (PQntuples(last.get()) > 0) {
        folder = Text(last.get(), 0, 0);
        // A new month starts from the newest row of any month, with AppendPathSeparator applied.
        // With an empty Path table it starts from firstPath.
        AppendPathSeparator(folder);
        source = MonthRowSource::lastRow;
    } else {
        folder = firstPath;
        source = MonthRowSource::firstRow;
    }
    const std::string storeFailed = "Could not store the row of " + yearAndMonth + " in the Table Path";
    Result added = m_session->Run("INSERT INTO \"Path\" (\"YearAndMonthArchived\", \"Path\") VALUES ($1, $2)",
                                  Values().Text(yearAndMonth).Text(folder));
    if (!PostgresArchiveStore::Session::Good(added.get())) return Fail(storeFailed, added.get());
    // The new month's row is committed at once, before any publication's transaction.
    if (Result done = m_session->Exec("COMMIT"); !PostgresArchiveStore::Session::Good(done.get()))
        return Fail(storeFailed, done.get());
    return Status::OK();
}

Status PostgresArchiveDatabase::MonthFolder(const std::string& yearAndMonth, const std::string& firstPath,
                                            std::string& folder, MonthRowSource& source) {
    Status found;
    for (int tries = 0; tries < kTransactionTries; ++tries) {
        found = FindMonth(yearAndMonth, firstPath, folder, source);
        // Each retry rolls the aborted transaction back first, then runs FindMonth whole again.
        // After five tries the last failure is returned.
        if (found.ok() || !IsRetryable(m_session->lastState)) break;
        Rollback();
    }
    if (!found.ok()) Rollback();
    return found;
}

Status PostgresArchiveDatabase::Lock() {
    // Called twice, it keeps the transaction that is already open.
    if (m_locked) return Status::OK();
    Result begun;
    for (int tries = 0; tries < kTransactionTries; ++tries) {
        begun = Begin();
        // Retries only while the session's last state is retryable; any other failure stops at
        // once.
        if (PostgresArchiveStore::Session::Good(begun.get()) || !IsRetryable(m_session->lastState)) break;
    }
    // A failure leaves m_locked false, so Add refuses to run.
    if (!PostgresArchiveStore::Session::Good(begun.get())) return Fail("Could not open the Table Text", begun.get());
    m_locked = true;
    return Status::OK();
}

void PostgresArchiveDatabase::Unlock() {
    if (!m_locked) return;
    // Cleared before the rollback, so a broken connection still leaves the database unlocked. A
    // connection that is not healthy gets no ROLLBACK.
    m_locked = false;
    if (m_session->Healthy()) Rollback();
}

Status PostgresArchiveDatabase::Commit() {
    if (!m_locked) return Status::OK();
    // Cleared before the COMMIT: whatever happens, the transaction is over for this object.
    m_locked = false;
    Result done = m_session->Exec("COMMIT");
    // Counts as stored only when COMMIT succeeds and the connection is between transactions
    // afterwards.
    if (!PostgresArchiveStore::Session::Good(done.get()) || PQtransactionStatus(m_session->connection.get()) != PQTRANS_IDLE) {
        Status failure = Fail("Could not store the rows in the Table Text", done.get());
        if (m_session->Healthy()) Rollback();
        return failure;
    }
    return Status::OK();
}

// IS NOT DISTINCT FROM makes a NULL date match a NULL date, which "=" would not.
constexpr std::string_view kHoldsStoryRow =
    "SELECT count(*) FROM \"Text\" WHERE \"Slug\" IS NOT DISTINCT FROM $1 AND \"Category\" IS NOT DISTINCT FROM $2 "
    "AND \"Whom\" IS NOT DISTINCT FROM $3 AND \"Writer\" IS NOT DISTINCT FROM $4 "
    "AND \"CreationDate\" IS NOT DISTINCT FROM $5 AND \"ModificationDate\" IS NOT DISTINCT FROM $6 "
    "AND \"Show\" IS NOT DISTINCT FROM $7 AND \"CreationTime\" IS NOT DISTINCT FROM $8 "
    "AND \"NextBroadcastStory\" IS NOT DISTINCT FROM $9 AND \"TextFilename\" IS NOT DISTINCT FROM $10 "
    "AND \"Keywords\" IS NOT DISTINCT FROM $11 AND \"YearAndMonthArchived\" IS NOT DISTINCT FROM $12 "
    "AND \"DayArchived\" IS NOT DISTINCT FROM $13";
// An audio row is matched by its linked file and description only.
constexpr std::string_view kHoldsAudioRow =
    "SELECT count(*) FROM \"Audio\" WHERE \"LinkedFilename\" IS NOT DISTINCT FROM $1 "
    "AND \"Description\" IS NOT DISTINCT FROM $2";

// The order follows $1..$13 of kHoldsStoryRow and $2..$14 of the Text insert.
void AddStoryFields(Values& values, const StoryRow& row) {
    values.Text(row.slug).Text(row.category).Text(row.whom).Text(row.writer);
    values.Nullable(row.creationDate).Nullable(row.modificationDate).Text(row.show).Nullable(row.creationTime);
    values.Text(row.nextBroadcastStory).Text(row.textFilename).Text(row.keywords);
    values.Text(row.yearAndMonthArchived).Text(row.dayArchived);
}

// As the SQLite store: the story's row stands for the publication; rows of
// audio cuts alone are held when each of them is.
Status PostgresArchiveDatabase::Holds(const PublicationRows& rows, bool& held) {
    // Rows with neither a story row nor audio rows count as held.
    held = true;
    if (rows.story) {
        Values values;
        AddStoryFields(values, *rows.story);
        Result found = m_session->Run(kHoldsStoryRow, values);
        if (!PostgresArchiveStore::Session::Good(found.get())) return Fail("Could not open the Table Text", found.get());
        held = Number(found.get(), 0, 0) > 0;
        return Status::OK();
    }
    for (const AudioRow& row : rows.audio) {
        Result found = m_session->Run(kHoldsAudioRow, Values().Text(row.linkedFilename).Text(row.description));
        if (!PostgresArchiveStore::Session::Good(found.get()))
            return Fail("Could not open the Table Audio", found.get());
        // Stops at the first audio row that is missing, leaving held false.
        held = Number(found.get(), 0, 0) > 0;
        if (!held) break;
    }
    return Status::OK();
}

// Drawn under the archive's lock, inside the publication's transaction.
Status PostgresArchiveDatabase::FreeTextId(int64_t& textId) {
    // A positive textId that neither table uses yet is kept as it is.
    if (textId > 0) {
        Result taken = m_session->Run(
            "SELECT EXISTS (SELECT 1 FROM \"Text\" WHERE \"TextID\" = $1::bigint) "
            "OR EXISTS (SELECT 1 FROM \"Audio\" WHERE \"TextID\" = $1::bigint)",
            Values().Number(textId));
        if (!PostgresArchiveStore::Session::Good(taken.get())) return Fail("Could not open the Table Text", taken.get());
        // A boolean comes back in text form as "t" or "f".
        if (std::string_view(PQgetvalue(taken.get(), 0, 0)) == "f") return Status::OK();
    }
    Result highest = m_session->Run(
        "SELECT greatest((SELECT max(\"TextID\") FROM \"Text\"), (SELECT max(\"TextID\") FROM \"Audio\"))", Values());
    if (!PostgresArchiveStore::Session::Good(highest.get()))
        return Fail("Could not open the Table Text", highest.get());
    // greatest() skips NULLs. With Text at 41 and Audio at 45 the new ID is 46; with both tables
    // empty both maxima are NULL, Number reads 0 and the ID is 1.
    textId = Number(highest.get(), 0, 0) + 1;
    return Status::OK();
}

Status PostgresArchiveDatabase::AddRows(const PublicationRows& rows, int64_t textId) {
    if (rows.story) {
        Values values;
        // The Text row and every Audio row share this textId.
        values.Number(textId);
        AddStoryFields(values, *rows.story);
        Result added = m_session->Run(
            "INSERT INTO \"Text\" (\"TextID\", \"Slug\", \"Category\", \"Whom\", \"Writer\", \"CreationDate\", "
            "\"ModificationDate\", \"Show\", \"CreationTime\", \"NextBroadcastStory\", \"TextFilename\", "
            "\"Keywords\", \"YearAndMonthArchived\", \"DayArchived\") "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
            values);
        if (!PostgresArchiveStore::Session::Good(added.get())) return Fail("Could not open the Table Text", added.get());
    }
    for (const AudioRow& row : rows.audio) {
        Values values;
        values.Number(textId).Text(row.linkedFilename).Text(row.description).Text(row.outCue).Text(row.lastPlayed);
        values.Number(row.timesPlayed).Text(row.savedBy).Text(row.category).Text(row.status).Text(row.artist);
        values.Nullable(row.startDate).Nullable(row.stopDate).Nullable(row.introTime).Nullable(row.outroTime);
        values.Text(row.introFade).Text(row.outroFade).Text(row.cDat).Text(row.mDat);
        Result added = m_session->Run(
            "INSERT INTO \"Audio\" (\"TextID\", \"LinkedFilename\", \"Description\", \"OutCue\", "
            "\"LastPlayed\", \"TimesPlayed\", \"SavedBy\", \"Category\", \"Status\", \"Artist\", "
            "\"StartDate\", \"StopDate\", \"IntroTime\", \"OutroTime\", \"IntroFade\", \"OutroFade\", "
            "\"CDat\", \"MDat\") "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18)",
            values);
        if (!PostgresArchiveStore::Session::Good(added.get()))
            return Fail("Could not open the Table Audio", added.get());
    }
    return Status::OK();
}

// Within a savepoint: rows that cannot all be added leave none, and what
// was added before in the same transaction stays.
Status PostgresArchiveDatabase::Add(const PublicationRows& rows, int64_t& textId) {
    if (!m_locked)
        return Status::IoError("Could not open the Table Text").WithDetail(m_session->shown + " is not locked.");
    if (Result saved = m_session->Exec("SAVEPOINT publication"); !PostgresArchiveStore::Session::Good(saved.get()))
        return Fail("Could not open the Table Text", saved.get());
    // textId may be changed here even if adding the rows fails afterwards.
    Status added = FreeTextId(textId);
    if (added.ok()) added = AddRows(rows, textId);
    // Undoes only this publication's rows. The savepoint is released either way, so the
    // transaction goes on for the next Add or the Commit.
    if (!added.ok()) m_session->Exec("ROLLBACK TO SAVEPOINT publication");
    m_session->Exec("RELEASE SAVEPOINT publication");
    return added;
}

// Each story gets the folder of its month's newest Path row, or NULL when there is none, which
// Text reads as "".
constexpr std::string_view kFiledStories =
    "SELECT t.\"ID\", t.\"TextID\", t.\"TextFilename\", t.\"YearAndMonthArchived\", t.\"DayArchived\", "
    "(SELECT p.\"Path\" FROM \"Path\" p WHERE p.\"YearAndMonthArchived\" = t.\"YearAndMonthArchived\" "
    "ORDER BY p.\"ID\" DESC LIMIT 1) FROM \"Text\" t ";

Status PostgresArchiveDatabase::ReadFiledStories(const PGresult* result, std::vector<FiledStory>& stories) {
    // Cleared first, so a failed query leaves the list empty.
    stories.clear();
    if (!PostgresArchiveStore::Session::Good(result)) return Fail("Could not open the Table Text", result);
    for (int row = 0; row < PQntuples(result); ++row)
        stories.push_back({Number(result, row, 0), Number(result, row, 1), Text(result, row, 2),
                           Text(result, row, 3), Text(result, row, 4), Text(result, row, 5)});
    return Status::OK();
}

Status PostgresArchiveDatabase::StoriesWithSlug(const std::string& slug, std::vector<FiledStory>& stories) {
    // Only the exact slug matches, in the order the rows were added.
    Result found = m_session->Run(std::string(kFiledStories) + "WHERE t.\"Slug\" = $1 ORDER BY t.\"ID\"",
                                  Values().Text(slug));
    return ReadFiledStories(found.get(), stories);
}

Status PostgresArchiveDatabase::StoriesOfDay(const std::string& yearAndMonth, const std::string& day,
                                             std::vector<FiledStory>& stories) {
    Result found = m_session->Run(std::string(kFiledStories) +
                                      "WHERE t.\"YearAndMonthArchived\" = $1 AND t.\"DayArchived\" = $2 ORDER BY t.\"ID\"",
                                  Values().Text(yearAndMonth).Text(day));
    return ReadFiledStories(found.get(), stories);
}

Status PostgresArchiveDatabase::RemoveStories(const std::vector<FiledStory>& stories) {
    const std::string failed = "Could not remove the rows of the withdrawn stories";
    // A transaction of its own under the archive's lock: either all the listed stories go, or none
    // do.
    if (Result begun = Begin(); !PostgresArchiveStore::Session::Good(begun.get())) return Fail(failed, begun.get());
    for (const FiledStory& story : stories) {
        Result text = m_session->Run("DELETE FROM \"Text\" WHERE \"ID\" = $1", Values().Number(story.rowId));
        // The story's audio rows go with it by text ID. A text ID of 0 deletes no audio rows.
        if (PostgresArchiveStore::Session::Good(text.get()) && story.textId != 0)
            text = m_session->Run("DELETE FROM \"Audio\" WHERE \"TextID\" = $1", Values().Number(story.textId));
        // The first failure rolls back every deletion made so far. An empty list commits an empty
        // transaction.
        if (!PostgresArchiveStore::Session::Good(text.get())) {
            Status failure = Fail(failed, text.get());
            Rollback();
            return failure;
        }
    }
    if (Result done = m_session->Exec("COMMIT"); !PostgresArchiveStore::Session::Good(done.get()))
        return Fail(failed, done.get());
    return Status::OK();
}

PostgresArchiveStore::PostgresArchiveStore(Reporter& reporter, std::string password)
    : m_reporter(reporter), m_password(std::move(password)) {}

PostgresArchiveStore::~PostgresArchiveStore() = default;

void PostgresArchiveStore::SetPassword(std::string password) {
    // Only connections opened after this call use the new password; kept sessions keep their
    // connection.
    std::lock_guard lock(m_mutex);
    m_password = std::move(password);
}

Status PostgresArchiveStore::Open(const std::string& uri, std::unique_ptr<ArchiveDatabase>& opened) {
    std::unique_ptr<Session> session;
    {
        std::lock_guard lock(m_mutex);
        // The first idle session for the same URI is taken out of the pool under the lock, so no
        // other thread can take it too.
        for (auto kept = m_idle.begin(); kept != m_idle.end(); ++kept) {
            if ((*kept)->uri != uri) continue;
            session = std::move(*kept);
            m_idle.erase(kept);
            break;
        }
    }
    // A kept connection the server has dropped meanwhile (a restart) is
    // found out here rather than in the middle of a publication.
    if (session && !Session::Good(session->Exec("SELECT 1").get())) session.reset();
    const bool kept = session != nullptr;
    if (!kept) {
        if (Status connected = Connect(uri, session); !connected.ok()) return connected;
    }
    auto database = std::make_unique<PostgresArchiveDatabase>(*this, std::move(session));
    // The schema is checked only on a new connection, not on a reused one.
    if (!kept) {
        if (Status ready = database->EnsureSchema(); !ready.ok()) return ready;
    }
    opened = std::move(database);
    return Status::OK();
}

// The settings' password goes before the URI, whose own values win.
Status PostgresArchiveStore::Connect(const std::string& uri, std::unique_ptr<Session>& session) {
    const std::string shown = ShownServerDatabase(uri);
    std::string password;
    {
        std::lock_guard lock(m_mutex);
        password = m_password;
    }
    std::vector<const char*> keywords, values;
    // An empty password adds no keyword, leaving the password to the URI or libpq's own sources.
    if (!password.empty()) {
        keywords.push_back("password");
        values.push_back(password.c_str());
    }
    // Ends with connect_timeout at 10 seconds and the connection named pressvane.
    for (const auto& [keyword, value] : {std::pair{"dbname", uri.c_str()}, std::pair{"client_encoding", "UTF8"},
                                         std::pair{"connect_timeout", "10"}, std::pair{"application_name", "pressvane"}}) {
        keywords.push_back(keyword);
        values.push_back(value);
    }
    // libpq reads both arrays up to a null entry. The pointers refer to password and uri, which
    // outlive the call.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    session = std::make_unique<Session>();
    session->uri = uri;
    session->shown = shown;
    // The final 1 makes libpq read the dbname value as a connection string or URI.
    session->connection.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!session->connection || !session->Healthy()) {
        const std::string why =
            Trimmed(session->connection ? PQerrorMessage(session->connection.get()) : "Out of memory.");
        m_reporter.Status("Provider Error:\t Error number: 08001\t" + why, true);
        session.reset();
        return Status::IoError("Could not open the database " + shown).WithDetail(shown + ": " + why);
    }
    // Applied once for each new connection, so every transaction on it has the lock timeout.
    if (Result set = session->Exec(kSessionSettings); !Session::Good(set.get())) {
        const std::string why = session->Message(set.get());
        session.reset();
        return Status::IoError("Could not open the database " + shown).WithDetail(shown + ": " + why);
    }
    return Status::OK();
}

// Kept for the next publication when it is well and between transactions.
void PostgresArchiveStore::GiveBack(std::unique_ptr<Session> session) {
    // A session that is broken or still inside a transaction is dropped here, which closes its
    // connection.
    if (!session || !session->Healthy() || PQtransactionStatus(session->connection.get()) != PQTRANS_IDLE) return;
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(session));
}

}  // namespace pv
