#pragma once
// The archive stores of the service: SQLite files, and databases on a
// PostgreSQL server for the aliases whose database= option is a
// connection URI.
#include "publish/PostgresArchiveStore.h"
#include "publish/SqliteArchiveStore.h"

namespace pv {

class ArchiveStores final : public ArchiveStore {
public:
    // serverPassword: for server databases whose URI holds none.
    ArchiveStores(FileAccess& files, Reporter& reporter, std::string serverPassword = {})
        : m_files(files, reporter), m_server(reporter, std::move(serverPassword)) {}

    Status Open(const Location& database, const Location& master, std::unique_ptr<ArchiveDatabase>& opened) override {
        return m_files.Open(database, master, opened);
    }
    Status OpenServer(const std::string& uri, std::unique_ptr<ArchiveDatabase>& opened) override {
        return m_server.Open(uri, opened);
    }
    PostgresArchiveStore& Server() { return m_server; }

private:
    SqliteArchiveStore m_files;
    PostgresArchiveStore m_server;
};

}  // namespace pv
