#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "notify/TraceLog.h"
#include "publish/StoryIntake.h"
#include "relay/FolderLock.h"
#include "relay/MonitorState.h"
#include "relay/PostMoveCommands.h"
#include "support/FakeClock.h"
#include "support/FtpServers.h"
#include "support/RecordingReporter.h"
#include "support/SmtpServer.h"
#include "support/TempDir.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

// Stands in for the publish driver: each alias fails as often as it is told
// (-1: always), may add aliases when published, and notes what it was given.
class ScriptedDriver final : public StoryDriver {
public:
    bool PublishStory(StorySubmission& submission) override {
        const std::string alias = submission.story.work.alias;
        calls.push_back(alias);
        storyTime = submission.fileTime;
        if (firstBodyLine.empty()) submission.openStory.ReadLine(firstBodyLine);
        int& failures = failuresLeft[alias];
        if (failures != 0) {
            if (failures > 0) --failures;
            return false;
        }
        for (const std::string& added : adds[alias]) submission.story.work.aliases.push_back(added);
        return true;
    }
    void AfterPublication(const CDirOptions&) override { ++published; }

    std::map<std::string, int> failuresLeft;
    std::map<std::string, std::vector<std::string>> adds;
    std::vector<std::string> calls;
    std::string firstBodyLine;
    std::optional<std::time_t> storyTime;
    int published = 0;
};

const std::string kStory = "TQ32_SCRIPT1\r\nFILESLUG:Council vote\r\nFILECMD1:Replace\r\nThe council voted.\r\n";

class StoryIntakeRun : public ::testing::Test {
protected:
    StoryIntakeRun() {
        fs::create_directories(dir / "in");
        route.relay.m_inDir = Location::Parse(dir.Folder() + "in/");
        route.story.m_bProcessTxtFiles = true;
        route.story.m_strAliases = {"News", "Sports"};
        options.pinwellPath = dir.Folder() + "pinwell/";
    }
    StoryOutcome Handle(const std::string& name) {
        StoryIntake intake({files, reporter, trace, clock, messages, mail, exit, serviceStart, aliasFile}, options,
                           driver);
        tagFileInfo file{name, 0, fileTime};
        return intake.Handle(route, file);
    }
    std::string In(const std::string& name) const { return dir.Folder() + "in/" + name; }
    bool Has(const std::string& line) const {
        for (const auto& status : reporter.StatusLines())
            if (status.find(line) != std::string::npos) return true;
        return false;
    }

    test::TempDir dir;
    test::FakeClock clock;
    test::RecordingReporter reporter;
    TraceLog trace{clock};
    FileAccess files{reporter, clock, FileAccessSettings{false, 0, 0, false, {}}};
    WireMessages messages{files, reporter, dir.Folder()};
    MailSender mail;
    FolderAliasReader aliasFile{files, reporter, trace, messages, clock, Location::Parse(dir.Folder())};
    std::atomic<bool> exit{false};
    std::time_t serviceStart = clock.NowSeconds() - 3600;
    std::time_t fileTime = clock.NowSeconds() - 600;
    StoryOptions options;
    CDirOptions route;
    ScriptedDriver driver;
};

TEST_F(StoryIntakeRun, AStoryIsPublishedToEveryAliasThenDeleted) {
    test::WriteWholeFile(In("vote.txt"), kStory);
    const StoryOutcome outcome = Handle("vote.txt");
    EXPECT_TRUE(outcome.published);
    EXPECT_EQ(outcome.alias, "Sports");
    EXPECT_EQ(outcome.slug, "Council vote");
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"News", "Sports"}));
    EXPECT_EQ(driver.firstBodyLine, "The council voted.");
    EXPECT_EQ(driver.published, 2);
    EXPECT_TRUE(Has("Transferring vote.txt to News containing slug Council vote.\nTime needed to process alias is: "
                    "00:00:00"));
    EXPECT_TRUE(fs::is_empty(dir / "in"));
}

// A story stays until every alias has it.  A later alias that fails (after
// its retries) lets the others go on but keeps the story - on hold here,
// with the note of the aliases that have it - and the next attempt publishes
// only the aliases still missing, those an alias added included.
TEST_F(StoryIntakeRun, AStoryStaysUntilEveryAliasHasItAndNoAliasGetsItTwice) {
    options.aliasRetryCount = 2;
    options.aliasRetryDelayMs = 3000;
    driver.failuresLeft["Sports"] = 3;
    driver.failuresLeft["Weather"] = 3;
    // News adds itself (in another case), Sports and Weather: each goes once.
    driver.adds["News"] = {"news", "Sports", "Weather"};
    test::WriteWholeFile(In("vote.txt"), kStory);
    EXPECT_FALSE(Handle("vote.txt").published);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"News", "Sports", "Sports", "Sports", "Weather", "Weather",
                                                      "Weather"}));
    EXPECT_EQ(clock.Sleeps(), 12);  // four pauses of three seconds, a second at a time
    EXPECT_EQ(test::ReadWholeFile(dir / "in/OnHold/vote.txt"), kStory);
    const std::string note = test::ReadWholeFile(dir / "in/OnHold/vote.published");
    EXPECT_TRUE(note.starts_with("story\t")) << note;
    EXPECT_TRUE(note.ends_with("\r\nNews\tnews\tSports\tWeather\r\n")) << note;

    // Released from hold with its note: News is not published again, and
    // Weather, which only News added, still is.
    for (const char* name : {"vote.txt", "vote.published"})
        fs::rename(dir.Path() / "in/OnHold" / name, dir.Path() / "in" / name);
    driver.calls.clear();
    EXPECT_TRUE(Handle("vote.txt").published);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"Sports", "Weather"}));
    EXPECT_TRUE(Has("vote.txt was published to News before (vote.published): it is not published there again."));
    EXPECT_EQ(driver.published, 3);
    EXPECT_FALSE(fs::exists(In("vote.txt")));
    EXPECT_FALSE(fs::exists(In("vote.published")));

    // A note left by another story of the same name speaks for none.
    test::WriteWholeFile(In("vote.txt"), kStory);
    test::WriteWholeFile(In("vote.published"), "story\t0123456789abcdef 77 0\r\nNews\r\nSports\r\n");
    driver.calls.clear();
    driver.adds.clear();
    EXPECT_TRUE(Handle("vote.txt").published);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"News", "Sports"}));
    EXPECT_TRUE(fs::is_empty(dir / "in/OnHold"));
    EXPECT_FALSE(fs::exists(In("vote.published")));
}

// A note grows by appends: a last line that a killed process left without
// its end is not read.
TEST_F(StoryIntakeRun, ACutLastLineOfTheNoteIsNotRead) {
    route.story.m_strAliases = {"News", "Sports", "Weather"};
    options.putRetriesOnHold = false;
    driver.failuresLeft["Weather"] = 1;
    test::WriteWholeFile(In("vote.txt"), kStory);
    EXPECT_FALSE(Handle("vote.txt").published);
    const std::string note = test::ReadWholeFile(In("vote.published"));
    ASSERT_TRUE(note.ends_with("\r\nNews\r\nSports\r\n")) << note;
    test::WriteWholeFile(In("vote.published"), note.substr(0, note.size() - 2) + "Weath");
    driver.calls.clear();
    EXPECT_TRUE(Handle("vote.txt").published);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"Sports", "Weather"}));
    EXPECT_TRUE(fs::is_empty(dir / "in"));
}

// An exit request cuts the retries short, within a second; the story is
// not failed for it: it stays where it is (never on hold) for the next start.
TEST_F(StoryIntakeRun, AnExitRequestEndsTheRetryPauseAndLeavesTheStoryWhereItIs) {
    options.aliasRetryCount = 5;
    driver.failuresLeft["News"] = 1;
    clock.OnSleep([this](int) { exit = true; });
    test::WriteWholeFile(In("vote.txt"), kStory);
    EXPECT_FALSE(Handle("vote.txt").published);
    EXPECT_EQ(clock.Sleeps(), 1);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"News"}));
    EXPECT_EQ(test::ReadWholeFile(In("vote.txt")), kStory);
    EXPECT_FALSE(fs::exists(dir / "in/OnHold"));

    // Cut short on a later alias: News, which has it, is noted.
    exit = false;
    driver.failuresLeft["Sports"] = 1;
    driver.calls.clear();
    EXPECT_FALSE(Handle("vote.txt").published);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"News", "Sports"}));
    EXPECT_EQ(test::ReadWholeFile(In("vote.txt")), kStory);
    EXPECT_FALSE(fs::exists(dir / "in/OnHold"));

    exit = false;
    driver.calls.clear();
    EXPECT_TRUE(Handle("vote.txt").published);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"Sports"}));
    EXPECT_TRUE(fs::is_empty(dir / "in"));

    // Without retries: an attempt that fails once an exit is asked for may
    // have been cut short by it (a wait for a folder lock ends).
    options.aliasRetryCount = 0;
    driver.failuresLeft["News"] = 1;
    test::WriteWholeFile(In("vote.txt"), kStory);
    exit = true;
    EXPECT_FALSE(Handle("vote.txt").published);
    EXPECT_EQ(test::ReadWholeFile(In("vote.txt")), kStory);
    EXPECT_FALSE(fs::exists(dir / "in/OnHold"));
}

TEST_F(StoryIntakeRun, AFailedStoryGoesOnHoldWithItsDescriptorAndAWarning) {
    route.story.m_bProcessDatFiles = true;
    driver.failuresLeft["News"] = -1;
    test::WriteWholeFile(In("vote.txt"), kStory);
    test::WriteWholeFile(In("vote.dat"), "a\r\nb\r\nSlug\r\n");
    EXPECT_FALSE(Handle("vote.dat").published);
    EXPECT_EQ(test::ReadWholeFile(dir / "in/OnHold/vote.txt"), kStory);
    EXPECT_EQ(test::ReadWholeFile(dir / "in/OnHold/vote.dat"), "a\r\nb\r\nSlug\r\n");
    EXPECT_FALSE(fs::exists(In("vote.txt")));
    EXPECT_FALSE(fs::exists(In("vote.dat")));
    EXPECT_EQ(test::ReadWholeFile(dir / "pinwell/vote.txt"), "File moved to OnHold. Filename: vote.txt");
}

TEST_F(StoryIntakeRun, AStoryThatCannotBeCopiedOnHoldStaysWhereItIs) {
    driver.failuresLeft["News"] = -1;
    test::WriteWholeFile(In("vote.txt"), kStory);
    test::WriteWholeFile(In("OnHold"), "a file where the folder should be");
    Handle("vote.txt");
    EXPECT_EQ(test::ReadWholeFile(In("vote.txt")), kStory);
    EXPECT_TRUE(Has("Unable to put " + In("vote.txt") + " on hold in " + In("OnHold/")));
}

TEST_F(StoryIntakeRun, AWavGetsAStoryWrittenForItAndGoesOnHoldWithItWhenItFails) {
    route.story.m_bProcessTxtFiles = false;
    route.story.m_bPrecreateTxtFiles = true;
    route.story.m_strPrecreateCommand = "Replace";
    route.story.m_nPrecreateCommand = kCmdReplace;
    test::WriteWholeFile(In("cut.wav"), "RIFF");
    EXPECT_TRUE(Handle("cut.wav").published);
    EXPECT_EQ(driver.firstBodyLine, "[" + dir.Folder() + "in/cut.wav]");
    EXPECT_TRUE(fs::is_empty(dir / "in"));

    driver.failuresLeft["News"] = -1;
    test::WriteWholeFile(In("bulletin.wav"), "RIFF");
    EXPECT_FALSE(Handle("bulletin.wav").published);
    EXPECT_EQ(test::ReadWholeFile(dir / "in/OnHold/bulletin.wav"), "RIFF");
    const std::string written = test::ReadWholeFile(dir / "in/OnHold/bulletin.txt");
    EXPECT_EQ(written.rfind("TQ32_SCRIPT1\r\nFILESLUG:\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("FILEDATE:12/09/2025\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("FILECMD1:Replace\r\n"), std::string::npos) << written;
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "in"), {}).size(), 1u);  // OnHold alone

    // Left for the next pass instead: the .wav stays, its story text goes.
    options.putRetriesOnHold = false;
    test::WriteWholeFile(In("news.wav"), "RIFF");
    Handle("news.wav");
    EXPECT_TRUE(fs::exists(In("news.wav")));
    EXPECT_FALSE(fs::exists(In("news.txt")));
}

TEST_F(StoryIntakeRun, TheDescriptorCanNameTheAliasButNeverAPath) {
    route.story.m_strAliases = {kDescriptorAlias};
    test::WriteWholeFile(In("vote.txt"), kStory);
    Handle("vote.txt");  // without descriptors there is none to use
    EXPECT_TRUE(Has("Cannot use QMUseDBFolderAlias without processing dat files in " + dir.Folder() + "in/"));
    EXPECT_TRUE(driver.calls.empty());

    route.story.m_bProcessDatFiles = true;
    const std::string lines = "1\r\n2\r\nSlug\r\n4\r\n5\r\n";
    test::WriteWholeFile(In("vote.txt"), kStory);
    test::WriteWholeFile(In("vote.dat"), lines + "Politics\r\n");
    EXPECT_TRUE(Handle("vote.dat").published);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"Politics"}));

    options.putRetriesOnHold = false;
    for (const char* hostile : {"..\\..\\x", "../x", "a/b", "C:x"}) {
        SCOPED_TRACE(hostile);
        test::WriteWholeFile(In("vote.txt"), kStory);
        test::WriteWholeFile(In("vote.dat"), lines + hostile + "\r\n");
        EXPECT_FALSE(Handle("vote.dat").published);
        EXPECT_TRUE(Has("The folder alias \"" + std::string(hostile) + "\" of "));
        EXPECT_EQ(driver.calls.size(), 1u);
    }
}

// The story text file's dates are the story text's own, also where the
// descriptor is the file the scan lists (it may come much later).
TEST_F(StoryIntakeRun, TheStoryFileDatesAreTheStoryTextsOwn) {
    route.story.m_bProcessDatFiles = true;
    route.story.m_strAliases = {kDescriptorAlias};
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(5);
    test::WriteWholeFile(In("vote.txt"), kStory);
    fs::last_write_time(In("vote.txt"), written);
    test::WriteWholeFile(In("vote.dat"), "1\r\n2\r\nSlug\r\n4\r\n5\r\nPolitics\r\n");
    ASSERT_TRUE(Handle("vote.dat").published);
    ASSERT_TRUE(driver.storyTime.has_value());
    const auto expected = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(*driver.storyTime), static_cast<double>(expected), 1.0);
}

// A descriptor too short to name an alias (an empty one included) is no
// error: the alias file's first usable line stands for the alias it does not
// name, as for any alias the file does not list.
TEST_F(StoryIntakeRun, ADescriptorWithoutAnAliasTakesTheFirstLineOfTheAliasFile) {
    route.story.m_bProcessDatFiles = true;
    route.story.m_strAliases = {kDescriptorAlias};
    fs::create_directories(dir / "Pressvane");
    test::WriteWholeFile(dir / "Pressvane/DBFolder.dat",
                         "; the aliases\r\n\r\n Sports;output_filename=s.htm\r\nNews;output_filename=n.htm\r\n"
                         "Front;output_filename=f.htm\r\n");
    for (const char* lines : {"", "1\r\n2\r\nSlug\r\n"}) {
        SCOPED_TRACE(lines);
        driver.calls.clear();
        test::WriteWholeFile(In("vote.txt"), kStory);
        test::WriteWholeFile(In("vote.dat"), lines);
        EXPECT_TRUE(Handle("vote.dat").published);
        EXPECT_EQ(driver.calls, (std::vector<std::string>{"News"}));
        EXPECT_TRUE(fs::is_empty(dir / "in"));
    }

    // A first line without ";" names no alias: there is none to use.
    test::WriteWholeFile(dir / "Pressvane/DBFolder.dat", "Sports\r\nNews;output_filename=n.htm\r\n");
    options.putRetriesOnHold = false;
    driver.calls.clear();
    test::WriteWholeFile(In("vote.txt"), kStory);
    test::WriteWholeFile(In("vote.dat"), "");
    EXPECT_FALSE(Handle("vote.dat").published);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_TRUE(Has("The descriptor of " + In("vote.txt") + " names no folder alias"));
}

// A descriptor whose story text is gone (a crash between removing the two)
// is said once and goes on hold, where no pass takes it again (nor mails
// about its delay); one that has just arrived may still get its text.
TEST_F(StoryIntakeRun, ADescriptorWhoseStoryTextIsGoneIsSaidOnceAndGoesOnHold) {
    route.story.m_bProcessDatFiles = true;
    options.putRetriesOnHold = false;
    options.emailDelays = true;
    options.delayTimeoutMinutes = 0;
    options.delayEmailTo = "desk@newsroom.test";  // no mail server: a delay mail would fail on a status line
    test::WriteWholeFile(In("vote.dat"), "1\r\n2\r\nSlug\r\n");
    const auto missing = [this] {
        const auto lines = reporter.StatusLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("story text missing") != std::string::npos;
        });
    };
    const std::time_t arrived = fileTime;
    fileTime = clock.NowSeconds() - StoryIntake::kLoneDescriptorWaitSeconds + 1;
    EXPECT_FALSE(Handle("vote.dat").published);
    EXPECT_TRUE(fs::exists(In("vote.dat")));
    EXPECT_EQ(missing(), 0);

    fileTime = arrived;
    for (int pass = 0; pass < 2; ++pass) EXPECT_FALSE(Handle("vote.dat").published);
    EXPECT_EQ(missing(), 1);
    EXPECT_TRUE(Has(In("vote.txt") + ": story text missing. Its descriptor vote.dat goes on hold."));
    EXPECT_EQ(test::ReadWholeFile(dir / "in/OnHold/vote.dat"), "1\r\n2\r\nSlug\r\n");
    EXPECT_FALSE(fs::exists(In("vote.dat")));
    EXPECT_FALSE(Has("File delay has exceeded timeout"));
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(StoryIntakeRun, ShortNamesAndMissingStoryTextsAreLeftAlone) {
    route.story.m_bProcessDatFiles = true;
    for (const char* name : {"a", ".dat", "x.da"}) {
        test::WriteWholeFile(In(name), "1\r\n");
        EXPECT_FALSE(Handle(name).published) << name;
        EXPECT_TRUE(fs::exists(In(name))) << name;
    }
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(StoryIntakeRun, ALongWaitingStoryIsMailedAbout) {
    test::SmtpServer server;
    mail = MailSender(MailSettings{"127.0.0.1:" + std::to_string(server.Port()), server.User(), server.Password(),
                                   "pressvane@newsroom.test"});
    options.emailDelays = true;
    options.delayTimeoutMinutes = 1;
    options.delayEmailTo = "desk@newsroom.test";
    options.putRetriesOnHold = false;
    driver.failuresLeft["News"] = -1;
    test::WriteWholeFile(In("vote.txt"), kStory);
    Handle("vote.txt");
    ASSERT_TRUE(server.WaitForMessages(1, std::chrono::seconds(10)));
    const auto message = server.Messages().front();
    EXPECT_EQ(message.recipients, (std::vector<std::string>{"desk@newsroom.test"}));
    EXPECT_EQ(message.subject, "File delay has exceeded timeout. Filename: vote.txt");

    fileTime = clock.NowSeconds();  // a fresh story is not
    Handle("vote.txt");
    EXPECT_FALSE(server.WaitForMessages(2, std::chrono::milliseconds(500)));
}

TEST_F(StoryIntakeRun, StoriesInAnFtpFolderArePublishedAndRemoved) {
    test::PyFtpServer server;
    fs::create_directories(server.Root() / "in");
    test::WriteWholeFile((server.Root() / "in/vote.txt").string(), kStory);
    route.relay.m_inDir = Location::Parse("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/in/|" + server.User() + "|" +
                                    server.Password() + "|");
    EXPECT_TRUE(Handle("vote.txt").published);
    EXPECT_EQ(driver.firstBodyLine, "The council voted.");
    EXPECT_TRUE(fs::is_empty(server.Root() / "in"));
}

// The scan lists only descriptors on a route that reads them, hands each
// story to the intake and names the last one's alias and slug when it ends.
TEST_F(StoryIntakeRun, TheScanHandsStoriesToTheIntakeAndNamesTheirAliasAndSlug) {
    route.story.m_bProcessDatFiles = true;
    route.relay.m_eScanTwice = ScanTwiceMode::never;
    route.story.m_strAliases = {"News"};
    test::WriteWholeFile(In("vote.txt"), kStory);
    test::WriteWholeFile(In("vote.dat"), "1\r\n2\r\nCouncil vote\r\n");
    fs::last_write_time(In("vote.txt"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::last_write_time(In("vote.dat"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    MonitorState state;
    FolderLock lock{files, reporter, trace, clock, state.exit};
    PostMoveCommands postMove{files, reporter, dir.Folder()};
    FileTransfer transfer{files, reporter, lock, postMove};
    StoryIntake intake({files, reporter, trace, clock, messages, mail, exit, serviceStart, aliasFile}, options,
                           driver);
    clock.Set(std::chrono::system_clock::now());
    DirectoryScan scan{files,    reporter, trace, clock, state, messages, transfer, PublishOrder::listing,
                       [&](const CDirOptions& r, const tagFileInfo& f) { return intake.Handle(r, f); }};
    scan.ProcessDirectory(route);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"News"}));
    EXPECT_TRUE(fs::is_empty(dir / "in"));
    EXPECT_EQ(reporter.StatusLines().back(),
              "Transferring vote.dat to News containing slug Council vote.\n Time needed to process all operations for "
              "this file is: 00:00:00");
}

}  // namespace
}  // namespace pv
