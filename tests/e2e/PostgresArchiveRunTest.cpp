// End-to-end runs of the built service with its archive database on a
// PostgreSQL server of the test's own (tests/support/PostgresServer): the
// example newsroom's alias News given a connection URI, its storage tree in
// the folder of its output_filename.  What is in the database is read with
// psql, what is in an SQLite archive with sqlite3.  Skipped when the server's
// programs are not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "support/ArchiveDatabases.h"
#include "support/ChildProcess.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The rows as both tools print them, every column but "ID".
const std::string kTextRows =
    "SELECT \"TextID\", \"Slug\", \"Category\", \"Whom\", \"Writer\", \"CreationDate\", \"ModificationDate\", "
    "\"Show\", \"CreationTime\", \"NextBroadcastStory\", \"TextFilename\", \"Keywords\", \"YearAndMonthArchived\", "
    "\"DayArchived\" FROM \"Text\" ORDER BY \"ID\"";
const std::string kAudioRows =
    "SELECT \"TextID\", \"LinkedFilename\", \"Description\", \"OutCue\", \"LastPlayed\", \"TimesPlayed\", "
    "\"SavedBy\", \"Category\", \"Status\", \"Artist\", \"StartDate\", \"StopDate\", \"IntroTime\", \"OutroTime\", "
    "\"IntroFade\", \"OutroFade\", \"CDat\", \"MDat\" FROM \"Audio\" ORDER BY \"ID\"";
const std::string kPathRows = "SELECT \"YearAndMonthArchived\", \"Path\" FROM \"Path\" ORDER BY \"ID\"";

// A copy of the example newsroom in a folder of its own, the master database
// where the service looks for it.
class Newsroom {
public:
    Newsroom() {
        fs::copy(std::string(PRESSVANE_SOURCE_DIR) + "/examples/newsroom", folder.Path(), fs::copy_options::recursive);
        test::InstallMasterDatabase(folder.Folder());
    }
    // Alias News files into the database the URI names instead; its storage
    // tree is NewsArchive\ (where the SQLite file would lie).
    void UseServer(const std::string& uri) {
        const std::string aliases = folder / "Pressvane/DBFolder.dat";
        const std::string text = test::ReadWholeFile(aliases);
        test::WriteWholeFile(aliases, std::regex_replace(text, std::regex(R"(\nNews;database=NewsArchive\\News\.mdb;output_file_extension=\.htm;)"),
                                                         "\nNews;database=" + uri + ";output_filename=NewsArchive\\News.htm;"));
    }
    int Run(std::chrono::seconds limit = 120s) {
        test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + folder.Folder(), "Once", "EasyExit", "/M"},
                                 scratch / "out.txt", {"PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()},
                                 folder.Path().string());
        return child.Wait(limit);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    std::string Sqlite(const std::string& sql) const { return test::SqliteRows(folder / "NewsArchive/News.mdb", sql); }

    test::TempDir folder, scratch;
};

class PostgresArchiveRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Available()) GTEST_SKIP() << server.Why();
    }
    test::PostgresServer server;
};

// The same stories give the same rows, field for field (text IDs, pages,
// months' folders as written), on the server as in an SQLite file; the
// tables were made from the schema on first use.  The password never shows.
TEST_F(PostgresArchiveRun, TheExampleNewsroomGivesTheSameRowsAsOnSqlite) {
    Newsroom onFile, onServer;
    onServer.UseServer(server.Uri());
    ASSERT_EQ(onFile.Run(), 0) << onFile.Output();
    ASSERT_EQ(onServer.Run(), 0) << onServer.Output();

    const std::string textRows = onFile.Sqlite(kTextRows);
    EXPECT_EQ(std::count(textRows.begin(), textRows.end(), '\n'), 3) << textRows;
    EXPECT_EQ(server.Rows(kTextRows), textRows) << onServer.Output();
    EXPECT_EQ(server.Rows(kAudioRows), onFile.Sqlite(kAudioRows));
    EXPECT_EQ(server.Rows(kPathRows), onFile.Sqlite(kPathRows));
    for (const auto& entry : fs::directory_iterator(onServer.folder.Path() / "Stories"))
        ADD_FAILURE() << entry.path() << " was not published\n" << onServer.Output();
    EXPECT_EQ(onServer.Output().find(test::PostgresServer::kPassword), std::string::npos) << onServer.Output();
    for (const auto& entry : fs::recursive_directory_iterator(onServer.folder.Path() / "Logs"))
        if (entry.is_regular_file())
            EXPECT_EQ(test::ReadWholeFile(entry.path().string()).find(test::PostgresServer::kPassword),
                      std::string::npos)
                << entry.path();
}

}  // namespace
}  // namespace pv
