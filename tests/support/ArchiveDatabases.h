#pragma once
// Archive databases for tests: the master database the build made, and the
// sqlite3 command-line tool, which reads (and for set-up writes) databases
// apart from the service's own code.
#include <memory>
#include <string>

namespace pv::test {

class ChildProcess;

// The build's Master.mdb.
std::string MasterDatabase();
// Copies it to where the service looks: workingFolder (ending in "/") +
// "Pressvane/Templates/Master.mdb".
void InstallMasterDatabase(const std::string& workingFolder);

// What the sqlite3 tool prints for sql on database, opened read-only: a
// line per row ("\n" after each), columns separated by "|", an empty field
// (NULL) as "NULL".  A failure of the tool fails the test (its words are
// returned).
std::string SqliteRows(const std::string& database, const std::string& sql);
// The same with the database writable, for setting a test up.
void SqliteRun(const std::string& database, const std::string& sql);

// Another program holding the database: the sqlite3 tool in the middle of
// a write transaction (BEGIN IMMEDIATE, which keeps every other writer out
// whatever the journal mode; with a write-ahead log readers keep nobody
// out), holding its lock until this object goes (or, at the latest, a
// minute after it started).
class DatabaseReader {
public:
    explicit DatabaseReader(const std::string& database);
    ~DatabaseReader();
    DatabaseReader(const DatabaseReader&) = delete;
    DatabaseReader& operator=(const DatabaseReader&) = delete;
    // Whether it holds its lock now.
    bool Holding() const { return m_holding; }

private:
    std::string m_folder;  // its own scratch folder: output, ready and release flags
    std::unique_ptr<ChildProcess> m_child;
    bool m_holding = false;
};

// A file no program may write while this object lives, not even one run by
// root (which the tests often are): immutable for root, read-only for
// anyone else.  Possible() is false when the file system or the process's
// rights allow neither; the file is then left as it was.
class UnwritableFile {
public:
    explicit UnwritableFile(std::string path);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;
    bool Possible() const { return m_done; }
    // Makes it writable again before the object goes.
    void Release();

private:
    std::string m_path;
    bool m_done = false;
    bool m_immutable = false;
};

}  // namespace pv::test
