#pragma once
// Archive databases on a PostgreSQL server, named by a connection URI
// ("postgresql://user@host/newsarchive").  Several instances on several
// machines publish into one such database at once.
//
// The password comes from the URI, else from the settings (given here),
// else from the service user's ~/.pgpass, as the client library reads it;
// it is never shown: status lines name the database by its URI without the
// password.  A database without the archive's tables gets them, from the
// schema of the repository, on first use; one with some of them only is
// refused and never written.
//
// Every statement with values is prepared once per connection and run with
// its values bound, text in UTF-8.  A publication's rows are added in one
// transaction that also holds the archive's lock (a transaction-scoped
// advisory lock of the server), so the text IDs drawn in it (one more than
// the highest) are unique whatever the number of writers; adding a month's
// row takes the same lock.  A transaction the server breaks off as a
// serialisation failure or a deadlock is run again.  Connections are kept
// open between publications while they are well.
//
// Errors of the server are reported where they happen, as two status lines
// like those of the SQLite store: "Provider Error" with the SQLSTATE and the
// server's message, and "COM Error" with the same in more words.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Reporter.h"
#include "publish/ArchiveStore.h"

namespace pv {

class PostgresArchiveStore {
public:
    // password: the settings' password, used when the URI holds none.
    explicit PostgresArchiveStore(Reporter& reporter, std::string password = {});
    ~PostgresArchiveStore();
    PostgresArchiveStore(const PostgresArchiveStore&) = delete;
    PostgresArchiveStore& operator=(const PostgresArchiveStore&) = delete;

    void SetPassword(std::string password);
    Status Open(const std::string& uri, std::unique_ptr<ArchiveDatabase>& opened);

    // A connection of this store, kept between publications.
    struct Session;

private:
    friend class PostgresArchiveDatabase;
    Status Connect(const std::string& uri, std::unique_ptr<Session>& session);
    void GiveBack(std::unique_ptr<Session> session);

    Reporter& m_reporter;
    std::string m_password;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Session>> m_idle;
};

}  // namespace pv
