// End-to-end runs of the built service with its archive database on a
// PostgreSQL server of the test's own (tests/support/PostgresServer): the
// example newsroom's alias News given a connection URI, its storage tree in
// the folder of its output_filename.  What is in the database is read with
// psql, what is in an SQLite archive with sqlite3.  Skipped when the server's
// programs are not installed.
// GCC 12 warns wrongly of std::regex internals in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <regex>
#include <set>

#include "support/ArchiveDatabases.h"
#include "support/AudioTestSupport.h"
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
    int Run(std::chrono::seconds limit = 120s, std::vector<std::string> environment = {}) {
        environment.push_back("PRESSVANE_RUNTIME_DIR=" + scratch.Path().string());
        test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + folder.Folder(), "Once", "EasyExit", "/M"},
                                 scratch / "out.txt", environment, folder.Path().string());
        return child.Wait(limit);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    std::string Sqlite(const std::string& sql) const { return test::SqliteRows(folder / "NewsArchive/News.mdb", sql); }

    test::TempDir folder, scratch;
};

class PostgresArchiveRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Installed()) GTEST_SKIP() << server.Why();
        ASSERT_TRUE(server.Available()) << server.Why();
    }
    test::PostgresServer server;
};

// The same stories give the same rows, field for field (text IDs, pages,
// months' folders as written), on the server as in an SQLite file; the
// tables were made from the schema on first use.  The password (from the
// settings) never shows.
TEST_F(PostgresArchiveRun, TheExampleNewsroomGivesTheSameRowsAsOnSqlite) {
    Newsroom onFile, onServer;
    onServer.UseServer(server.Uri(false));
    const std::string ini = onServer.folder / "Pressvane/Pressvane.ini";
    test::WriteWholeFile(ini, std::regex_replace(test::ReadWholeFile(ini), std::regex(R"(\[Pressvane\]\r?\n)"),
                                                 std::string("[Pressvane]\r\nArchive Database Password=") +
                                                     test::PostgresServer::kPassword + "\r\n"));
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
    for (const auto& entry : fs::recursive_directory_iterator(onServer.folder.Path() / "Logs")) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(test::ReadWholeFile(entry.path().string()).find(test::PostgresServer::kPassword), std::string::npos)
            << entry.path();
    }
}

// Stories for alias News alone, plain text, written a minute ago so that
// the scan takes them at once; nothing else to relay.
void SubmitStories(Newsroom& newsroom, const std::string& prefix, int count) {
    const std::string ini = newsroom.folder / "Pressvane/Pressvane.ini";
    // (An instance that finds a folder locked by the other tries again a
    // second later.)
    std::string settings = std::regex_replace(test::ReadWholeFile(ini), std::regex("Aliases2=[^\r\n]*"),
                                              "Aliases2=QMUseDBFolderAlias");
    settings = std::regex_replace(settings, std::regex(R"(\[Pressvane\]\r?\n)"),
                                  "[Pressvane]\r\nLock Retry Delay Seconds=1\r\n");
    test::WriteWholeFile(ini, settings);
    for (const char* input : {"Stories", "Inbox", "AudioIn"})
        for (const auto& entry : fs::directory_iterator(newsroom.folder.Path() / input)) fs::remove(entry.path());
    for (int n = 0; n < count; ++n) {
        const std::string name = newsroom.folder / ("Stories/" + prefix + std::to_string(n));
        const std::string slug = prefix + " story " + std::to_string(n);
        test::WriteWholeFile(name + ".dat", "Quillmark\r\nnewsdesk\r\n" + slug + "\r\n\r\n\r\nNews\r\n\r\n0\r\n0\r\n"
                                            "0\r\n0\r\n0\r\nnews\r\nAdd\r\n");
        test::WriteWholeFile(name + ".txt", "TQ32_SCRIPT1\r\nFILESLUG:" + slug + "\r\nFILEDATE:03/09/2026\r\n"
                                            "FILECMD1:Add\r\nThe text of " + slug + ".\r\n");
        for (const char* extension : {".dat", ".txt"})
            fs::last_write_time(name + extension, fs::file_time_type::clock::now() - 1min);
    }
}

// Every file under folder whose name ends in suffix, by its path there.
std::vector<fs::path> FilesEndingIn(const fs::path& folder, const std::string& suffix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().string().ends_with(suffix)) found.push_back(entry.path());
    return found;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Two instances (two working folders) publish into one storage tree and one
// database at the same time: every story gets its row with a text ID of its
// own, its page in the tree, and one link in the day's story index.
TEST_F(PostgresArchiveRun, TwoInstancesPublishingAtOnceLeaveUniqueTextIdsAndEveryPageOnce) {
    // Enough to interleave; PRESSVANE_TEST_STORIES_EACH=200 runs the full
    // newsroom-sized trial (some 17 s on a plain build).
    const char* const asked = std::getenv("PRESSVANE_TEST_STORIES_EACH");
    const int kStoriesEach = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 25;
    test::TempDir tree;
    Newsroom first, second;
    for (Newsroom* newsroom : {&first, &second}) {
        newsroom->UseServer(server.Uri());
        const std::string aliases = newsroom->folder / "Pressvane/DBFolder.dat";
        test::WriteWholeFile(aliases, std::regex_replace(test::ReadWholeFile(aliases), std::regex(R"(NewsArchive\\News\.htm)"),
                                                         tree.Folder() + "News.htm"));
    }
    SubmitStories(first, "first", kStoriesEach);
    SubmitStories(second, "second", kStoriesEach);
    {
        test::ChildProcess one({PRESSVANE_BIN, "/PATH=" + first.folder.Folder(), "Once", "EasyExit", "/M"},
                               first.scratch / "out.txt", {"PRESSVANE_RUNTIME_DIR=" + first.scratch.Path().string()},
                               first.folder.Path().string());
        test::ChildProcess two({PRESSVANE_BIN, "/PATH=" + second.folder.Folder(), "Once", "EasyExit", "/M"},
                               second.scratch / "out.txt", {"PRESSVANE_RUNTIME_DIR=" + second.scratch.Path().string()},
                               second.folder.Path().string());
        ASSERT_EQ(one.Wait(300s), 0) << first.Output();
        ASSERT_EQ(two.Wait(300s), 0) << second.Output();
    }
    const int total = 2 * kStoriesEach;
    EXPECT_EQ(server.Rows("SELECT count(*), count(DISTINCT \"TextID\"), min(\"TextID\"), max(\"TextID\") FROM \"Text\""),
              std::to_string(total) + "|" + std::to_string(total) + "|1|" + std::to_string(total) + "\n");
    EXPECT_EQ(server.Rows("SELECT count(*) FROM \"Path\""), "1\n");
    const std::vector<fs::path> pages = FilesEndingIn(tree.Path() / "Files", ".htm");
    std::string storyIndex;
    std::set<std::string> pageNames;
    for (const fs::path& page : pages) {
        const fs::path inTree = fs::relative(page, tree.Path() / "Files");
        if (page.filename() == "Index.htm" && std::distance(inTree.begin(), inTree.end()) == 4)
            storyIndex = test::ReadWholeFile(page.string());  // the day folder's, Files/2026/12/09/Index.htm
        else if (page.filename() != "Index.htm")
            pageNames.insert(page.filename().string());
    }
    EXPECT_EQ(pageNames.size(), static_cast<size_t>(total)) << first.Output() << second.Output();
    const std::string rows = server.Rows("SELECT \"TextFilename\" FROM \"Text\"");
    for (const std::string& name : pageNames) {
        EXPECT_NE(rows.find(name + "\n"), std::string::npos) << name;
        EXPECT_EQ(Occurrences(storyIndex, "\"" + name + "\""), 1u) << name << "\n" << storyIndex;
    }
    for (Newsroom* newsroom : {&first, &second})
        EXPECT_TRUE(fs::is_empty(newsroom->folder.Path() / "Stories")) << newsroom->Output();
}

// Stories held back after a failure go back to the input folder, as the
// newsroom releases them.
void ReleaseHeldStories(Newsroom& newsroom) {
    const fs::path held = newsroom.folder.Path() / "Stories/OnHold";
    if (!fs::exists(held)) return;
    for (const auto& entry : fs::directory_iterator(held))
        fs::rename(entry.path(), newsroom.folder.Path() / "Stories" / entry.path().filename());
    fs::remove(held);
}

// A server that is down, then one that refuses the logon, fails the stories
// with a status line naming the cause, before anything of them is live;
// once the server takes them (the password now from a password file
// like the service user's ~/.pgpass) they are published once.
TEST_F(PostgresArchiveRun, StoriesTheServerCannotTakeFailCleanlyAndPublishOnceLater) {
    Newsroom newsroom;
    SubmitStories(newsroom, "story", 3);
    const std::string aliases = newsroom.folder / "Pressvane/DBFolder.dat";
    const std::string written = test::ReadWholeFile(aliases);
    const auto useUri = [&](const std::string& uri) {
        test::WriteWholeFile(aliases, written);
        newsroom.UseServer(uri);
    };

    ASSERT_TRUE(server.Stop());
    useUri(server.Uri());
    ASSERT_EQ(newsroom.Run(), 0) << newsroom.Output();
    EXPECT_NE(newsroom.Output().find("Connection refused"), std::string::npos) << newsroom.Output();
    EXPECT_FALSE(fs::exists(newsroom.folder.Path() / "NewsArchive/Files")) << newsroom.Output();

    ASSERT_TRUE(server.Start());
    ReleaseHeldStories(newsroom);
    useUri("postgresql://pressvane:wrong-pw@127.0.0.1:" + std::to_string(server.Port()) + "/archive");
    ASSERT_EQ(newsroom.Run(), 0) << newsroom.Output();
    EXPECT_NE(newsroom.Output().find("password authentication failed"), std::string::npos) << newsroom.Output();
    EXPECT_EQ(newsroom.Output().find("wrong-pw"), std::string::npos) << newsroom.Output();
    EXPECT_FALSE(fs::exists(newsroom.folder.Path() / "NewsArchive/Files")) << newsroom.Output();

    ReleaseHeldStories(newsroom);
    useUri(server.Uri(false));
    test::TempDir home;
    test::WriteWholeFile(home / ".pgpass", "127.0.0.1:" + std::to_string(server.Port()) + ":archive:pressvane:" +
                                               test::PostgresServer::kPassword + "\n");
    fs::permissions(home / ".pgpass", fs::perms::owner_read | fs::perms::owner_write);
    // (PGPASSFILE stands for the home folder, which the client library takes
    // from the user database.)
    ASSERT_EQ(newsroom.Run(120s, {"PGPASSFILE=" + (home / ".pgpass")}), 0) << newsroom.Output();
    EXPECT_TRUE(fs::is_empty(newsroom.folder.Path() / "Stories")) << newsroom.Output();
    EXPECT_EQ(server.Rows("SELECT count(*), count(DISTINCT \"Slug\") FROM \"Text\""), "3|3\n");
    size_t pages = 0;
    for (const fs::path& page : FilesEndingIn(newsroom.folder.Path() / "NewsArchive/Files", ".htm"))
        pages += page.filename() != "Index.htm";
    EXPECT_EQ(pages, 3u) << newsroom.Output();
}

// Connections cut again and again while stories are published (the
// server's backends terminated every few milliseconds): whatever each cut
// hit, no page is live without its row once the stories that failed are
// published and the rows kept for a failed commit stored; none twice.
TEST_F(PostgresArchiveRun, ConnectionsCutMidPublicationLeaveNoPageWithoutItsRow) {
    constexpr int kStories = 20;
    Newsroom newsroom;
    newsroom.UseServer(server.Uri());
    SubmitStories(newsroom, "story", kStories);
    std::atomic<bool> publishing{true};
    std::thread cutter([&] {
        while (publishing) {
            test::RunTool({"/usr/bin/env", "PGPASSWORD=" + std::string(test::PostgresServer::kPassword), "/usr/bin/psql",
                           "-X", "-q", "-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-U",
                           test::PostgresServer::kUser, "-d", "postgres", "-c",
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'pressvane'"});
            std::this_thread::sleep_for(5ms);
        }
    });
    const int first = newsroom.Run();
    publishing = false;
    cutter.join();
    ASSERT_EQ(first, 0) << newsroom.Output();
    for (int run = 0; run < 2 && !fs::is_empty(newsroom.folder.Path() / "Stories"); ++run) {
        ReleaseHeldStories(newsroom);
        ASSERT_EQ(newsroom.Run(), 0) << newsroom.Output();
    }
    // One more publication stores what a failed commit kept.
    SubmitStories(newsroom, "last", 1);
    ASSERT_EQ(newsroom.Run(), 0) << newsroom.Output();
    EXPECT_TRUE(fs::is_empty(newsroom.folder.Path() / "Stories")) << newsroom.Output();
    for (const fs::path& file : FilesEndingIn(newsroom.folder.Path() / "NewsArchive", ""))
        EXPECT_EQ(file.filename().string().find("-pending-"), std::string::npos) << file << newsroom.Output();

    std::set<std::string> pages;
    for (const fs::path& page : FilesEndingIn(newsroom.folder.Path() / "NewsArchive/Files", ".htm"))
        if (page.filename() != "Index.htm") pages.insert(page.filename().string());
    std::set<std::string> rows;
    const std::string listed = server.Rows("SELECT \"TextFilename\" FROM \"Text\"");
    for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_TRUE(rows.insert(listed.substr(at, end - at)).second) << listed.substr(at, end - at) << " twice";
    EXPECT_EQ(rows, pages) << newsroom.Output();
    EXPECT_EQ(pages.size(), static_cast<size_t>(kStories + 1)) << newsroom.Output();
}

// The example's archive copied into the server and from there into a new
// file holds the same rows, "ID" and "TextID" included, at every step; the
// tool says how many rows it copied and never shows the password.
TEST_F(PostgresArchiveRun, PressvaneArchiveCopyRoundTripsTheExamplesArchive) {
    Newsroom newsroom;
    ASSERT_EQ(newsroom.Run(), 0) << newsroom.Output();
    const std::string original = newsroom.folder / "NewsArchive/News.mdb";
    const std::string back = newsroom.folder / "NewsArchive/Back.mdb";
    const auto copy = [&](const std::string& source, const std::string& target) {
        const test::ToolResult result = test::RunTool({PRESSVANE_ARCHIVE_BIN, "copy", source, target});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output.find(test::PostgresServer::kPassword), std::string::npos) << result.output;
        return result.output;
    };
    const std::string audioCount = test::SqliteRows(original, "SELECT count(*) FROM \"Audio\"");
    const std::string there = copy(original, server.Uri());
    EXPECT_NE(there.find("Copied 1 Path rows, 3 Text rows and " + audioCount.substr(0, audioCount.size() - 1) +
                         " Audio rows."),
              std::string::npos)
        << there;
    copy(server.Uri(), back);
    for (const std::string& sql : {"SELECT \"ID\", " + kTextRows.substr(7), "SELECT \"ID\", " + kAudioRows.substr(7),
                                   "SELECT \"ID\", " + kPathRows.substr(7)}) {
        const std::string rows = test::SqliteRows(original, sql);
        EXPECT_EQ(server.Rows(sql), rows);
        EXPECT_EQ(test::SqliteRows(back, sql), rows);
    }
    // A target that holds an archive already is left as it is.
    const test::ToolResult again = test::RunTool({PRESSVANE_ARCHIVE_BIN, "copy", original, server.Uri()});
    EXPECT_NE(again.exitCode, 0) << again.output;
    EXPECT_EQ(server.Rows("SELECT count(*) FROM \"Text\""), "3\n");
}

}  // namespace
}  // namespace pv
