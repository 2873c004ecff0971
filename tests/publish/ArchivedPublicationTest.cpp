// The publish driver with the archive of a real SQLite database: a story's
// page never goes live without its rows.  Another program that keeps the
// database read (the sqlite3 tool in a read transaction, longer than the
// store waits) fails the story before its page is in place; once the
// reader is gone the story is published, once.  A Delete takes the story
// out of the archive again (StoryWithdrawal).
#include <gtest/gtest.h>

#include <filesystem>

#include "config/StoryCommand.h"
#include "notify/DebugReports.h"
#include "notify/Receipts.h"
#include "notify/TraceLog.h"
#include "publish/AttachmentTransfer.h"
#include "publish/DatabaseArchive.h"
#include "publish/FolderAliasReader.h"
#include "publish/IndexPages.h"
#include "publish/LinkedFiles.h"
#include "publish/OutputRestoral.h"
#include "publish/OutputSwap.h"
#include "publish/SqliteArchiveStore.h"
#include "publish/StoryPublisher.h"
#include "publish/StorySummaryText.h"
#include "publish/StoryWithdrawal.h"
#include "support/ArchiveDatabases.h"
#include "support/FakeClock.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

// Fills every template with one fixed line, so pages can be written without real template content.
class OneLineFiller final : public TemplateFiller {
public:
    Status FillTemplate(TemplateFill& fill, const TextTemplate&, const std::string&) override {
        fill.output.WriteLine("<p>the council voted</p>");
        return Status::OK();
    }
};

class ArchivedPublication : public ::testing::Test {
protected:
    // Builds a working folder with an input folder, an archive folder and the template folder,
    // plus the master database. The alias file maps News to archive/News.mdb with .htm pages.
    // Every index template is just the marker line, and every link template is one macro. A story
    // file with slug Vote completes the setup.
    ArchivedPublication() {
        for (const char* folder : {"in", "archive", "Pressvane/Templates"}) fs::create_directories(dir / folder);
        test::InstallMasterDatabase(workingFolder);
        test::WriteWholeFile(dir / "Pressvane/DBFolder.dat",
                             "News;database=" + workingFolder + "archive/News.mdb;output_file_extension=.htm\r\n");
        for (const char* kind : {"DBYear", "DBMonth", "StorageYear", "StorageMonth", "StorageDay", "Story"}) {
            test::WriteWholeFile(dir / (std::string("Pressvane/Templates/") + kind + "IndexTemplate.htm"),
                                 std::string(IndexPages::kMarkerLine) + "\r\n");
            test::WriteWholeFile(dir / (std::string("Pressvane/Templates/") + kind + "IndexLinkTemplate.htm"),
                                 "<!--Quillmark TextFilename -->");
        }
        test::WriteWholeFile(dir / "in/vote.txt", "TQ32_SCRIPT1\r\nFILESLUG:Vote\r\nThe council voted.\r\n");
        route.relay.m_inDir = Location::Parse(dir.Folder() + "in/");
        route.story.m_strAliases = {"News"};
        // Output folders are not locked, and missing folders on the path are made.
        route.relay.m_bLockOutputFolders = false;
        route.relay.m_bMakeSurePathsExist = true;
    }

    // Each call opens the story file afresh, resets the record and sets alias, slug and command
    // before handing the submission to the publisher. It returns whether the story was published.
    bool Publish(int command = kCmdAdd) {
        CFTPFile openStory(files);
        EXPECT_TRUE(openStory.Open(dir / "in/vote.txt", platform::File::modeRead | platform::File::shareDenyNone));
        story.Reset();
        story.work.alias = "News";
        story.work.slug = "Vote";
        story.work.command = command;
        StorySubmission submission{route, story, header, descriptor, Location::Parse(dir / "in/vote.txt"),
                                   Location::Parse(dir / "in/vote.dat"), openStory};
        return publisher.PublishStory(submission);
    }
    // The story pages of the archive, and every index page's links.
    int Pages() const {
        int pages = 0;
        // Counts every .htm file in the archive tree except the Index.htm pages.
        for (const auto& entry : fs::recursive_directory_iterator(dir / "archive"))
            pages += entry.path().extension() == ".htm" && entry.path().filename() != "Index.htm";
        return pages;
    }
    // Joins the text of every index page, so any added or removed link changes the result.
    std::string IndexLinks() const {
        std::string links;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "archive"))
            if (entry.path().filename() == "Index.htm") links += test::ReadWholeFile(entry.path().string());
        return links;
    }
    // Counts files named News.mdb-pending-* left in the archive folder. The tests expect none
    // after either outcome.
    int Kept() const {
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(dir / "archive"))
            kept += entry.path().filename().string().starts_with("News.mdb-pending-");
        return kept;
    }
    // The sqlite output of the count ends in a newline, hence "1\n" in the tests.
    std::string Rows() const { return test::SqliteRows(dir / "archive/News.mdb", "SELECT count(*) FROM \"Text\""); }

    // Members are built in declaration order, and most take references to ones declared above
    // them, so moving a member above what it uses would hand it an unbuilt object.
    test::TempDir dir;
    const std::string workingFolder = dir.Folder();
    const Location workingPlace = Location::Parse(workingFolder);
    test::FakeClock clock;
    test::RecordingReporter reporter;
    TraceLog trace{clock};
    FileAccess files{reporter, clock, FileAccessSettings{false, 0, 0, false, {}}};
    WireMessages messages{files, reporter, workingFolder};
    MailSender mail;
    Receipts receipts{files, messages, mail, clock, workingFolder};
    std::atomic<bool> exit{false};
    FolderLock lock{files, reporter, trace, clock, exit};
    DebugFiles debugFiles{clock, files.Host(), workingFolder};
    DebugReports debug{debugFiles, nullptr};
    FolderAliasReader aliases{files, reporter, trace, messages, clock, workingPlace};
    SqliteArchiveStore store{files, reporter, 50};
    TemplateCache templateCache{files};
    IndexPages index{files, clock, workingPlace, templateCache};
    DatabaseArchive archive{aliases, store, index, files, clock, workingPlace};
    OutputSwap swap{files, reporter, clock, debug};
    OutputRestoral pages{{files, reporter, clock, debug, mail, swap, workingPlace}, StoryOptions{}};
    LinkedFiles links{files, StoryOptions{}};
    TextSummary summary{false};
    audio::CodecModule codecs;
    CAudioFileHeaderCache audioHeaders{clock, files.Host()};
    CPlayRotationEngine rotation{audioHeaders, workingFolder, reporter, files.Host()};
    AudioConverter converter{files, codecs, clock, {}};
    AttachmentTransfer attachments{{files, clock, receipts, converter, rotation, workingPlace}};
    OneLineFiller filler;
    // The publisher holds the withdrawal by pointer, so Delete commands reach it.
    StoryWithdrawal withdrawal{files, store, index, lock, workingPlace};
    StoryPublisher publisher{{files, reporter, messages, clock, lock, receipts, debug, workingPlace},
                             StoryOptions{},
                             {archive, pages, index, links, summary, filler, attachments, &withdrawal}};
    CDirOptions route;
    StoryFileRecord story;
    CTextFileHeader header;
    CDatFile descriptor;
};

// The first publish gives one page and one row. While another reader holds the database, the
// second publish must fail, leave the page count and index links as they were, and leave no
// pending file behind.
TEST_F(ArchivedPublication, AnotherProgramHoldingTheDatabaseKeepsThePageFromGoingLive) {
    ASSERT_TRUE(Publish()) << reporter.AllText();
    ASSERT_EQ(Pages(), 1);
    const std::string linked = IndexLinks();
    {
        test::DatabaseReader other(dir / "archive/News.mdb");
        ASSERT_TRUE(other.Holding());
        EXPECT_FALSE(Publish());
        EXPECT_EQ(Pages(), 1) << "a page went live without its rows";
        EXPECT_EQ(IndexLinks(), linked);
        EXPECT_EQ(Kept(), 0);
    }
    // The failed attempt added no row.
    EXPECT_EQ(Rows(), "1\n");
    // Once the reader is gone, the same story publishes, adding exactly one page and one row.
    ASSERT_TRUE(Publish()) << reporter.AllText();
    EXPECT_EQ(Pages(), 2);
    EXPECT_EQ(Rows(), "2\n");
    EXPECT_EQ(Kept(), 0);
}

// The page's link cannot be taken off its story index (a link to itself
// stands where the index should be): the withdrawal stops before anything goes,
// says nothing itself and returns the failure; the driver reports it once.
TEST_F(ArchivedPublication, AWithdrawalReturnsWhatStoppedIt) {
    // Setting the header slug too lets the withdrawal find the page published for this story.
    header.m_strSlug = "Vote";
    ASSERT_TRUE(Publish()) << reporter.AllText();
    fs::path page;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "archive"))
        if (entry.path().extension() == ".htm" && entry.path().filename() != "Index.htm") page = entry.path();
    ASSERT_FALSE(page.empty());
    const fs::path storyIndex = page.parent_path() / "Index.htm";
    fs::remove(storyIndex);
    // The story index is replaced by a symlink to itself, so opening it fails while the page stays
    // in place.
    fs::create_symlink("Index.htm", storyIndex);
    // The expected failure names the index in its display form.
    const std::string cannotRead = "Can't open index file " + Location::Parse(storyIndex.string()).Display() + ".";

    story.Reset();
    story.work.alias = "News";
    story.work.command = kCmdDelete;
    story.options.database = Location::Parse(workingFolder + "archive/News.mdb");
    CFTPFile openStory(files), output(files);
    // A Delete here gives no text or descriptor location, only the open story file.
    StorySubmission submission{route, story, header, descriptor, {}, {}, openStory};
    RouteStoryState state;
    StoryReports reports(messages, reporter, route, "Vote");
    MacroValues values;
    Publication publication{submission, state, reports, output, values, {}};
    // Clearing the reporter makes the check below see only what the withdrawal itself said.
    reporter.Clear();
    const WithdrawalOutcome outcome = withdrawal.Withdraw(publication);
    EXPECT_EQ(outcome.failure, Status::IoError(cannotRead));
    EXPECT_FALSE(outcome.said);
    EXPECT_EQ(reporter.AllText().find("Can't open"), std::string::npos) << reporter.AllText();
    // The page's folder stays locked until the failure has been reported.
    EXPECT_EQ(outcome.locked.Path(), Location::Parse(page.parent_path().string() + "/").Path());
    // The withdrawal hands back its folder lock, so the test releases it here before the next
    // Publish.
    lock.UnLockDir(output, outcome.locked);
    EXPECT_TRUE(fs::exists(page));
    EXPECT_EQ(Rows(), "1\n");

    // Through the driver, the same failure is reported once. The search from first + 1 must find
    // no second copy.
    EXPECT_FALSE(Publish(kCmdDelete));
    const std::string said = reporter.AllText();
    const size_t first = said.find(cannotRead);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(cannotRead, first + 1), std::string::npos) << said;
    // Neither the page nor its row was removed by the failed Delete.
    EXPECT_TRUE(fs::exists(page));
    EXPECT_EQ(Rows(), "1\n");
}

}  // namespace
}  // namespace pv
