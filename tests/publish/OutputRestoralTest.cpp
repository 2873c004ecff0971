// The safety net of a page that is rewritten: the restoral before the fill
// (its decision table, on real folders and on a real FTP server), the backup
// and the daily backups, the swap of the work file with the delayed-delete
// waits (on a server that lets go of a deleted page late), and the check
// after the publication.  Restoral mails go to a real SMTP server; waits go
// through the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "notify/DebugReports.h"
#include "notify/MailSender.h"
#include "notify/WireMessages.h"
#include "publish/OutputRestoral.h"
#include "publish/OutputSwap.h"
#include "publish/StoryReports.h"
#include "support/FakeClock.h"
#include "support/FtpServers.h"
#include "support/RecordingReporter.h"
#include "support/ScopedTimeZone.h"
#include "support/SmtpServer.h"
#include "support/TempDir.h"
#include "transport/FileNames.h"

namespace pv {
namespace {

// What the publish driver does with the failure of a step: it reports it
// once, as the alias's failure.
Status Reported(Publication& publication, const Status& status) {
    // Passes a successful status straight through; a failed one goes to the story's reports as the
    // failure of its alias, and whatever Failed returns is the result. Tests wrap each restoral
    // step in it so the AliasFailed event that FatalTexts collects is raised once per failure, as
    // in a real run.
    return status.ok() ? status : publication.reports.Failed(publication.Story().work.alias, status);
}

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Copied into story.fileOptions.minFileSize. kTiny is 5 bytes ("<p>" plus CR LF), below 20, so
// before the fill it counts as a missing page or an unusable work file. Every other text here is
// longer than 20 bytes.
constexpr int kMinFileSize = 20;
// Each source gets its own text, so reading the page afterwards tells which file it was restored
// from: page, work file, backup or default page.
const std::string kPage = "<p>the page as it was</p>\r\n";
const std::string kWork = "<p>the page an interrupted run wrote</p>\r\n";
const std::string kBackup = "<p>the page before the last publication</p>\r\n";
const std::string kDefault = "<p>the alias's default page</p>\r\n";
const std::string kNewPage = "<p>the page this publication wrote</p>\r\n";
const std::string kTiny = "<p>\r\n";  // shorter than kMinFileSize

// Debug reports as "subject: message".
class RecordingMailer final : public Mailer {
public:
    // The attachment list is ignored. Only "subject: message" is kept, in sending order, and OK is
    // always returned, so a debug report never fails the step that sends it.
    Status SendFileError(const std::string& subject, const std::string& message,
                         const std::vector<std::string>&) override {
        sent.push_back(subject + ": " + message);
        return Status::OK();
    }
    // Filled in the order the reports arrive. Table rows clear it before each run so ExpectLines
    // compares only that row's reports.
    std::vector<std::string> sent;
};

// One publication of the page "News.htm" under the alias "Web" of route 3.
struct PagePublication {
    // Members are built in declaration order: route, story, header, descriptor and openStory exist
    // before submission takes them. The paths give output storage/News.htm and work file
    // storage/News.htm.tmp, the names every test seeds.
    PagePublication(FileAccess& files, WireMessages& messages, Reporter& reporter, const Location& storage,
                    std::time_t started, const std::string& templateFolder)
        : openStory(files),
          submission{route, story, header, descriptor, Location(), Location(), openStory},
          state(RouteStoryState::From(route)),
          reports(messages, reporter, route, "Vote"),
          output(files),
          publication{submission, state, reports, output, values,
                      {storage, storage.Join("News.htm"), storage.Join("News.htm.tmp")}} {
        // Route 3 and alias "Web" produce the default backup folder Backups/IN3/Web under the
        // working folder, which BackupFolder and the expected paths below rely on.
        route.m_nRouteNumber = 3;
        story.work.alias = "Web";
        story.work.slug = "Vote";
        // When this is false, a page that lost its ordered lists is kept as it is (last row of the
        // replaced-page table).
        story.options.modifyFile = true;
        // Where the default page News.htm is seeded. Restoral falls back to it only when backups
        // are off.
        story.options.templateFolder = Location::Parse(templateFolder);
        story.fileOptions.minFileSize = kMinFileSize;
        values.outputFilename = "News.htm";
        // The daily backup is filed under this time's weekday, not under the clock's time at the
        // moment of the copy. Tests move it to change the weekday.
        publication.started = started;
    }

    CDirOptions route;
    StoryFileRecord story;
    CTextFileHeader header;
    CDatFile descriptor;
    CFTPFile openStory;
    StorySubmission submission;
    RouteStoryState state;
    StoryReports reports;
    CFTPFile output;
    MacroValues values;
    Publication publication;
};

// Expected lines: "{output}", "{work}" and "{backup}" stand for the shown
// paths of the run; a line ending in "*" needs only to start with what is
// before the star (it is followed by a file error in the server's words).
void ExpectLines(const std::vector<std::string>& actual, std::vector<std::string> expected,
                 const std::map<std::string, std::string>& places, const std::string& what) {
    // Replaces every placeholder in each expected line. The search resumes after the inserted
    // value, so a path that itself contains a key is not scanned again.
    for (std::string& line : expected)
        for (const auto& [key, value] : places)
            for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + value.size()))
                line.replace(at, key.size(), value);
    // A different number of lines already fails. Otherwise lines are compared pairwise, in order.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i) {
        const std::string& want = expected[i];
        // A trailing '*' turns the check into "starts with": rfind(prefix, 0) == 0 only matches at
        // position 0. For example "...Error: Failed to Put file*" accepts any server wording after
        // it. An empty expected line is compared exactly.
        same = !want.empty() && want.back() == '*' ? actual[i].rfind(want.substr(0, want.size() - 1), 0) == 0
                                                   : actual[i] == want;
    }
    // On any mismatch one failure lists both sides in brackets, so a missing or extra trailing
    // newline shows.
    if (same) return;
    std::string text = what + " differ.\nActual:\n";
    for (const std::string& line : actual) text += "  [" + line + "]\n";
    text += "Expected:\n";
    for (const std::string& line : expected) text += "  [" + line + "]\n";
    ADD_FAILURE() << text;
}

// Creates the Pages, Templates and Debug folders and switches on both kinds of restoral mail. The
// two recipients differ, so MailsSince can tell attempt mails from failure mails by the part
// before '@'.
class Restoral : public ::testing::Test {
protected:
    Restoral() {
        for (const char* folder : {"Pages", "Templates", "Debug"}) fs::create_directories(dir / folder);
        options.sendRestoralAttempts = true;
        options.restoralAttemptsEmailTo = "attempts@newsroom.test";
        options.sendRestoralFailures = true;
        options.restoralFailuresEmailTo = "failures@newsroom.test";
    }

    // A new keeper over the fixture's shared files, reporter, clock, debug reports, mailer and
    // swap. Tests that change options build a fresh keeper after the change.
    std::unique_ptr<OutputRestoral> Keeper() {
        return std::make_unique<OutputRestoral>(
            OutputRestoralContext{files, reporter, clock, debug, mail, swap, Location::Parse(workingFolder)}, options);
    }
    // The publication's start is the clock's time now, so a test that sets the clock must do so
    // before calling this. Templates/ is the template folder.
    std::unique_ptr<PagePublication> Page(const Location& storage) {
        return std::make_unique<PagePublication>(files, messages, reporter, storage, clock.NowSeconds(),
                                                 dir.Folder() + "Templates/");
    }
    std::unique_ptr<PagePublication> LocalPage() { return Page(Location::Parse(dir.Folder() + "Pages/")); }
    // Only tests that call this have an SMTP server. MailsSince and RunTable dereference smtp, so
    // they need it first. Without it, mail stays a default MailSender.
    void StartMailServer() {
        smtp = std::make_unique<test::SmtpServer>();
        mail = MailSender(MailSettings{"127.0.0.1:" + std::to_string(smtp->Port()), smtp->User(), smtp->Password(),
                                       "pressvane@newsroom.test"});
    }
    // The restoral mails since the first `from`, as "attempts: subject".
    std::vector<std::string> MailsSince(size_t from, size_t expected) const {
        smtp->WaitForMessages(from + expected, 10s);
        std::vector<std::string> mails;
        const auto messages = smtp->Messages();
        for (size_t i = from; i < messages.size(); ++i) {
            const std::string& to = messages[i].recipients.empty() ? "" : messages[i].recipients.front();
            mails.push_back(to.substr(0, to.find('@')) + ": " + messages[i].subject);
        }
        return mails;
    }
    // Collects both direct FatalError events and the AliasFailed events that Reported raises, in
    // the order reported. An AliasFailed detail is appended after a newline only when it is
    // non-empty.
    std::vector<std::string> FatalTexts() const {
        std::vector<std::string> texts;
        for (const ProgressEvent& event : reporter.Events())
            if (const auto* fatal = std::get_if<FatalError>(&event)) texts.push_back(fatal->text);
            else if (const auto* failed = std::get_if<AliasFailed>(&event))
                texts.push_back(failed->detail.empty() ? failed->message : failed->message + "\n" + failed->detail);
        return texts;
    }
    // Substring match over all status lines, used to count waits, non-fatal errors and restoral
    // notes.
    std::vector<std::string> StatusLinesWith(const std::string& part) const {
        std::vector<std::string> lines;
        for (const std::string& line : reporter.StatusLines())
            if (line.find(part) != std::string::npos) lines.push_back(line);
        return lines;
    }
    // Keeps only trace lines that begin with RESTORAL or BACKUP, the ones the restoral rows list.
    std::vector<std::string> RestoralTraces() const {
        std::vector<std::string> lines;
        for (const std::string& line : reporter.TraceLines())
            if (line.starts_with("RESTORAL") || line.starts_with("BACKUP")) lines.push_back(line);
        return lines;
    }
    // A folder that does not exist gives an empty set instead of an exception, so rows can assert
    // that nothing was created.
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    // Creates the parent folders first, so a backup like Backups/IN3/Web/News.htm can be seeded
    // into an emptied tree.
    static void Put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        test::WriteWholeFile(file.string(), text);
    }
    // The default backup folder for route 3 and alias "Web" (see PagePublication).
    std::string BackupFolder() const { return dir / "Backups/IN3/Web"; }

    // Declared first so the Eastern zone holds before the clock and every later member is built.
    // The weekday and local-time texts checked below depend on it.
    test::ScopedTimeZone zone{test::kEasternTime};
    test::TempDir dir;
    const std::string workingFolder = dir.Folder();
    // Sleeps do not pass real time; they advance the fake steady clock, which DelayedDelete reads
    // back.
    test::FakeClock clock;  // Tuesday 12/9/2025 08:20 in the Eastern zone
    test::RecordingReporter reporter;
    FileAccess files{reporter, clock, FileAccessSettings{false, 0, 0, false, {}}};
    WireMessages messages{files, reporter, workingFolder};
    DebugFiles debugFiles{clock, files.Host(), workingFolder + "Debug/"};
    RecordingMailer debugMailer;
    DebugReports debug{debugFiles, &debugMailer};
    // The keeper hands the work-file swap to this object; its delayed-delete waits are the ones
    // counted in the status lines.
    OutputSwap swap{files, reporter, clock, debug};
    StoryOptions options;
    std::unique_ptr<test::SmtpServer> smtp;
    MailSender mail;
};

// ---------------------------------------------------------------------------
// Before the fill: the decision table.

const std::string kWorkAttempt =
    "RESTORAL ATTEMPT: Alias: Web Slug: Vote\nCopying the temp file {work}\n to the destination file {output}\n";
// The "{...}" placeholders are filled per row by ExpectLines.
const std::string kBackupAttempt =
    "RESTORAL ATTEMPT: Alias: Web Slug: Vote\nCopying the backup file {backup}\n to the destination file {output}\n";
// Over FTP there is no system error: the server's refusal is the file error.
const std::string kWorkFailed =
    "RESTORAL FAILED: \n Cannot copy the temp file {work}\n to the destination file {output}\n Therefore we will "
    "fail so we don't delete the temp file.\nError: Failed to Put file*";
// Unlike kWorkFailed it has no trailing error part, so it is compared exactly.
const std::string kBackupFailed =
    "RESTORAL FAILED: Cannot copy the backup file {backup}\n to the destination file {output}\n Therefore we will "
    "fail so we don't delete the temp file.\n";
const std::string kNoPageFailed =
    "RESTORAL FAILED: Alias: Web Slug: Vote\nThe destination file {output} does not exist, and there is no temp "
    "or backup file either.\n Therefore we can't do anything but fail.\n";

// The fatal report texts as FatalTexts returns them; they are worded apart from the matching trace
// lines.
const std::string kWorkFatal =
    "\n Cannot rename the temp file {work}\n to the destination {output}\n Therefore we will fail so we don't "
    "delete the temp file.\nError: Failed to Put file*";
const std::string kBackupFatal =
    "FATAL ERROR: The destination file {output} does not exist,\nand there is no temp or backup file either.\n"
    "Therefore we can't do anything but fail.\n";
const std::string kNoPageFatal =
    "The destination file {output} does not exist, and there is no temp or backup file either.\n Therefore we "
    "can't do anything but fail.\n";

// The first debug report of every row in which the page counted as missing before the fill.
const std::string kMissingDebug = "Output file doesn't exist: .";
// The trailing star leaves the server's error text open.
const std::string kWorkFailedDebug =
    "Output file doesn't exist: The output file doesn't exist, the temp file does exist, but it can't be copied.\n"
    "Output file: {output}\nTemp file: {work}\nError: Failed to Put file*";
// Builds the debug report for a backup attempt; success is "Passed" or "Failed" as the row
// expects.
std::string BackupDebug(const char* success) {
    return "Output file doesn't exist: The output file didn't exist, the temp file didn't exist, the backup file "
           "did exist.\nOutput file: {output}\nBackup file: {backup}\nSuccess: " +
           std::string(success) + "\n";
}

// One situation of the restoral before the fill and everything it should produce. A null pointer
// means the file is absent, or in pageAfter that no page is expected afterwards.
struct RestoralRow {
    const char* name;
    // What is there before: nullptr for nothing.
    const std::string* page;
    const std::string* work;
    bool backups;  // "BackupOutputFiles"
    const std::string* backup;
    const std::string* defaultPage;
    // Rows with refused set run only on the FTP server, whose "Locked" folder refuses new files;
    // the local table skips them.
    bool refused;  // the storage folder takes no new files (FTP only)
    // What comes of it.
    bool ok;
    const std::string* pageAfter;
    std::vector<std::string> traces;
    std::vector<std::string> fatals;
    std::vector<std::string> mails;
    std::vector<std::string> debugReports;
};

// Built once, on the first call, and shared by the local and the FTP runs.
const std::vector<RestoralRow>& RestoralRows() {
    // The rows show the order of choice: a page of at least minfilesize is kept; otherwise the
    // work file is tried, then, with backups on, the backup; with backups off, the default page. A
    // failed copy fails the story.
    static const std::vector<RestoralRow> rows = {
        {"the page is there", &kPage, &kWork, true, &kBackup, &kDefault, false,
         true, &kPage, {}, {}, {}, {}},
        {"a page shorter than minfilesize counts as missing: the work file replaces it", &kTiny, &kWork, true,
         &kBackup, &kDefault, false,
         true, &kWork, {kWorkAttempt}, {},
         {"attempts: Pvane is trying to restore from the temp file 12/9/2025 08:20"}, {kMissingDebug}},
        {"the work file of an interrupted run comes before the backup", nullptr, &kWork, true, &kBackup, &kDefault,
         false,
         true, &kWork, {kWorkAttempt}, {},
         {"attempts: Pvane is trying to restore from the temp file 12/9/2025 08:20"}, {kMissingDebug}},
        {"a work file shorter than minfilesize is passed over for the backup", nullptr, &kTiny, true, &kBackup,
         &kDefault, false,
         true, &kBackup, {kBackupAttempt}, {},
         {"attempts: Pvane is trying to restore from the backup file 12/9/2025 08:20"},
         {kMissingDebug, BackupDebug("Passed")}},
        {"the backup", nullptr, nullptr, true, &kBackup, &kDefault, false,
         true, &kBackup, {kBackupAttempt}, {},
         {"attempts: Pvane is trying to restore from the backup file 12/9/2025 08:20"},
         {kMissingDebug, BackupDebug("Passed")}},
        {"a first publication has nothing to restore, and no default page is taken", nullptr, nullptr, true,
         nullptr, &kDefault, false,
         true, nullptr, {kBackupAttempt}, {},
         {"attempts: Pvane is trying to restore from the backup file 12/9/2025 08:20"},
         {kMissingDebug, BackupDebug("Passed")}},
        {"without backups the default page starts the page anew", nullptr, nullptr, false, &kBackup, &kDefault,
         false,
         true, &kDefault, {}, {}, {}, {kMissingDebug}},
        {"without backups and without a default page the story fails", nullptr, nullptr, false, &kBackup, nullptr,
         false,
         false, nullptr, {kNoPageFailed}, {kNoPageFatal},
         {"failures: Lorvex failed to restore file 12//9//2025 08:20"}, {kMissingDebug}},
        {"a work file that cannot be copied fails the story and stays", nullptr, &kWork, true, &kBackup,
         &kDefault, true,
         false, nullptr, {kWorkAttempt, kWorkFailed}, {kWorkFatal},
         {"attempts: Pvane is trying to restore from the temp file 12/9/2025 08:20",
          "failures: Pvane failed to restore from the temp file 12/9/2025 08:20"},
         {kMissingDebug, kWorkFailedDebug}},
        {"a backup that cannot be copied fails the story", nullptr, nullptr, true, &kBackup, &kDefault, true,
         false, nullptr, {kBackupAttempt, kBackupFailed}, {kBackupFatal},
         {"attempts: Pvane is trying to restore from the backup file 12/9/2025 08:20",
          "failures: Pvane failed to restore from the temp file 12/9/2025 08:20"},
         {kMissingDebug, BackupDebug("Failed")}},
        {"a default page that cannot be copied fails the story", nullptr, nullptr, false, nullptr, &kDefault, true,
         false, nullptr, {kNoPageFailed}, {kNoPageFatal},
         {"failures: Lorvex failed to restore file 12//9//2025 08:20"}, {kMissingDebug}},
    };
    return rows;
}

// Runs the decision table, reaching the storage folder through a Location (local or FTP) while
// seeding and inspecting it on this host's disk.
class RestoralTable : public Restoral {
protected:
    // Runs every row against storage folders reached through `folderOf`
    // (the open one, or one that refuses new files), whose host folders are
    // hostOf.
    void RunTable(bool withRefusals, const std::function<Location(bool refused)>& folderOf,
                  const std::function<fs::path(bool refused)>& hostOf) {
        for (const RestoralRow& row : RestoralRows()) {
            // Refusal rows need a server folder that rejects uploads, so the local run skips them.
            if (row.refused && !withRefusals) continue;
            SCOPED_TRACE(row.name);
            // host is the disk folder behind the storage location. It is emptied together with
            // Backups and Templates so nothing from the previous row remains.
            const fs::path host = hostOf(row.refused);
            for (const fs::path& folder : {host, fs::path(dir / "Backups"), fs::path(dir / "Templates")}) {
                fs::remove_all(folder);
                fs::create_directories(folder);
            }
            if (row.page) Put(host / "News.htm", *row.page);
            if (row.work) Put(host / "News.htm.tmp", *row.work);
            // The backup, like the default page, is always seeded on this host, even when the
            // storage folder is on the server.
            if (row.backup) Put(BackupFolder() + "/News.htm", *row.backup);
            if (row.defaultPage) Put(dir / "Templates/News.htm", *row.defaultPage);
            // Reporter and debug mails start empty per row. The SMTP server keeps its mails, so
            // the count before the row is noted at 562 instead.
            reporter.Clear();
            debugMailer.sent.clear();
            const size_t mailsBefore = smtp->Messages().size();

            // Set before Keeper() builds the keeper for this row.
            options.backupOutputFiles = row.backups;
            auto keeper = Keeper();
            auto page = Page(folderOf(row.refused));
            // The restoral under test, with a failure reported the way the publish driver reports
            // it.
            const Status restored = Reported(page->publication, keeper->RestoreBeforeWrite(page->publication));

            EXPECT_EQ(restored.ok(), row.ok) << restored.message();
            // A row without pageAfter expects no page to have been written at all.
            if (row.pageAfter) {
                EXPECT_EQ(test::ReadWholeFile((host / "News.htm").string()), *row.pageAfter);
            } else {
                EXPECT_FALSE(fs::exists(host / "News.htm"));
            }
            // The work file is only ever copied; nothing else is left behind.
            if (row.work) {
                EXPECT_EQ(test::ReadWholeFile((host / "News.htm.tmp").string()), *row.work);
            }
            // The storage folder may hold only the page and the untouched work file, nothing left
            // over from a copy.
            std::set<std::string> expectedNames;
            if (row.pageAfter) expectedNames.insert("News.htm");
            if (row.work) expectedNames.insert("News.htm.tmp");
            EXPECT_EQ(Names(host), expectedNames);
            // Every row expects today's daily folder, Tuesday under the fake clock, to exist
            // afterwards. News.htm sits beside it only when a backup was seeded.
            const std::set<std::string> backups =
                row.backup ? std::set<std::string>{"News.htm", "Tuesday"} : std::set<std::string>{"Tuesday"};
            EXPECT_EQ(Names(BackupFolder()), backups);
            if (row.backup) {
                EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/News.htm"), *row.backup);
            }

            // Output and work paths are shown through Location, so on the server they carry its
            // URL. The backup path is always on this host.
            const std::map<std::string, std::string> places = {
                {"{output}", page->publication.paths.output.Display()},
                {"{work}", page->publication.paths.work.Display()},
                {"{backup}", dir.Folder() + "Backups/IN3/Web/News.htm"}};
            ExpectLines(RestoralTraces(), row.traces, places, "Trace lines");
            ExpectLines(FatalTexts(), row.fatals, places, "Fatal reports");
            ExpectLines(MailsSince(mailsBefore, row.mails.size()), row.mails, places, "Restoral mails");
            ExpectLines(debugMailer.sent, row.debugReports, places, "Debug reports");
        }
    }
};

// Both folder callbacks ignore the refused flag because refusal rows are skipped here.
TEST_F(RestoralTable, OnLocalFolders) {
    StartMailServer();
    RunTable(false, [&](bool) { return Location::Parse(dir.Folder() + "Pages/"); },
             [&](bool) { return fs::path(dir / "Pages"); });
}

// The storage folder on a server; the refusing one lists and reads, but
// takes no file.  Backups and the default page stay on this host.
TEST_F(RestoralTable, OnAnFtpServer) {
    StartMailServer();
    test::PyFtpServer::Options serverOptions;
    serverOptions.folderPermissions = {{"Locked", "elr"}};
    test::PyFtpServer server(serverOptions);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";
    // The logon part, "|user|password|", follows the folder in each storage location string.
    const std::string logon = "|" + server.User() + "|" + server.Password() + "|";
    RunTable(
        true, [&](bool refused) { return Location::Parse(url + (refused ? "Locked/" : "Pages/") + logon); },
        [&](bool refused) { return server.Root() / (refused ? "Locked" : "Pages"); });
}

// With backups off, the first restoral copies the work file and sends an attempt mail. After both
// files are removed, the second finds no work file, no default page and no backups, fails, and
// sends a failure mail. Exactly two mails are expected.
TEST_F(Restoral, RestoralMailsSayWhatWasTriedForWhichStory) {
    StartMailServer();
    options.backupOutputFiles = false;
    auto keeper = Keeper();
    auto page = LocalPage();
    Put(dir / "Pages/News.htm.tmp", kWork);
    ASSERT_TRUE(Reported(page->publication, keeper->RestoreBeforeWrite(page->publication)).ok());
    fs::remove(dir / "Pages/News.htm");
    fs::remove(dir / "Pages/News.htm.tmp");
    EXPECT_FALSE(Reported(page->publication, keeper->RestoreBeforeWrite(page->publication)).ok());

    ASSERT_TRUE(smtp->WaitForMessages(2, 10s));
    const auto mails = smtp->Messages();
    ASSERT_EQ(mails.size(), 2u);
    const std::string output = dir.Folder() + "Pages/News.htm";
    // Strips carriage returns so the mail bodies compare with plain "\n" line ends.
    auto lines = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"attempts@newsroom.test"});
    EXPECT_EQ(lines(mails[0].text),
              "Alias: Web\nSlug: Vote\nOutput File: " + output + "\nTemp Filename: " + output + ".tmp\n");
    EXPECT_EQ(mails[1].recipients, std::vector<std::string>{"failures@newsroom.test"});
    EXPECT_EQ(lines(mails[1].text), "Alias: Web\nSlug: Vote\nOutput File: " + output +
                                        "\nThere is no temp file and no backup file. Therefore ee must abort the "
                                        "publish.\n");
}

// Mails go out only for what the settings switch on.
TEST_F(Restoral, RestoralMailsFollowTheirSettings) {
    // Attempt mails are off for the first restoral and failure mails are off for the second. A
    // fresh keeper is built after the change at 663, and no mail may arrive within 300 ms.
    StartMailServer();
    options.sendRestoralAttempts = false;
    options.backupOutputFiles = false;
    auto keeper = Keeper();
    auto page = LocalPage();
    Put(dir / "Pages/News.htm.tmp", kWork);
    ASSERT_TRUE(Reported(page->publication, keeper->RestoreBeforeWrite(page->publication)).ok());
    fs::remove(dir / "Pages/News.htm");
    fs::remove(dir / "Pages/News.htm.tmp");
    options.sendRestoralAttempts = true;
    options.sendRestoralFailures = false;
    EXPECT_FALSE(Reported(page->publication, Keeper()->RestoreBeforeWrite(page->publication)).ok());
    EXPECT_FALSE(smtp->WaitForMessages(1, 300ms));
    // The trace lines and the fatal report do not depend on them.
    EXPECT_EQ(RestoralTraces().size(), 2u);
    EXPECT_EQ(FatalTexts().size(), 1u);
}

// ---------------------------------------------------------------------------
// Backups

TEST_F(Restoral, TheBackupAndTheDailyBackupHoldThePageAsItWas) {
    // The first backup copies the page to the backup folder and to the Tuesday folder, the start
    // day under the fake clock. It leaves one BACKUP trace line.
    auto keeper = Keeper();
    auto page = LocalPage();
    Put(dir / "Pages/News.htm", kPage);
    keeper->BackupOutput(page->publication);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/News.htm"), kPage);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/Tuesday/News.htm"), kPage);
    EXPECT_EQ(RestoralTraces(), std::vector<std::string>{"BACKUP ATTEMPT: m_bBackupOutputFiles: Yes bOutputFileExists: Yes\n"});

    // The next publication, a day later, replaces the backup and starts
    // Wednesday's; Tuesday's stays until next Tuesday.
    Put(dir / "Pages/News.htm", kNewPage);
    // Only the publication's start moves one day; the clock does not. So the daily copy goes to
    // Wednesday while Tuesday's stays.
    page->publication.started += 24 * 3600;
    keeper->BackupOutput(page->publication);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/News.htm"), kNewPage);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/Tuesday/News.htm"), kPage);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/Wednesday/News.htm"), kNewPage);
    EXPECT_EQ(Names(BackupFolder()), (std::set<std::string>{"News.htm", "Tuesday", "Wednesday"}));
    EXPECT_EQ(Names(BackupFolder() + "/Tuesday"), std::set<std::string>{"News.htm"});
    EXPECT_TRUE(StatusLinesWith("Non-fatal error").empty());
}

// The daily backup is filed under the weekday the publication started on,
// in the host's zone, even when the copy is made after midnight.
TEST_F(Restoral, TheDailyBackupIsFiledUnderTheWeekdayThePublicationStarted) {
    // Made in the Eastern zone set by the fixture, so the weekday below is local.
    const std::time_t sunday = platform::Clock::MakeLocalTime(2025, 12, 7, 12, 0, 0);
    const struct {
        std::time_t started;
        std::time_t now;
        const char* weekday;
    } rows[] = {
        {sunday, sunday, "Sunday"},
        {sunday + 1 * 86400, sunday + 1 * 86400, "Monday"},
        {sunday + 2 * 86400, sunday + 2 * 86400, "Tuesday"},
        {sunday + 3 * 86400, sunday + 3 * 86400, "Wednesday"},
        {sunday + 4 * 86400, sunday + 4 * 86400, "Thursday"},
        {sunday + 5 * 86400, sunday + 5 * 86400, "Friday"},
        {sunday + 6 * 86400, sunday + 6 * 86400, "Saturday"},
        {platform::Clock::MakeLocalTime(2025, 12, 16, 23, 59, 50), platform::Clock::MakeLocalTime(2025, 12, 17, 0, 0, 10),
         "Tuesday"},
    };
    auto keeper = Keeper();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.weekday);
        // Set before LocalPage, whose start is then overwritten with the row's value.
        clock.Set(std::chrono::system_clock::from_time_t(row.now));
        auto page = LocalPage();
        page->publication.started = row.started;
        const std::string text = "<p>page before the publication of " + std::to_string(row.started) + "</p>\r\n";
        Put(dir / "Pages/News.htm", text);
        // Removed first, so reading the file back proves this round wrote it.
        fs::remove_all(BackupFolder() + "/" + row.weekday);
        keeper->BackupOutput(page->publication);
        EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/" + row.weekday + "/News.htm"), text);
        // BackupsOf gives the same daily folder as a displayed Location, with a trailing
        // separator.
        EXPECT_EQ(keeper->BackupsOf(page->publication).daily.Display(),
                  dir.Folder() + "Backups/IN3/Web/" + row.weekday + "/");
    }
    EXPECT_EQ(Names(BackupFolder()), (std::set<std::string>{"News.htm", "Sunday", "Monday", "Tuesday", "Wednesday",
                                                            "Thursday", "Friday", "Saturday"}));
}

TEST_F(Restoral, TheBackupFolderIsTheAliasBackuppathOrOneOfTheRouteAndAlias) {
    struct Row {
        const char* name;
        std::string backupPath;
        std::string alias;
        std::string expectedFolder;
    };
    // The alias is cleaned in place, like a file name. The result holds no path separator (checked
    // at 759), so it stays one folder under Backups/IN3.
    std::string hostile = "..\\..\\Web/x";
    MakeValidFilename(hostile, false);
    const Row rows[] = {
        {"route and alias", "", "Web", dir.Folder() + "Backups/IN3/Web/"},
        {"a backuppath", dir.Folder() + "Saved/", "Web", dir.Folder() + "Saved/"},
        {"a relative backuppath hangs off the working folder", "Kept\\Pages\\", "Web", dir.Folder() + "Kept/Pages/"},
        // An alias name with path characters stays one folder under the route's.
        {"an alias name with path characters", "", "..\\..\\Web/x", dir.Folder() + "Backups/IN3/" + hostile + "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto keeper = Keeper();
        auto page = LocalPage();
        page->story.options.backupPath = row.backupPath;
        page->story.work.alias = row.alias;
        Put(dir / "Pages/News.htm", kPage);
        keeper->BackupOutput(page->publication);
        EXPECT_EQ(test::ReadWholeFile(row.expectedFolder + "News.htm"), kPage);
        EXPECT_EQ(test::ReadWholeFile(row.expectedFolder + "Tuesday/News.htm"), kPage);
    }
    EXPECT_EQ(hostile.find_first_of("/\\"), std::string::npos);
    EXPECT_EQ(Names(dir / "Backups/IN3"), (std::set<std::string>{"Web", hostile}));
    // Nothing named Web appeared next to the temp folder, so the alias did not climb out of it.
    EXPECT_EQ(Names(dir.Path().parent_path()).count("Web"), 0u);
}

// A page on a server is fetched under a hidden name and put in place only
// whole: a download that fails leaves the earlier backup as it was.
TEST_F(Restoral, ABackupThatCannotBeFetchedLeavesTheEarlierBackup) {
    // "Unreadable" lists but cannot be read from, so fetching its page fails.
    test::PyFtpServer::Options serverOptions;
    serverOptions.folderPermissions = {{"Unreadable", "el"}};
    test::PyFtpServer server(serverOptions);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";
    const std::string logon = "|" + server.User() + "|" + server.Password() + "|";
    auto keeper = Keeper();

    Put(server.Root() / "Pages/News.htm", kPage);
    auto page = Page(Location::Parse(url + "Pages/" + logon));
    // The first backup comes from the readable folder and seeds both copies with kPage.
    keeper->BackupOutput(page->publication);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/News.htm"), kPage);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/Tuesday/News.htm"), kPage);

    Put(server.Root() / "Unreadable/News.htm", kNewPage);
    auto unreadable = Page(Location::Parse(url + "Unreadable/" + logon));
    keeper->BackupOutput(unreadable->publication);
    // After the failed fetch both copies still hold kPage, and no partial or hidden file remains
    // in either folder.
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/News.htm"), kPage);
    EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/Tuesday/News.htm"), kPage);
    EXPECT_EQ(Names(BackupFolder()), (std::set<std::string>{"News.htm", "Tuesday"}));
    EXPECT_EQ(Names(BackupFolder() + "/Tuesday"), std::set<std::string>{"News.htm"});
    const std::vector<std::string> failures = StatusLinesWith("Non-fatal error");
    // The failure gives two non-fatal status lines; only the first one's wording is checked, and
    // no fatal report is raised.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("\n Non-fatal error. We could not backup destination file " + url +
                               "Unreadable/News.htm.\n We will continue without backing it up.\nError: "),
              std::string::npos)
        << failures[0];
    EXPECT_TRUE(FatalTexts().empty());
}

// ---------------------------------------------------------------------------
// The swap of the work file into place

TEST_F(Restoral, OnThisHostTheWorkFileIsRenamedOverThePage) {
    // On this host the swap is a rename: the work file's text becomes the page, no .tmp remains,
    // and nothing sleeps or waits.
    auto keeper = Keeper();
    auto page = LocalPage();
    Put(dir / "Pages/News.htm", kPage);
    Put(dir / "Pages/News.htm.tmp", kNewPage);
    ASSERT_TRUE(Reported(page->publication, keeper->ReplaceOutput(page->publication)).ok());
    EXPECT_EQ(test::ReadWholeFile(dir / "Pages/News.htm"), kNewPage);
    EXPECT_EQ(Names(dir / "Pages"), std::set<std::string>{"News.htm"});
    EXPECT_EQ(clock.Sleeps(), 0);
    EXPECT_TRUE(StatusLinesWith("Delayed delete. Waiting").empty());
}

// A server that answers a deletion at once but lets go of the file late:
// the page is waited for, 1, 5, 10, 20 and 40 seconds, before the work file
// takes its name.
class DelayedDelete : public Restoral {
protected:
    // The base fixture is built first, then the server (declared before page), then the files are
    // seeded and the page is made over FTP.
    DelayedDelete() : server(LingeringPages()) {
        Put(server.Root() / "Pages/News.htm", kPage);
        Put(server.Root() / "Pages/News.htm.tmp", kNewPage);
        page = Page(Location::Parse("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/Pages/|" + server.User() +
                                    "|" + server.Password() + "|"));
    }
    // The server keeps showing News.htm after deleting it (the "lingeringNames" option), until the
    // test removes it from disk.
    static test::PyFtpServer::Options LingeringPages() {
        test::PyFtpServer::Options lingering;
        lingering.lingeringNames = {"News.htm"};
        return lingering;
    }
    // The page goes for good after the given number of waits.
    void GoneAfterWaits(int waits) {
        // Runs on each fake sleep. Each wait writes its status line before sleeping, so on the
        // sleep that brings the count to `waits` the page is removed from disk. With 2 the page
        // goes during the 5-second wait, after 1 + 5 = 6 seconds.
        clock.OnSleep([this, waits](int) {
            if (static_cast<int>(StatusLinesWith("Delayed delete. Waiting").size()) == waits)
                fs::remove(server.Root() / "Pages/News.htm");
        });
    }
    // The fake steady clock advances only through sleeps, so this is the total time waited.
    std::chrono::seconds Waited() const {
        return std::chrono::duration_cast<std::chrono::seconds>(clock.Steady().time_since_epoch());
    }

    test::PyFtpServer server;
    std::unique_ptr<PagePublication> page;
};

TEST_F(DelayedDelete, APageThatGoesAfterTheSecondWaitIsReplaced) {
    GoneAfterWaits(2);
    ASSERT_TRUE(Reported(page->publication, Keeper()->ReplaceOutput(page->publication)).ok());
    EXPECT_EQ(StatusLinesWith("Delayed delete. Waiting"),
              (std::vector<std::string>{"Delayed delete. Waiting 1 second.", "Delayed delete. Waiting 5 seconds."}));
    // 1 + 5 seconds: the page was gone when checked after the second wait.
    EXPECT_EQ(Waited(), 6s);
    EXPECT_EQ(test::ReadWholeFile((server.Root() / "Pages/News.htm").string()), kNewPage);
    EXPECT_EQ(Names(server.Root() / "Pages"), std::set<std::string>{"News.htm"});
    EXPECT_TRUE(FatalTexts().empty());
}

// The page never goes: all five waits run, 1 + 5 + 10 + 20 + 40 = 76 seconds. The story fails with
// a fatal report and one debug mail, and the work file is deleted while the old page stays.
TEST_F(DelayedDelete, APageThatNeverGoesIsGivenUpAndTheWorkFileDeleted) {
    const Status replaced = Reported(page->publication, Keeper()->ReplaceOutput(page->publication));
    EXPECT_FALSE(replaced.ok());
    EXPECT_EQ(StatusLinesWith("Delayed delete. Waiting"),
              (std::vector<std::string>{"Delayed delete. Waiting 1 second.", "Delayed delete. Waiting 5 seconds.",
                                        "Delayed delete. Waiting 10 seconds.", "Delayed delete. Waiting 20 seconds.",
                                        "Delayed delete. Waiting 40 seconds."}));
    EXPECT_EQ(Waited(), 76s);
    EXPECT_EQ(FatalTexts(), std::vector<std::string>{"Delayed delete. Cannot delete the original file. Giving up.\n"});
    EXPECT_EQ(debugMailer.sent, std::vector<std::string>{"Delayed delete failure: Can't delete the original file. "
                                                         "Delayed delete failure.\nOutput file: " +
                                                         page->publication.paths.output.Display() + "\n"});
    EXPECT_EQ(Names(server.Root() / "Pages"), std::set<std::string>{"News.htm"});
    EXPECT_EQ(test::ReadWholeFile((server.Root() / "Pages/News.htm").string()), kPage);
}

// A page the server will not delete stays; so does everything else.
TEST_F(Restoral, APageTheServerWillNotDeleteIsKept) {
    // "Locked" ("elr") takes no deletion. The original page stays, one fatal report and one debug
    // mail follow, and nothing sleeps, since the delayed-delete waits never start.
    test::PyFtpServer::Options serverOptions;
    serverOptions.folderPermissions = {{"Locked", "elr"}};
    test::PyFtpServer server(serverOptions);
    Put(server.Root() / "Locked/News.htm", kPage);
    Put(server.Root() / "Locked/News.htm.tmp", kNewPage);
    auto page = Page(Location::Parse("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/Locked/|" +
                                     server.User() + "|" + server.Password() + "|"));
    EXPECT_FALSE(Reported(page->publication, Keeper()->ReplaceOutput(page->publication)).ok());
    EXPECT_EQ(FatalTexts(), std::vector<std::string>{"Cannot delete the original file.\n"});
    EXPECT_EQ(debugMailer.sent, std::vector<std::string>{"Can't delete file: Can't delete the original file.\nOutput file: " +
                                                         page->publication.paths.output.Display() + "\n"});
    EXPECT_EQ(test::ReadWholeFile((server.Root() / "Locked/News.htm").string()), kPage);
    EXPECT_EQ(clock.Sleeps(), 0);
}

// A work file the server will not rename stays behind; the check after the
// publication tries to restore the page from it, and reports when it cannot.
TEST_F(Restoral, AWorkFileThatCannotBeRenamedStaysAndIsReportedAfterThePublication) {
    // "NoRename" ("elrd") lets the page be deleted but not the work file renamed. So after the
    // swap fails only News.htm.tmp remains.
    StartMailServer();
    test::PyFtpServer::Options serverOptions;
    serverOptions.folderPermissions = {{"NoRename", "elrd"}};
    test::PyFtpServer server(serverOptions);
    Put(server.Root() / "NoRename/News.htm", kPage);
    Put(server.Root() / "NoRename/News.htm.tmp", kNewPage);
    auto page = Page(Location::Parse("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/NoRename/|" +
                                     server.User() + "|" + server.Password() + "|"));
    auto keeper = Keeper();
    EXPECT_FALSE(Reported(page->publication, keeper->ReplaceOutput(page->publication)).ok());
    EXPECT_EQ(FatalTexts(),
              std::vector<std::string>{"Cannot rename temp file to original file,\nLeaving temp file behind.\n"});
    EXPECT_EQ(Names(server.Root() / "NoRename"), std::set<std::string>{"News.htm.tmp"});

    // The reporter is cleared so only the check after the publication is compared next. It tries
    // the work file, cannot write the page into this folder, and reports both the attempt and the
    // failure.
    reporter.Clear();
    keeper->CheckAfterPublish(page->publication);
    const std::map<std::string, std::string> places = {{"{output}", page->publication.paths.output.Display()},
                                                       {"{work}", page->publication.paths.work.Display()}};
    ExpectLines(RestoralTraces(), {kWorkAttempt, kWorkFailed}, places, "Trace lines");
    ExpectLines(FatalTexts(), {kWorkFatal}, places, "Fatal reports");
    // Counts from the first mail, since no mail was sent before this check.
    ExpectLines(MailsSince(0, 2),
                {"attempts: Lorvex is trying to restore from the temp file 12/9/2025 08:20",
                 "failures: Lorvex failed to restore from the temp file 12/9/2025 08:20"},
                places, "Restoral mails");
    // The failed restoral leaves the work file as it was.
    EXPECT_EQ(test::ReadWholeFile((server.Root() / "NoRename/News.htm.tmp").string()), kNewPage);
}

// ---------------------------------------------------------------------------
// After the publication

TEST_F(Restoral, AfterThePublicationAMissingPageIsRestoredOnceMore) {
    // After the publication, only an absent page counts as missing: a page shorter than
    // minfilesize is kept. A missing backup fails, and the default page is never taken.
    StartMailServer();
    struct Row {
        const char* name;
        const std::string* page;
        const std::string* work;
        bool backups;
        const std::string* backup;
        const std::string* pageAfter;
        std::vector<std::string> traces;
        std::vector<std::string> fatals;
        std::vector<std::string> mails;
    };
    const Row rows[] = {
        {"the page is there", &kPage, &kWork, true, &kBackup, &kPage, {}, {}, {}},
        // Short of minfilesize, but there: not missing, not written over.
        {"a small page is there", &kTiny, &kWork, true, &kBackup, &kTiny, {}, {}, {}},
        {"from the work file", nullptr, &kWork, true, &kBackup, &kWork, {kWorkAttempt}, {},
         {"attempts: Lorvex is trying to restore from the temp file 12/9/2025 08:20"}},
        {"from the backup", nullptr, nullptr, true, &kBackup, &kBackup, {kBackupAttempt}, {},
         {"attempts: Lorvex is trying to restore from the backup file 12/9/2025 08:20"}},
        {"a missing backup is a failure here", nullptr, nullptr, true, nullptr, nullptr,
         {kBackupAttempt, kBackupFailed}, {kBackupFatal},
         {"attempts: Lorvex is trying to restore from the backup file 12/9/2025 08:20",
          "failures: Pressvane failed to restore from the temp file 12/9/2025 08:20"}},
        {"without backups nothing is taken, not even the default page", nullptr, nullptr, false, &kBackup, nullptr,
         {kNoPageFailed}, {kNoPageFatal}, {"failures: Lorvex failed to restore file 12//9//2025 08:20"}},
    };
    // Seeded once and never removed, so any row that took the default page would show it.
    Put(dir / "Templates/News.htm", kDefault);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Templates is not cleared here, unlike in RunTable, so the default page seeded above
        // stays for every row.
        for (const fs::path& folder : {fs::path(dir / "Pages"), fs::path(dir / "Backups")}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        if (row.page) Put(dir / "Pages/News.htm", *row.page);
        if (row.work) Put(dir / "Pages/News.htm.tmp", *row.work);
        if (row.backup) Put(BackupFolder() + "/News.htm", *row.backup);
        reporter.Clear();
        debugMailer.sent.clear();
        const size_t mailsBefore = smtp->Messages().size();
        options.backupOutputFiles = row.backups;
        auto page = LocalPage();
        Keeper()->CheckAfterPublish(page->publication);

        if (row.pageAfter) {
            EXPECT_EQ(test::ReadWholeFile(dir / "Pages/News.htm"), *row.pageAfter);
        } else {
            EXPECT_FALSE(fs::exists(dir / "Pages/News.htm"));
        }
        // The daily Tuesday folder exists after every row, even when no backup was made.
        EXPECT_TRUE(fs::is_directory(BackupFolder() + "/Tuesday"));
        const std::map<std::string, std::string> places = {{"{output}", dir.Folder() + "Pages/News.htm"},
                                                           {"{work}", dir.Folder() + "Pages/News.htm.tmp"},
                                                           {"{backup}", dir.Folder() + "Backups/IN3/Web/News.htm"}};
        ExpectLines(RestoralTraces(), row.traces, places, "Trace lines");
        ExpectLines(FatalTexts(), row.fatals, places, "Fatal reports");
        ExpectLines(MailsSince(mailsBefore, row.mails.size()), row.mails, places, "Restoral mails");
        // This check sends no debug reports, unlike the restoral before the fill.
        EXPECT_TRUE(debugMailer.sent.empty());
    }
}

// ---------------------------------------------------------------------------
// A kept page replaced by other text: long enough to count as the page, but
// without the ordered list its default page has.  Each row: what is there,
// and which text the page holds after the restoral (the replacing text is
// then kept in the backup folder, and a status line says so).

const std::string kListDefault =
    "<ol>\r\n<!--Quillmark Begin Ordered List 10 Entry.htm -->\r\n<!--Quillmark End Ordered List -->\r\n</ol>\r\n";
// Has its ordered list, with parameters (20) unlike the default page's (10).
const std::string kListPage = "<ol>\r\n<!--Quillmark Begin Ordered List 20 Entry.htm -->\r\n"
                              "<!--Quillmark Entry Slug Vote -->\r\n<li>Vote</li>\r\n"
                              "<!--Quillmark End Ordered Entry -->\r\n<!--Quillmark End Ordered List --></ol>\r\n";
// Its marker is in lower case, yet the first row restores from it, so the list is recognised
// regardless of case.
const std::string kListBackup = "<ol>\r\n<!--Quillmark begin ordered list 10 Entry.htm -->\r\n"
                                "<!--Quillmark End Ordered List -->\r\n</ol><!-- the backup -->\r\n";
const std::string kListWork = "<ol>\r\n<!--Quillmark Begin Ordered List 10 Entry.htm -->\r\n"
                              "<!--Quillmark End Ordered List -->\r\n</ol><!-- the work file -->\r\n";
const std::string kReplaced = "<html><body><p>Closed for maintenance tonight.</p></body></html>\r\n";

struct ReplacedRow {
    const char* name;
    const std::string* page;
    const std::string* work;
    bool backups;
    const std::string* backup;
    const std::string* defaultPage;
    bool modifyFile;
    const std::string* pageAfter;  // restored when it is not *page
};

// The page is long enough to count as present, but it lacks the ordered list its default page has.
// Then the work file, then the backup when backups are on, else the default page, replaces it. A
// backup without the list is passed over.
TEST_F(Restoral, AKeptPageWithoutTheListsOfItsDefaultPageIsRestored) {
    const std::vector<ReplacedRow> rows = {
        {"replaced: restored from the backup", &kReplaced, nullptr, true, &kListBackup, &kListDefault, true,
         &kListBackup},
        {"the work file comes first", &kReplaced, &kListWork, true, &kListBackup, &kListDefault, true, &kListWork},
        {"without backups: the default page", &kReplaced, nullptr, false, &kListBackup, &kListDefault, true,
         &kListDefault},
        {"a backup without the lists is passed over", &kReplaced, nullptr, true, &kReplaced, &kListDefault, true,
         &kListDefault},
        {"a page with its lists (other parameters) is kept", &kListPage, nullptr, true, &kListBackup,
         &kListDefault, true, &kListPage},
        {"a default page without lists asks for none", &kReplaced, nullptr, true, &kListBackup, &kDefault, true,
         &kReplaced},
        {"no default page", &kReplaced, nullptr, true, &kListBackup, nullptr, true, &kReplaced},
        {"a page made afresh from its template each time", &kReplaced, nullptr, true, &kListBackup,
         &kListDefault, false, &kReplaced},
    };
    for (const ReplacedRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Pages, Backups and Templates are emptied per row. The backup is always seeded, though
        // with backups off it is not used.
        for (const std::string& folder : {dir / "Pages", dir / "Backups", dir / "Templates"}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        Put(dir / "Pages/News.htm", *row.page);
        if (row.work) Put(dir / "Pages/News.htm.tmp", *row.work);
        Put(BackupFolder() + "/News.htm", *row.backup);
        if (row.defaultPage) Put(dir / "Templates/News.htm", *row.defaultPage);
        reporter.Clear();
        options.backupOutputFiles = row.backups;
        auto page = LocalPage();
        // With modifyFile off, the last row expects the replaced page to be kept.
        page->story.options.modifyFile = row.modifyFile;

        ASSERT_TRUE(Reported(page->publication, Keeper()->RestoreBeforeWrite(page->publication)).ok());
        EXPECT_EQ(test::ReadWholeFile(dir / "Pages/News.htm"), *row.pageAfter);
        // Pointer comparison: a row counts as restored exactly when pageAfter names a different
        // text than page.
        const bool restored = row.pageAfter != row.page;
        const std::vector<std::string> notes = StatusLinesWith("had lost the ordered lists");
        EXPECT_EQ(notes.size(), restored ? 1u : 0u);
        // A restoral writes one status note and one logged line, and keeps the replacing text as
        // News.htm.replaced in the backup folder.
        EXPECT_EQ(reporter.LoggedLines().size(), restored ? 1u : 0u);
        EXPECT_EQ(fs::exists(BackupFolder() + "/News.htm.replaced"), restored);
        if (!restored) continue;
        EXPECT_EQ(test::ReadWholeFile(BackupFolder() + "/News.htm.replaced"), kReplaced);
        // The note names the file the page was restored from; no fatal report accompanies it.
        EXPECT_NE(notes.front().find("is restored from "), std::string::npos) << notes.front();
        EXPECT_TRUE(FatalTexts().empty());
    }
}

}  // namespace
}  // namespace pv
