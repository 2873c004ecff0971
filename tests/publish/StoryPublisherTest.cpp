// The publish driver's work file, on real folders: the page is written under
// a name of its own and becomes the work file "<output>.tmp" (the one a
// restoral takes) only once it is whole; its folder is locked meanwhile,
// whatever the route's LockOutputFolders says.  The filler here looks into the
// storage folder while the page is being written, as a crash would find it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "notify/DebugReports.h"
#include "notify/Receipts.h"
#include "publish/AttachmentTransfer.h"
#include "publish/IndexPages.h"
#include "publish/LinkedFiles.h"
#include "publish/OutputRestoral.h"
#include "publish/OutputSwap.h"
#include "publish/StoryPublisher.h"
#include "publish/StorySummaryText.h"
#include "support/FakeClock.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

// The names in a folder; a page being written ("<page>.tmp.<12 hex
// digits>.part", the tag its writer's own) shows as "<page>.tmp.<tag>.part".
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        const size_t tag = name.rfind(".tmp.");
        if (tag != std::string::npos && name.ends_with(".part") && name.size() == tag + 5 + 12 + 5 &&
            name.find_first_not_of("0123456789abcdef", tag + 5) == tag + 5 + 12)
            name = name.substr(0, tag) + ".tmp.<tag>.part";
        names.insert(name);
    }
    return names;
}

// Writes two lines, looking at the storage folder in between; stops after
// the first when told to.
class PeekingFiller final : public TemplateFiller {
public:
    explicit PeekingFiller(fs::path storage) : m_storage(std::move(storage)) {}
    Status FillTemplate(TemplateFill& fill, const TextTemplate&, const std::string&) override {
        fill.output.WriteLine("<p>first half</p>");
        namesWhileWriting = Names(m_storage);
        if (stop) return Status::IoError("The template stopped.");
        fill.output.WriteLine("<p>second half</p>");
        return Status::OK();
    }
    bool stop = false;
    std::set<std::string> namesWhileWriting;

private:
    fs::path m_storage;
};

// An alias that keeps the page "News.htm" of the folder Pages/ (modify_file).
class KeptPageArchive final : public StoryArchive {
public:
    explicit KeptPageArchive(std::string storage) : m_storage(std::move(storage)) {}
    Status PrepareArchive(Publication& publication) override {
        StoryFileRecord& story = publication.Story();
        story.options.outputFilename = "News.htm";
        story.options.outputExtension = ".htm";
        story.options.modifyFile = true;
        story.options.copyDatFile = copyDescriptor;
        story.work.storagePath = Location::Parse(storage.empty() ? m_storage : storage);
        return Status::OK();
    }
    std::string storage;          // a storage folder of its own (empty: Pages/)
    bool copyDescriptor = false;  // the descriptor is copied beside the page
    Status WriteStoryRow(Publication&) override { return Status::OK(); }
    Status WriteAudioRow(Publication&, const std::string&, const CAudioFileHeader&) override { return Status::OK(); }
    Status Commit(Publication&) override { return Status::OK(); }
    void Close(Publication&) override {}

private:
    std::string m_storage;
};

class WorkFile : public ::testing::Test {
protected:
    WorkFile() {
        for (const char* folder : {"in", "Pages"}) fs::create_directories(dir / folder);
        test::WriteWholeFile(dir / "in/vote.txt", "TQ32_SCRIPT1\r\nFILESLUG:Vote\r\nThe council voted.\r\n");
        route.relay.m_inDir = Location::Parse(dir.Folder() + "in/");
        route.story.m_strAliases = {"Web"};
        route.relay.m_bLockOutputFolders = false;  // the page's folder is locked all the same
    }

    bool Publish() {
        CFTPFile openStory(files);
        EXPECT_TRUE(openStory.Open(dir / "in/vote.txt", platform::File::modeRead | platform::File::shareDenyNone));
        story.Reset();
        story.work.alias = "Web";
        story.work.slug = "Vote";
        StorySubmission submission{route, story, header, descriptor, Location::Parse(dir / "in/vote.txt"),
                                   Location::Parse(dir / "in/vote.dat"), openStory};
        return publisher.PublishStory(submission);
    }
    std::string Page() const { return test::ReadWholeFile(dir / "Pages/News.htm"); }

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
    KeptPageArchive archive{workingFolder + "Pages/"};
    OutputSwap swap{files, reporter, clock, debug};
    OutputRestoral pages{{files, reporter, clock, debug, mail, swap, workingPlace}, StoryOptions{}};
    TemplateCache templateCache{files};
    IndexPages index{files, clock, workingPlace, templateCache};
    LinkedFiles links{files, StoryOptions{}};
    TextSummary summary{false};
    audio::CodecModule codecs;
    CAudioFileHeaderCache audioHeaders{clock, files.Host()};
    CPlayRotationEngine rotation{audioHeaders, workingFolder, reporter, files.Host()};
    AudioConverter converter{files, codecs, clock, {}};
    AttachmentTransfer attachments{{files, clock, receipts, converter, rotation, workingPlace}};
    PeekingFiller filler{dir / "Pages"};
    StoryPublisher publisher{{files, reporter, messages, clock, lock, receipts, debug, workingPlace},
                             StoryOptions{},
                             {archive, pages, index, links, summary, filler, attachments}};
    CDirOptions route;
    StoryFileRecord story;
    CTextFileHeader header;
    CDatFile descriptor;
};

TEST_F(WorkFile, ThePageBecomesTheWorkFileOnlyOnceItIsWhole) {
    struct Row {
        const char* name;
        bool staleWorkFile;  // a finished work file of an earlier run, whose page is in place
        bool stop;           // the fill stops half way
        std::set<std::string> whileWriting;
        const char* pageAfter;
    };
    const std::string whole = "<p>first half</p>\r\n<p>second half</p>\r\n";
    const Row rows[] = {
        {"a fill that ends", false, false, {"InUse.dat", "News.htm", "News.htm.tmp.<tag>.part"}, nullptr},
        {"a fill that stops", false, true, {"InUse.dat", "News.htm", "News.htm.tmp.<tag>.part"},
         "<p>the page as it was</p>\r\n"},
        {"a work file of an earlier run gives way", true, false,
         {"InUse.dat", "News.htm", "News.htm.tmp", "News.htm.tmp.<tag>.part"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::WriteWholeFile(dir / "Pages/News.htm", "<p>the page as it was</p>\r\n");
        if (row.staleWorkFile) test::WriteWholeFile(dir / "Pages/News.htm.tmp", "<p>an older page</p>\r\n");
        filler.stop = row.stop;
        EXPECT_EQ(Publish(), !row.stop);

        EXPECT_EQ(filler.namesWhileWriting, row.whileWriting);
        EXPECT_EQ(Page(), row.pageAfter ? row.pageAfter : whole);
        EXPECT_EQ(Names(dir / "Pages"), std::set<std::string>{"News.htm"});
    }
}

// A step of the driver that fails says nothing itself: the driver reports
// the failure once, as the alias's failure, in the words it always had.
TEST_F(WorkFile, AFailedStepIsReportedOnceAsTheAliasFailure) {
    const std::string pages = dir.Folder() + "Pages/";
    struct Row {
        const char* name;
        std::string storage;
        bool copyDescriptor;
        std::string message;
    };
    const Row rows[] = {
        {"the storage folder cannot be used", pages + "\x01/", false,
         "The storage folder of alias Web cannot be used."},
        {"the descriptor is missing", "", true,
         "Cannot copy " + dir.Folder() + "in/vote.dat to " + pages + "News.dat."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::WriteWholeFile(dir / "Pages/News.htm", "<p>the page as it was</p>\r\n");
        archive.storage = row.storage;
        archive.copyDescriptor = row.copyDescriptor;
        const size_t before = reporter.Events().size();
        EXPECT_FALSE(Publish());
        const std::vector<ProgressEvent> events = reporter.Events();
        std::vector<AliasFailed> failures;
        for (size_t at = before; at < events.size(); ++at) {
            EXPECT_FALSE(std::holds_alternative<FatalError>(events[at]));
            if (const auto* failed = std::get_if<AliasFailed>(&events[at])) failures.push_back(*failed);
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].alias, "Web");
        EXPECT_EQ(failures[0].slug, "Vote");
        EXPECT_EQ(failures[0].message, row.message);
        EXPECT_FALSE(failures[0].detail.empty());
    }
}

}  // namespace
}  // namespace pv
