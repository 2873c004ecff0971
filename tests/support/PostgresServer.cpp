#include "support/PostgresServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "support/AudioTestSupport.h"
#include "support/TempDir.h"

namespace pv::test {

namespace {

const std::string kBin = "/usr/lib/postgresql/15/bin/";
const char* kServerUser = "nobody";

int FreeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

}  // namespace

// Under /tmp whatever TMPDIR says: the server's user must reach it.
PostgresServer::PostgresServer() {
    namespace fs = std::filesystem;
    char folder[] = "/tmp/pv-postgres-XXXXXX";
    if (!::mkdtemp(folder)) {
        m_why = "cannot make a scratch folder in /tmp";
        return;
    }
    m_root = folder;
    if (!fs::exists(kBin + "initdb") || !fs::exists(kBin + "pg_ctl") || !fs::exists("/usr/bin/psql")) {
        m_why = "the PostgreSQL server programs are not installed";
        return;
    }
    m_installed = true;
    const passwd* user = ::getpwnam(kServerUser);
    if (!user) {
        m_why = std::string("there is no user ") + kServerUser;
        return;
    }
    const bool root = ::geteuid() == 0;
    if (root && ::chown(m_root.c_str(), user->pw_uid, user->pw_gid) != 0) {
        m_why = "cannot give the scratch folder to " + std::string(kServerUser);
        return;
    }
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteWholeFile(Under("password"), std::string(kPassword) + "\n");
    if (root && ::chown(Under("password").c_str(), user->pw_uid, user->pw_gid) != 0) return;
    std::string output;
    std::vector<std::string> init = AsServerUser(kBin + "initdb");
    for (const std::string& argument : std::vector<std::string>{
             "-D", Under("data"), "-U", kUser, "--pwfile=" + Under("password"), "--auth-host=scram-sha-256",
             "--auth-local=trust", "-E", "UTF8", "--locale=C", "--no-sync"})
        init.push_back(argument);
    if (!Run(init, &output)) {
        m_why = "initdb failed: " + output;
        return;
    }
    if (!Start()) return;
    CreateDatabase(kDatabase);
}

PostgresServer::~PostgresServer() {
    if (m_running) Stop();
    std::error_code ignored;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ignored);
}

std::string PostgresServer::Under(const std::string& name) const { return m_root + "/" + name; }

std::vector<std::string> PostgresServer::AsServerUser(const std::string& program) const {
    if (::geteuid() != 0) return {program};
    return {"/usr/sbin/runuser", "-u", kServerUser, "--", program};
}

bool PostgresServer::Run(const std::vector<std::string>& argv, std::string* output) const {
    const ToolResult result = RunTool(argv);
    if (output) *output = result.output;
    return result.exitCode == 0;
}

bool PostgresServer::Start() {
    if (m_port == 0) m_port = FreeLoopbackPort();
    std::vector<std::string> start = AsServerUser(kBin + "pg_ctl");
    const std::string options = "-p " + std::to_string(m_port) + " -k " + m_root +
                                " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                                " -c full_page_writes=off";
    for (const std::string& argument : {std::string("-D"), Under("data"), std::string("-l"),
                                        Under("server.log"), std::string("-o"), options, std::string("-w"),
                                        std::string("-t"), std::string("30"), std::string("start")})
        start.push_back(argument);
    std::string output;
    m_running = Run(start, &output);
    if (!m_running) m_why = "the server did not start: " + output + ReadWholeFile(Under("server.log"));
    return m_running;
}

bool PostgresServer::Stop() {
    std::vector<std::string> stop = AsServerUser(kBin + "pg_ctl");
    for (const std::string& argument : {std::string("-D"), Under("data"), std::string("-m"),
                                        std::string("immediate"), std::string("-w"), std::string("stop")})
        stop.push_back(argument);
    const bool stopped = Run(stop);
    if (stopped) m_running = false;
    return stopped;
}

std::string PostgresServer::Uri(bool withPassword, const std::string& database) const {
    return std::string("postgresql://") + kUser + (withPassword ? std::string(":") + kPassword : "") +
           "@127.0.0.1:" + std::to_string(m_port) + "/" + database;
}

void PostgresServer::CreateDatabase(const std::string& name) {
    Rows("CREATE DATABASE \"" + name + "\"", "postgres");
}

std::string PostgresServer::Rows(const std::string& sql, const std::string& database) const {
    const ToolResult result =
        RunTool({"/usr/bin/env", "PGPASSWORD=" + std::string(kPassword), "PGCONNECT_TIMEOUT=5", "/usr/bin/psql", "-X",
                 "-q", "-A", "-t", "-F", "|", "-P", "null=NULL", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                 std::to_string(m_port), "-U", kUser, "-d", database, "-c", sql});
    EXPECT_EQ(result.exitCode, 0) << "psql \"" << sql << "\": " << result.output;
    return result.output;
}

}  // namespace pv::test
