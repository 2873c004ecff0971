#pragma once
// Archive databases in SQLite files, one file per folder alias under the
// name the alias gives (".mdb" included); the master database
// "Master.mdb" is an SQLite file too, made by the build from
// ArchiveSchema.sql.
//
// A missing database is made by copying the master to a hidden name in the
// database's folder and renaming that into place without replacing, so two
// instances that make the same database at once never overwrite each
// other's.  Before a file is opened its first bytes are read: an Access
// database (or any other file that is not SQLite) is refused and never
// written.  Every statement is prepared with its values bound, and every
// commit waits for the disk (synchronous=FULL).  On a local file system the
// database keeps a write-ahead log (journal_mode=WAL: one flush per commit)
// and stays open from story to story until the service is idle (Idle), when
// it is closed, which copies the log into the database and removes it; when
// the store goes, the database goes back to the rollback journal.  One
// store per process opens a given database file (the service has one).  On
// a network file system, where other machines may open the same file and a
// WAL journal is not safe, the journal is a separate file deleted after each
// transaction (journal_mode=DELETE) and the database is opened for each
// story.  A database kept open is opened again when its file was replaced
// or removed meanwhile.  A publication's rows are added under an exclusive
// lock, which keeps readers out too: once it is held, no other program can
// keep the commit from going through.
//
// Errors of the database are reported where they happen, as two status
// lines: "Provider Error" with the error number and the database's message,
// and "COM Error" with the code, its meaning, the source and the
// description.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/FileIdentity.h"
#include "platform/Reporter.h"
#include "publish/ArchiveStore.h"
#include "transport/FileAccess.h"

struct sqlite3;

namespace pv {

// What the first bytes of a file say it is.
enum class DatabaseFileKind { sqlite, access, other, unreadable };
struct DatabaseFileInspection {
    DatabaseFileKind kind = DatabaseFileKind::unreadable;
    Status problem;  // why the file is unreadable; ok otherwise
};
DatabaseFileInspection InspectDatabaseFile(const platform::HostFiles& files, const Location& file);

class SqliteArchiveStore final : public ArchiveStore {
public:
    // How long a statement waits for another program's lock to go.
    static constexpr int kBusyTimeoutMs = 15000;

    SqliteArchiveStore(FileAccess& files, Reporter& reporter, int busyTimeoutMs = kBusyTimeoutMs);

    Status Open(const Location& database, const Location& master, std::unique_ptr<ArchiveDatabase>& opened) override;
    // Closes the databases kept open (none of them in use).
    void Idle() override;
    ~SqliteArchiveStore() override;

private:

    Status MakeFromMaster(const Location& database, const Location& master);
    static Status RefuseFile(const Location& file, DatabaseFileKind kind, const std::string& error);

    FileAccess& m_files;
    Reporter& m_reporter;
    const int m_busyTimeoutMs;
    // The databases on a local file system, kept open between stories, by
    // the file they have open.
    struct ByIdentity {
        bool operator()(const platform::FileIdentity& a, const platform::FileIdentity& b) const {
            return a.device != b.device ? a.device < b.device : a.inode < b.inode;
        }
    };
    std::map<platform::FileIdentity, std::shared_ptr<sqlite3>, ByIdentity> m_kept;
    std::set<std::string> m_logged;  // host paths of the databases put in WAL mode
};

}  // namespace pv
