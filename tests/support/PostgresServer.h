#pragma once
// A PostgreSQL server of its own for a test: a new cluster (initdb) in a
// scratch folder under /tmp, run by pg_ctl on a free loopback port as the unprivileged
// user "nobody" (the server refuses to run as root, which the tests often
// are), with fsync off; stopped and removed when the object goes.  Its user
// "pressvane" logs on over TCP with a password; the database "archive" is
// made empty.  Available() is false (with the reason in Why()) when it
// does not run.
#include <memory>
#include <string>
#include <vector>


namespace pv::test {

class PostgresServer {
public:
    static constexpr const char* kUser = "pressvane";
    static constexpr const char* kPassword = "s3cret-pw";
    static constexpr const char* kDatabase = "archive";

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Whether the server's programs are here: a test without them is skipped;
    // with them, a server that does not run is a failure.
    bool Installed() const { return m_installed; }
    bool Available() const { return m_running; }
    const std::string& Why() const { return m_why; }
    int Port() const { return m_port; }
    // "postgresql://pressvane[:password]@127.0.0.1:port/database".
    std::string Uri(bool withPassword = true, const std::string& database = kDatabase) const;

    bool Start();
    bool Stop();
    // Another empty database on the server.
    void CreateDatabase(const std::string& name);
    // What psql prints for sql: a line per row, columns separated by "|",
    // NULL as "NULL" (as SqliteRows does).  A failure fails the test.
    std::string Rows(const std::string& sql, const std::string& database = kDatabase) const;

private:
    bool Run(const std::vector<std::string>& argv, std::string* output = nullptr) const;
    std::vector<std::string> AsServerUser(const std::string& program) const;

    std::string Under(const std::string& name) const;

    std::string m_root;  // the cluster, its socket and its log
    int m_port = 0;
    bool m_installed = false;
    bool m_running = false;
    std::string m_why;
};

}  // namespace pv::test
