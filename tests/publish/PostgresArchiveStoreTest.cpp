// The PostgreSQL archive store against a server of the test's own
// (tests/support/PostgresServer), read back with psql; and how a connection
// URI is shown.
#include <gtest/gtest.h>

#include "publish/PostgresArchiveStore.h"
#include "publish/ServerDatabase.h"
#include "support/PostgresServer.h"
#include "support/RecordingReporter.h"

namespace pv {
namespace {

TEST(ServerDatabase, AUriIsShownWithoutItsPassword) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://news:s3cret@db.lan:5433/archive", "postgresql://news@db.lan:5433/archive"},
        {"postgres://news@db.lan/archive", "postgres://news@db.lan/archive"},
        {"postgresql://db.lan/archive?password=s3cret&sslmode=require", "postgresql://db.lan/archive?sslmode=require"},
        {"postgresql://news:p%40ss@db.lan/archive?password=x", "postgresql://news@db.lan/archive"},
        {"POSTGRESQL://news:pw@db.lan", "POSTGRESQL://news@db.lan"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsServerDatabase(c.uri)) << c.uri;
        EXPECT_EQ(ShownServerDatabase(c.uri), c.shown) << c.uri;
    }
    for (const char* file : {"archive\\News.mdb", "postgresql.mdb", "C:\\postgres\\News.mdb", ""})
        EXPECT_FALSE(IsServerDatabase(file)) << file;
    EXPECT_EQ(ServerDatabaseName("postgresql://news@db.lan/news archive?sslmode=require"), "news_archive");
    EXPECT_EQ(ServerDatabaseName("postgresql://news@db.lan"), "archive");
}

class PostgresArchiveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Installed()) GTEST_SKIP() << server.Why();
        ASSERT_TRUE(server.Available()) << server.Why();
    }
    std::string Rows(const std::string& sql) { return server.Rows(sql); }

    test::PostgresServer server;
    test::RecordingReporter reporter;
    PostgresArchiveStore store{reporter};
};

PublicationRows StoryRows(const std::string& slug) {
    PublicationRows rows;
    rows.story.emplace();
    rows.story->slug = slug;
    rows.story->yearAndMonthArchived = "2026\\12";
    rows.story->dayArchived = "09";
    rows.story->keywords = "caf\xe9";  // Windows-1252 in, UTF-8 on the server
    return rows;
}

// A connection lost between the rows and their commit stores nothing and
// says so; the next publication gets a new connection and its rows go in.
TEST_F(PostgresArchiveStoreTest, AConnectionLostBeforeTheCommitStoresNothingAndTheNextOneWorks) {
    std::unique_ptr<ArchiveDatabase> database;
    ASSERT_TRUE(store.Open(server.Uri(), database).ok());
    std::string folder;
    MonthRowSource source{};
    ASSERT_TRUE(database->MonthFolder("2026\\12", "Tree\\Files\\", folder, source).ok());
    EXPECT_EQ(folder, "Tree\\Files\\");
    EXPECT_EQ(source, MonthRowSource::firstRow);
    ASSERT_TRUE(database->Lock().ok());
    int64_t textId = 0;
    ASSERT_TRUE(database->Add(StoryRows("lost"), textId).ok());
    EXPECT_EQ(textId, 1);
    Rows("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'pressvane'");
    const Status committed = database->Commit();
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(committed.detail().find(test::PostgresServer::kPassword), std::string::npos) << committed.detail();
    database.reset();
    EXPECT_EQ(Rows("SELECT count(*) FROM \"Text\""), "0\n");

    ASSERT_TRUE(store.Open(server.Uri(), database).ok());
    ASSERT_TRUE(database->MonthFolder("2026\\12", "Elsewhere\\", folder, source).ok());
    EXPECT_EQ(source, MonthRowSource::found);
    ASSERT_TRUE(database->Lock().ok());
    textId = 0;
    ASSERT_TRUE(database->Add(StoryRows("kept"), textId).ok());
    ASSERT_TRUE(database->Commit().ok());
    EXPECT_EQ(Rows("SELECT \"TextID\", \"Slug\", \"Keywords\" FROM \"Text\""), "1|kept|caf\xc3\xa9\n");
    bool held = false;
    ASSERT_TRUE(database->Lock().ok());
    ASSERT_TRUE(database->Holds(StoryRows("kept"), held).ok());
    EXPECT_TRUE(held);
    database->Unlock();
}

}  // namespace
}  // namespace pv
