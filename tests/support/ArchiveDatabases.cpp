/*
 * Test helpers for SQLite databases and protected files. Sqlite runs the /usr/bin/sqlite3 tool
 * with fixed output options and records a test failure on a nonzero exit; SqliteRows and SqliteRun
 * are its read-only and writing forms. DatabaseReader keeps a second sqlite3 process inside a
 * write transaction and talks to it through marker files in a private temporary folder: the child
 * creates "holding" once locked, and the destructor creates "release" to let it finish.
 * UnwritableFile makes a file unwritable for its lifetime, by the immutable attribute when run as
 * root and by permission bits otherwise.
 */
#include "support/ArchiveDatabases.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv::test {

namespace {

// The output is returned even on failure; the failure is only recorded, so the calling test goes
// on.
std::string Sqlite(const std::string& database, const std::string& sql, bool readOnly) {
    // -bail stops at the first error, and list mode with "|" and "NULL" gives rows such as
    // "1|NULL".
    std::vector<std::string> arguments{"/usr/bin/sqlite3", "-batch", "-bail", "-noheader", "-list",
                                       "-separator", "|", "-nullvalue", "NULL"};
    if (readOnly) arguments.push_back("-readonly");
    arguments.push_back(database);
    arguments.push_back(sql);
    const ToolResult result = RunTool(arguments);
    EXPECT_EQ(result.exitCode, 0) << "sqlite3 " << database << " \"" << sql << "\": " << result.output;
    return result.output;
}

}  // namespace

std::string MasterDatabase() { return PRESSVANE_MASTER_DATABASE; }

void InstallMasterDatabase(const std::string& workingFolder) {
    // Copied to <workingFolder>/Pressvane/Templates/Master.mdb, creating the folders and
    // overwriting an earlier copy.
    const std::filesystem::path templates = std::filesystem::path(workingFolder) / "Pressvane" / "Templates";
    std::filesystem::create_directories(templates);
    std::filesystem::copy_file(MasterDatabase(), templates / "Master.mdb",
                               std::filesystem::copy_options::overwrite_existing);
}

std::string SqliteRows(const std::string& database, const std::string& sql) { return Sqlite(database, sql, true); }

void SqliteRun(const std::string& database, const std::string& sql) { Sqlite(database, sql, false); }

// The tool begins a write transaction, reads a table and then runs a shell
// command that says so and waits for its release; the lock stays until the
// transaction ends.
DatabaseReader::DatabaseReader(const std::string& database) {
    // mkdtemp fills in the X characters in place; on failure m_folder stays empty, which the
    // destructor checks.
    char folder[] = "/tmp/pv-reader-XXXXXX";
    if (!::mkdtemp(folder)) {
        ADD_FAILURE() << "cannot make a folder for the database reader";
        return;
    }
    m_folder = folder;
    // The shell loop checks for "release" every 0.05 s, 1200 times, so it waits about 60 s at
    // most.
    const std::string wait = "touch " + m_folder + "/holding; for i in $(seq 1200); do [ -e " + m_folder +
                             "/release ] && exit 0; sleep 0.05; done";
    // The -cmd steps run before the final ".shell" argument, and BEGIN IMMEDIATE takes the write
    // lock at once; messages go to output.txt.
    m_child = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/sqlite3", "-batch", "-cmd", "BEGIN IMMEDIATE", "-cmd",
                                 "SELECT count(*) FROM sqlite_schema", database, ".shell " + wait},
        m_folder + "/output.txt");
    // Waits up to 10 s in 5 ms steps for the child to say it holds the lock.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(m_folder + "/holding") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_holding = std::filesystem::exists(m_folder + "/holding");
    EXPECT_TRUE(m_holding) << "the sqlite3 tool did not take its lock: "
                           << ReadWholeFile(m_folder + "/output.txt");
}

DatabaseReader::~DatabaseReader() {
    if (m_folder.empty()) return;
    // The release file ends the shell loop, so sqlite3 exits and its transaction ends with it.
    WriteWholeFile(m_folder + "/release", "");
    if (m_child) {
        EXPECT_EQ(m_child->Wait(std::chrono::seconds(10)), 0) << ReadWholeFile(m_folder + "/output.txt");
    }
    m_child.reset();
    std::filesystem::remove_all(m_folder);
}

namespace {

bool SetImmutable(const std::string& path, bool on) {
    // Reads the flags first so only the immutable bit changes; false if the open or either ioctl
    // fails.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace

UnwritableFile::UnwritableFile(std::string path) : m_path(std::move(path)) {
    // Permission bits do not stop root from writing, so root uses the immutable attribute.
    if (::geteuid() == 0) {
        m_immutable = m_done = SetImmutable(m_path, true);
    } else {
        std::error_code error;
        // Without perm_options these bits replace all others, leaving read-only for everyone.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read,
                                     error);
        // m_done is set only when the change took, so Release undoes only what was done.
        m_done = !error;
    }
}

UnwritableFile::~UnwritableFile() { Release(); }

void UnwritableFile::Release() {
    // m_done is cleared below, so a second Release, including the destructor's, does nothing.
    if (!m_done) return;
    if (m_immutable) {
        EXPECT_TRUE(SetImmutable(m_path, false)) << m_path;
    } else {
        std::error_code error;
        // Adds owner write back to the read-only bits set in the constructor.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     error);
    }
    m_done = false;
}

}  // namespace pv::test
