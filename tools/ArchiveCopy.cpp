/*
 * Copies the archive tables Path, Text and Audio between an SQLite file and a server database
 * reached through libpq, in either direction. CopyArchive opens both ends with OpenEnd and has the
 * target ready itself with StartTarget. Then, for each table in Tables() order, it reads every
 * source row with ReadAll and writes each one with Insert. Finish commits at the end. Rows travel
 * as vectors of optional strings in the column order Table gives, with nullopt standing for SQL
 * NULL, so both ends bind and read columns by position.
 */
#include "ArchiveCopy.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "publish/ArchiveSchemaText.h"
#include "publish/ServerDatabase.h"

namespace pv {

namespace {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// Column names are quoted when used, so their case must match the schema. Both the SELECT and the
// INSERT built from this list follow its order.
struct Table {
    const char* name;
    std::vector<const char*> columns;  // "ID" first
};

// Built once on the first call. The order Path, Text, Audio is the copy order and lines up with
// the counts array in CopyArchive.
const std::vector<Table>& Tables() {
    static const std::vector<Table> tables{
        {"Path", {"ID", "YearAndMonthArchived", "Path"}},
        {"Text",
         {"ID", "TextID", "Slug", "Category", "Whom", "Writer", "CreationDate", "ModificationDate", "Show",
          "CreationTime", "NextBroadcastStory", "TextFilename", "Keywords", "YearAndMonthArchived", "DayArchived"}},
        {"Audio",
         {"ID", "TextID", "LinkedFilename", "Description", "OutCue", "LastPlayed", "TimesPlayed", "SavedBy", "Category",
          "Status", "Artist", "StartDate", "StopDate", "IntroTime", "OutroTime", "IntroFade", "OutroFade", "CDat",
          "MDat"}},
    };
    return tables;
}

std::string ColumnList(const Table& table) {
    std::string list;
    // For the columns "ID" and "Path", this gives "\"ID\", \"Path\"".
    for (const char* column : table.columns) list += (list.empty() ? "\"" : ", \"") + std::string(column) + "\"";
    return list;
}

std::string SelectAll(const Table& table) {
    // Ordering by ID makes rows arrive, and be inserted, in ID order.
    return "SELECT " + ColumnList(table) + " FROM \"" + table.name + "\" ORDER BY \"ID\"";
}

// One end of a copy: read a table whole, or take rows in one transaction.
class ArchiveEnd {
public:
    virtual ~ArchiveEnd() = default;
    virtual Status ReadAll(const Table& table, std::vector<Row>& rows) = 0;
    // The target: made ready (schema) and checked empty, transaction begun.
    virtual Status StartTarget() = 0;
    virtual Status Insert(const Table& table, const Row& row) = 0;
    virtual Status Finish() = 0;
};

// dollar chooses libpq's $n placeholders over SQLite's ?n. For three columns with dollar set, this
// gives VALUES ($1, $2, $3).
std::string InsertStatement(const Table& table, bool dollar) {
    std::string values;
    for (size_t n = 1; n <= table.columns.size(); ++n)
        values += (n > 1 ? ", " : "") + std::string(dollar ? "$" : "?") + std::to_string(n);
    return "INSERT INTO \"" + std::string(table.name) + "\" (" + ColumnList(table) + ") VALUES (" + values + ")";
}

class SqliteEnd final : public ArchiveEnd {
public:
    explicit SqliteEnd(std::string file) : m_file(std::move(file)) {}
    ~SqliteEnd() override {
        if (m_db) sqlite3_close_v2(m_db);
    }

    Status OpenSource() {
        // Existence is checked first, so a missing file gets NotFound rather than the IoError of a
        // failed open. The file is then opened read-only.
        if (!std::filesystem::exists(m_file)) return Status::NotFound(m_file + " does not exist.");
        if (sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return Fail("open");
        return Status::OK();
    }
    Status ReadAll(const Table& table, std::vector<Row>& rows) override {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = SelectAll(table);
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return Fail("read");
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            Row& row = rows.emplace_back();
            for (int column = 0; column < static_cast<int>(table.columns.size()); ++column) {
                // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is
                // that of the text form. Passing the length keeps any embedded NUL bytes, and a
                // null pointer becomes nullopt.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row.push_back(text ? Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))))
                                   : std::nullopt);
            }
        }
        sqlite3_finalize(statement);
        // The loop stops on any code other than SQLITE_ROW, and only SQLITE_DONE means the whole
        // table was read.
        return rc == SQLITE_DONE ? Status::OK() : Fail("read");
    }
    // A new file, made from the schema under a hidden name and renamed into
    // place once the copy is whole.
    Status StartTarget() override {
        if (std::filesystem::exists(m_file))
            return Status::Refused(m_file + " exists already: the copy goes to a new file.");
        m_partial = m_file + ".partial";
        // Any file left at the hidden name is removed, so the new copy starts from an empty
        // database.
        std::filesystem::remove(m_partial);
        if (sqlite3_open_v2(m_partial.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return Fail("create");
        const std::string schema(ArchiveSchemaText());
        if (sqlite3_exec(m_db, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("make the tables of");
        // Every insert falls inside this one transaction, which Finish commits.
        if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("write");
        return Status::OK();
    }
    Status Insert(const Table& table, const Row& row) override {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = InsertStatement(table, false);
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return Fail("write");
        for (size_t n = 0; n < row.size(); ++n) {
            // A nullopt value is left unbound, which SQLite treats as NULL. SQLITE_TRANSIENT makes
            // SQLite take its own copy of the bytes.
            if (row[n]) sqlite3_bind_text(statement, static_cast<int>(n + 1), row[n]->data(),
                                          static_cast<int>(row[n]->size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE ? Status::OK() : Fail("write");
    }
    Status Finish() override {
        // Commit first, then close the handle so the file is released, then rename. The file
        // appears under its own name only after a successful commit.
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("write");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        std::error_code error;
        std::filesystem::rename(m_partial, m_file, error);
        if (error) return Status::IoError("Cannot rename " + m_partial + " to " + m_file + ".").WithDetail(error.message());
        return Status::OK();
    }

private:
    Status Fail(const std::string& what) {
        // The detail comes from sqlite3_errmsg only when a handle exists.
        return Status::IoError("Cannot " + what + " " + m_file + ".").WithDetail(m_db ? sqlite3_errmsg(m_db) : "");
    }

    std::string m_file;
    std::string m_partial;
    sqlite3* m_db = nullptr;
};

class ServerEnd final : public ArchiveEnd {
public:
    // Messages name m_shown, which ShownServerDatabase works out once from the URI, rather than
    // the URI itself.
    explicit ServerEnd(std::string uri) : m_uri(std::move(uri)), m_shown(ShownServerDatabase(m_uri)) {}
    ~ServerEnd() override {
        if (m_connection) PQfinish(m_connection);
    }

    Status Connect() {
        const char* keywords[] = {"dbname", "client_encoding", "application_name", nullptr};
        const char* values[] = {m_uri.c_str(), "UTF8", "pressvane-archive", nullptr};
        // With expand_dbname set to 1, libpq reads the dbname value as a full connection string or
        // URI. client_encoding fixes text to UTF-8.
        m_connection = PQconnectdbParams(keywords, values, 1);
        // PQconnectdbParams returns a connection object even when it fails, so the status is
        // checked here and the destructor still frees the object.
        if (PQstatus(m_connection) != CONNECTION_OK)
            return Status::IoError("Cannot open " + m_shown + ".").WithDetail(PQerrorMessage(m_connection));
        return Status::OK();
    }
    Status ReadAll(const Table& table, std::vector<Row>& rows) override {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(m_connection, SelectAll(table).c_str()), PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return Fail("read", result.get());
        for (int at = 0; at < PQntuples(result.get()); ++at) {
            Row& row = rows.emplace_back();
            for (int column = 0; column < PQnfields(result.get()); ++column)
                row.push_back(PQgetisnull(result.get(), at, column) ? std::nullopt
                                                                    : Value(PQgetvalue(result.get(), at, column)));
        }
        return Status::OK();
    }
    // The tables made when the database has none; they must hold no rows.
    Status StartTarget() override {
        // The schema creation below and every insert run in this transaction, which Finish
        // commits.
        if (Status begun = Exec("BEGIN"); !begun.ok()) return begun;
        std::vector<Row> counted;
        // Counts how many of the three archive tables already exist in the current schema. The
        // answer is one row with one text column.
        if (Status read = Query("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                                "AND table_name IN ('Path', 'Text', 'Audio')",
                                counted);
            !read.ok())
            return read;
        // The schema is made only when none of the three tables exists.
        if (counted[0][0] == "0") {
            if (Status made = Exec(PostgresArchiveSchema()); !made.ok()) return made;
        }
        if (Status read = Query("SELECT (SELECT count(*) FROM \"Path\") + (SELECT count(*) FROM \"Text\") + "
                                "(SELECT count(*) FROM \"Audio\")",
                                counted = {});
            !read.ok())
            return read;
        // A non-zero sum of rows across the three tables refuses the copy.
        if (counted[0][0] != "0")
            return Status::Refused(m_shown + " holds an archive already: the copy goes to an empty database.");
        return Status::OK();
    }
    Status Insert(const Table& table, const Row& row) override {
        const std::string name = std::string("insert_") + table.name;
        // Each table's statement is prepared once, under the name insert_<table> kept in
        // m_prepared, and later rows reuse it.
        if (m_prepared.insert(name).second) {
            std::unique_ptr<PGresult, decltype(&PQclear)> made(
                PQprepare(m_connection, name.c_str(), InsertStatement(table, true).c_str(), 0, nullptr), PQclear);
            if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) return Fail("write", made.get());
        }
        std::vector<const char*> values;
        // A null pointer sends SQL NULL. The values go as text, in column order.
        for (const Value& value : row) values.push_back(value ? value->c_str() : nullptr);
        std::unique_ptr<PGresult, decltype(&PQclear)> done(
            PQexecPrepared(m_connection, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                           nullptr, 0),
            PQclear);
        return PQresultStatus(done.get()) == PGRES_COMMAND_OK ? Status::OK() : Fail("write", done.get());
    }
    // The row numbers the server draws go on after the copied ones.
    Status Finish() override {
        for (const Table& table : Tables()) {
            const std::string name = table.name;
            // Calling setval with false makes the next drawn ID equal max+1. If the largest copied
            // ID is 41, the next is 42; an empty table gives 1.
            if (Status set = Exec("SELECT setval(pg_get_serial_sequence('\"" + name + "\"', 'ID'), "
                                  "coalesce((SELECT max(\"ID\") FROM \"" + name + "\"), 0) + 1, false)");
                !set.ok())
                return set;
        }
        return Exec("COMMIT");
    }

private:
    Status Exec(const std::string& sql) {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(m_connection, sql.c_str()), PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        // TUPLES_OK is accepted as well because statements such as setval return rows.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return Fail("write", result.get());
        return Status::OK();
    }
    Status Query(const std::string& sql, std::vector<Row>& rows) {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(m_connection, sql.c_str()), PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return Fail("read", result.get());
        // Only the first column of each row is kept.
        for (int at = 0; at < PQntuples(result.get()); ++at) rows.push_back({Value(PQgetvalue(result.get(), at, 0))});
        return Status::OK();
    }
    Status Fail(const std::string& what, const PGresult* result) {
        return Status::IoError("Cannot " + what + " " + m_shown + ".").WithDetail(PQresultErrorMessage(result));
    }

    std::string m_uri;
    std::string m_shown;
    PGconn* m_connection = nullptr;
    std::set<std::string> m_prepared;
};

Status OpenEnd(const std::string& name, bool source, std::unique_ptr<ArchiveEnd>& end) {
    // A server name gives a ServerEnd, connected in either role. Otherwise the name is an SQLite
    // file, opened here only as a source, because a target file is created in StartTarget.
    if (IsServerDatabase(name)) {
        auto server = std::make_unique<ServerEnd>(name);
        if (Status connected = server->Connect(); !connected.ok()) return connected;
        end = std::move(server);
        return Status::OK();
    }
    auto file = std::make_unique<SqliteEnd>(name);
    if (source) {
        if (Status opened = file->OpenSource(); !opened.ok()) return opened;
    }
    end = std::move(file);
    return Status::OK();
}

}  // namespace

Status CopyArchive(const std::string& source, const std::string& target, ArchiveCopyCount& count,
                   const std::function<void(const std::string& table, int64_t rows)>& progress) {
    // Exactly one side must be a server database, so two SQLite files or two server databases are
    // refused.
    if (IsServerDatabase(source) == IsServerDatabase(target))
        return Status::InvalidArgument("Copy an SQLite archive into a server database, or back.");
    std::unique_ptr<ArchiveEnd> from, to;
    if (Status opened = OpenEnd(source, true, from); !opened.ok()) return opened;
    if (Status opened = OpenEnd(target, false, to); !opened.ok()) return opened;
    // The target is readied, and refused if not empty, before any row is read.
    if (Status started = to->StartTarget(); !started.ok()) return started;
    // The counts are added to, never reset, so the caller's starting values carry over.
    int64_t* counts[] = {&count.path, &count.text, &count.audio};
    for (size_t n = 0; n < Tables().size(); ++n) {
        const Table& table = Tables()[n];
        std::vector<Row> rows;
        // Progress is reported with 0 at each table's start, then at every 1000th row. For 2500
        // rows starting from 0, it reports 0, 1000 and 2000.
        progress(table.name, 0);
        // The whole table is held in memory before any of it is written.
        if (Status read = from->ReadAll(table, rows); !read.ok()) return read;
        for (const Row& row : rows) {
            // On a failed insert Finish is never reached, so the target's transaction is never
            // committed and an SQLite target stays under its .partial name.
            if (Status inserted = to->Insert(table, row); !inserted.ok()) return inserted;
            if (++*counts[n] % 1000 == 0) progress(table.name, *counts[n]);
        }
    }
    return to->Finish();
}

}  // namespace pv
